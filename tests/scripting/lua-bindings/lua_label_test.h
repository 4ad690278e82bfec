#pragma once
// LuaLabelTest: LuaScreenTest on a 64 × 64 screen with the global font = a TrueType file, and the font caches
// emptied afterwards; LuaLabelFilesTest adds a bitmap font (font.fnt) and a character map (digits.plist) in a
// folder that is the search path.

#include "gx/files/file_utils.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/font_fnt.h"
#include "gx/scene/font_free_type.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::test {

constexpr const char* kDejaVu = kSystemFontFile;

class LuaLabelTest : public LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        run(std::string("font = '") + kDejaVu + "'");
    }
    /** Pixels lit red above half in the middle half of a 64 × 64 screen, every other row and column. */
    static int litPixels()
    {
        int lit = 0;
        for (int y = 16; y < 48; y += 2)
            for (int x = 0; x < 64; x += 2)
                lit += readPixel(x, y)[0] > 128 ? 1 : 0;
        return lit;
    }

    void TearDown() override
    {
        run("font = nil l = nil sc = nil collectgarbage()");
        Director::getInstance()->setFontAutoScaleDownEnabled(false);
        FontAtlasCache::purgeCachedData();
        LuaScreenTest::TearDown();
        FontFreeType::shutdownFreeType();
    }
};

/** Files of a bitmap font and of a character map of ten 16 × 20 digits from "0", made in a temporary folder. */
class LuaLabelFilesTest : public LuaLabelTest
{
protected:
    void SetUp() override
    {
        LuaLabelTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_dir.write("font.png", bitmapFontImage());
        m_dir.write("font.fnt", textFnt());
        m_dir.write("digits.png", rgbaPng(160, 20, [](int, int) { return Color4B(255, 255, 255, 255); }));
        m_dir.write("digits.plist", plist(plistKey("textureFilename", "string", "digits.png") +
                                        plistKey("itemWidth", "integer", "16") +
                                        plistKey("itemHeight", "integer", "20") +
                                        plistKey("firstChar", "integer", "48")));
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        ASSERT_NE(setTextureGlobal("digits", "digits.png"), nullptr);
    }
    void TearDown() override
    {
        run("digits = nil");
        LuaLabelTest::TearDown();
        FontFNT::purgeCachedData();
    }

    TempDir m_dir;
};

} // namespace gx::test
