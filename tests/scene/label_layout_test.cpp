// Label layout over a glyph atlas of fixed metrics: wrapping, line feeds, trailing spaces, backspace, CJK and
// no-break spaces, alignment, clamping, height following the text, the length limit and letter sprites.

#include "gx/scene/label.h"

#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/vertex_types.h"
#include "gx/scene/label_letter.h"
#include "tests/scene/label_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::LabelFixture;
using test::OpenLabel;

// Lays out labels over a font whose letters are all 10 wide and 20 high, so that each expected
// position can be worked out by hand. Setters mark the content as out of date, and a layout or a
// size query then refreshes the letter records, the line widths and the quads that the tests read.
// Records follow the characters of the text, with spaces and line feeds included, while only drawn
// letters have quads, so the two are counted differently. Record positions start at 0 on the first
// line and fall by the line height with each further line.
struct LetterAt
{
    int index;
    float x;
    float y;
    int line;
};

// One text with its wrapping settings and the layout expected of it. A maximum line width of 0
// sets no limit. The letters list names only the records worth checking; when it is empty, the
// case is about line widths.
struct LayoutCase
{
    const char* what;
    std::string text;
    float maxLineWidth;
    bool breakWithoutSpace;
    std::vector<float> lineWidths;
    std::vector<LetterAt> letters;
};

class LabelLayout : public LabelFixture
{
};

