#include "gx/platform/text_bitmap.h"

#include "gx/base/string_utils.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scene/font_definition.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/largest_allocation.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/mark_stacks.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace gx {
namespace {

struct Bitmap
{
    Data data;
    int width = -1;
    int height = -1;
    bool premultiplied = false;

    const unsigned char* pixel(int x, int y) const
    {
        return data.getBytes() + (static_cast<size_t>(y) * width + x) * 4;
    }
    int alpha(int x, int y) const { return pixel(x, y)[3]; }
};

// The box around every pixel with some alpha; empty (right < left) when there is none.
struct Ink
{
    int left = std::numeric_limits<int>::max();
    int top = std::numeric_limits<int>::max();
    int right = -1;
    int bottom = -1;

    bool empty() const { return right < left; }
    float centreX() const { return (left + right + 1) / 2.0f; }
    float centreY() const { return (top + bottom + 1) / 2.0f; }
};

FontDefinition definitionOf(int fontSize, float width = 0.0f, float height = 0.0f)
{
    FontDefinition definition;
    definition.fontSize = fontSize;
    definition.dimensions = Size(width, height);
    return definition;
}

Bitmap render(const char* text, const FontDefinition& definition, TextAlign align = TextAlign::TOP_LEFT)
{
    Bitmap bitmap;
    bitmap.data = getTextureDataForText(text, definition, align, bitmap.width, bitmap.height, bitmap.premultiplied);
    return bitmap;
}

Ink inkOf(const Bitmap& bitmap)
{
    Ink ink;
    for (int y = 0; y < bitmap.height; ++y) {
        for (int x = 0; x < bitmap.width; ++x) {
            if (bitmap.alpha(x, y) > 0) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
        }
    }
    return ink;
}

// Coverage summed along a row, in pixels: how wide the ink is there.
double rowCoverage(const Bitmap& bitmap, int y)
{
    double sum = 0.0;
    for (int x = 0; x < bitmap.width; ++x)
        sum += bitmap.alpha(x, y) / 255.0;
    return sum;
}

bool isFile(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0;
}

TEST(TextBitmap, UnconstrainedBitmapIsTheMeasuredText)
{
    const Bitmap one = render("Hello", definitionOf(24));
    ASSERT_FALSE(one.data.isNull());
    EXPECT_EQ(one.data.getSize(), int64_t{one.width} * one.height * 4);
    EXPECT_TRUE(one.premultiplied);
    // The measured box is the advance width by the line height: the ink fills most of it and stays inside.
    const Ink ink = inkOf(one);
    ASSERT_FALSE(ink.empty());
    EXPECT_LE(one.width - (ink.right - ink.left + 1), 6);
    EXPECT_GT(one.height, 24);
    EXPECT_LT(one.height, 24 * 3 / 2);

    FontDefinition spaced = definitionOf(24);
    spaced.lineSpacing = 10.0f;
    const struct
    {
        const char* text;
        float lineSpacing;
        int lines;
    } cases[] = {
        {"Hello\nHello", 0.0f, 2},
        {"Hello\r\nHello\nHello", 0.0f, 3},
        {"Hello\nHello", 10.0f, 2},
        {"Hello\n\nHello", 6.5f, 3},
    };
    for (const auto& c : cases) {
        FontDefinition definition = definitionOf(24);
        definition.lineSpacing = c.lineSpacing;
        const Bitmap many = render(c.text, definition);
        EXPECT_EQ(many.width, one.width) << c.text;
        // Lines stack at the line height plus the spacing between them; the total is rounded up once.
        const double expected = c.lines * (one.height - 0.5) + (c.lines - 1) * c.lineSpacing;
        EXPECT_NEAR(many.height, expected, c.lines * 0.5 + 1.0) << c.text;
    }

    // Longer text measures wider; a fixed width wraps it onto more lines instead.
    const Bitmap longer = render("Hello Hello", definitionOf(24));
    EXPECT_GT(longer.width, one.width * 2);
    const Bitmap wrapped = render("Hello Hello", definitionOf(24, static_cast<float>(one.width + 4), 0.0f));
    EXPECT_EQ(wrapped.width, one.width + 4);
    EXPECT_NEAR(wrapped.height, 2 * one.height, 2);
}

TEST(TextBitmap, AlignmentPlacesTheMeasuredTextInTheBox)
{
    const Bitmap tight = render("Align", definitionOf(20));
    ASSERT_FALSE(tight.data.isNull());
    const Ink tightInk = inkOf(tight);
    const float spareX = 200.0f - tight.width;
    const float spareY = 100.0f - tight.height;

    const struct
    {
        TextAlign align;
        float dx;
        float dy;
    } cases[] = {
        {TextAlign::TOP_LEFT, 0.0f, 0.0f},
        {TextAlign::TOP, spareX / 2, 0.0f},
        {TextAlign::TOP_RIGHT, spareX, 0.0f},
        {TextAlign::LEFT, 0.0f, spareY / 2},
        {TextAlign::CENTER, spareX / 2, spareY / 2},
        {TextAlign::RIGHT, spareX, spareY / 2},
        {TextAlign::BOTTOM_LEFT, 0.0f, spareY},
        {TextAlign::BOTTOM, spareX / 2, spareY},
        {TextAlign::BOTTOM_RIGHT, spareX, spareY},
    };
    for (const auto& c : cases) {
        const Bitmap boxed = render("Align", definitionOf(20, 200.0f, 100.0f), c.align);
        const int code = static_cast<int>(c.align);
        ASSERT_EQ(boxed.width, 200) << code;
        ASSERT_EQ(boxed.height, 100) << code;
        const Ink ink = inkOf(boxed);
        // Half-pixel offsets shift the anti-aliasing, so the box may grow by a pixel.
        EXPECT_NEAR(ink.left, tightInk.left + c.dx, 1.0f) << code;
        EXPECT_NEAR(ink.right, tightInk.right + c.dx, 1.0f) << code;
        EXPECT_NEAR(ink.top, tightInk.top + c.dy, 1.0f) << code;
        EXPECT_NEAR(ink.bottom, tightInk.bottom + c.dy, 1.0f) << code;
    }

    // Centred both ways, the ink sits in the middle (the line box is a little taller than the letters).
    const Ink centred = inkOf(render("Align", definitionOf(20, 200.0f, 100.0f), TextAlign::CENTER));
    EXPECT_NEAR(centred.centreX(), 100.0f, 2.0f);
    EXPECT_NEAR(centred.centreY(), 50.0f, 4.0f);

    // Each line of a paragraph is aligned on its own inside the text's width.
    const Bitmap lines = render("WWWW\nW", definitionOf(20), TextAlign::TOP_RIGHT);
    const Bitmap wide = render("WWWW", definitionOf(20));
    const Ink second = [&] {
        Ink ink;
        for (int y = wide.height; y < lines.height; ++y)
            for (int x = 0; x < lines.width; ++x)
                if (lines.alpha(x, y) > 0) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                }
        return ink;
    }();
    EXPECT_GE(second.right, lines.width - 3);
    EXPECT_GT(second.left, lines.width / 2);
}

