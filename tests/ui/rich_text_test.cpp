// RichText: colour texts, content checks, the layout pass (wrapping, rows, alignment, size-ignoring mode), laziness,
// the picture it draws, and links opened by taps.
#include "gx/ui/rich_text.h"

#include "gx/platform/application.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/support/director_test_access.h"
#include "tests/support/test_font.h"
#include "tests/support/touch_scene_test.h"
#include "tests/ui/rich_text_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace gx::ui {
namespace {

using test::OpenRichText;
using test::rowsOf;

// Default size of the test runs. It differs from the default 12 of RichText, so a row height of 12
// in an expected sum comes from the text's own default and not from a run.
constexpr float kFontSize = 16.0f;
// Serves both as the file name the fixture writes and as the font name the runs ask for; the two
// must match for the labels to find the font.
const char* const kFont = "mono.ttf";

// Letters, digits and the space all advance 32 units: 8 pixels at size 16.
test::TestFont monoFont()
{
    test::TestFont font;
    // The glyph box is side by side units, while the advance is fixed at 32 whatever the side, so
    // the width of a text depends on its character count and not on its letters.
    auto add = [&font](uint32_t code, int side) { font.glyphs.push_back({code, 0, 0, side, side, 32}); };
    // Side 0 gives the space an empty box, yet it still advances like a letter. A trailing space
    // therefore counts in the width, which the alignment cases rely on.
    add(' ', 0);
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        add(c, 32);
    for (uint32_t c = '0'; c <= '9'; ++c)
        add(c, 32);
    return font;
}

// A single run in the test font. It needs the font file that RichTextTest::SetUp writes; tests
// outside that fixture create their elements directly.
RichElementText* run(const std::string& text, float size = kFontSize)
{
    return RichElementText::create(0, Color4B::WHITE, 255, text, kFont, size);
}

// Wraps an empty node of a known size, so row sums can use exact numbers instead of font
// measurements. In the row texts it appears as its width in brackets, such as "[40]".
RichElementCustomNode* box(float width, float height)
{
    Node* node = Node::create();
    node->setContentSize(Size(width, height));
    return RichElementCustomNode::create(0, Color4B::WHITE, 255, node);
}

// Base for the tests that lay text out or draw it. It puts a font and an image where the elements
// can load them by name, and measures text so that expected positions come from the font and not
// from fixed pixels.
class RichTextTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // A return in the base SetUp ends just that function, so this check is needed to keep the
        // override from going on after a set-up that stopped.
        if (gx::test::setUpStopped())
            return;
        std::vector<unsigned char> bytes = monoFont().build();
        write(kFont, std::string(bytes.begin(), bytes.end()));
        // Opaque red, 20 by 10. The unequal sides let the image tests tell a kept height of 10
        // from one scaled along with the width.
        write("red.png", test::rgbaPng(20, 10, [](int, int) { return Color4B(255, 0, 0, 255); }));
    }

    // Widths through a label of the same font, as the layout measures.
    static float widthOf(const std::string& text, float size = kFontSize)
    {
        // Measuring with a label keeps expected widths equal to what the layout sees, including
        // any rounding in the font code.
        return Label::createWithTTF(text, kFont, size)->getContentSize().width;
    }
    static float heightOf(const std::string& text)
    {
        // Fixed to kFontSize, so it suits runs created with the default size.
        return Label::createWithTTF(text, kFont, kFontSize)->getContentSize().height;
    }
};