TEST_F(LabelLayout, WrapsBreaksAndMeasuresLines)
{
    // "aaa bbb" at 45: "aaa " takes 40 and the next b would end at 50, so the whole word moves
    // down; index 4 lands at (0, -20), and the space at the break is left out of the first width,
    // 30. With a limit of 65, "aaa b" ends at 50 and a c after a plain space would end at 70, so c
    // alone wraps. Joined by a no-break space, b and c form one word of 30 that would end at 70,
    // so both wrap.
    const std::vector<LayoutCase> cases = {
        {"line feed", "ab\ncd", 0.0f, false, {20, 20}, {{3, 0, -20, 1}, {4, 10, -20, 1}}},
        {"word wrap moves the whole word", "aaa bbb", 45.0f, false, {30, 30}, {{4, 0, -20, 1}, {6, 20, -20, 1}}},
        {"character wrap", "aaaaaaa", 45.0f, true, {40, 30}, {{3, 30, 0, 0}, {4, 0, -20, 1}}},
        {"word longer than a line is cut", "aaaaaaaaa", 45.0f, false, {40, 40, 10}, {{4, 0, -20, 1}, {8, 0, -40, 2}}},
        {"single line keeps its trailing space", "ab ", 0.0f, false, {30}, {}},
        {"space before a line feed counts", "ab \ncd", 0.0f, false, {30, 20}, {}},
        {"last line of several drops it", "ab\ncd ", 0.0f, false, {20, 20}, {}},
        {"space before a wrap does not count", "aaa bb", 35.0f, false, {30, 20}, {{4, 0, -20, 1}}},
        {"backspace keeps the pen", "a\bbc", 0.0f, false, {20}, {{2, 10, 0, 0}, {3, 10, 0, 0}}},
        {"carriage return is skipped", "a\rb", 0.0f, false, {20}, {{2, 10, 0, 0}}},
        {"CJK letters are tokens of their own", "\u4E2D\u4E2D\u4E2D", 45.0f, false, {40, 20}, {{2, 0, -20, 1}}},
        {"no-break space joins words", "aaa b\u00A0c", 65.0f, false, {30, 30}, {{4, 0, -20, 1}, {6, 20, -20, 1}}},
        {"plain space lets words part", "aaa b c", 65.0f, false, {50, 10}, {{4, 40, 0, 0}, {6, 0, -20, 1}}},
        {"unknown letter is a placeholder", "a\u0416b", 0.0f, false, {20}, {{2, 10, 0, 0}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.what);
        OpenLabel* label = OpenLabel::createFixed();
        label->setLineBreakWithoutSpace(c.breakWithoutSpace);
        label->setMaxLineWidth(c.maxLineWidth);
        label->setString(c.text);
        label->layOut();
        EXPECT_FALSE(label->contentDirty());
        EXPECT_EQ(c.lineWidths, label->lineWidths());
        EXPECT_EQ(static_cast<int>(c.lineWidths.size()), label->lines());
        // No line spacing is set in these cases, so the height is 20 for each line: three lines
        // make 60.
        EXPECT_FLOAT_EQ(20.0f * static_cast<float>(c.lineWidths.size()), label->desiredHeight());
        for (const LetterAt& at : c.letters) {
            SCOPED_TRACE(at.index);
            // An assertion, because the next statement indexes the records with this value.
            ASSERT_LT(static_cast<size_t>(at.index), label->letters().size());
            const auto& info = label->letters()[static_cast<size_t>(at.index)];
            EXPECT_TRUE(info.valid);
            EXPECT_FLOAT_EQ(at.x, info.positionX);
            EXPECT_FLOAT_EQ(at.y, info.positionY);
            EXPECT_EQ(at.line, info.lineIndex);
        }
    }
}

TEST_F(LabelLayout, PlaceholdersAndLineSpacing)
{
    OpenLabel* label = OpenLabel::createFixed();
    label->setLineSpacing(5.0f);
    label->setString("ab\ncd");
    // Asking for the size is enough to lay the text out; the records below are read without a
    // separate layout call.
    const Size& size = label->getContentSize();
    EXPECT_FALSE(label->letters()[2].valid) << "the line feed";
    EXPECT_EQ(U'\n', label->letters()[2].utf32Char);
    // Spacing goes between lines and not after the last one: 20 + 5 + 20 = 45.
    EXPECT_FLOAT_EQ(2 * 20.0f + 5.0f, label->desiredHeight());
    EXPECT_TRUE(test::sameSize(Size(20.0f, 45.0f), size));
    EXPECT_FLOAT_EQ(-25.0f, label->letters()[3].positionY);
    // Five characters have five records, but the line feed has no quad.
    EXPECT_EQ(4, label->quadCount());
    EXPECT_EQ(2, label->getStringNumLines());
}

TEST_F(LabelLayout, AlignsLinesAndTheBlock)
{
    struct Case
    {
        TextHAlignment h;
        TextVAlignment v;
        // Distance of the line from the left side: (100 - 40) / 2 = 30 when centred, 100 - 40 = 60
        // when set to the right.
        float offset;
        // Height of the text's top edge above the label's bottom: 60 at the top, (60 + 20) / 2 =
        // 40 in the centre, and the line's own 20 at the bottom.
        float letterOffsetY;
    };
    // Content 100 × 60, one line 40 wide and 20 high.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0.0f, 60.0f},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 30.0f, 40.0f},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 60.0f, 20.0f},
    };
    for (const Case& c : cases) {
        OpenLabel* label = OpenLabel::createFixed();
        label->setDimensions(100.0f, 60.0f);
        label->setAlignment(c.h, c.v);
        label->setString("aaaa");
        label->layOut();
        ASSERT_EQ(1u, label->lineOffsets().size());
        EXPECT_FLOAT_EQ(c.offset, label->lineOffsets()[0]);
        // The reused letter put the first quad's top-left corner at (offset, letter offset Y).
        const V3F_C4B_T2F_Quad& quad = label->batchNodes().at(0)->getTextureAtlas()->getQuads()[0];
        EXPECT_FLOAT_EQ(c.offset, quad.tl.vertices.x);
        EXPECT_FLOAT_EQ(c.letterOffsetY, quad.tl.vertices.y);
        EXPECT_FLOAT_EQ(c.letterOffsetY - 20.0f, quad.bl.vertices.y);
    }
}