TEST(TextBitmap, ShrinkLowersTheSizeUntilTheTextFits)
{
    // Without wrapping, the fit ends on the largest size whose unconstrained bitmap fits 100 × 20.
    int fitted = 0;
    Bitmap reference;
    for (int size = 60; size > 0; --size) {
        Bitmap candidate = render("Shrink me", definitionOf(size));
        ASSERT_FALSE(candidate.data.isNull()) << size;
        if (candidate.width <= 100 && candidate.height <= 20) {
            fitted = size;
            reference = std::move(candidate);
            break;
        }
    }
    ASSERT_GT(fitted, 0);
    ASSERT_LT(fitted, 60);

    FontDefinition shrink = definitionOf(60, 100.0f, 20.0f);
    shrink.overflow = TextOverflow::SHRINK;
    shrink.enableWrap = false;
    const Bitmap boxed = render("Shrink me", shrink);
    ASSERT_EQ(boxed.width, 100);
    ASSERT_EQ(boxed.height, 20);
    // Top-left aligned, the shrunk text is exactly the reference drawn at the fitted size.
    for (int y = 0; y < boxed.height; ++y) {
        for (int x = 0; x < boxed.width; ++x) {
            const int expected = x < reference.width && y < reference.height ? reference.alpha(x, y) : 0;
            ASSERT_EQ(boxed.alpha(x, y), expected) << "at " << x << ", " << y;
        }
    }

    // With wrapping the text may take two lines at a larger size; whatever the size, it stays in the box.
    FontDefinition wrapping = definitionOf(60, 100.0f, 60.0f);
    wrapping.overflow = TextOverflow::SHRINK;
    const Bitmap wrapped = render("Shrink me", wrapping);
    ASSERT_EQ(wrapped.width, 100);
    const Ink ink = inkOf(wrapped);
    EXPECT_GT(ink.bottom - ink.top + 1, 24);
    EXPECT_LE(ink.bottom, 59);
    EXPECT_LE(ink.right, 99);

    // A size that already fits is kept.
    FontDefinition roomy = definitionOf(fitted, 300.0f, 100.0f);
    roomy.overflow = TextOverflow::SHRINK;
    const Ink kept = inkOf(render("Shrink me", roomy));
    const Ink original = inkOf(reference);
    EXPECT_EQ(kept.right - kept.left, original.right - original.left);
}

