// LabelBMFont over a Label with a bitmap font, and bitmap-font labels drawn off-screen: kerned letters from the
// font's image in one draw.
#include "gx/scene/label_bm_font.h"

#include "gx/scene/font_atlas.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/label_test_support.h"
#include "tests/support/gl_call_recorder.h"

#include <string>

namespace gx {
namespace {

constexpr int kWidth = 96;
constexpr int kHeight = 64;

/** A LabelBMFont that shows its inner label. */
class OpenLabelBMFont : public LabelBMFont
{
public:
    static OpenLabelBMFont* create(const std::string& text, const std::string& fnt)
    {
        // The object joins the autorelease pool before it is initialised, so a failed init can
        // return null without deleting it.
        auto* label = new OpenLabelBMFont();
        label->autorelease();
        return label->initWithString(text, fnt) ? label : nullptr;
    }
    Label* inner() const { return m_label; }
};

class LabelBMFontTest : public test::LabelFixture
{
protected:
    void SetUp() override
    {
        test::LabelFixture::SetUp();
        m_screen.dir.write("font.png", test::bitmapFontImage());
        m_screen.dir.write("font.fnt", test::textFnt());
        // Same content under a second name, so that a change of file can be told from a change of
        // font data.
        m_screen.dir.write("other.fnt", test::textFnt());
    }
    // Every test writes these names again, so parsed data left in the cache could answer for the
    // next test's files.
    void TearDown() override { FontFNT::purgeCachedData(); }
};

TEST_F(LabelBMFontTest, CallsReachTheInnerLabel)
{
    OpenLabelBMFont* label = OpenLabelBMFont::create("AV", "font.fnt");
    ASSERT_NE(nullptr, label);
    Label* inner = label->inner();
    EXPECT_EQ(Label::LabelType::BITMAP_FONT, inner->getLabelType());
    EXPECT_EQ("font.fnt", label->getFntFile());
    EXPECT_EQ(Vec2(0.5f, 0.5f), label->getAnchorPoint());
    EXPECT_TRUE(label->isCascadeOpacityEnabled());
    // A 9 advance, kerned by -2, then V's own 8.
    EXPECT_TRUE(test::sameSize(Size(15, 20), label->getContentSize()));
    EXPECT_TRUE(test::sameSize(inner->getContentSize(), label->getContentSize()));

    label->setString("A A");
    EXPECT_EQ("A A", inner->getString());
    // The qualified call skips virtual dispatch and reads the size the wrapper's own node holds.
    EXPECT_TRUE(test::sameSize(Size(24, 20), label->Node::getContentSize())) << "the size follows at once";

    // "A A" is 24 wide, so a limit of 10 breaks it at the space into two lines.
    label->setWidth(10.0f);
    EXPECT_EQ(10.0f, inner->getMaxLineWidth());
    EXPECT_EQ(2, inner->getStringNumLines());
    label->setAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(TextHAlignment::RIGHT, inner->getHorizontalAlignment());

    // getChildByTag answers letters, not children.
    Sprite* letter = label->getLetter(2);
    // Letters are counted by character: 0 is the first A, 1 the space and 2 the second A.
    ASSERT_NE(nullptr, letter);
    EXPECT_EQ(letter, label->getChildByTag(2));
    EXPECT_EQ(letter, inner->getLetter(2));

    label->setColor(Color3B(255, 0, 0));
    EXPECT_EQ(Color3B(255, 0, 0), inner->getColor());
    EXPECT_EQ(Color3B::WHITE, label->Node::getColor()) << "the wrapper keeps its own colour";

    label->setOpacityModifyRGB(false);
    EXPECT_FALSE(inner->isOpacityModifyRGB());
    EXPECT_FALSE(label->isOpacityModifyRGB());

    label->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_EQ(BlendFunc::ADDITIVE, inner->getBlendFunc());
    label->setTag(7);
    EXPECT_EQ("<LabelBMFont | Tag = 7, Label = 'A A'>", label->getDescription());
}

TEST_F(LabelBMFontTest, FntFileChangesOnlyForAnotherFile)
{
    OpenLabelBMFont* label = OpenLabelBMFont::create("AV", "font.fnt");
    ASSERT_NE(nullptr, label);
    FontAtlas* atlas = label->inner()->getFontAtlas();
    label->setFntFile("font.fnt", Vec2(4.0f, 4.0f));
    EXPECT_EQ(atlas, label->inner()->getFontAtlas()) << "same file: the offset is not looked at";
    label->setFntFile("other.fnt");
    EXPECT_EQ("other.fnt", label->getFntFile());
    // Both files hold the same data and still get different atlases, so an atlas belongs to a file
    // name, not to its content.
    EXPECT_NE(atlas, label->inner()->getFontAtlas());

    EXPECT_EQ(nullptr, LabelBMFont::create("AV", "missing.fnt"));
    // The file consists of a single page line that names an image one directory up; create answers
    // null instead of a label without a font.
    m_screen.dir.write("broken.fnt", "page id=0 file=\"../font.png\"\n");
    EXPECT_EQ(nullptr, LabelBMFont::create("AV", "broken.fnt"));
}

TEST_F(LabelBMFontTest, BitmapLabelDrawsKernedLettersInOneDraw)
{
    // Letters come from the font image: A red, V green; V starts 9 - 2 (kerning) - 1 - 1 (offsets) = 5 after A.
    LabelBMFont* label = LabelBMFont::create("AV", "font.fnt");
    ASSERT_NE(nullptr, label);
    // With a zero anchor the label's lower-left corner lies at (20, 20), from which the columns
    // and rows below are worked out.
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(Vec2(20.0f, 20.0f));
    Scene* scene = Scene::create();
    scene->addChild(label);
    m_screen.screen.run(scene);

    // Created after the scene is set up, so that only the draws of the next frame are counted.
    test::GLCallRecorder recorder;
    m_screen.screen.drawFrame();
    EXPECT_EQ(1u, recorder.count("glDrawElements"));
    const auto frame = test::readFrame(kWidth, kHeight);
    // A box holds left, bottom, right and top, both ends inclusive. A pixel blended from red and
    // green passes neither test.
    const auto red = test::boxOf(frame, kWidth, kHeight, [](int r, int g, int, int) { return r > 200 && g < 60; });
    const auto green = test::boxOf(frame, kWidth, kHeight, [](int r, int g, int, int) { return g > 200 && r < 60; });
    ASSERT_LE(red[0], red[2]) << "A not drawn";
    ASSERT_LE(green[0], green[2]) << "V not drawn";
    EXPECT_EQ(21, red[0]) << "A's offset of 1";
    EXPECT_EQ(green[0] - red[0], 5);
    // Where V covers A, V is drawn last: A shows 5 columns, V all 8.
    EXPECT_EQ(4, red[2] - red[0]);
    // Eight columns from 26 to 33 differ by 7, as the ends are inclusive.
    EXPECT_EQ(7, green[2] - green[0]);
    EXPECT_EQ(15, red[3] - red[1]) << "16 rows";
    // Line top at 40 (20 + line height 20), yoffset 2 down: rows 22 to 37.
    EXPECT_EQ(22, red[1]);
    EXPECT_EQ(37, red[3]);
}

} // namespace
} // namespace gx
