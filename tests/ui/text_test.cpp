// Text: defaults, the font-name and size rules (files, system names, folders, huge sizes), the size rules, press
// scaling through real touches, effects, clones, and the drawn glyph.
#include "gx/ui/text.h"

#include "gx/base/create_ref.h"
#include "gx/base/object_factory.h"
#include "gx/scene/font_atlas.h"
#include "gx/scene/label.h"
#include "gx/ui/layout.h"
#include "tests/scene/font_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/ui/widget_touch_fixture.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace gx::ui {
namespace {

// Shows what the text keeps to itself: its label's fitting state and normal scales.
class ProbeText : public Text
{
public:
    static ProbeText* create() { return detail::createWith<ProbeText>([](ProbeText* text) { return text->init(); }); }
    // The label still belongs to the text; callers only borrow it.
    Label* label() const { return m_labelRenderer; }
    // True while the label waits to be fitted to the widget again; fit() clears it.
    bool labelDirty() const { return m_labelRendererAdaptDirty; }
    // Does the fitting at once, without drawing a frame, so a test can begin from a cleared flag.
    void fit() { adaptRenderers(); }
    // Writes only the stored scales. The label itself keeps its present scale until a press or
    // release applies them.
    void setNormalScale(float x, float y)
    {
        m_normalScaleValueX = x;
        m_normalScaleValueY = y;
    }
};

using TextTest = test::WidgetTouchTest;

TEST_F(TextTest, ANewTextAndTheFactory)
{
    Text* text = Text::create();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getFontName(), "monospace");
    EXPECT_FLOAT_EQ(text->getFontSize(), 10.0f);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_FALSE(text->isTouchScaleChangeEnabled());
    EXPECT_FALSE(text->isTouchEnabled());
    EXPECT_EQ(text->getDescription(), "Text");

    Text* made = Text::create("héllo", "Sans", 20.0f);
    EXPECT_EQ(made->getString(), "héllo");
    // Counts characters, not bytes: the "é" takes two bytes, so the string has six bytes and a
    // length of 5.
    EXPECT_EQ(made->getStringLength(), 5);
    EXPECT_EQ(made->getFontName(), "Sans");
    EXPECT_FLOAT_EQ(made->getFontSize(), 20.0f);

    // Starts from a new factory, so finding "Text" depends on the registration below and not on an
    // earlier test.
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    EXPECT_NE(dynamic_cast<Text*>(ObjectFactory::getInstance()->createObject("Text")), nullptr);
}

TEST_F(TextTest, FontNamesAndSizes)
{
    ProbeText* text = ProbeText::create();
    // No file has this name, so it is taken as a system font. The text returns to the same name
    // further down, after using a file.
    text->setFontName("Sans");
    text->setFontSize(24.0f);

    // An existing file is a TrueType font at the stored size.
    text->setFontName(test::kDejaVuSans);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->label()->getLabelType(), Label::LabelType::TRUE_TYPE);
    EXPECT_FLOAT_EQ(text->label()->getTTFConfig().fontSize, 24.0f);
    EXPECT_FLOAT_EQ(text->label()->getTTFConfig().requestedFontSize, 24.0f);
    // With a font file in use, a new size has to reach the label's TrueType settings too, not just
    // the widget.
    text->setFontSize(30.0f);
    EXPECT_FLOAT_EQ(text->label()->getTTFConfig().fontSize, 30.0f);

    // Back to the same system name: the label must drop its glyph atlas and draw the system font again.
    text->setString("A");
    // Builds the glyphs now, so that there is an atlas to lose when the font changes back.
    text->label()->updateContent();
    ASSERT_NE(text->label()->getFontAtlas(), nullptr);
    text->setFontName("Sans");
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    text->label()->updateContent();
    EXPECT_EQ(text->label()->getFontAtlas(), nullptr);
    // The size set while the file was in use carries over to the system font.
    EXPECT_FLOAT_EQ(text->getFontSize(), 30.0f);

    // Both at once.
    text->setFontNameAndSize(test::kDejaVuSans, 18.0f);
    EXPECT_EQ(text->getType(), Text::Type::TTF);
    EXPECT_EQ(text->label()->getTTFConfig().fontFilePath, test::kDejaVuSans);
    EXPECT_FLOAT_EQ(text->label()->getTTFConfig().fontSize, 18.0f);
    text->setFontNameAndSize("Serif", 16.0f);
    EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
    EXPECT_FLOAT_EQ(text->label()->getSystemFontSize(), 16.0f);

    // A folder is no font file.
    {
        // Must exist before setFontName runs, or the message about the folder would be missed.
        test::LogCapture capture;
        text->setFontName(m_dir.path());
        EXPECT_EQ(text->getType(), Text::Type::SYSTEM);
        EXPECT_NE(capture.text().find("is a folder"), std::string::npos) << capture.text();
    }

    // Huge, endless and NaN sizes draw nothing harmful.
    text->ignoreContentAdaptWithSize(true);
    show(text, Vec2(240.0f, 160.0f));
    // Both kinds of font are tried, since system and TrueType text are set up differently in the
    // label. The loop has no expectations of its own: the check is that all eight frames are drawn
    // without a crash.
    for (const char* font : {"Sans", test::kDejaVuSans.c_str()}) {
        for (float size : {1.0e9f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                           -5.0f}) {
            SCOPED_TRACE(testing::Message() << font << " at " << size);
            text->setFontNameAndSize(font, size);
            m_screen.drawFrame();
        }
    }
}