TEST(TextBitmap, StrokeIsStrokeSizePointsWideAtAnySize)
{
    // "I" is one upright stem: across its middle the coverage is its width, and a stroke adds half its size on
    // each side, whatever the font size, also after a shrink.
    const struct
    {
        int fontSize;
        float strokeSize;
        bool shrink;
    } cases[] = {
        {20, 2.0f, false},
        {40, 2.0f, false},
        {20, 4.0f, false},
        {60, 2.0f, true},
    };
    for (const auto& c : cases) {
        FontDefinition plain = definitionOf(c.fontSize, 80.0f, 80.0f);
        plain.fontFillColor = Color3B::RED;
        if (c.shrink) {
            plain.dimensions = Size(40.0f, 40.0f);
            plain.overflow = TextOverflow::SHRINK;
        }
        FontDefinition stroked = plain;
        stroked.stroke.strokeEnabled = true;
        stroked.stroke.strokeSize = c.strokeSize;
        stroked.stroke.strokeColor = Color3B::BLUE;

        const Bitmap without = render("I", plain, TextAlign::CENTER);
        const Bitmap with = render("I", stroked, TextAlign::CENTER);
        ASSERT_FALSE(without.data.isNull());
        ASSERT_FALSE(with.data.isNull());
        const Ink ink = inkOf(without);
        const int middle = (ink.top + ink.bottom) / 2;
        EXPECT_NEAR(rowCoverage(with, middle) - rowCoverage(without, middle), c.strokeSize, 0.35)
            << c.fontSize << " pt, stroke " << c.strokeSize;
        // The fill lies over the stroke: red, which only the fill carries, is the plain text's coverage
        // everywhere, and the stroke shows around it.
        int maxDifference = 0;
        for (int y = 0; y < with.height; ++y)
            for (int x = 0; x < with.width; ++x)
                maxDifference = std::max(maxDifference, std::abs(with.pixel(x, y)[0] - without.alpha(x, y)));
        EXPECT_LE(maxDifference, 1) << c.fontSize << " pt, stroke " << c.strokeSize;
        const Ink strokedInk = inkOf(with);
        EXPECT_LT(strokedInk.left, ink.left);
        EXPECT_GT(strokedInk.right, ink.right);
        EXPECT_GT(with.pixel(strokedInk.left, middle)[2], with.pixel(strokedInk.left, middle)[0]);
    }
}

TEST(TextBitmap, PixelsArePremultipliedRgba)
{
    const struct
    {
        Color3B color;
        uint8_t alpha;
    } cases[] = {
        {Color3B(255, 0, 0), 255},
        {Color3B(255, 0, 0), 128},
        {Color3B(10, 200, 90), 60},
        {Color3B(255, 255, 255), 0},
    };
    for (const auto& c : cases) {
        FontDefinition definition = definitionOf(30);
        definition.fontFillColor = c.color;
        definition.fontAlpha = c.alpha;
        const Bitmap bitmap = render("#", definition);
        ASSERT_FALSE(bitmap.data.isNull());
        EXPECT_TRUE(bitmap.premultiplied);
        int maxAlpha = 0;
        for (int y = 0; y < bitmap.height; ++y) {
            for (int x = 0; x < bitmap.width; ++x) {
                const unsigned char* p = bitmap.pixel(x, y);
                maxAlpha = std::max<int>(maxAlpha, p[3]);
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_LE(p[channel], p[3]);
                if (p[3] == c.alpha && c.alpha > 0) {
                    EXPECT_NEAR(p[0], c.color.r * c.alpha / 255, 1);
                    EXPECT_NEAR(p[1], c.color.g * c.alpha / 255, 1);
                    EXPECT_NEAR(p[2], c.color.b * c.alpha / 255, 1);
                }
            }
        }
        EXPECT_EQ(maxAlpha, c.alpha);
    }
}

