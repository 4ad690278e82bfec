// FontAtlas: pages and letter definitions of TrueType fonts, packed row by row and read back from the textures.
#include "gx/scene/font_atlas.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/renderer/gl_state_cache.h"
#include "tests/scene/font_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"

#include <map>

namespace gx {
namespace {

using test::gl;
using test::square;
using test::squareFont;
using PixelFormat = Texture2D::PixelFormat;

// Owns one reference to the atlas under test in m_atlas. atlasOf replaces it, letter reads from it
// and TearDown gives it up, so a test must not release the atlas itself.
class FontAtlasTest : public test::FontTest
{
protected:
    void TearDown() override
    {
        // The atlas goes before the base class tears down. The pointer is still null when a test
        // never got as far as making one.
        if (m_atlas)
            m_atlas->release();
        test::FontTest::TearDown();
    }

    // The atlas of a fresh font of the file (the test holds it); null when the font cannot be opened.
    FontAtlas* atlasOf(const std::string& path, float size, float outline = 0.0f, bool distanceField = false)
    {
        // create takes the distance field flag before the outline, while atlasOf takes them the
        // other way round. float and bool convert into each other silently, so swapped arguments
        // would still compile.
        FontFreeType* font =
            FontFreeType::create(path, size, GlyphCollection::DYNAMIC, nullptr, distanceField, outline);
        if (!font)
            return nullptr;
        // Tests that loop over rows call this once per row. Without the release, each new atlas
        // would overwrite the pointer and leak the previous one. A font that cannot be opened
        // returns earlier and leaves the old atlas in place.
        if (m_atlas)
            m_atlas->release();
        m_atlas = font->createFontAtlas();
        return m_atlas;
    }

    // Drops the success flag of getLetterDefinition, so a code without an entry gives back a
    // default LetterDefinition rather than an error. Tests that care about the flag call the atlas
    // directly. Needs a non-null m_atlas.
    LetterDefinition letter(char32_t code) const
    {
        LetterDefinition definition;
        m_atlas->getLetterDefinition(code, definition);
        return definition;
    }

