// FontCharMap: grids of equal cells from an image, a texture or a property list, refused when the cells cannot be
// counted, and cached by the atlas cache under each form's key.
#include "gx/scene/font_char_map.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/support/base/log_capture.h"

#include <cstdio>
#include <string>

namespace gx {
namespace {

// Fills the image with opaque white. The tests here depend on its size alone, since the grid is
// worked out from width and height.
std::string clearPng(int width, int height)
{
    return test::rgbaPng(width, height, [](int, int) { return Color4B(255, 255, 255, 255); });
}

// Builds a complete property list. The numbers arrive as ready-made entries, so a case can leave
// some out or pass bad values while the image name stays well formed.
std::string charMapPlist(const std::string& image, const std::string& numbers)
{
    return test::plist(test::plistKey("textureFilename", "string", image) + numbers);
}

// Returns bare entries, not a property list: wrap them with charMapPlist or test::plist. Zero and
// negative values pass through as they are, which the refusal cases rely on.
std::string numbersOf(int width, int height, int first)
{
    return test::plistKey("itemWidth", "integer", std::to_string(width)) +
           test::plistKey("itemHeight", "integer", std::to_string(height)) +
           test::plistKey("firstChar", "integer", std::to_string(first));
}

class FontCharMapTest : public test::BitmapFontTest
{
};

TEST_F(FontCharMapTest, CellsHoldConsecutiveCodesRowByRow)
{
    struct Case
    {
        const char* what;
        int width, height;
        float scale;
        size_t letters;
    };
    // Cells are counted in whole pixels: 160 / 16 = 10, 170 / 16 = 10 with 10 pixels left over,
    // and 10 columns × 2 rows = 20. Content scale 2 changes the coordinates but not the count.
    const Case cases[] = {
        {"one row of ten digits", 160, 20, 1.0f, 10},
        {"ten spare pixels are ignored", 170, 20, 1.0f, 10},
        {"two rows", 160, 40, 1.0f, 20},
        {"content scale 2", 160, 20, 2.0f, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Named after the size, so the first and last case share 160x20.png. Their pixels are
        // identical, so an image kept from the first case is still right for the last.
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + ".png";
        m_dir.write(name, clearPng(c.width, c.height));
        Director::getInstance()->setContentScaleFactor(c.scale);
        FontCharMap* font = FontCharMap::create(name, 16, 20, '0');
        ASSERT_NE(nullptr, font);
        FontAtlas* atlas = font->createFontAtlas();
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ(c.letters, atlas->getLetterDefinitions().size());
        // The line height stays 20 pixels at content scale 2 as well, like the advance below and
        // unlike u and width.
        EXPECT_EQ(20.0f, atlas->getLineHeight());
        for (int digit = 0; digit < 10; ++digit) {
            LetterDefinition letter;
            ASSERT_TRUE(atlas->getLetterDefinition(static_cast<char32_t>('0' + digit), letter));
            // Digit 3 starts at pixel 48, which is 48 points at scale 1 and 24 at scale 2.
            EXPECT_FLOAT_EQ(16.0f * static_cast<float>(digit) / c.scale, letter.u);
            EXPECT_FLOAT_EQ(0.0f, letter.v);
            EXPECT_FLOAT_EQ(16.0f / c.scale, letter.width);
            EXPECT_EQ(16, letter.xAdvance);
        }
        // Code '0' + 10 is the eleventh cell. Ten fit in a row, so it opens the second row, at
        // pixel row 20.
        if (c.letters == 20) {
            LetterDefinition secondRow;
            ASSERT_TRUE(atlas->getLetterDefinition(U'0' + 10, secondRow));
            EXPECT_FLOAT_EQ(0.0f, secondRow.u);
            EXPECT_FLOAT_EQ(20.0f, secondRow.v);
        }
        int count = -1;
        EXPECT_EQ(nullptr, font->getHorizontalKerning(U"01", count)) << "no kerning";
        // createFontAtlas hands over a reference, so each round gives its own back.
        atlas->release();
    }
}

TEST_F(FontCharMapTest, PropertyListImageIsTakenFromItsOwnFolder)
{
    m_dir.write("fonts/digits.png", clearPng(160, 20));
    // A same-named image in the search root must not be the one used.
    m_dir.write("digits.png", clearPng(32, 20));
    m_dir.write("fonts/digits.plist", charMapPlist("digits.png", numbersOf(16, 20, 48)));
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap("fonts/digits.plist");
    ASSERT_NE(nullptr, atlas);
    // The count tells the two images apart: 160 / 16 gives 10 letters, while the 32-pixel image in
    // the root would give 2.
    EXPECT_EQ(10u, atlas->getLetterDefinitions().size());
    // Compares the texture itself, looked up by the full path of the image in the folder.
    EXPECT_EQ(Director::getInstance()->getTextureCache()->getTextureForKey(m_dir.at("fonts/digits.png")),
              atlas->getTexture(0));
    EXPECT_EQ(atlas, FontAtlasCache::getFontAtlasCharMap("fonts/digits.plist"));
}

TEST_F(FontCharMapTest, UnusableMapsAreRefusedWithALogLine)
{
    m_dir.write("digits.png", clearPng(160, 20));
    m_dir.write("huge.png", clearPng(512, 512));
    struct Case
    {
        const char* what;
        std::string plist;
        const char* logged;
    };
    // Each case pairs one defect with a fragment of the log line it must cause. Missing sizes read
    // as 0, hence "0 x 0". One-pixel cells over 512 × 512 would make 262144 letters.
    const Case cases[] = {
        {"no item sizes", charMapPlist("digits.png", test::plistKey("firstChar", "integer", "48")), "item size 0 x 0"},
        {"item height 0", charMapPlist("digits.png", numbersOf(16, 0, 48)), "item size 16 x 0"},
        {"negative item width", charMapPlist("digits.png", numbersOf(-16, 20, 48)), "item size -16 x 20"},
        {"image outside the folder", charMapPlist("../digits.png", numbersOf(16, 20, 48)), "outside its folder"},
        {"no image name", test::plist(numbersOf(16, 20, 48)), "missing or outside"},
        {"missing image", charMapPlist("nothing.png", numbersOf(16, 20, 48)), "cannot load"},
        {"a cell per pixel", charMapPlist("huge.png", numbersOf(1, 1, 0)), "exceed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's index, from its address within the array, so c has to stay a reference. The
        // distinct names bad_0.plist to bad_6.plist keep an earlier result from answering for a
        // later case.
        const std::string name = std::string("bad_") + std::to_string(&c - cases) + ".plist";
        m_dir.write(name, c.plist);
        // A new capture for each case, so a message from an earlier one cannot satisfy the search.
        test::LogCapture log;
        EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap(name));
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
    }

    test::LogCapture log;
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap("digits.png", 0, 20, 48));
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap("nothing.png", 16, 20, 48));
    // The cast picks the texture overload explicitly; a null texture is refused like a missing
    // file.
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap(static_cast<Texture2D*>(nullptr), 16, 20, 48));
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("digits.png");
    ASSERT_NE(nullptr, texture);
    EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasCharMap(texture, 16, 0, 48));
    // Asks the font directly, without the atlas cache, so the refusal does not depend on the
    // cache's own checks.
    EXPECT_EQ(nullptr, FontCharMap::create(texture, 0, 0, 48));
    EXPECT_NE(std::string::npos, log.text().find("cannot load the image \"nothing.png\""));
}

