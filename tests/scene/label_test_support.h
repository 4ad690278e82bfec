#pragma once
// Fixtures of the label tests: a glyph atlas with fixed metrics, a label class that opens its layout results, and a
// running director over a small screen with fonts made in a temporary folder.

#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/font.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_free_type.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite_batch_node.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/font_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/geometry_checks.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <new>
#include <string>
#include <vector>

namespace gx::test {

/** A font that makes no atlas of its own and has no kerning. */
class FixedFont : public Font
{
public:
    FontAtlas* createFontAtlas() override { return nullptr; }
    std::unique_ptr<int[]> getHorizontalKerning(const std::u32string& /*text*/, int& outCount) const override
    {
        outCount = 0;
        return nullptr;
    }
};

/** Letters of fixed metrics: ASCII letters and digits 10 wide, 20 high, advancing 10; the space advances 10 and
 *  has no image; U+4E2D (a CJK letter) is 20 wide. Line height 20, one page of 512 × 512. */
inline FontAtlas* makeFixedAtlas()
{
    auto* font = new FixedFont();
    auto* atlas = new FontAtlas(*font);
    font->release();
    std::vector<unsigned char> page(512 * 512, 255);
    auto* texture = new Texture2D();
    texture->initWithData(page.data(), static_cast<int64_t>(page.size()), Texture2D::PixelFormat::A8, 512, 512,
                          Size(512, 512));
    atlas->addTexture(texture, 0);
    texture->release();
    atlas->setLineHeight(20.0f);
    auto letter = [&](char32_t code, float width, int advance, float u) {
        LetterDefinition definition;
        definition.u = u;
        definition.v = 0.0f;
        definition.width = width;
        definition.height = width > 0.0f ? 20.0f : 0.0f;
        definition.valid = true;
        definition.xAdvance = advance;
        atlas->addLetterDefinition(code, definition);
    };
    float u = 0.0f;
    for (char32_t c = '0'; c <= 'z'; ++c, u += 11.0f) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
            letter(c, 10.0f, 10, u);
    }
    letter(U' ', 0.0f, 10, 0.0f);
    letter(U'\u4E2D', 20.0f, 20, 0.0f);
    return atlas;
}

/** A label whose layout results tests may read. */
class OpenLabel : public Label
{
public:
    /** A label on the fixed atlas, kind character map (no kerning, no font-size search). */
    static OpenLabel* createFixed()
    {
        auto* label = new OpenLabel();
        label->autorelease();
        FontAtlas* atlas = makeFixedAtlas();
        label->m_currentLabelType = LabelType::CHAR_MAP;
        label->setFontAtlas(atlas, false, false);
        atlas->release();
        return label;
    }
    static OpenLabel* create()
    {
        auto* label = new OpenLabel();
        label->autorelease();
        return label;
    }

    using Label::LetterInfo;
    const std::vector<LetterInfo>& letters() const { return m_lettersInfo; }
    const std::vector<float>& lineWidths() const { return m_linesWidth; }
    const std::vector<float>& lineOffsets() const { return m_linesOffsetX; }
    float desiredHeight() const { return m_textDesiredHeight; }
    int lines() const { return m_numberOfLines; }
    bool contentDirty() const { return m_contentDirty; }
    const Size& storedShadowOffset() const { return m_shadowOffset; }
    float storedLabelWidth() const { return m_labelWidth; }
    float storedLabelHeight() const { return m_labelHeight; }
    const Vector<SpriteBatchNode*>& batchNodes() const { return m_batchNodes; }
    Sprite* textSprite() const { return m_textSprite; }
    Sprite* shadowSprite() const { return m_shadowNode; }
    DrawNode* underline() const { return m_underlineNode; }
    /** Quads of every page's batch atlas. */
    ssize_t quadCount() const
    {
        ssize_t total = 0;
        for (SpriteBatchNode* batchNode : m_batchNodes)
            total += batchNode->getTextureAtlas()->getTotalQuads();
        return total;
    }
    /** Brings the layout up to date. */
    void layOut() { getContentSize(); }
};

/** A running director over a width × height screen (2D projection, the GL view's scale 1), fonts written into a
 *  fresh folder that is the only search path; at the end the atlas cache is purged and FreeType released. */
class LabelScreen
{
public:
    LabelScreen(float width = 96.0f, float height = 64.0f) : screen(width, height)
    {
        if (!isValid())
            return;
        screen.director()->setProjection(Director::Projection::k2D);
        FileUtils::getInstance()->setSearchPaths({dir.path()});
    }
    ~LabelScreen()
    {
        Director::getInstance()->setFontAutoScaleDownEnabled(false);
        PoolManager::getInstance()->getCurrentPool()->clear();
        FontAtlasCache::purgeCachedData();
        FontFreeType::shutdownFreeType();
        FileUtils::destroyInstance();
    }
    LabelScreen(const LabelScreen&) = delete;
    LabelScreen& operator=(const LabelScreen&) = delete;

    bool isValid() const { return screen.isValid(); }
    /** Writes the font into the folder and returns its path. */
    std::string write(const TestFont& font, const std::string& name) const
    {
        const std::string path = dir.at(name);
        EXPECT_TRUE(font.writeTo(path));
        return path;
    }

    ScreenDirector screen;
    TempDir dir;
};

/** LabelScreen as a fixture; tests skip themselves without GL. */
class LabelFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GX_REQUIRE_GL(m_screen.isValid());
    }

    LabelScreen m_screen;
};

/** The whole colour buffer, bottom row first, four bytes a pixel. */
inline std::vector<unsigned char> readFrame(int width, int height)
{
    std::vector<unsigned char> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    return rgba;
}

/** The smallest box (x0, y0, x1, y1, inclusive) of pixels the predicate accepts; x0 > x1 when none. */
template <typename Predicate>
std::array<int, 4> boxOf(const std::vector<unsigned char>& rgba, int width, int height, Predicate accept)
{
    std::array<int, 4> box{width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned char* p = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
            if (!accept(p[0], p[1], p[2], p[3]))
                continue;
            box[0] = std::min(box[0], x);
            box[1] = std::min(box[1], y);
            box[2] = std::max(box[2], x);
            box[3] = std::max(box[3], y);
        }
    }
    return box;
}

} // namespace gx::test
