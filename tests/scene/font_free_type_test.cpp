// FontFreeType: faces sized in pixels, refused files, shared file bytes, kerning, outlines and distance maps.
#include "gx/scene/font_free_type.h"

#include "gx/base/memory_pool.h"
#include "gx/scene/font_atlas.h"
#include "tests/scene/font_test_support.h"
#include "tests/support/base/log_capture.h"

#include <cmath>
#include <fstream>
#include <limits>

namespace gx {
namespace {

using test::square;
using test::squareFont;

// Every case opens a font through this fixture and drops it with release(), so when a font dies is
// under the test's control.
class FontFreeTypeTest : public test::FontTest
{
protected:
    // A retained font of the file, or null.
    FontFreeType* open(const std::string& path, float size, float outline = 0.0f, bool distanceField = false)
    {
        // Null stands for no outer fallback; the two trailing arguments switch on distance fields
        // or a stroke.
        FontFreeType* font =
            FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        // The retain has to come before the pool is emptied: clearing first could take the last
        // reference of a font that only the pool holds. Afterwards the caller owns one reference
        // and must release it.
        if (font) {
            font->retain();
            PoolManager::getInstance()->getCurrentPool()->clear();
        }
        return font;
    }
};

// The em is 64 units with an ascender of 56, so the third row's 40 pixels give an ascender of 40 ×
// 56 / 64 = 35 and a 32-unit square of 40 × 32 / 64 = 20 pixels.
TEST_F(FontFreeTypeTest, SizesFacesInPixelsAtTheContentScale)
{
    const std::string path = write(squareFont({square('A', 32)}), "square.ttf");
    struct Row
    {
        float scale;
        float size;
        int lineHeight;
        int ascender;
        float glyphWidth;
    };
    // Size × 64 × scale in 26.6 units at 72 dpi: scale 2 and size 20 give 2560, that is 40 pixels.
    const Row rows[] = {{1.0f, 64.0f, 64, 56, 32.0f}, {1.0f, 32.0f, 32, 28, 16.0f}, {2.0f, 20.0f, 40, 35, 20.0f}};
    for (const Row& row : rows) {
        // The scale has to be set before the font is opened, because the face gets its pixel size
        // while it is created.
        Director::getInstance()->setContentScaleFactor(row.scale);
        FontFreeType* font = open(path, row.size);
        ASSERT_NE(nullptr, font) << row.size;
        EXPECT_EQ(row.lineHeight, font->getFontMaxHeight()) << row.scale << " " << row.size;
        EXPECT_EQ(row.ascender, font->getFontAscender()) << row.scale << " " << row.size;
        long width = 0, height = 0;
        Rect rect;
        int advance = 0;
        ASSERT_NE(nullptr, font->getGlyphBitmap('A', width, height, rect, advance));
        EXPECT_EQ(row.glyphWidth, rect.size.width);
        EXPECT_EQ(static_cast<long>(row.glyphWidth), width);
        // Glyph rectangles count y downwards from the baseline, so a square standing on it starts
        // at minus its own height.
        EXPECT_EQ(-row.glyphWidth, rect.origin.y) << "the glyph stands on the baseline";
        font->release();
    }
}

TEST_F(FontFreeTypeTest, RefusesFilesAndSizesItCannotUse)
{
    std::ifstream dejaVu(test::kDejaVuSans, std::ios::binary);
    const std::string font((std::istreambuf_iterator<char>(dejaVu)), std::istreambuf_iterator<char>());
    // Guards the truncated row: if the system font could not be read, substr(0, 600) would yield
    // an empty file and that row would test the wrong refusal.
    ASSERT_GT(font.size(), 1000u);
    m_dir.write("truncated.ttf", font.substr(0, 600));
    m_dir.write("garbage.ttf", std::string(4096, '\x5a'));
    m_dir.write("empty.ttf", "");
    test::TestFont noMap = squareFont({square('A', 10)});
    noMap.withCharacterMap = false;
    const std::string noMapPath = write(noMap, "nomap.ttf");

    // Each row pairs one unusable input with a fragment of the message it must log, so a refusal
    // for another reason fails the test.
    struct Row
    {
        std::string path;
        float size;
        float outline;
        const char* logged;
    };
    // NaN needs its own row because every ordered comparison with it is false: a check written as
    // "too small or too large" would let it pass.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {m_dir.at("missing.ttf"), 20, 0, "cannot read the font file"},
        {m_dir.at("empty.ttf"), 20, 0, "cannot read the font file"},
        {m_dir.at("truncated.ttf"), 20, 0, "is not a font FreeType can open"},
        {m_dir.at("garbage.ttf"), 20, 0, "is not a font FreeType can open"},
        {noMapPath, 20, 0, "has no usable character map"},
        {test::kDejaVuSans, nan, 0, "font size nan"},
        {test::kDejaVuSans, -1, 0, "is out of range"},
        {test::kDejaVuSans, 0, 0, "font size 0.00"},
        {test::kDejaVuSans, 100000, 0, "is out of range"},
        {test::kDejaVuSans, 20, 100000, "outline 100000.00"},
    };
    for (const Row& row : rows) {
        // A new capture for each row keeps a message of an earlier row from satisfying a later
        // one.
        test::LogCapture log;
        EXPECT_EQ(nullptr, FontFreeType::create(row.path, row.size, GlyphCollection::DYNAMIC, nullptr, false,
                                                row.outline))
            << row.path;
        EXPECT_NE(std::string::npos, log.text().find(row.logged)) << row.path << ": " << log.text();
    }
    // A failed open leaves nothing behind: the same name opens once the file is there.
    m_dir.write("missing.ttf", font);
    FontFreeType* late = open(m_dir.at("missing.ttf"), 20);
    ASSERT_NE(nullptr, late);
    late->release();
}

// Glyph widths tell which bytes were read: the first file's square is 10 units wide, the second's
// 30, and at size 64 one unit is one pixel.
TEST_F(FontFreeTypeTest, SharesFileBytesWhileAnyFontOfTheFileLives)
{
    const std::string path = m_dir.at("shared.ttf");
    ASSERT_TRUE(squareFont({square('A', 10)}).writeTo(path));
    FontFreeType* small = open(path, 64);
    ASSERT_NE(nullptr, small);

    // The file changes on disk: a second size of the same name still reads the first bytes.
    ASSERT_TRUE(squareFont({square('A', 30)}).writeTo(path));
    // Had the new file been read, the width below would be 30 × 128 / 64 = 60 instead of 20.
    FontFreeType* large = open(path, 128);
    ASSERT_NE(nullptr, large);
    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    large->getGlyphBitmap('A', width, height, rect, advance);
    EXPECT_EQ(20, width) << "10 units at 128 pixels an em of 64";

    // The large font stays alive across this release, so the old bytes still have a user when the
    // small size is opened again.
    small->release();
    FontFreeType* again = open(path, 64);
    again->getGlyphBitmap('A', width, height, rect, advance);
    EXPECT_EQ(10, width) << "one font of the file still holds the old bytes";
    again->release();
    large->release();

    // No font of the file is left: the next one reads it afresh, also after a shutdown.
    FontFreeType::shutdownFreeType();
    // Both earlier fonts are released by now, so the 30-pixel width can only come from the file as
    // it stands on disk.
    FontFreeType* fresh = open(path, 64);
    ASSERT_NE(nullptr, fresh);
    fresh->getGlyphBitmap('A', width, height, rect, advance);
    EXPECT_EQ(30, width);
    fresh->release();
}

TEST_F(FontFreeTypeTest, KernsPairsTheFontLists)
{
    test::TestFont kerned = squareFont({square('A', 20), square('V', 20), square('B', 20)});
    kerned.kerning = {{'A', 'V', -8}, {'V', 'A', 4}};
    FontFreeType* font = open(write(kerned, "kerned.ttf"), 64);
    FontFreeType* plain = open(write(squareFont({square('A', 20)}), "plain.ttf"), 64);
    ASSERT_TRUE(font && plain);

    int count = -1;
    // Each entry is the kerning between a character and the one before it, hence the leading 0: A
    // to V gives -8, V to A gives 4, and A to B is not listed and gives 0.
    std::unique_ptr<int[]> kerning = font->getHorizontalKerning(U"AVAB", count);
    ASSERT_NE(nullptr, kerning);
    EXPECT_EQ(4, count);
    EXPECT_EQ((std::vector<int>{0, -8, 4, 0}), std::vector<int>(kerning.get(), kerning.get() + 4));
    EXPECT_EQ(0, font->getKerningForChars('A', 'x')) << "a character without a glyph";

    // Starting from -1 shows that the count is written even when the result is null.
    count = -1;
    EXPECT_EQ(nullptr, font->getHorizontalKerning(U"", count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, plain->getHorizontalKerning(U"AA", count)) << "no kerning table";
    EXPECT_EQ(2, count);
    font->release();
    plain->release();
}

TEST_F(FontFreeTypeTest, OutlinedGlyphsPairOutlineWithFill)
{
    // Outline 1 at scale 2 strokes 2 pixels around a 40-pixel square (20 units at 128 pixels an em).
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFreeType* font = open(write(squareFont({square('A', 20)}), "square.ttf"), 64, 1.0f);
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(2.0f, font->getOutlineSize());

    long width = 0, height = 0;
    Rect rect;
    int advance = 0;
    unsigned char* image = font->getGlyphBitmap('A', width, height, rect, advance);
    ASSERT_NE(nullptr, image);
    // The 40-pixel square gains 2 pixels of stroke on each side, 40 + 2 + 2 = 44, while the
    // advance stays at 40.
    EXPECT_EQ(44, width);
    EXPECT_EQ(44, height);
    EXPECT_EQ(-2.0f, rect.origin.x);
    EXPECT_EQ(-42.0f + 2.0f, rect.origin.y) << "minus the blend box top, plus the outline size";
    EXPECT_EQ(40, advance);
    // Pixels are stored as pairs, outline coverage in byte 0 and fill coverage in byte 1, so the
    // row stride is width × 2.
    auto at = [&](long x, long y, int byte) { return static_cast<int>(image[(y * width + x) * 2 + byte]); };
    EXPECT_EQ(255, at(22, 22, 0)) << "the stroke covers the glyph's inside too";
    EXPECT_EQ(255, at(22, 22, 1));
    EXPECT_GT(at(1, 22, 0), 128) << "the ring left of the square";
    EXPECT_EQ(0, at(1, 22, 1));
    EXPECT_EQ(0, at(0, 0, 1));
    // The paired image is an array the caller has to free with delete[].
    delete[] image;
    font->release();
}

// The map adds 3 pixels on every side, so glyph pixel (x, y) lies at (x + 3, y + 3): column 2 is
// the last one outside and column 3 the first inside.
TEST_F(FontFreeTypeTest, DistanceMapsGrowByTheSpread)
{
    // A 10 × 12 solid glyph: 16 × 18 bytes, above 128 inside, below outside, near 128 on the edge.
    const std::vector<unsigned char> glyph(10 * 12, 255);
    unsigned char* map = FontFreeType::makeDistanceMap(glyph.data(), 10, 12);
    ASSERT_NE(nullptr, map);
    auto at = [&](int x, int y) { return static_cast<int>(map[y * 16 + x]); };
    EXPECT_GE(at(8, 9), 190) << "5 pixels deep";
    EXPECT_LT(at(0, 0), 80) << "the corner, 3.5 pixels out";
    EXPECT_NEAR(128, (at(2, 9) + at(3, 9)) / 2, 12) << "across the left edge";
    EXPECT_GT(at(3, 9), 128);
    EXPECT_LT(at(2, 9), 128);
    // The map comes from the memory pool, so it goes back there and not through delete[].
    MemoryPool::free(map);
    EXPECT_EQ(nullptr, FontFreeType::makeDistanceMap(glyph.data(), 0, 12));
}

} // namespace
} // namespace gx