TEST_F(TextTest, SizeRules)
{
    ProbeText* text = ProbeText::create();
    text->setFontNameAndSize(test::kDejaVuSans, 20.0f);
    text->setString("AB");
    const Size two = text->getContentSize();
    text->setString("ABCD");
    EXPECT_GT(text->getContentSize().width, two.width);
    // By default the widget takes its label's size, which is why longer text made it wider.
    EXPECT_TRUE(text->getContentSize().equals(text->label()->getContentSize()));

    // The label's own text again marks nothing.
    text->fit();
    // Has to hold first: with the flag already set, the next check could not tell whether the
    // repeated string had marked the label.
    ASSERT_FALSE(text->labelDirty());
    text->setString("ABCD");
    EXPECT_FALSE(text->labelDirty());

    // Alignment changes no size; a shadow's removal neither; an outline's is measured again.
    const Size plain = text->getContentSize();
    text->setTextHorizontalAlignment(TextHAlignment::RIGHT);
    text->setTextVerticalAlignment(TextVAlignment::BOTTOM);
    EXPECT_EQ(text->getTextHorizontalAlignment(), TextHAlignment::RIGHT);
    EXPECT_EQ(text->getTextVerticalAlignment(), TextVAlignment::BOTTOM);
    EXPECT_TRUE(text->getContentSize().equals(plain));
    text->enableOutline(Color4B::RED, 3);
    EXPECT_TRUE(text->labelDirty());
    // Clears the mark left by the outline, so the next check sees only what removing the shadow
    // does.
    text->fit();
    text->disableEffect(LabelEffect::SHADOW);
    EXPECT_FALSE(text->labelDirty());
    text->disableEffect(LabelEffect::OUTLINE);
    EXPECT_TRUE(text->labelDirty());
    // The outline was 3 wide, and none of that may remain in the measured size.
    EXPECT_TRUE(text->getContentSize().equals(plain));

    // Not taking the label's size: an empty label keeps scale 1; a text area fixes the widget's size.
    ProbeText* empty = ProbeText::create();
    empty->ignoreContentAdaptWithSize(false);
    empty->setContentSize(Size(80.0f, 30.0f));
    // Empty text has no width to stretch from, so dividing 80 by it would give no usable scale;
    // the label is expected to stay at 1.
    empty->fit();
    EXPECT_FLOAT_EQ(empty->label()->getScaleX(), 1.0f);
    // Replaces the 80 by 30 set above: the area also becomes the widget's own size.
    empty->setTextAreaSize(Size(60.0f, 40.0f));
    EXPECT_TRUE(empty->getTextAreaSize().equals(Size(60.0f, 40.0f)));
    EXPECT_TRUE(empty->getContentSize().equals(Size(60.0f, 40.0f)));
}