TEST(RichTextColors, ParseAndFormat)
{
    // In the short form a digit is doubled: "#f80" becomes ff, 88, 00, that is 255, 136, 0. With
    // eight digits the last pair is left out. Other lengths, or a text such as "red", give white,
    // while a bad digit in a text of valid length just makes its channel 0.
    const struct
    {
        const char* text;
        Color3B expected;
    } cases[] = {
        {"#fff", {255, 255, 255}},
        {"#f80", {255, 136, 0}},
        {"#12345678", {0x12, 0x34, 0x56}},
        {"#A0b0C0", {0xa0, 0xb0, 0xc0}},
        {"red", {255, 255, 255}},
        {"#abcd", {255, 255, 255}},
        {"", {255, 255, 255}},
        {"#zz8000", {0, 0x80, 0}},
        {"#g0f", {0, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RichText::color3BWithString(c.text), c.expected);
    }
    // 0x0C checks the padding: it must print as "0c", or the text would come out too short to be
    // read back.
    EXPECT_EQ(RichText::stringWithColor3B(Color3B(0xAB, 0x0C, 0xFF)), "#ab0cff");
    EXPECT_EQ(RichText::stringWithColor4B(Color4B(0xAB, 0x0C, 0xFF, 0x0E)), "#ab0cff0e");
}

TEST(RichTextDefaults, LinkStylesAndDefaultsMap)
{
    RichText* richText = RichText::create();
    ASSERT_NE(richText, nullptr);
    EXPECT_EQ(richText->getDescription(), "RichText");
    EXPECT_EQ(richText->getFontFace(), "Verdana");
    EXPECT_FLOAT_EQ(richText->getFontSize(), 12.0f);
    EXPECT_EQ(richText->getFontColor3B(), Color3B(255, 255, 255));
    EXPECT_EQ(richText->getAnchorFontColor3B(), Color3B(0, 0, 0));
    EXPECT_EQ(richText->getVerticalAlignment(), RichText::VerticalAlignment::BOTTOM);
    // Fallbacks while the link-style keys are absent.
    EXPECT_EQ(richText->getAnchorTextOutlineSize(), -1);
    EXPECT_TRUE(richText->getAnchorTextShadowOffset().equals(Size(2.0f, -2.0f)));
    EXPECT_EQ(richText->getAnchorTextGlowColor3B(), Color3B(0, 0, 0));

    // One style at a time: turning off a style that is not the stored one keeps the stored one.
    richText->setAnchorTextOutline(true, Color4B(1, 2, 3, 4), 3);
    richText->setAnchorTextGlow(false, Color4B(9, 9, 9, 9));
    EXPECT_TRUE(richText->isAnchorTextOutlineEnabled());
    EXPECT_EQ(richText->getAnchorTextOutlineColor3B(), Color3B(1, 2, 3));
    EXPECT_EQ(richText->getAnchorTextOutlineSize(), 3);
    // Outline, shadow and glow share one stored style, so turning on the shadow replaces the
    // outline set above.
    richText->setAnchorTextShadow(true, Color4B::RED, Size(4.0f, 5.0f), 2);
    EXPECT_FALSE(richText->isAnchorTextOutlineEnabled());
    EXPECT_TRUE(richText->isAnchorTextShadowEnabled());
    EXPECT_TRUE(richText->getAnchorTextShadowOffset().equals(Size(4.0f, 5.0f)));
    richText->setAnchorTextUnderline(true);
    // Underline and strike-through share one stored value as well. Turning off the strike-through
    // while the underline is stored must leave the underline; turning it on below replaces it.
    richText->setAnchorTextDel(false);
    EXPECT_TRUE(richText->isAnchorTextUnderlineEnabled());
    richText->setAnchorTextDel(true);
    EXPECT_FALSE(richText->isAnchorTextUnderlineEnabled());
    EXPECT_TRUE(richText->isAnchorTextDelEnabled());

    // Known keys are converted to their types; others are ignored; getDefaults stays empty.
    ValueMap defaults;
    // The values have the wrong types on purpose: a string for a float, a float for an enumerator
    // and a string for a bool. "20" has to become 20.0f, and 1.0f WRAP_PER_CHAR.
    defaults[RichText::KEY_FONT_SIZE] = Value("20");
    defaults[RichText::KEY_WRAP_MODE] = Value(1.0f);
    defaults[RichText::KEY_ANCHOR_TEXT_BOLD] = Value("true");
    defaults[RichText::KEY_URL] = Value("https://example.com");
    richText->setDefaults(defaults);
    EXPECT_FLOAT_EQ(richText->getFontSize(), 20.0f);
    EXPECT_EQ(richText->getWrapMode(), RichText::WrapMode::WRAP_PER_CHAR);
    EXPECT_TRUE(richText->isAnchorTextBoldEnabled());
    EXPECT_TRUE(richText->getDefaults().empty());
}

TEST(RichTextContent, BadIndexesAndNullElementsAreLoggedAndIgnored)
{
    RichText* richText = RichText::create();
    RichElementText* a = RichElementText::create(1, Color4B::WHITE, 255, "a", "x", 12.0f);
    RichElementText* b = RichElementText::create(2, Color4B::WHITE, 255, "b", "x", 12.0f);
    richText->pushBackElement(a);
    richText->insertElement(b, 0);
    // Index 2 equals the count, which is the last valid place to insert. The list is now b, a, a:
    // the same element may stand in it twice.
    richText->insertElement(a, 2);
    ASSERT_EQ(richText->getElementCount(), 3u);
    EXPECT_EQ(richText->getElement(0), b);

    // The calls run against the list b, a, a. With a count of 3, index 3 is fine for an insertion
    // but past the end for a removal, so the first bad indexes are 4 and 3.
    const struct
    {
        const char* what;
        std::function<void()> call;
        const char* logged;
    } cases[] = {
        {"insert past the end", [&] { richText->insertElement(a, 4); }, "RichText::insertElement: index 4"},
        {"insert below 0", [&] { richText->insertElement(a, -1); }, "RichText::insertElement: index -1"},
        {"insert null", [&] { richText->insertElement(nullptr, 0); }, "RichText::insertElement: no element"},
        {"push null", [&] { richText->pushBackElement(nullptr); }, "RichText::pushBackElement: no element"},
        {"remove at the count", [&] { richText->removeElement(3); }, "RichText::removeElement: index 3"},
        {"remove below 0", [&] { richText->removeElement(-7); }, "RichText::removeElement: index -7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing::internal::CaptureStdout();
        c.call();
        EXPECT_NE(testing::internal::GetCapturedStdout().find(c.logged), std::string::npos);
        // A refused call must leave the list as it was; the later cases also depend on the count
        // still being 3.
        EXPECT_EQ(richText->getElementCount(), 3u);
    }
    // Removing by pointer takes out one occurrence: b, a, a becomes b, a, so index 1 still holds
    // a.
    richText->removeElement(a);
    EXPECT_EQ(richText->getElementCount(), 2u);
    EXPECT_EQ(richText->getElement(1), a);
    richText->removeElement(0);
    EXPECT_EQ(richText->getElement(0), a);
    // Reading past the end gives null, unlike insertion and removal, whose bad indexes are checked
    // for a log line.
    EXPECT_EQ(richText->getElement(1), nullptr);
    // An element around a null node can't be created at all, so the layout has no such case to
    // handle.
    EXPECT_EQ(RichElementCustomNode::create(0, Color4B::WHITE, 255, nullptr), nullptr);
}

TEST_F(RichTextTest, LaysRunsOutInRows)
{
    const float ch = widthOf("a");
    // If the font failed to load and measured 0, widths such as 4 * ch would be 0 too and the
    // cases would fail in confusing ways. Stopping here names the cause.
    ASSERT_GT(ch, 0.0f);
    const float line = heightOf("a");
    using Build = std::function<void(RichText&)>;
    const struct
    {
        const char* what;
        // Widths are multiples of measured text. "ab cd " is six characters wide, so "ab cd ef"
        // breaks after the second space, and that space stays on the upper row.
        float width;
        RichText::WrapMode mode;
        Build build;
        // Rows are separated by "|", and an empty row adds nothing to the text: "a", a blank line
        // and "b" read "a|b". That is why the height is checked as well. Null skips the
        // comparison.
        const char* rows;
        // The sum of the row heights; a negative value skips the check. A blank line inside a run
        // counts as high as the run's font size, hence 2 * line + 16 for "a\n\nb".
        float height;
    } cases[] = {
        {"a run that fits exactly stays", widthOf("ab cd"), RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) { r.pushBackElement(run("ab cd")); }, "ab cd", line},
        {"a blank line is as high as the font size", 100.0f, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) { r.pushBackElement(run("a\n\nb")); }, "a|b", 2 * line + kFontSize},
        {"a trailing line feed adds no row", 100.0f, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) { r.pushBackElement(run("a\n")); }, "a", line},
        {"words wrap at break characters", widthOf("ab cd "), RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) { r.pushBackElement(run("ab cd ef")); }, "ab cd |ef", 2 * line},
        {"a long word at row start breaks between characters", 4 * ch, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) { r.pushBackElement(run("abcdefgh")); }, "abcd|efgh", 2 * line},
        {"a long word elsewhere moves down, then breaks", 4 * ch, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) {
             // Takes two of the four columns. The next run has six letters without a break, so it
             // moves to a fresh row first and is then cut after four: "cdef" and "gh".
             r.pushBackElement(run("ab"));
             r.pushBackElement(run("cdefgh"));
         },
         "ab|cdef|gh", 3 * line},
        {"characters wrap", 3 * ch, RichText::WrapMode::WRAP_PER_CHAR,
         [](RichText& r) { r.pushBackElement(run("abcdefgh")); }, "abc|def|gh", 3 * line},
        {"at least one character per row", ch / 2, RichText::WrapMode::WRAP_PER_CHAR,
         [](RichText& r) { r.pushBackElement(run("abc")); }, "a|b|c", 3 * line},
        {"width 0 per character", 0.0f, RichText::WrapMode::WRAP_PER_CHAR,
         [](RichText& r) { r.pushBackElement(run("ab")); }, "a|b", 2 * line},
        {"width 0 per word", 0.0f, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) { r.pushBackElement(run("ab cd")); }, "ab|cd", 2 * line},
        {"a node wider than the row leaves an empty row above", 30.0f, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) {
             // At 40 wide it can't fit into 30, so the layout ends the still empty first row,
             // which counts with the default size 12, and places the node on the next. The total
             // is 12 + 10 + line.
             r.pushBackElement(box(40.0f, 10.0f));
             r.pushBackElement(run("a"));
         },
         "[40]|a", 12.0f + 10.0f + line},
        {"new-line elements and nodes share rows", 100.0f, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) {
             r.pushBackElement(box(10.0f, 30.0f));
             r.pushBackElement(run("a"));
             r.pushBackElement(RichElementNewLine::create(0));
             // The first new-line element ends the row with the node; this second one ends a row
             // without content, which adds the default size of 12 to the height.
             r.pushBackElement(RichElementNewLine::create(0));
             r.pushBackElement(run("b"));
         },
         "[10]a|b", 30.0f + 12.0f + line},
        {"an empty list is one row of the default size", 100.0f, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText&) {}, "", 12.0f},
        {"a font size of 0 still ends", 20.0f, RichText::WrapMode::WRAP_PER_CHAR,
         [](RichText& r) { r.pushBackElement(run("abc", 0.0f)); }, nullptr, -1.0f},
        {"a huge width keeps everything on one row", 1e30f, RichText::WrapMode::WRAP_PER_WORD,
         [](RichText& r) { r.pushBackElement(run("ab cd ef")); }, "ab cd ef", line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRichText* richText = OpenRichText::make();
        // The width is the input to wrapping. The height of 0 is just a start value that
        // formatText replaces with the sum of the rows.
        richText->setContentSize(Size(c.width, 0.0f));
        richText->setWrapMode(c.mode);
        c.build(*richText);
        richText->formatText();
        // For the font size of 0 the rows aren't compared; that case passes if the breaking loop
        // ends although the characters may measure no width.
        if (c.rows) {
            EXPECT_EQ(rowsOf(*richText), c.rows);
        }
        if (c.height >= 0.0f) {
            EXPECT_FLOAT_EQ(richText->getContentSize().height, c.height);
        }
        // Wrapping must leave the caller's width alone, even when the rows are narrower or a node
        // is wider than it.
        EXPECT_FLOAT_EQ(richText->getContentSize().width, c.width);
    }
}