TEST_F(FontCharMapTest, CacheKeysOfTheImageAndTextureForms)
{
    m_dir.write("digits.png", clearPng(160, 20));
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage("digits.png");
    ASSERT_NE(nullptr, texture);
    FontAtlas* byTexture = FontAtlasCache::getFontAtlasCharMap(texture, 16, 20, 48);
    ASSERT_NE(nullptr, byTexture);
    EXPECT_EQ(byTexture, FontAtlasCache::getFontAtlasCharMap(texture, 16, 20, 48));
    // The first character is part of the key: the same texture and cell size starting at 49 is
    // another atlas.
    EXPECT_NE(byTexture, FontAtlasCache::getFontAtlasCharMap(texture, 16, 20, 49));
    FontAtlas* byFile = FontAtlasCache::getFontAtlasCharMap("digits.png", 16, 20, 48);
    ASSERT_NE(nullptr, byFile);
    // The texture was loaded from this very file, yet the two forms are cached under different
    // keys and do not share an atlas.
    EXPECT_NE(byTexture, byFile);
    EXPECT_EQ(byFile, FontAtlasCache::getFontAtlasCharMap("digits.png", 16, 20, 48));
    const std::string report = FontAtlasCache::dumpDebugInfo();
    // The longest text, with a ten-digit texture name, is 46 characters and a terminator, so 64 is
    // enough.
    char textureKey[64];
    // The texture form is keyed by the GL name of the texture, then cell width, height and first
    // character. The file form checked below puts the numbers first and the file name last.
    std::snprintf(textureKey, sizeof textureKey, "name:%u_16_20_48 textures=1 letters=10", texture->getName());
    EXPECT_NE(std::string::npos, report.find(textureKey)) << report;
    EXPECT_NE(std::string::npos, report.find("16 20 48 digits.png textures=1 letters=10")) << report;
}

} // namespace
} // namespace gx