TEST(TextBitmap, FontsAreFoundByNameWithTheDefaultSansAsFallback)
{
    FontDefinition definition = definitionOf(28);
    const auto pixelsFor = [&definition](const std::string& name) {
        definition.fontName = name;
        Bitmap bitmap = render("Rag", definition);
        return std::vector<unsigned char>(bitmap.data.getBytes(), bitmap.data.getBytes() + bitmap.data.getSize());
    };
    const std::vector<unsigned char> fallback = pixelsFor("");
    const std::vector<unsigned char> serif = pixelsFor("DejaVu Serif");
    ASSERT_FALSE(fallback.empty());
    ASSERT_FALSE(serif.empty());
    EXPECT_NE(serif, fallback);

    const struct
    {
        const char* name;
        bool serifFace;
    } cases[] = {
        {"No Such Font Anywhere", false},
        {"fonts/No Such Font.ttf", false},
        {"sans-serif", false},
        {"dejavu serif", true},
        {"fonts/DejaVu Serif.ttf", true},
        {"DejaVuSerif", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pixelsFor(c.name), c.serifFace ? serif : fallback) << c.name;

    // A font file given by path is opened as it is.
    const char* serifFile = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    if (isFile(serifFile)) {
        EXPECT_EQ(pixelsFor(serifFile), serif);
    }
    // A PostScript name picks that very face.
    EXPECT_NE(pixelsFor("DejaVuSerif-Bold"), serif);
}

TEST(TextBitmap, ClampKeepsEveryLineAndCutsAtTheBox)
{
    const Bitmap full = render("AAA\nBBB\nCCC", definitionOf(16));
    ASSERT_GT(full.height, 40);

    FontDefinition clamp = definitionOf(16, static_cast<float>(full.width), 20.0f);
    clamp.overflow = TextOverflow::CLAMP;
    FontDefinition none = clamp;
    none.overflow = TextOverflow::NONE;

    // Bottom aligned, a clamped text shows its last line; without overflow handling only the first line is laid
    // out, so that is the one at the bottom.
    const Bitmap clamped = render("AAA\nBBB\nCCC", clamp, TextAlign::BOTTOM_LEFT);
    const Bitmap cut = render("AAA\nBBB\nCCC", none, TextAlign::BOTTOM_LEFT);
    ASSERT_EQ(clamped.height, 20);
    ASSERT_EQ(cut.height, 20);
    const Bitmap last = render("CCC", definitionOf(16));
    const Bitmap first = render("AAA", definitionOf(16));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < full.width; ++x) {
            ASSERT_EQ(clamped.alpha(x, y), full.alpha(x, y + full.height - 20)) << x << ", " << y;
            const int firstY = y + first.height - 20;
            const int expected = firstY >= 0 && x < first.width ? first.alpha(x, firstY) : 0;
            ASSERT_EQ(cut.alpha(x, y), expected) << x << ", " << y;
        }
    }
    EXPECT_FALSE(last.data.isNull());
}