    FontAtlas* m_atlas = nullptr;
};

// Glyphs 0x100 + i: squares of the side given, to fill pages in known steps.
std::vector<test::TestGlyph> squares(int count, int side)
{
    std::vector<test::TestGlyph> glyphs;
    // The codes are consecutive, so codes(0x100, count) names the same glyphs: squares(24, 100)
    // defines 0x100 to 0x117.
    for (int i = 0; i < count; ++i)
        glyphs.push_back(square(0x100 + static_cast<uint32_t>(i), side));
    return glyphs;
}

// Text of consecutive code points, the counterpart of squares: codes(0x104, 20) runs from 0x104 to
// 0x117.
std::u32string codes(int first, int count)
{
    std::u32string text;
    for (int i = 0; i < count; ++i)
        text += static_cast<char32_t>(first + i);
    return text;
}

TEST_F(FontAtlasTest, FirstPreparationOpensPageZeroInTheFontsFormat)
{
    const std::string path = write(squareFont({square('A', 20)}), "square.ttf");
    struct Row
    {
        const char* name;
        float outline;
        bool distanceField;
        PixelFormat format;
        float lineHeight;
        // Filled in member order: u, v, width, height, offsetX, offsetY, pageIndex, valid,
        // xAdvance. Reordering the members of LetterDefinition would shift these numbers without
        // necessarily failing to compile.
        LetterDefinition a;
    };
    // Square of 20 at size 64 on a 64-unit em; ascender 56; edge extend 2 (1 each side).
    const Row rows[] = {
        {"plain", 0, false, PixelFormat::A8, 64, {0, 0, 22, 22, -1, 35, 0, true, 20}},
        // Outlined: a 24-pixel blend box from (-2, -22); its y gains the outline back; the line grows by 2 × 2.
        {"outline", 2, false, PixelFormat::AI88, 68, {0, 0, 26, 26, -3, 35, 0, true, 20}},
        // Distance field: 3 pixels of spread on each side join the edge extend.
        {"distance field", 0, true, PixelFormat::A8, 64, {0, 0, 28, 28, -4, 32, 0, true, 20}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FontAtlas* atlas = atlasOf(path, 64, row.outline, row.distanceField);
        ASSERT_NE(nullptr, atlas);
        EXPECT_TRUE(atlas->getTextures().empty()) << "no page before the first preparation";
        ASSERT_TRUE(atlas->prepareLetterDefinitions(U"A"));
        // Checked with ASSERT, because the page fetched next is dereferenced.
        ASSERT_EQ(1u, atlas->getTextures().size());
        Texture2D* page = atlas->getTexture(0);
        ASSERT_NE(nullptr, page);
        EXPECT_EQ(row.format, page->getPixelFormat());
        EXPECT_EQ(512, page->getPixelsWide());
        EXPECT_EQ(512, page->getPixelsHigh());
        EXPECT_EQ(row.lineHeight, atlas->getLineHeight());
        // offsetY runs from the top of the line to the top of the box. Plain: ascender 56 - height
        // 20 - extend 1 = 35. Outlined: 56 - 22 - 1 + 2 = 35. Distance field: 56 - 20 - 3 - 1 =
        // 32. The widths follow the same way: 20 + 2, 24 + 2 and 20 + 6 + 2.
        const LetterDefinition a = letter('A');
        EXPECT_TRUE(a.valid);
        EXPECT_EQ(row.a.width, a.width);
        EXPECT_EQ(row.a.height, a.height);
        EXPECT_EQ(row.a.offsetX, a.offsetX);
        EXPECT_EQ(row.a.offsetY, a.offsetY);
        EXPECT_EQ(row.a.xAdvance, a.xAdvance);
        EXPECT_EQ(0, a.pageIndex);
        EXPECT_EQ("square.ttf", atlas->getFontName());

        // The glyph's inside reached the texture; the first column and row are edge extend.
        const std::vector<unsigned char> texels = readPage(*page);
        // AI88 stores two bytes a pixel with alpha second, A8 just the alpha byte. Adding stride -
        // 1 therefore lands on alpha in both: pixel (12, 12) is byte 6156 in A8 and byte 12313 in
        // AI88.
        const int stride = row.format == PixelFormat::AI88 ? 2 : 1;
        auto alpha = [&](int x, int y) { return static_cast<int>(texels[(y * 512 + x) * stride + stride - 1]); };
        // Pixel (12, 12) is inside the square in all three rows, as its ink starts at column 1, 3
        // or 4. Column 40 lies beyond the widest box, which is 28 pixels.
        EXPECT_GT(alpha(12, 12), 200);
        EXPECT_EQ(0, alpha(0, 12));
        EXPECT_EQ(0, alpha(40, 12));
        if (row.format == PixelFormat::AI88) {
            // Reads the first byte of the pair, where the outline lies. Column 0 is edge extend,
            // columns 1 and 2 are outline, and the glyph itself begins at column 3.
            EXPECT_GT(texels[(12 * 512 + 2) * 2], 128) << "outline coverage left of the glyph";
        }
    }
}

TEST_F(FontAtlasTest, PacksRowsAndOpensPagesWhenFull)
{
    // Boxes of 102 pixels: four a row (the fifth would end at 514), five rows a page (a sixth row would start
    // at 510, and 510 + line height 64 + extend 2 reaches 512).
    const std::string path = write(squareFont(squares(24, 100)), "squares.ttf");
    ASSERT_NE(nullptr, atlasOf(path, 64));
    // Starts after the atlas exists and before the preparation, so the uploads compared below are
    // those of this one call.
    test::GLCallRecorder recorder;
    ASSERT_TRUE(m_atlas->prepareLetterDefinitions(codes(0x100, 24)));

    for (int i = 0; i < 24; ++i) {
        const LetterDefinition glyph = letter(static_cast<char32_t>(0x100 + i));
        // Position within the page, 20 boxes to each. Columns step by 103, the box and a one-pixel
        // gap, while rows step by 102 with no gap. Glyph 7 is column 3 of row 1, at (309, 102);
        // glyph 20 starts page 1 at (0, 0).
        const int onPage = i % 20;
        EXPECT_EQ(i / 20, glyph.pageIndex) << i;
        EXPECT_EQ(103.0f * static_cast<float>(onPage % 4), glyph.u) << i;
        EXPECT_EQ(102.0f * static_cast<float>(onPage / 4), glyph.v) << i;
    }
    ASSERT_EQ(2u, m_atlas->getTextures().size());
    // Page 0 went up whole when page 1 opened; page 1 only as far as its one row.
    EXPECT_EQ((std::vector<std::string>{gl("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 512, 512, GL_ALPHA,
                                           GL_UNSIGNED_BYTE),
                                        gl("glTexSubImage2D", GL_TEXTURE_2D, 0, 0, 0, 512, 102, GL_ALPHA,
                                           GL_UNSIGNED_BYTE)}),
              recorder.callsTo({"glTexSubImage2D"}));

    const std::vector<unsigned char> page0 = readPage(*m_atlas->getTexture(0));
    const std::vector<unsigned char> page1 = readPage(*m_atlas->getTexture(1));
    auto at = [](const std::vector<unsigned char>& page, int x, int y) { return static_cast<int>(page[y * 512 + x]); };
    // The first box covers columns 0 to 101 with ink in 1 to 100, column 102 is the gap, and the
    // second box starts at 103 with ink from 104. Glyph 19 sits at (309, 408), so its first inked
    // row is 409. The last row of boxes ends at 510, which leaves 510 and 511 empty.
    EXPECT_EQ(255, at(page0, 1, 1));
    EXPECT_EQ(255, at(page0, 100, 100));
    EXPECT_EQ(0, at(page0, 101, 50)) << "the extend right of the first glyph";
    EXPECT_EQ(255, at(page0, 104, 1)) << "the second glyph";
    EXPECT_EQ(255, at(page0, 320, 409)) << "the last glyph of page 0";
    EXPECT_EQ(0, at(page0, 450, 511)) << "below the last row";
    EXPECT_EQ(255, at(page1, 310, 50)) << "the fourth glyph of page 1";
    EXPECT_EQ(0, at(page1, 50, 150)) << "page 1 has one row";

    // Letters already there: nothing new, nothing uploaded.
    recorder.clear();
    EXPECT_FALSE(m_atlas->prepareLetterDefinitions(codes(0x100, 24)));
    EXPECT_EQ(0u, recorder.count("glTexSubImage2D"));
}

TEST_F(FontAtlasTest, SpacesRepeatsAndMissingGlyphs)
{
    // The space has no extent but an advance of 16, so it takes part in layout without drawing
    // anything.
    test::TestFont font = squareFont({square('A', 20), square('B', 20), test::TestGlyph{' ', 0, 0, 0, 0, 16}});
    ASSERT_NE(nullptr, atlasOf(write(font, "letters.ttf"), 64));
    ASSERT_TRUE(m_atlas->prepareLetterDefinitions(U"AAA BZ"));

    // A once (22 + 1), the space one pixel, then B.
    EXPECT_EQ(0.0f, letter('A').u);
    LetterDefinition space;
    EXPECT_TRUE(m_atlas->getLetterDefinition(' ', space));
    EXPECT_EQ(0.0f, space.width);
    EXPECT_EQ(0.0f, space.height);
    EXPECT_EQ(16, space.xAdvance);
    EXPECT_EQ(24.0f, letter('B').u);
    // Z has no glyph: it has an entry, so it is not asked for again, but cannot be laid out.
    LetterDefinition z;
    z.xAdvance = 99;
    EXPECT_FALSE(m_atlas->getLetterDefinition('Z', z));
    EXPECT_FALSE(m_atlas->prepareLetterDefinitions(U"Z"));
    // A, space, B and Z. The repeated A shares one entry, and Z counts although it has no glyph.
    EXPECT_EQ(4u, m_atlas->getLetterDefinitions().size());
    // Q was never prepared, so it has no entry at all, whereas Z has an invalid one. Both lookups
    // return false; the preset 99 shows whether the lookup wrote to its output.
    LetterDefinition never;
    never.xAdvance = 99;
    EXPECT_FALSE(m_atlas->getLetterDefinition('Q', never));
    EXPECT_EQ(99, never.xAdvance) << "left untouched";
}

TEST_F(FontAtlasTest, EveryGlyphBoxLiesInsideItsPage)
{
    // Latin, Greek, Cyrillic, symbols, characters DejaVu lacks and code points beyond the BMP, mixed and
    // repeated, at sizes that fill several pages.
    std::u32string text;
    // Every third code point from 0x20 to 0x4FD, 416 in all.
    for (char32_t c = 0x20; c < 0x500; c += 3)
        text += c;
    for (char32_t c : {0x2190u, 0x2603u, 0x4E2Du, 0x1F600u, 0x10FFFFu, 0x7FFFFFFFu})
        text += c;
    // Doubles the text, so the second half asks again for codes the first half already named.
    text += text;
    struct Row
    {
        float size;
        float outline;
        bool distanceField;
    };
    const Row rows[] = {{48, 0, false}, {120, 0, false}, {90, 3, false}, {60, 0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.size << " " << row.outline << " " << row.distanceField);
        ASSERT_NE(nullptr, atlasOf(test::kDejaVuSans, row.size, row.outline, row.distanceField));
        ASSERT_TRUE(m_atlas->prepareLetterDefinitions(text));
        // Guards the test itself: with a single page, the bounds below would never be tried across
        // a page change.
        EXPECT_GT(m_atlas->getTextures().size(), 1u);
        for (const auto& entry : m_atlas->getLetterDefinitions()) {
            const LetterDefinition& d = entry.second;
            // Invalid entries have no box, and zero-width ones such as the space have no pixels to
            // check.
            if (!d.valid || d.width == 0.0f)
                continue;
            EXPECT_NE(nullptr, m_atlas->getTexture(d.pageIndex));
            // The sums are exclusive ends, so 512 is allowed: a box 22 wide at u = 490 fills the
            // last column. Comparing with 512 pixels needs content scale 1, since u, v and the
            // sizes are in points.
            EXPECT_TRUE(d.u >= 0 && d.v >= 0 && d.u + d.width <= 512 && d.v + d.height <= 512)
                << std::hex << static_cast<uint32_t>(entry.first) << std::dec << " at " << d.u << "," << d.v << " "
                << d.width << "x" << d.height;
        }
    }
}

TEST_F(FontAtlasTest, PurgeSendsPurgeThenResetAndLeavesOneEmptyPage)
{
    ASSERT_NE(nullptr, atlasOf(write(squareFont(squares(24, 100)), "squares.ttf"), 64));
    ASSERT_TRUE(m_atlas->prepareLetterDefinitions(codes(0x100, 24)));
    ASSERT_EQ(2u, m_atlas->getTextures().size());

    FontAtlas* held = m_atlas;
    std::vector<std::pair<std::string, void*>> events;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // Captures events by reference, so both listeners have to be removed before that vector goes
    // out of scope. The user data is the atlas, which tells a listener whose pages are going.
    auto record = [&](EventCustom* event) { events.emplace_back(event->getEventName(), event->getUserData()); };
    EventListener* purge = dispatcher->addCustomEventListener(FontAtlas::kCmdPurgeFontAtlas, record);
    EventListener* reset = dispatcher->addCustomEventListener(FontAtlas::kCmdResetFontAtlas, record);
    // The events are sent during this call: the listeners are removed right after it and the list
    // is already complete.
    held->purgeTextures();
    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);

    // The names are spelled out instead of taken from the constants, so changing a constant's
    // value fails here. Comparing whole vectors also fixes the order and rules out extra events.
    EXPECT_EQ((std::vector<std::pair<std::string, void*>>{{"__gx_PURGE_FONTATLAS", held},
                                                          {"__gx_RESET_FONTATLAS", held}}),
              events);
    ASSERT_EQ(1u, held->getTextures().size());
    EXPECT_TRUE(held->getLetterDefinitions().empty());
    const std::vector<unsigned char> page = readPage(*held->getTexture(0));
    EXPECT_EQ(std::vector<unsigned char>(page.size(), 0), page);
    // The fresh page fills from its top again.
    ASSERT_TRUE(held->prepareLetterDefinitions(codes(0x105, 1)));
    // Before the purge 0x105 was the sixth square, at (103, 102). Landing at (0, 0) shows that the
    // packing position was reset along with the pixels.
    EXPECT_EQ(0.0f, held->getLetterDefinitions().at(0x105).u);
    EXPECT_EQ(0.0f, held->getLetterDefinitions().at(0x105).v);
}

TEST_F(FontAtlasTest, AliasFilteringReachesEveryPageOnce)
{
    ASSERT_NE(nullptr, atlasOf(write(squareFont(squares(24, 100)), "squares.ttf"), 64));
    // Four squares fill one row, so there is a single page so far.
    ASSERT_TRUE(m_atlas->prepareLetterDefinitions(codes(0x100, 4)));
    // Created after the page, so parameters set while opening it are not counted.
    test::GLCallRecorder recorder;
    m_atlas->setAliasTexParameters();
    const size_t first = recorder.count("glTexParameteri");
    EXPECT_GT(first, 0u);
    m_atlas->setAliasTexParameters();
    // The recorder was not cleared, so an equal total means that the second call set nothing.
    EXPECT_EQ(first, recorder.count("glTexParameteri"));

    // A page opened afterwards samples nearest as well.
    ASSERT_TRUE(m_atlas->prepareLetterDefinitions(codes(0x104, 20)));
    // With 20 more squares the atlas holds 24. The first 20 fill page 0, and the last four open
    // this page.
    Texture2D* later = m_atlas->getTexture(1);
    ASSERT_NE(nullptr, later);
    // glGetTexParameteriv reads whichever texture is bound. Binding through the state cache rather
    // than glBindTexture keeps the cache in step with GL.
    GL::bindTexture2D(later->getName());
    GLint filter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &filter);
    EXPECT_EQ(GL_NEAREST, filter);
}

TEST_F(FontAtlasTest, ScalesSizesAndTruncatesAdvances)
{
    ASSERT_NE(nullptr, atlasOf(write(squareFont({test::TestGlyph{'A', 2, 0, 20, 30, 41}}), "a.ttf"), 64));
    ASSERT_TRUE(m_atlas->prepareLetterDefinitions(U"A"));
    // A copy, so scaling the atlas's own definitions leaves it unchanged for the comparison.
    const LetterDefinition before = letter('A');
    m_atlas->scaleLetterDefinitions(0.5f);
    const LetterDefinition after = letter('A');
    // u and v locate the glyph in the page, whose pixels do not change, so scaling leaves them
    // alone.
    EXPECT_EQ(before.u, after.u);
    EXPECT_EQ(before.v, after.v);
    EXPECT_EQ(before.width / 2, after.width);
    EXPECT_EQ(before.height / 2, after.height);
    EXPECT_EQ(before.offsetX / 2, after.offsetX);
    EXPECT_EQ(before.offsetY / 2, after.offsetY);
    EXPECT_EQ(20, after.xAdvance) << "41 × 0.5, truncated";
    EXPECT_EQ(64.0f, m_atlas->getLineHeight());
}

TEST_F(FontAtlasTest, PlacesPointsAtTheContentScale)
{
    // Set before the font is created: size 32 at scale 2 is what gives the 64-pixel rendering.
    Director::getInstance()->setContentScaleFactor(2.0f);
    ASSERT_NE(nullptr, atlasOf(write(squareFont({square('A', 20), square('B', 20)}), "ab.ttf"), 32));
    ASSERT_TRUE(m_atlas->prepareLetterDefinitions(U"AB"));
    // At 64 pixels: B lies 23 pixels in, 11.5 points; boxes of 22 pixels are 11 points; offsets stay pixels.
    EXPECT_EQ(11.5f, letter('B').u);
    EXPECT_EQ(11.0f, letter('B').width);
    EXPECT_EQ(-1.0f, letter('B').offsetX);
}

TEST_F(FontAtlasTest, SymbolFacesPrepareNothing)
{
    test::TestFont symbol = squareFont({square(0xF041, 20)});
    // Encoding 0 marks the character map as a symbol map instead of a Unicode one.
    symbol.encodingId = 0;
    FontAtlas* atlas = atlasOf(write(symbol, "symbol.ttf"), 64);
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(0x73796D62u, static_cast<FontFreeType*>(atlas->getFont())->getEncoding()) << "'symb'";
    // Neither the letter nor the glyph's own code 0xF041 is looked up. No entry is left behind
    // either, unlike for a glyph missing from a Unicode face.
    EXPECT_FALSE(atlas->prepareLetterDefinitions(U"A\uF041"));
    EXPECT_TRUE(atlas->getLetterDefinitions().empty());
}

} // namespace
} // namespace gx
