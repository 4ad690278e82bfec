// BMFontConfiguration and FontFNT: .fnt files in text and binary form, refused when they break the format, cached
// by name, and turned into atlases with kerning.
#include "gx/scene/font_fnt.h"

#include "gx/director/director.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/font_atlas_cache.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/support/base/expect_rect.h"
#include "tests/support/base/log_capture.h"

#include <set>
#include <string>

namespace gx {
namespace {

using test::BinaryFnt;

// Adds nothing to the base fixture; it gives these tests a suite name of their own.
class FontFNTTest : public test::BitmapFontTest
{
};

TEST_F(FontFNTTest, TextFileKeepsLaterDefinitionsAndDropsAnUnendedLine)
{
    // The last line has no "\n": it is not part of the file.
    m_dir.write("fonts/text.fnt",
                test::textFnt() + "char id=66 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9");
    BMFontConfiguration* configuration = BMFontConfiguration::create("fonts/text.fnt");
    ASSERT_NE(nullptr, configuration);
    // 66 is absent: its line is well formed, but nothing ends it. Adding "\n" to that line would
    // bring B into the set.
    EXPECT_EQ((std::set<uint32_t>{32, 65, 86}), *configuration->getCharacterSet());
    EXPECT_EQ(16, configuration->getFontSize());
    EXPECT_EQ(20, configuration->getCommonHeight());
    const BMFontPadding& padding = configuration->getPadding();
    EXPECT_EQ(1, padding.top);
    EXPECT_EQ(2, padding.right);
    EXPECT_EQ(3, padding.bottom);
    EXPECT_EQ(4, padding.left);
    // Next to the font, by the name the font was given (search paths and mappings resolve it later).
    EXPECT_EQ("fonts/font.png", configuration->getAtlasName());

    // Refers into the configuration's own dictionary, so it is valid only as long as the
    // configuration is.
    const CharacterDefinition& a = configuration->getFontDefDictionary().at(65);
    test::expectRectNear(Rect(0, 0, 8, 16), a.rect, "the later definition of A wins");
    EXPECT_EQ(1, a.xOffset);
    EXPECT_EQ(2, a.yOffset);
    EXPECT_EQ(9, a.xAdvance);
    // Offsets are signed: V starts one pixel left of the pen.
    EXPECT_EQ(-1, configuration->getFontDefDictionary().at(86).xOffset);
    ASSERT_EQ(1u, configuration->getKerningDictionary().size()) << "count lines are not pairs";
    // The key is built from first and second character in that order. The binary test below stores
    // A-V and V-A side by side with different amounts.
    EXPECT_EQ(-2, configuration->getKerningDictionary().at(BMFontConfiguration::kerningKey(65, 86)));
}

TEST_F(FontFNTTest, BinaryFileReadsItsBlocks)
{
    // Version byte 9 is not looked at; an unknown block is skipped by its size.
    const std::string bytes = BinaryFnt(9)
                                  .info(24, 1, 2, 3, 4)
                                  .common(30)
                                  .block(7, "skip me")
                                  .page("font.png")
                                  .chars({{65, 0, 0, 8, 16, 1, 2, 9},
                                          {86, 8, 0, 8, 16, -1, 2, 8},
                                          {70000, 0, 0, 4, 4, 0, 0, 4}})
                                  .kernings({{65, 86, -2}, {86, 65, 3}})
                                  .bytes();
    // Written to the search root, so the page name below comes back without a folder, unlike
    // "fonts/font.png" in the text test.
    m_dir.write("binary.fnt", bytes);
    BMFontConfiguration* configuration = BMFontConfiguration::create("binary.fnt");
    ASSERT_NE(nullptr, configuration);
    EXPECT_EQ(24, configuration->getFontSize());
    EXPECT_EQ(30, configuration->getCommonHeight());
    EXPECT_EQ(1, configuration->getPadding().top);
    EXPECT_EQ(4, configuration->getPadding().left);
    EXPECT_EQ("font.png", configuration->getAtlasName());
    EXPECT_EQ((std::set<uint32_t>{65, 86, 70000}), *configuration->getCharacterSet());
    const CharacterDefinition& v = configuration->getFontDefDictionary().at(86);
    test::expectRectNear(Rect(8, 0, 8, 16), v.rect, "V");
    EXPECT_EQ(-1, v.xOffset);
    // A 20-byte kerning block holds two pairs.
    EXPECT_EQ(2u, configuration->getKerningDictionary().size());
    EXPECT_EQ(3, configuration->getKerningDictionary().at(BMFontConfiguration::kerningKey(86, 65)));

    // Characters above 65535 stay in the configuration but out of the atlas.
    FontFNT* font = FontFNT::create("binary.fnt");
    ASSERT_NE(nullptr, font);
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(nullptr, atlas);
    // Three characters were read, but 70000 is above the limit, which leaves 65 and 86.
    EXPECT_EQ(2u, atlas->getLetterDefinitions().size());
    EXPECT_EQ(30.0f, atlas->getLineHeight());
    atlas->release();
}

TEST_F(FontFNTTest, MalformedFilesAreRefusedWithALogLine)
{
    // A valid character line. Added to the broken text cases, it leaves the line under test as the
    // reason for the refusal.
    const std::string good = "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=9\n";
    // A valid page line for the cases whose defect lies elsewhere, so that a missing page is not
    // what gets them refused.
    const std::string page = "page id=0 file=\"font.png\"\n";
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // The text limits are passed by exactly one: info face="x" with its trailing space is 14
    // characters, and 14 + 498 = 512; the page name has 255 where 254 are allowed. The NUL case
    // builds its string from a count, because a literal "\0" would convert to an empty string. The
    // third argument of block is the size the header claims: 40 for a block that carries 20 bytes.
    const Case cases[] = {
        {"empty file", "", "missing or empty"},
        {"NUL first byte", std::string(1, '\0') + good, "NUL"},
        {"line of 512 characters", page + "info face=\"x\" " + std::string(498, 'x') + "\n" + good, "longer than 511"},
        {"page name of 255 characters", "page id=0 file=\"" + std::string(255, 'p') + "\"\n" + good, "longer than 254"},
        {"page line without a quote", "page id=0 file=font.png\n" + good, "malformed"},
        {"page line without its closing quote", "page id=0 file=\"font.png\n" + good, "malformed"},
        {"page outside the folder", "page id=0 file=\"../font.png\"\n" + good, "outside its folder"},
        {"absolute page", "page id=0 file=\"/etc/passwd\"\n" + good, "outside its folder"},
        {"char without xadvance", page + "char id=65 x=0 y=0 width=8 height=16 xoffset=0 yoffset=0\n", "malformed"},
        {"char with a word for x", page + "char id=65 x=left y=0 width=8 height=16 xoffset=0 yoffset=0 xadvance=1\n",
         "malformed"},
        {"kerning without amount", page + good + "kerning first=65 second=86\n", "malformed"},
        {"binary cut before its version", "BMF", "cut before"},
        {"binary cut inside a block header", BinaryFnt().page("font.png").bytes() + "\x04\x14\x00", "block header"},
        {"binary block running past the data", BinaryFnt().page("font.png").block(4, std::string(20, 'c'), 40).bytes(),
         "runs past the data"},
        {"binary block of 4 GB", BinaryFnt().block(4, "", 0xffffffffLL).bytes(), "runs past the data"},
        {"binary info block too short", BinaryFnt().block(1, std::string(10, '\0')).bytes(), "too short"},
        {"binary page without a terminator", BinaryFnt().block(3, "font.png").bytes(), "no terminated name"},
        {"binary page outside the folder", BinaryFnt().page("../../font.png").bytes(), "outside its folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.write("bad.fnt", c.bytes);
        // All cases reuse the name bad.fnt, so the cache is emptied to make sure that this case's
        // bytes are the ones parsed.
        FontFNT::purgeCachedData();
        test::LogCapture log;
        EXPECT_EQ(nullptr, loadBMFontConfiguration("bad.fnt"));
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        // The atlas cache passes the refusal on as null instead of making an empty atlas.
        EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasFNT("bad.fnt", Vec2::ZERO));
    }

    // Limits themselves are inside the format.
    m_dir.write("edge.fnt", "page id=0 file=\"" + std::string(250, 'p') + ".png\"\n" + "info face=\"x\" " +
                                std::string(497, 'x') + "\n" + good);
    EXPECT_NE(nullptr, BMFontConfiguration::create("edge.fnt"));
}

TEST_F(FontFNTTest, FilesWithoutLettersOrImageMakeNoAtlas)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Nothing here is refused as malformed text. The first file loses both its lines because
    // neither is ended, the second gives no line height, the third names an image that is not
    // there, and the last stops after its version byte.
    const Case cases[] = {
        {"no line ends", "common lineHeight=20 base=16\npage id=0 file=\"font.png\""},
        {"no line height", "page id=0 file=\"font.png\"\nchar id=65 x=0 y=0 width=8 height=16 xoffset=0 "
                           "yoffset=0 xadvance=9\n"},
        {"missing image", test::textFnt("nothing.png")},
        {"binary without blocks", "BMF\x03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dir.write("empty.fnt", c.bytes);
        FontFNT::purgeCachedData();
        FontFNT* font = FontFNT::create("empty.fnt");
        // Either stage may turn the file down: create may return null, or the font may exist and
        // fail to make its atlas. The test fixes the outcome, no atlas, and not the stage.
        if (font) {
            EXPECT_EQ(nullptr, font->createFontAtlas());
        }
        EXPECT_EQ(nullptr, FontAtlasCache::getFontAtlasFNT("empty.fnt", Vec2::ZERO));
    }
}

TEST_F(FontFNTTest, ConfigurationsAreParsedOnceUntilPurged)
{
    m_dir.write("text.fnt", test::textFnt());
    BMFontConfiguration* first = loadBMFontConfiguration("text.fnt");
    ASSERT_NE(nullptr, first);
    // Keeps the first configuration alive through the purge. Otherwise the second could be
    // allocated at the same address, and comparing the pointers below would prove nothing.
    first->retain();
    // A changed file is not read again while the parse is cached.
    m_dir.write("text.fnt", "");
    EXPECT_EQ(first, loadBMFontConfiguration("text.fnt"));
    FontFNT::purgeCachedData();
    // After the purge the file is read again, and by now it is empty, so it is refused.
    EXPECT_EQ(nullptr, loadBMFontConfiguration("text.fnt"));
    m_dir.write("text.fnt", test::textFnt());
    // There is no purge between the refusal and this load, so a failed parse is not remembered:
    // the repaired file loads at once.
    BMFontConfiguration* second = loadBMFontConfiguration("text.fnt");
    EXPECT_NE(nullptr, second);
    EXPECT_NE(first, second);
    first->release();
}

TEST_F(FontFNTTest, AtlasLettersInPointsShiftedByTheImageOffset)
{
    m_dir.write("text.fnt", test::textFnt());
    // Set before the font and atlas are created, since the letters are converted to points when
    // the atlas is built.
    Director::getInstance()->setContentScaleFactor(2.0f);
    FontFNT* font = FontFNT::create("text.fnt", Vec2(16.0f, 8.0f));
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(16, font->getOriginalFontSize());
    FontAtlas* atlas = font->createFontAtlas();
    ASSERT_NE(nullptr, atlas);
    // The line height stays at the file's 20 pixels, as offsets and advances do.
    EXPECT_EQ(20.0f, atlas->getLineHeight());
    LetterDefinition v;
    ASSERT_TRUE(atlas->getLetterDefinition(U'V', v));
    // V lies at pixel (8, 0) and the image offset is (16, 8) pixels. Both are halved at scale 2,
    // so u = 4 + 8 = 12 and v = 0 + 4 = 4.
    EXPECT_FLOAT_EQ(8.0f / 2 + 8.0f, v.u);
    EXPECT_FLOAT_EQ(0.0f + 4.0f, v.v);
    EXPECT_FLOAT_EQ(4.0f, v.width);
    EXPECT_FLOAT_EQ(8.0f, v.height);
    EXPECT_FLOAT_EQ(-1.0f, v.offsetX) << "offsets and advances stay in pixels";
    EXPECT_EQ(8, v.xAdvance);
    ASSERT_NE(nullptr, atlas->getTexture(0));
    // Counted in pixels, so the content scale does not halve it.
    EXPECT_EQ(32, atlas->getTexture(0)->getPixelsWide());
    atlas->release();
}

TEST_F(FontFNTTest, KerningArraysFollowThePairs)
{
    m_dir.write("text.fnt", test::textFnt());
    FontFNT* font = FontFNT::create("text.fnt");
    ASSERT_NE(nullptr, font);
    struct Case
    {
        std::u32string text;
        std::vector<int> kernings;
    };
    // Entry i is the kerning between characters i - 1 and i, so the first is always 0. In AVAV,
    // A-V gives -2 at positions 1 and 3, and V-A, which has no pair in this file, gives 0 at
    // position 2.
    const Case cases[] = {{U"AV", {0, -2}}, {U"VA", {0, 0}}, {U"AVAV", {0, -2, 0, -2}}, {U"A", {0}}};
    for (const Case& c : cases) {
        int count = -1;
        // The array belongs to the caller and carries no length of its own; count is the only way
        // to know where it ends.
        const std::unique_ptr<int[]> kernings = font->getHorizontalKerning(c.text, count);
        ASSERT_NE(nullptr, kernings);
        ASSERT_EQ(static_cast<int>(c.text.size()), count);
        EXPECT_EQ(c.kernings, std::vector<int>(kernings.get(), kernings.get() + count));
    }
    // Starts at -1 so that the 0 below has to come from the call: an empty text gives a null array
    // and a count of 0.
    int count = -1;
    EXPECT_EQ(nullptr, font->getHorizontalKerning(U"", count));
    EXPECT_EQ(0, count);
}

TEST_F(FontFNTTest, CacheSharesAtlasesByResolvedNameAndOffset)
{
    m_dir.write("text.fnt", test::textFnt());
    ValueMap lookup;
    lookup["alias.fnt"] = Value("text.fnt");
    // Makes alias.fnt resolve to text.fnt. The atlas is keyed by the resolved name, so both names
    // lead to one atlas.
    FileUtils::getInstance()->setFilenameLookupDictionary(lookup);

    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT("text.fnt", Vec2::ZERO);
    ASSERT_NE(nullptr, atlas);
    EXPECT_EQ(atlas, FontAtlasCache::getFontAtlasFNT("alias.fnt", Vec2::ZERO));
    // The image offset is in the key too, because it moves the position of each letter within the
    // texture.
    FontAtlas* moved = FontAtlasCache::getFontAtlasFNT("text.fnt", Vec2(1.0f, 0.0f));
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(atlas, moved);
    // The key is the offset with two decimals followed by the resolved name, not the alias. The
    // three letters are the space, A and V.
    EXPECT_NE(std::string::npos, FontAtlasCache::dumpDebugInfo().find("0.00 0.00 text.fnt textures=1 letters=3"));
}

} // namespace
} // namespace gx