TEST_F(LabelLayout, ClampHidesLettersBeyondTheWidth)
{
    struct Case
    {
        const char* what;
        bool wrap;
        float height;
        ssize_t quads;
    };
    const Case cases[] = {
        // Centres at 5, 15, 25 and 35: only the last lies beyond 25.
        {"one line, no wrap", false, 0.0f, 3},
        // Wrapped into lines of two, no line is wider than the label.
        {"wrapped", true, 0.0f, 4},
        // Two lines of 20 in a height of 30: the second loses its lower half, still drawn.
        {"height cuts the second line", true, 30.0f, 4},
        // Two lines in a height of 10: the second lies wholly below the band.
        {"height hides the second line", true, 10.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OpenLabel* label = OpenLabel::createFixed();
        label->enableWrap(c.wrap);
        label->setOverflow(Label::Overflow::CLAMP);
        // A height of 0 sets no lower limit, so in the first two cases the width alone can hide
        // letters.
        label->setDimensions(25.0f, c.height);
        label->setString("aaaa");
        label->layOut();
        // A centre exactly on the limit counts as inside: the third letter's lies at 25 in a label
        // 25 wide, and its quad stays.
        EXPECT_EQ(c.quads, label->quadCount());
    }
}

TEST_F(LabelLayout, ResizeHeightForcesWrappingAndFollowsTheText)
{
    OpenLabel* label = OpenLabel::createFixed();
    label->enableWrap(false);
    label->setDimensions(25.0f, 50.0f);
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    EXPECT_TRUE(label->isWrapEnabled());
    // The height of 50 given earlier is dropped to 0, as this overflow mode takes the height from
    // the text.
    EXPECT_TRUE(test::sameSize(Size(25.0f, 0.0f), label->getDimensions()));
    label->enableWrap(false);
    EXPECT_TRUE(label->isWrapEnabled()) << "ignored while the height follows the text";
    label->setString("aaaa");
    // A width of 25 holds two letters of 10, so four letters make two lines: 2 × 20 = 40.
    EXPECT_TRUE(test::sameSize(Size(25.0f, 40.0f), label->getContentSize()));
}

TEST_F(LabelLayout, ZeroAndNegativeDimensionsLeaveTheTextWhole)
{
    for (const float side : {0.0f, -10.0f}) {
        OpenLabel* label = OpenLabel::createFixed();
        label->setOverflow(Label::Overflow::CLAMP);
        label->setDimensions(side, side);
        label->setString("aa aa");
        // Sides of zero or less set no limit, so even CLAMP cuts nothing: five characters of 10
        // make 50, and the space has no quad.
        EXPECT_TRUE(test::sameSize(Size(50.0f, 20.0f), label->getContentSize()));
        EXPECT_EQ(4, label->quadCount());
        EXPECT_EQ(1, label->lines());
    }
}

TEST_F(LabelLayout, TextOverTheLimitIsCutForLayoutOnly)
{
    test::LogCapture log;
    OpenLabel* label = OpenLabel::createFixed();
    // One letter over the limit, the shortest text that is cut.
    std::string text(Label::kMaxStringLength + 1, 'a');
    label->setString(text);
    EXPECT_NE(std::string::npos, log.text().find("Error: Label text is too long 16385 > 16384 and it will be truncated!"));
    // The length is that of the cut text used for layout, while getString still returns the text
    // as it was given.
    EXPECT_EQ(16384, label->getStringLength());
    EXPECT_EQ(text, label->getString());
    label->layOut();
    EXPECT_EQ(16384, label->quadCount());
    // The content update converts again without a second line.
    log.restart();
    // A new line width calls for another layout while the text stays the same, so the conversion
    // runs without a new setString.
    label->setMaxLineWidth(100.0f);
    label->layOut();
    EXPECT_EQ(std::string::npos, log.text().find("too long"));
}

TEST_F(LabelLayout, InvalidTextKeepsThePreviousLetters)
{
    test::LogCapture log;
    OpenLabel* label = OpenLabel::createFixed();
    label->setString("abc");
    // The bytes FF and FE never occur in UTF-8, so the conversion fails. The string is stored all
    // the same, while the letters and quads stay those of "abc".
    label->setString("a\xff\xfe");
    EXPECT_EQ("a\xff\xfe", label->getString());
    EXPECT_EQ(3, label->getStringLength());
    label->layOut();
    EXPECT_EQ(3, label->quadCount());
    EXPECT_NE(std::string::npos, log.text().find("not valid UTF-8"));
}

TEST_F(LabelLayout, SameTextDoesNotMarkTheContent)
{
    OpenLabel* label = OpenLabel::createFixed();
    label->setString("ab");
    label->layOut();
    // An equal string returns early enough to leave the finished layout valid; only different text
    // marks it.
    label->setString("ab");
    EXPECT_FALSE(label->contentDirty());
    label->setString("abc");
    EXPECT_TRUE(label->contentDirty());
}

TEST_F(LabelLayout, LettersStandForTheirQuads)
{
    OpenLabel* label = OpenLabel::createFixed();
    // At a width of 30 the letters of "dddd" have centres at 5, 15, 25 and 35, so the last one,
    // index 7, is clamped. Without wrapping, the line feed alone starts the second line.
    label->setDimensions(30.0f, 0.0f);
    label->enableWrap(false);
    label->setOverflow(Label::Overflow::CLAMP);
    label->setString("a b\ndddd");

    EXPECT_EQ(nullptr, label->getLetter(1)) << "a space";
    EXPECT_EQ(nullptr, label->getLetter(3)) << "the line feed";
    EXPECT_EQ(nullptr, label->getLetter(7)) << "a clamped letter";
    EXPECT_EQ(nullptr, label->getLetter(8)) << "past the end";
    EXPECT_EQ(nullptr, label->getLetter(-1)) << "negative";
    // Eight characters less the space, the line feed and the clamped d leave five quads.
    EXPECT_EQ(5, label->quadCount());

    TextureAtlas* atlas = label->batchNodes().at(0)->getTextureAtlas();
    // Copied by value before the letter is handed out, so that the comparison below is not of a
    // quad with itself.
    const V3F_C4B_T2F_Quad laidOut = atlas->getQuads()[1];
    Sprite* letter = label->getLetter(2);
    ASSERT_NE(nullptr, letter);
    EXPECT_NE(nullptr, dynamic_cast<LabelLetter*>(letter));
    EXPECT_EQ(letter, label->getLetter(2)) << "handed out once";
    EXPECT_EQ(label, letter->getParent());
    EXPECT_TRUE(letter->isVisible());

    // The letter's quad is the one the label laid out.
    const ssize_t index = letter->getAtlasIndex();
    // Letter 2 has quad 1, because the space before it has none: a letter's index in the text is
    // not its index in the atlas.
    ASSERT_EQ(1, index);
    EXPECT_FLOAT_EQ(laidOut.bl.vertices.x, atlas->getQuads()[index].bl.vertices.x);
    EXPECT_FLOAT_EQ(laidOut.tr.vertices.y, atlas->getQuads()[index].tr.vertices.y);
    // The b stands after an a and a space, 10 each.
    EXPECT_FLOAT_EQ(20.0f, atlas->getQuads()[index].bl.vertices.x);

    letter->setVisible(false);
    EXPECT_FALSE(letter->isVisible());
    EXPECT_EQ(0, atlas->getQuads()[index].tl.colors.a) << "hidden, the quad stays with alpha 0";
    // A hidden letter keeps its slot, so the quads after it keep their indices.
    EXPECT_EQ(5, label->quadCount());

    // Moving the letter moves its quad.
    letter->setPosition(Vec2(letter->getPositionX() + 7.0f, letter->getPositionY()));
    // No frame is drawn here, so the transform is written into the quad by hand: 20 + 7 = 27.
    letter->updateTransform();
    EXPECT_FLOAT_EQ(27.0f, atlas->getQuads()[index].bl.vertices.x);

    // A shorter text drops letters past its end.
    label->setString("a");
    label->layOut();
    // Index 2 no longer exists in "a", so the layout takes the sprite off the label.
    EXPECT_EQ(nullptr, letter->getParent());
}

TEST_F(LabelLayout, SystemFontLabelsHandOutNoLetters)
{
    Label* label = Label::createWithSystemFont("abc", "DejaVu Sans", 16);
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(Label::LabelType::SYSTEM_FONT, label->getLabelType());
    // A system-font label shows its text as one sprite and has no quads that a letter could stand
    // for.
    EXPECT_EQ(nullptr, label->getLetter(0));
}

} // namespace
} // namespace gx