TEST_F(RichTextTest, AlignsRows)
{
    // Six characters wide, while the text "ab abcdef" has nine, so it breaks after the space. The
    // second row fills the width exactly and stays at x 0 in whichever alignment is set.
    const float width = widthOf("abcdef");
    // The width without the trailing space. Right alignment then shifts the row by four
    // characters, centring by two; with the space counted it would be three and one and a half.
    const float ab = widthOf("ab");
    const float line = heightOf("a");
    const struct
    {
        const char* what;
        RichText::HorizontalAlignment horizontal;
        RichText::VerticalAlignment vertical;
        // With a space of 6, the lower band runs from 0 to 6 + line and has its middle at (6 +
        // line) / 2. The upper band starts at 6 + line, so its middle is line / 2 above that.
        float vspace;
        // Differs between cases because right and centre alignment trim the trailing space from
        // the label itself, while left keeps it.
        const char* firstText;
        Vec2 first;
        Vec2 second;
    } cases[] = {
        {"left keeps the trailing space", RichText::HorizontalAlignment::LEFT, RichText::VerticalAlignment::BOTTOM,
         0.0f, "ab ", {0.0f, line}, {0.0f, 0.0f}},
        {"right trims it and shifts", RichText::HorizontalAlignment::RIGHT, RichText::VerticalAlignment::BOTTOM,
         0.0f, "ab", {width - ab, line}, {0.0f, 0.0f}},
        {"centre trims it and shifts half", RichText::HorizontalAlignment::CENTER,
         RichText::VerticalAlignment::BOTTOM, 0.0f, "ab", {(width - ab) / 2, line}, {0.0f, 0.0f}},
        {"top puts anchors on the band's top", RichText::HorizontalAlignment::LEFT,
         RichText::VerticalAlignment::TOP, 0.0f, "ab ", {0.0f, 2 * line}, {0.0f, line}},
        {"the vertical space belongs to the lower row's band", RichText::HorizontalAlignment::LEFT,
         RichText::VerticalAlignment::CENTER, 6.0f, "ab ", {0.0f, 6.0f + line + line / 2}, {0.0f, (6.0f + line) / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        OpenRichText* richText = OpenRichText::make();
        richText->setContentSize(Size(width, 0.0f));
        richText->setHorizontalAlignment(c.horizontal);
        richText->setVerticalAlignment(c.vertical);
        richText->setVerticalSpace(c.vspace);
        richText->pushBackElement(run("ab abcdef"));
        richText->formatText();
        ASSERT_EQ(rowsOf(*richText), std::string(c.firstText) + "|abcdef");
        const Vector<Node*>& renderers = richText->renderers();
        // The renderers are in reading order: index 0 is the upper row, which has the larger y,
        // and index 1 the lower one.
        EXPECT_EQ(renderers.at(0)->getPosition(), c.first);
        EXPECT_EQ(renderers.at(1)->getPosition(), c.second);
        // Two rows add the vertical space once.
        EXPECT_FLOAT_EQ(richText->getContentSize().height, 2 * line + c.vspace);
    }
}

TEST_F(RichTextTest, IgnoringSizeBreaksOnlyWhereTold)
{
    OpenRichText* richText = OpenRichText::make();
    // A width of 10 would force a break before nearly everything below if it were still used for
    // wrapping.
    richText->setContentSize(Size(10.0f, 0.0f));
    richText->ignoreContentAdaptWithSize(true);
    richText->formatText();
    // An empty list measures 0 by 0 in this mode, unlike the wrapping mode, where it counts as one
    // row of the default font size.
    EXPECT_TRUE(richText->getContentSize().equals(Size(0.0f, 0.0f)));

    richText->pushBackElement(box(100.0f, 20.0f));
    richText->pushBackElement(RichElementNewLine::create(0));
    richText->pushBackElement(box(50.0f, 30.0f));
    richText->pushBackElement(run("ab cd ef"));
    richText->formatText();
    // The width is the sum of every row, as the layout has always reported it.
    const float runWidth = widthOf("ab cd ef");
    EXPECT_EQ(rowsOf(*richText), "[100]|[50]ab cd ef");
    EXPECT_TRUE(richText->getContentSize().equals(Size(150.0f + runWidth, 20.0f + std::max(30.0f, heightOf("a")))));
    // The second row is placed at minus the height of the first, which is 20; its own height of 30
    // plays no part in that.
    EXPECT_EQ(richText->renderers().at(1)->getPosition(), Vec2(0.0f, -20.0f));
    EXPECT_EQ(richText->renderers().at(2)->getPosition(), Vec2(50.0f, -20.0f));

    // An image with only a width keeps its own height.
    RichElementImage* image = RichElementImage::create(0, Color4B::WHITE, 255, "red.png");
    // Starting from 20 by 10, the result has to be 40 by 10; keeping the proportions would give 40
    // by 20.
    image->setWidth(40);
    richText->pushBackElement(image);
    richText->formatText();
    EXPECT_TRUE(richText->renderers().back()->getContentSize().equals(Size(40.0f, 10.0f)));
}

TEST_F(RichTextTest, LeavingSizeIgnoringModeWrapsAtTheGivenWidthAgain)
{
    OpenRichText* richText = OpenRichText::make();
    // 60 holds one node of 40 but not two, so the number of rows shows whether the width was used.
    richText->setContentSize(Size(60.0f, 0.0f));
    richText->pushBackElement(box(40.0f, 10.0f));
    richText->pushBackElement(box(40.0f, 10.0f));
    richText->formatText();
    ASSERT_EQ(rowsOf(*richText), "[40]|[40]");

    richText->ignoreContentAdaptWithSize(true);
    richText->formatText();
    EXPECT_EQ(rowsOf(*richText), "[40][40]");
    // The natural width, 40 + 40, now stands in the content size. If it also replaced the stored
    // width, both nodes would still fit on one row after the mode is turned off.
    EXPECT_FLOAT_EQ(richText->getContentSize().width, 80.0f);

    // The width the caller gave comes back, not the last natural one.
    richText->ignoreContentAdaptWithSize(false);
    richText->formatText();
    EXPECT_EQ(rowsOf(*richText), "[40]|[40]");
    EXPECT_FLOAT_EQ(richText->getContentSize().width, 60.0f);
    // The caller's width is kept apart from the content size, so the pass in the other mode must
    // not have overwritten it with 80.
    EXPECT_FLOAT_EQ(richText->getCustomSize().width, 60.0f);
}

TEST_F(RichTextTest, ImagesTakeTheirGivenSize)
{
    OpenRichText* richText = OpenRichText::make();
    richText->setContentSize(Size(200.0f, 0.0f));
    RichElementImage* wide = RichElementImage::create(0, Color4B::WHITE, 255, "red.png");
    wide->setWidth(40);
    RichElementImage* own = RichElementImage::create(0, Color4B::WHITE, 255, "red.png");
    RichElementImage* missing = RichElementImage::create(0, Color4B::WHITE, 255, "missing.png");
    richText->pushBackElement(wide);
    // Placed between two good images to show that it leaves neither a renderer nor a gap: the
    // third element becomes renderer 1, at x 40, right behind the first.
    richText->pushBackElement(missing);
    richText->pushBackElement(own);
    richText->formatText();
    ASSERT_EQ(richText->renderers().size(), 2u);
    EXPECT_TRUE(richText->renderers().at(0)->getContentSize().equals(Size(40.0f, 10.0f)));
    EXPECT_TRUE(richText->renderers().at(1)->getContentSize().equals(Size(20.0f, 10.0f)));
    EXPECT_EQ(richText->renderers().at(1)->getPositionX(), 40.0f);
    // The width must come from the content size and not from a scale; otherwise 40 would show up
    // as a scale of 2.
    EXPECT_FLOAT_EQ(richText->renderers().at(0)->getScaleX(), 1.0f);
}

TEST_F(RichTextTest, LaysOutOnlyAfterChangesAndMarksTheFrameOnce)
{
    Director* director = m_screen.director();
    // The count belongs to the director and other work may raise it, so the checks below compare
    // differences and not totals.
    const auto marks = [director] { return detail::DirectorTestAccess::dirtyDrawCount(director); };

    // A label run: setting defaults alone keeps the renderers of the last pass.
    OpenRichText* text = OpenRichText::make();
    text->setContentSize(Size(100.0f, 0.0f));
    text->pushBackElement(run("ab"));
    text->formatText();
    // Remembered to detect a pass, which builds new renderers: as long as the same label is in
    // place, no pass has run.
    const Node* firstLabel = text->renderers().at(0);
    text->setFontSize(30.0f);
    text->setVerticalSpace(5.0f);
    text->formatText();
    EXPECT_EQ(text->renderers().at(0), firstLabel);

    // New-line elements make no renderers (which mark frames themselves), so the counter shows the passes alone.
    OpenRichText* richText = OpenRichText::make();
    richText->setContentSize(Size(100.0f, 0.0f));
    int32_t before = marks();
    richText->formatText();
    richText->formatText();
    // The first call lays out because a new text is still pending; the second finds nothing
    // changed. One mark for two calls proves that.
    EXPECT_EQ(marks(), before + 1);
    RichElement* first = RichElementNewLine::create(0);
    RichElement* second = RichElementNewLine::create(0);
    // The changes run in this order on one object and build on each other: the removal needs an
    // element from the push or the insertion, and a setter has to get a value other than the
    // current one to count as a change.
    const struct
    {
        const char* what;
        std::function<void()> change;
    } changes[] = {
        {"push", [&] { richText->pushBackElement(first); }},
        {"insert", [&] { richText->insertElement(second, 0); }},
        {"wrap mode", [&] { richText->setWrapMode(RichText::WrapMode::WRAP_PER_CHAR); }},
        {"horizontal alignment", [&] { richText->setHorizontalAlignment(RichText::HorizontalAlignment::RIGHT); }},
        {"vertical alignment", [&] { richText->setVerticalAlignment(RichText::VerticalAlignment::TOP); }},
        {"remove", [&] { richText->removeElement(0); }},
        {"ignore size", [&] { richText->ignoreContentAdaptWithSize(true); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        // Read again in each turn, because the passes of earlier turns have already raised the
        // count.
        before = marks();
        c.change();
        richText->formatText();
        richText->formatText();
        EXPECT_EQ(marks(), before + 1);
    }
    // The same values again change nothing.
    before = marks();
    richText->setWrapMode(RichText::WrapMode::WRAP_PER_CHAR);
    richText->ignoreContentAdaptWithSize(true);
    richText->formatText();
    EXPECT_EQ(marks(), before);

    // A default font size shows with the next pass: the height of an empty list is that size.
    OpenRichText* empty = OpenRichText::make();
    // A default alone doesn't start a pass, but this text hasn't had its first one yet, so the new
    // size is used by the next call.
    empty->setFontSize(30.0f);
    empty->formatText();
    EXPECT_FLOAT_EQ(empty->getContentSize().height, 30.0f);
}

TEST_F(RichTextTest, DrawsItsRowsOnScreen)
{
    Scene* scene = Scene::create();
    RichText* richText = RichText::create();
    richText->setContentSize(Size(64.0f, 0.0f));
    richText->setVerticalAlignment(RichText::VerticalAlignment::BOTTOM);
    RichElementImage* image = RichElementImage::create(0, Color4B::WHITE, 255, "red.png");
    richText->pushBackElement(image);
    richText->pushBackElement(RichElementNewLine::create(0));
    // The green colour is there to prove that it has no effect: the pixel checked below in this
    // image must still be red.
    RichElementImage* green = RichElementImage::create(0, Color4B(0, 255, 0, 255), 255, "red.png");
    // Makes this image 20 by 20, so the two rows add up to 20 + 10 = 30.
    green->setHeight(20);
    richText->pushBackElement(green);
    richText->setPosition(Vec2(0.0f, 0.0f));
    // With the anchor and the position both at the origin, the text's coordinates match the pixels
    // read below.
    richText->setAnchorPoint(Vec2::ZERO);
    scene->addChild(richText);
    // The visit lays the text out: a red image on top, a taller one (colour is not applied in this mode) below.
    render(scene);
    EXPECT_FLOAT_EQ(richText->getContentSize().height, 30.0f);
    // The lower image covers y 0 to 20 and the upper one 20 to 30, so y 25 tests the upper and y 5
    // the lower. Both are 20 wide, which leaves x 30 as background.
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(5, 25)));
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(5, 5)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(30, 5), 3) ||
                test::near({0, 0, 0, 0}, test::readPixel(30, 5), 3));
}