TEST(TextBitmap, BadInputGivesEmptyData)
{
    const float huge = 1.0e12f;
    const float infinite = std::numeric_limits<float>::infinity();
    const struct
    {
        const char* what;
        const char* text;
        int fontSize;
        float width;
        float height;
    } cases[] = {
        {"no text", nullptr, 20, 0.0f, 0.0f},
        {"empty text", "", 20, 0.0f, 0.0f},
        {"stray continuation byte", "ab\x80", 20, 0.0f, 0.0f},
        {"truncated sequence", "caf\xC3", 20, 0.0f, 0.0f},
        {"overlong slash", "\xC0\xAF", 20, 0.0f, 0.0f},
        {"encoded surrogate", "\xED\xA0\x80", 20, 0.0f, 0.0f},
        {"byte FF", "\xFF", 20, 0.0f, 0.0f},
        {"font size 0", "text", 0, 0.0f, 0.0f},
        {"negative font size", "text", -12, 0.0f, 0.0f},
        {"font larger than any bitmap", "text", 1000000, 0.0f, 0.0f},
        {"huge width", "text", 20, huge, 0.0f},
        {"huge height", "text", 20, 0.0f, huge},
        {"million-pixel side", "text", 20, 1.0e6f, 10.0f},
        {"infinite width", "text", 20, infinite, 10.0f},
        {"only line breaks", "\n\n", 20, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        int width = 7;
        int height = 7;
        bool premultiplied = true;
        const Data data =
            getTextureDataForText(c.text, definitionOf(c.fontSize, c.width, c.height), TextAlign::CENTER, width,
                                  height, premultiplied);
        EXPECT_TRUE(data.isNull()) << c.what;
        EXPECT_EQ(width, 0) << c.what;
        EXPECT_EQ(height, 0) << c.what;
        EXPECT_FALSE(premultiplied) << c.what;
    }

    // Negative and NaN sides leave that side unconstrained, as the device's conversion to unsigned does.
    const Bitmap free = render("text", definitionOf(20));
    for (const float side : {-50.0f, std::numeric_limits<float>::quiet_NaN(), -infinite}) {
        const Bitmap bitmap = render("text", definitionOf(20, side, side));
        EXPECT_EQ(bitmap.width, free.width) << side;
        EXPECT_EQ(bitmap.height, free.height) << side;
    }
    // Shrinking from a huge size into a box ends quickly on a size that fits.
    FontDefinition shrink = definitionOf(std::numeric_limits<int32_t>::max(), 100.0f, 20.0f);
    shrink.overflow = TextOverflow::SHRINK;
    const Bitmap shrunk = render("text", shrink);
    EXPECT_EQ(shrunk.width, 100);
    EXPECT_EQ(shrunk.height, 20);
    EXPECT_FALSE(inkOf(shrunk).empty());
}

// A scene file's label asked for a 331 MB bitmap, and a stroke of 32768 made FreeType fill a gigabyte for one glyph:
// every size is checked against the limits of a text bitmap before anything that large is allocated.
TEST(Regression, Issue160_TextBitmapsAndGlyphsBeyondTheLimitsAreRefusedWithALogLine)
{
    // A glyph whose outline reaches 500 ems past its origin while it advances by one em.
    test::TempDir dir;
    test::TestFont font;
    font.glyphs = {test::TestGlyph{'A', 0, 0, 32000, 32000, 64}, test::TestGlyph{'a', 0, 0, 20, 20, 64}};
    ASSERT_TRUE(font.writeTo(dir.at("far.ttf")));
    const auto stroked = [](int fontSize, float strokeSize) {
        FontDefinition definition = definitionOf(fontSize);
        definition.stroke.strokeEnabled = true;
        definition.stroke.strokeSize = strokeSize;
        return definition;
    };
    FontDefinition farFont = definitionOf(64);
    farFont.fontName = dir.at("far.ttf");
    const struct
    {
        const char* text;
        FontDefinition definition;
        bool drawn;
        const char* logged;
    } cases[] = {
        {"Text Label", definitionOf(8212), false, "font size 8212 makes glyphs beyond the largest text bitmap"},
        {"x", definitionOf(100000), false, "font size 100000 makes glyphs beyond the largest text bitmap"},
        {"Text Label", stroked(20, 32768.0f), false, "font size 20 with a stroke of 32768 makes glyphs beyond"},
        {"x", stroked(20, std::numeric_limits<float>::infinity()), false, "with a stroke of inf makes glyphs"},
        {"text", definitionOf(20, 5000.0f, 10.0f), false, "a box of 5000 x 10 points is beyond the largest"},
        {"WWWWWWWW", definitionOf(1000), false, "at font size 1000 is beyond the largest text bitmap"},
        {"aAa", farFont, true, "1 glyphs of \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        test::LogCapture log;
        test::LargestAllocation largest;
        const Bitmap bitmap = render(c.text, c.definition);
        EXPECT_EQ(!bitmap.data.isNull(), c.drawn);
        EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        // A text bitmap holds at most 4096 x 4096 RGBA pixels.
        EXPECT_LE(largest.bytes(), size_t{64} << 20);
    }
    // Its other glyphs are drawn: ink in the middle of the first "a", none in the left-out "A" beside it.
    const Bitmap drawn = render("aA", farFont);
    ASSERT_FALSE(drawn.data.isNull());
    EXPECT_GT(drawn.alpha(10, drawn.height - 20), 0);
    EXPECT_EQ(drawn.alpha(74, drawn.height - 20), 0);
}

// A project file of texts made of 131,072 distinct letters that no installed font holds loaded in a minute: each
// letter asked fontconfig for a fallback face. A letter is now looked up once in the process, found or not, against
// the fonts to fall back on, listed once.
TEST(Regression, Issue193_ALettersFallbackFaceIsLookedUpOncePerProcess)
{
    // Letters of a private use plane, which no font here holds.
    const auto lettersFrom = [](char32_t first, int count) {
        std::u32string letters;
        for (int i = 0; i < count; ++i)
            letters.push_back(first + static_cast<char32_t>(i));
        std::string text;
        EXPECT_TRUE(StringUtils::UTF32ToUTF8(letters, text));
        return text;
    };
    const std::string text = lettersFrom(0xF0000, 4096);
    int width = 0;
    int height = 0;
    const std::size_t before = StandInControl::getFallbackFaceLookups();
    ASSERT_TRUE(measureTextBitmap(text.c_str(), definitionOf(16, 1000.0f), TextAlign::TOP_LEFT, width, height));
    EXPECT_EQ(before + 4096, StandInControl::getFallbackFaceLookups());

    // Measured or drawn again, in another text or beside ten new letters: only the new ones are looked up.
    ASSERT_TRUE(measureTextBitmap(text.c_str(), definitionOf(30, 1000.0f), TextAlign::TOP_LEFT, width, height));
    EXPECT_FALSE(render(lettersFrom(0xF0100, 64).c_str(), definitionOf(16)).data.isNull());
    EXPECT_FALSE(render(lettersFrom(0xF0FFA, 16).c_str(), definitionOf(16)).data.isNull());
    EXPECT_EQ(before + 4096 + 10, StandInControl::getFallbackFaceLookups());
    // Letters the text's own font holds need none.
    EXPECT_FALSE(render("Hello, world", definitionOf(16)).data.isNull());
    EXPECT_EQ(before + 4096 + 10, StandInControl::getFallbackFaceLookups());
}

// System-font paragraphs broke where no device breaks them: a Chinese or Japanese line began with "。" or "！" (a
// last line held only "。"), and Thai broke inside its words (ในป|ระโยค). The stand-in now breaks where ICU's line
// break iterator allows, by the Unicode line-breaking rules, with its dictionary for Thai.
TEST(Regression, Issue199_SystemFontLinesBreakByTheUnicodeRulesAndThaiBetweenWords)
{
    GX_REQUIRE_SCRIPT_FONT(test::kChineseJapaneseFont);
    GX_REQUIRE_SCRIPT_FONT(test::kThaiFont);
    // No line begins with a closing mark or ends with an opening one.
    const std::u32string closing = U"。、，！？」』）：；";
    const std::u32string opening = U"「『（";
    const struct
    {
        const char* what;
        std::vector<std::u32string> words; // a line holds whole ones; a single string: any of its characters
        int narrowest;                     // the narrowest box tried, which the widest word fits
    } cases[] = {
        {"Japanese", {U"ゲームへようこそ。コインを二百五十枚持っています。"}, 80},
        {"Chinese", {U"欢迎来到游戏世界，你有二百五十枚金币。"}, 80},
        {"Chinese with quotes", {U"他说：「我们出发吧！」然后走了。"}, 80},
        {"Thai",
         {U"ช่อง", U"ว่าง", U"ใน", U"ประโยค", U"ภาษา", U"ไทย", U"ไม่", U"มี", U"การ", U"เว้น", U"วรรค", U"ระหว่าง", U"คำ"},
         80},
        {"Thai, a second sentence",
         {U"ผู้", U"เล่น", U"ทุก", U"คน", U"ได้", U"รับ", U"เหรียญ", U"ทอง", U"เมื่อ", U"เริ่ม", U"เล่น", U"เกม"}, 80},
        {"French: at spaces and after hyphens", {U"Aujourd'hui, ", U"l'arc-", U"en-", U"ciel ", U"apparaît."}, 140},
    };
    for (const auto& c : cases) {
        std::vector<std::u32string> words = c.words;
        if (words.size() == 1) {
            words.clear();
            for (const char32_t ch : c.words[0])
                words.push_back(std::u32string(1, ch));
        }
        std::string text;
        for (const std::u32string& word : words) {
            std::string piece;
            ASSERT_TRUE(StringUtils::UTF32ToUTF8(word, piece));
            text += piece;
        }
        for (int width = c.narrowest; width <= 300; width += 20) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(width));
            const std::vector<std::string> lines = StandInControl::getSystemFontLines(text.c_str(),
                                                                                      definitionOf(20, width));
            ASSERT_FALSE(lines.empty());
            size_t word = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                std::u32string line;
                ASSERT_TRUE(StringUtils::UTF8ToUTF32(lines[i], line));
                ASSERT_FALSE(line.empty()) << i;
                EXPECT_TRUE(i == 0 || closing.find(line.front()) == std::u32string::npos) << lines[i];
                EXPECT_TRUE(i + 1 == lines.size() || opening.find(line.back()) == std::u32string::npos) << lines[i];
                // The line is whole words in order, the spaces after its last one hanging unshown.
                std::u32string taken;
                while (word < words.size() && taken.size() < line.size())
                    taken += words[word++];
                while (!taken.empty() && taken.back() == U' ')
                    taken.pop_back();
                EXPECT_EQ(taken, line) << "line " << i << ": " << lines[i];
                // It fits the box.
                int lineWidth = 0;
                int lineHeight = 0;
                EXPECT_TRUE(measureTextBitmap(lines[i].c_str(), definitionOf(20), TextAlign::TOP_LEFT, lineWidth,
                                              lineHeight));
                EXPECT_LE(lineWidth, width) << lines[i];
            }
            EXPECT_EQ(word, words.size()) << "every word shown";
            if (width <= 140) {
                EXPECT_GT(lines.size(), 1u);
            }
        }
    }
}

