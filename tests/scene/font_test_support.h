#pragma once
// Fixtures of the font tests: a GL context for glyph pages, a folder for made fonts, page read-back and the
// DejaVu fonts of fonts-dejavu-core.

#include "gx/events/event_dispatcher.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_free_type.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::test {

inline const std::string kDejaVuSans = kSystemFontFile;

/** Rectangle glyphs on a 64-unit em: at font size 64 one unit is one pixel. Ascender 56, descender -8. */
inline TestFont squareFont(std::vector<TestGlyph> glyphs)
{
    TestFont font;
    font.glyphs = std::move(glyphs);
    return font;
}

/** A square glyph of side units on the baseline, advancing by its side. */
inline TestGlyph square(uint32_t code, int side)
{
    return TestGlyph{code, 0, 0, side, side, side};
}

/** A 512 × 512 GL context with the pixel projection, a temporary folder and the director's dispatcher enabled; on
 *  the way out the atlas cache is
 *  purged, the FreeType library released and the content scale put back to 1. */
class FontScope
{
public:
    FontScope() : m_gl(512, 512)
    {
        if (m_gl.isValid())
            m_gl.loadPixelProjection();
        // The director enables its dispatcher with a GL view; atlases send their purge events through it.
        EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
        m_dispatcherWasEnabled = dispatcher->isEnabled();
        dispatcher->setEnabled(true);
    }
    ~FontScope()
    {
        Director::getInstance()->getEventDispatcher()->setEnabled(m_dispatcherWasEnabled);
        FontAtlasCache::purgeCachedData();
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontFreeType::shutdownFreeType();
        Director::getInstance()->setContentScaleFactor(1.0f);
    }
    FontScope(const FontScope&) = delete;
    FontScope& operator=(const FontScope&) = delete;

    bool isValid() const { return m_gl.isValid(); }
    TempDir& dir() { return m_dir; }

    /** Writes the font into the folder and returns its path. */
    std::string write(const TestFont& font, const std::string& name)
    {
        const std::string path = m_dir.at(name);
        EXPECT_TRUE(font.writeTo(path));
        return path;
    }

    /** The page as its texture holds it: one byte a pixel (alpha) for A8 pages, two (luminance, alpha) for AI88;
     *  rows from the top, as the atlas fills them. */
    static std::vector<unsigned char> readPage(Texture2D& page)
    {
        glDisable(GL_BLEND);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        page.drawAtPoint(Vec2(0, 0));
        std::vector<unsigned char> rgba(512 * 512 * 4);
        glReadPixels(0, 0, 512, 512, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        const bool pairs = page.getPixelFormat() == Texture2D::PixelFormat::AI88;
        std::vector<unsigned char> texels;
        texels.reserve(512 * 512 * (pairs ? 2 : 1));
        for (int row = 0; row < 512; ++row) {
            const unsigned char* line = rgba.data() + static_cast<size_t>(511 - row) * 512 * 4;
            for (int x = 0; x < 512; ++x) {
                if (pairs)
                    texels.push_back(line[x * 4]);
                texels.push_back(line[x * 4 + 3]);
            }
        }
        return texels;
    }

private:
    HeadlessGL m_gl;
    TempDir m_dir;
    bool m_dispatcherWasEnabled = false;
};

/** FontScope as a fixture. */
class FontTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_scope.isValid()); }

    std::string write(const TestFont& font, const std::string& name) { return m_scope.write(font, name); }
    static std::vector<unsigned char> readPage(Texture2D& page) { return FontScope::readPage(page); }

    FontScope m_scope;
    TempDir& m_dir = m_scope.dir();
};

} // namespace gx::test