// ---- Links

class TestApplication : public Application
{
public:
    // The callbacks do nothing because the link test just needs an Application object to exist
    // while the tap is handled.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Puts one link on screen: a node of 50 by 20 in a text at (100, 100), so taps between x 100 and
// 150 and y 100 and 120 hit it. A listener behind the text logs the touches that reach it.
class RichTextLinkTest : public test::TouchSceneTest
{
protected:
    RichTextLinkTest() : TouchSceneTest("behind") {}

    void SetUp() override
    {
        TouchSceneTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_richText = RichText::create();
        m_richText->setContentSize(Size(200.0f, 0.0f));
        m_richText->setAnchorPoint(Vec2::ZERO);
        m_richText->setPosition(Vec2(100.0f, 100.0f));
        Node* node = Node::create();
        node->setContentSize(Size(50.0f, 20.0f));
        m_richText->pushBackElement(
            RichElementCustomNode::create(0, Color4B::WHITE, 255, node, "https://example.com/a"));
        m_scene->addChild(m_richText);
        // Creates the renderers and their link handling now, so a test can tap at once without
        // drawing a frame first.
        m_richText->formatText();
    }

    // Sends a begin and an end without a move in between, so the two points may lie far apart and
    // the end point alone tells where the finger was lifted.
    void tap(const Vec2& from, const Vec2& to)
    {
        sendTouch(EventTouch::EventCode::BEGAN, from);
        sendTouch(EventTouch::EventCode::ENDED, to);
    }