// The bitmap was the text's box, so ink past it was cut: a "j" starting a text, an "f" ending one, an outline at the
// box's edges, marks in a box with no room for them. That ink now lies in margins of the bitmap around the box, the
// box (what a label reports) staying as it was; where the lines themselves pass a fixed box, they are cut there still.
TEST(Regression, Issue199_InkPastTheTextsBoxLiesInTheBitmapsMargins)
{
    GX_REQUIRE_SCRIPT_FONT(test::kThaiFont);
    const auto stroked = [](int size, float strokeSize) {
        FontDefinition definition = definitionOf(size);
        definition.stroke.strokeEnabled = true;
        definition.stroke.strokeSize = strokeSize;
        return definition;
    };
    FontDefinition clamped = definitionOf(16, 60.0f, 20.0f);
    clamped.overflow = TextOverflow::CLAMP;
    const struct
    {
        const char* what;
        const char* text;
        FontDefinition definition;
        TextAlign align;
        bool left, top, right, bottom; // the sides with margins
        bool whole;                    // every glyph's ink drawn
    } cases[] = {
        {"Latin with nothing past its box", "Level complete", definitionOf(24), TextAlign::TOP_LEFT, false, false,
         false, false, true},
        {"a j starting the text", "jump", definitionOf(40), TextAlign::TOP_LEFT, true, false, false, false, true},
        {"an f ending it", "Staff", definitionOf(60), TextAlign::TOP_LEFT, false, false, true, false, true},
        {"an outline past every side", "\u2588", stroked(40, 4.0f), TextAlign::TOP_LEFT, true, true, true, true, true},
        {"Thai marks in a box of one line's height", "ที่นี่", definitionOf(32, 200.0f, 38.0f), TextAlign::TOP_LEFT,
         false, true, false, false, true},
        {"Thai marks in a box with room", "ที่นี่", definitionOf(32, 200.0f, 80.0f), TextAlign::CENTER, false, false,
         false, false, true},
        {"lines clamped at the box's bottom", "AAA\nBBB\nCCC", clamped, TextAlign::TOP_LEFT, false, false, false, false,
         false},
    };
    const auto inkSum = [](const Bitmap& bitmap) {
        double sum = 0.0;
        for (int y = 0; y < bitmap.height; ++y)
            sum += rowCoverage(bitmap, y);
        return sum;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int width = 0;
        int height = 0;
        TextInkMargins measured;
        ASSERT_TRUE(measureTextBitmap(c.text, c.definition, c.align, width, height, &measured));
        Bitmap bitmap;
        TextInkMargins ink;
        bitmap.data = getTextureDataForText(c.text, c.definition, c.align, bitmap.width, bitmap.height,
                                            bitmap.premultiplied, &ink);
        ASSERT_FALSE(bitmap.data.isNull());
        EXPECT_EQ(width, bitmap.width);
        EXPECT_EQ(height, bitmap.height);
        EXPECT_EQ(std::make_tuple(measured.left, measured.top, measured.right, measured.bottom),
                  std::make_tuple(ink.left, ink.top, ink.right, ink.bottom));
        EXPECT_EQ(c.left, ink.left > 0);
        EXPECT_EQ(c.top, ink.top > 0);
        EXPECT_EQ(c.right, ink.right > 0);
        EXPECT_EQ(c.bottom, ink.bottom > 0);
        // The box is the fixed one, or the text's own, outline or not.
        const int boxWidth = bitmap.width - ink.left - ink.right;
        const int boxHeight = bitmap.height - ink.top - ink.bottom;
        FontDefinition plain = c.definition;
        plain.stroke.strokeEnabled = false;
        TextInkMargins plainInk;
        ASSERT_TRUE(measureTextBitmap(c.text, plain, c.align, width, height, &plainInk));
        const Size& fixed = c.definition.dimensions;
        EXPECT_EQ(fixed.width > 0.0f ? static_cast<int>(fixed.width) : width - plainInk.left - plainInk.right,
                  boxWidth);
        EXPECT_EQ(fixed.height > 0.0f ? static_cast<int>(fixed.height) : height - plainInk.top - plainInk.bottom,
                  boxHeight);
        // As much ink as the text draws in a box with room all round.
        FontDefinition roomy = c.definition;
        roomy.dimensions = Size(static_cast<float>(bitmap.width + 80), static_cast<float>(bitmap.height + 80));
        roomy.overflow = TextOverflow::NONE;
        const double all = inkSum(render(c.text, roomy, TextAlign::CENTER));
        if (c.whole) {
            EXPECT_NEAR(inkSum(bitmap), all, all * 0.01);
        } else {
            EXPECT_LT(inkSum(bitmap), all * 0.9);
        }
    }
}