TEST_F(TextTest, PressScalingThroughTouches)
{
    ProbeText* text = ProbeText::create();
    text->setFontNameAndSize(test::kDejaVuSans, 20.0f);
    text->setString("AB");
    // A new text does not take touches, so without this the press below would never reach it.
    text->setTouchEnabled(true);
    text->setTouchScaleChangeEnabled(true);
    show(text, Vec2(240.0f, 160.0f));
    // Different values for x and y, so that a mix-up of the two axes would show.
    text->setNormalScale(2.0f, 1.0f);
    // A press adds 0.5 to each normal scale: 2.0 becomes 2.5 and 1.0 becomes 1.5. A common factor
    // could not give both results. The release goes back to the normal scales.
    const struct
    {
        EventTouch::EventCode phase;
        float scaleX;
        float scaleY;
    } steps[] = {
        {EventTouch::EventCode::BEGAN, 2.5f, 1.5f},
        {EventTouch::EventCode::ENDED, 2.0f, 1.0f},
    };
    for (const auto& step : steps) {
        sendTouch(step.phase, Vec2(240.0f, 160.0f));
        EXPECT_FLOAT_EQ(text->label()->getScaleX(), step.scaleX);
        EXPECT_FLOAT_EQ(text->label()->getScaleY(), step.scaleY);
    }
    // Without the flag a press changes nothing.
    text->setTouchScaleChangeEnabled(false);
    // The release above left the label at 2.0, and this press must leave it there.
    sendTouch(EventTouch::EventCode::BEGAN, Vec2(240.0f, 160.0f));
    EXPECT_FLOAT_EQ(text->label()->getScaleX(), 2.0f);
    // Ends the touch, so that no press is left open when the fixture is torn down.
    sendTouch(EventTouch::EventCode::ENDED, Vec2(240.0f, 160.0f));
}

TEST_F(TextTest, EffectsAndClones)
{
    Text* text = Text::create("AB", "Sans", 20.0f);
    text->enableGlow(Color4B::GREEN);
    // The text uses a system font, on which the glow has no effect, so the reported effect stays
    // NORMAL.
    EXPECT_EQ(text->getLabelEffectType(), LabelEffect::NORMAL);
    text->enableShadow(Color4B(10, 20, 30, 255), Size(3.0f, -3.0f), 7);
    EXPECT_TRUE(text->isShadowEnabled());
    // The blur of 7 passed in is not kept: the radius reads back as 0.
    EXPECT_FLOAT_EQ(text->getShadowBlurRadius(), 0.0f);
    EXPECT_EQ(text->getShadowColor(), Color4B(10, 20, 30, 255));

    // Uses a font file, since the outline copied below is an effect of the label's TrueType text,
    // and settings unlike a new text's, so the clone cannot match by chance.
    Text* model = Text::create("XY", test::kDejaVuSans, 22.0f);
    model->setTextColor(Color4B(1, 2, 3, 255));
    model->setTouchScaleChangeEnabled(true);
    model->enableOutline(Color4B(200, 100, 50, 255), 2);
    model->enableShadow(Color4B::RED, Size(2.0f, -2.0f), 4);
    auto* clone = dynamic_cast<Text*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getString(), "XY");
    EXPECT_EQ(clone->getType(), Text::Type::TTF);
    EXPECT_FLOAT_EQ(clone->getFontSize(), 22.0f);
    EXPECT_EQ(clone->getTextColor(), Color4B(1, 2, 3, 255));
    EXPECT_TRUE(clone->isTouchScaleChangeEnabled());
    // The shadow was enabled after the outline but does not replace it: the two are reported
    // separately, and the clone must carry both.
    EXPECT_EQ(clone->getLabelEffectType(), LabelEffect::OUTLINE);
    EXPECT_EQ(clone->getEffectColor(), Color4B(200, 100, 50, 255));
    EXPECT_EQ(clone->getOutlineSize(), model->getOutlineSize());
    EXPECT_TRUE(clone->isShadowEnabled());
}

TEST_F(TextTest, DrawsItsGlyphCentred)
{
    // A full block, white on the black screen, centred on the widget.
    Text* text = Text::create("\xE2\x96\x88", test::kDejaVuSans, 40.0f);
    show(text, Vec2(240.0f, 160.0f));
    renderScene();
    EXPECT_TRUE(test::near({255, 255, 255, 255}, test::readPixel(240, 160), 8));
    // 60 pixels right of the centre, beyond the edge of a block drawn at size 40, so the
    // background shows.
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(300, 160)));
    // Twice as wide a widget lays the left-aligned block out in its left half.
    text->ignoreContentAdaptWithSize(false);
    // Taken before the widget is widened; the sample points below are worked out from this natural
    // width.
    const Size size = text->getContentSize();
    text->setContentSize(Size(size.width * 2.0f, size.height));
    renderScene();
    // The widget now reaches one natural width to each side of x 240, so its halves are centred
    // half a width away. With a width of 30 it spans 210 to 270, and the samples are at 225 and
    // 255. A block stretched over the widget would turn the right sample white as well.
    EXPECT_TRUE(test::near({255, 255, 255, 255}, test::readPixel(240 - static_cast<int>(size.width / 2.0f), 160), 8));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(240 + static_cast<int>(size.width / 2.0f), 160)));
}

} // namespace
} // namespace gx::ui