    RichText* m_richText = nullptr;
};

TEST_F(RichTextLinkTest, ATapInsideOpensTheLinkOnce)
{
    std::vector<std::string> opened;
    m_richText->setOpenUrlHandler([&opened](const std::string& url) { opened.push_back(url); });
    const Vec2 inside(110.0f, 110.0f);
    const Vec2 outside(300.0f, 110.0f);
    // A tap that starts on the link but ends at x 300 is cancelled and must open nothing.
    tap(inside, outside);
    EXPECT_TRUE(opened.empty());
    // Ends at a different point that is still within the node, so the finger may slide inside the
    // link.
    tap(inside, Vec2(145.0f, 115.0f));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.com/a"});
    // A tap that begins outside is left to the listeners behind.
    m_log.clear();
    tap(outside, inside);
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(m_log, std::vector<std::string>{"behind"});

    // Another pass replaces the renderers' components: still one opening per tap.
    m_richText->pushBackElement(RichElementNewLine::create(0));
    m_richText->formatText();
    // Emptied so that the size below counts this tap alone; a component left over from the earlier
    // pass would make it 2.
    opened.clear();
    tap(Vec2(110.0f, 120.0f), Vec2(110.0f, 120.0f));
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(RichTextLinkTest, AHandlerMayChangeTheTextItTapped)
{
    // The handler replaces itself and lays the text out again, destroying the component that called it.
    int calls = 0;
    std::string seen;
    m_richText->setOpenUrlHandler([&](const std::string& url) {
        ++calls;
        // Replaces the function that is running right now. The lambda still uses its captures
        // afterwards, so the caller has to keep the old handler alive until it returns.
        m_richText->setOpenUrlHandler([&seen](const std::string& again) { seen = again; });
        // A change to the content, needed so that the next line really rebuilds the renderers
        // while the tap is still being handled.
        m_richText->pushBackElement(run("x"));
        m_richText->formatText();
        // Reads url last on purpose: the component that started the call is gone by now, so the
        // address must not depend on that component's storage.
        seen = url;
    });
    tap(Vec2(110.0f, 110.0f), Vec2(110.0f, 110.0f));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, "https://example.com/a");
    m_scene->removeChild(m_richText);
}

TEST_F(RichTextLinkTest, WithoutAHandlerTheApplicationOpensIt)
{
    // No handler is set in this test, so the link falls through to the application object, which
    // must exist before the tap.
    TestApplication application;
    // StandInControl records opened addresses in state shared by the whole process. Resetting it
    // first makes the exact comparison possible, and resetting it at the end keeps this address
    // from reaching later tests.
    StandInControl::resetDevice();
    tap(Vec2(110.0f, 110.0f), Vec2(110.0f, 110.0f));
    EXPECT_EQ(StandInControl::getOpenedURLs(), std::vector<std::string>{"https://example.com/a"});
    StandInControl::resetDevice();
}

} // namespace
} // namespace gx::ui