// Shaping a stack of combining marks cost the square of its length: sixteen texts of "a" and 16,000 acute accents
// took 6 s. The stand-in shapes at most StandInControl::kMostMarksOnALetter marks on a letter, counted across the
// default-ignorable characters and controls between them (shaping passes over those too), and leaves the rest out
// with one log line for the stack; every mark of a real text, and of a stack up to the bound, is shaped and drawn.
TEST(Regression, Issue206_AStackOfMarksIsShapedUpToTheMostALetterCarries)
{
    GX_REQUIRE_SCRIPT_FONT(test::kThaiFont);
    GX_REQUIRE_SCRIPT_FONT(test::kDevanagariFont);
    constexpr std::size_t kMarks = 16000;
    constexpr std::size_t kKept = StandInControl::kMostMarksOnALetter;
    const FontDefinition definition = definitionOf(16);
    const auto shaped = [&](const std::string& text) {
        int width = 0;
        int height = 0;
        const std::size_t before = StandInControl::getCharactersShaped();
        EXPECT_TRUE(measureTextBitmap(text.c_str(), definition, TextAlign::TOP_LEFT, width, height));
        return StandInControl::getCharactersShaped() - before;
    };
    const auto sameBitmap = [](const Bitmap& a, const Bitmap& b) {
        return a.width == b.width && a.height == b.height && a.data.getSize() == b.data.getSize() &&
               std::equal(a.data.getBytes(), a.data.getBytes() + a.data.getSize(), b.data.getBytes());
    };
    const struct
    {
        const char* what;
        const char* base;
        const char* pattern; // a mark, and what stands between it and the next
        std::size_t passedOver;
    } cases[] = {
        {"acute accents", "a", "\u0301", 0},
        {"Thai vowel marks", "ก", "\u0E34", 0},
        {"Arabic shaddas", "ب", "\u0651", 0},
        {"Devanagari candrabindus", "क", "\u0901", 0},
        {"Devanagari visargas, spacing marks", "क", "\u0903", 0},
        {"enclosing circles", "a", "\u20DD", 0},
        {"accents between zero-width non-joiners", "a", "\u0301\u200C", 1},
        {"accents between controls", "a", "\u0301\u0001", 1},
        {"accents opening a line, on no letter", "x\n", "\u0301", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = test::repeatedAfter(c.base, c.pattern, kMarks);
        const std::string kept = test::repeatedAfter(c.base, c.pattern, kKept);
        test::LogCapture log;
        // Past the bound only what shaping passes over is shaped; the marks there are left out.
        EXPECT_EQ(shaped(kept) + (kMarks - kKept) * c.passedOver, shaped(text));
        const Bitmap bitmap = render(text.c_str(), definition);
        ASSERT_FALSE(bitmap.data.isNull());
        EXPECT_TRUE(sameBitmap(render(kept.c_str(), definition), bitmap));
        // Once for the stack, measured and drawn.
        EXPECT_EQ(1u, log.count("16000 combining marks; the 15968 past the first 32 are left out")) << log.text();
    }

    // Real texts keep every mark: nothing is left out, nothing logged.
    const std::pair<const char*, const char*> texts[] = {
        {"Vietnamese, its marks decomposed", "Tie\u0302\u0301ng Vie\u0323\u0302t"},
        {"Thai", "ที่นี่ ผู้ปู่ กี้"},
        {"Hindi", "क्षत्रिय स्त्री"},
        {"Tibetan stacks", "བསྒྲུབས་ཀྵྨྱཱུཾ"},
        {"pointed Hebrew with cantillation", "בְּרֵאשִׁ֖ית בָּרָ֣א"},
        {"Arabic with harakat", "بِسْمِ ٱللَّهِ ٱلرَّحْمَٰنِ"},
    };
    for (const auto& [what, real] : texts) {
        SCOPED_TRACE(what);
        test::LogCapture log;
        EXPECT_EQ(StringUtils::getCharacterCountInUTF8String(real), shaped(real));
        EXPECT_FALSE(render(real, definition).data.isNull());
        EXPECT_EQ("", log.text());
    }
    // A stack at the bound is drawn whole: its last mark shows.
    const std::string full = test::repeatedAfter("a", "\u0301", kKept);
    test::LogCapture log;
    EXPECT_EQ(kKept + 1, shaped(full));
    const std::string shorter = test::repeatedAfter("a", "\u0301", kKept - 1);
    EXPECT_FALSE(sameBitmap(render(full.c_str(), definition), render(shorter.c_str(), definition)));
    EXPECT_EQ("", log.text());
}

TEST(TextBitmap, CharactersMissingFromTheFontStillDraw)
{
    // Ideographs come from another font when one holds them, else the font's missing-glyph box is drawn.
    const Bitmap bitmap = render("\xE4\xBD\xA0\xE5\xA5\xBD", definitionOf(24));
    ASSERT_FALSE(bitmap.data.isNull());
    EXPECT_FALSE(inkOf(bitmap).empty());
}

} // namespace
} // namespace gx
