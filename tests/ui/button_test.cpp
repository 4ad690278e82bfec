// Button: defaults, the press table over {pressed image, pressed action, unify size}, disabling with and without a
// disabled image, title font rules, nine-slice and content adaptation, cap insets, and the picture it draws.
#include "gx/ui/button.h"

#include "gx/renderer/renderer.h"
#include "gx/base/object_factory.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/ui/layout.h"
#include "gx/ui/scale9_sprite.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::ui {
namespace {

// Writes one solid picture per button state, so the colour of a drawn pixel names the state that
// was shown.
class ButtonTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        write("normal.png", solid(Color4B(255, 0, 0, 255)));
        write("pressed.png", solid(Color4B(0, 255, 0, 255)));
        write("disabled.png", solid(Color4B(0, 0, 255, 255)));
    }

    // Width and height differ on purpose of the size checks: a result of 8 by 16 would reveal
    // swapped axes.
    static std::string solid(const Color4B& colour)
    {
        return test::rgbaPng(16, 8, [colour](int, int) { return colour; });
    }
};

TEST_F(ButtonTest, ANewButtonHasItsDefaults)
{
    Button* button = Button::create();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isTouchEnabled());
    EXPECT_FLOAT_EQ(button->getZoomScale(), 0.1f);
    EXPECT_FALSE(button->isScale9Enabled());
    EXPECT_FALSE(button->isPressedActionEnabled());
    EXPECT_EQ(button->getTitleLabel(), nullptr);
    // Without a title label the getter reports -1. Once setTitleText() has made a label, the size
    // starts at 12, as the title font test expects.
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), -1.0f);
    EXPECT_EQ(button->getTitleText(), "");
    EXPECT_EQ(button->getTitleFontName(), "");
    EXPECT_EQ(button->getTitleColor(), Color3B::WHITE);
    EXPECT_EQ(button->getDescription(), "Button");
    // The same (empty) text makes no label.
    button->setTitleText("");
    EXPECT_EQ(button->getTitleLabel(), nullptr);
}

// No frame is rendered here, so the values are those set at once by setHighlighted(). Without a
// pressed image the normal one and the title jump to 1.0 + 0.1 = 1.1. With the image and the
// action on, the title is zoomed by an action that has not advanced yet, so it still reads 1.0.
TEST_F(ButtonTest, PressingSwapsAndZoomsTheImages)
{
    const struct
    {
        const char* what;
        bool pressedImage;
        bool pressedAction;
        bool unify;
        bool normalShown;
        // With a pressed image and the action on, the normal renderer takes 1.1 at once although
        // it is hidden.
        float normalScale;  // at once, while pressed
        bool titleZooms;    // a running scale action while pressed
        float titleScale;   // at once, while pressed
        // True only with unify size on: the title then returns through an action on release, while
        // in the other rows it is back at 1.0 immediately.
        bool titleZoomsBack;
    } cases[] = {
        {"no pressed image", false, false, false, true, 1.1f, false, 1.1f, false},
        {"no pressed image, action on", false, true, false, true, 1.1f, false, 1.1f, false},
        {"pressed image, action off", true, false, false, false, 1.0f, false, 1.0f, false},
        {"pressed image, action on", true, true, false, false, 1.1f, true, 1.0f, false},
        {"pressed image, action on, unify size", true, true, true, false, 1.1f, true, 1.0f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Button* button = Button::create("normal.png", c.pressedImage ? "pressed.png" : "");
        button->setUnifySizeEnabled(c.unify);
        button->setPressedActionEnabled(c.pressedAction);
        button->setTitleText("A");
        // Has to be fetched after setTitleText(), since a new button has no label.
        Label* title = button->getTitleLabel();
        Scale9Sprite* normal = button->getRendererNormal();
        Scale9Sprite* pressed = button->getRendererClicked();

        button->setHighlighted(true);
        EXPECT_EQ(normal->isVisible(), c.normalShown);
        // Holds in every row: the pressed renderer is made visible even when it has no image, and
        // the normal one then stays visible with it.
        EXPECT_TRUE(pressed->isVisible());
        EXPECT_FALSE(button->getRendererDisabled()->isVisible());
        EXPECT_FLOAT_EQ(normal->getScaleX(), c.normalScale);
        EXPECT_FLOAT_EQ(title->getScaleX(), c.titleScale);
        EXPECT_EQ(title->getNumberOfRunningActions() > 0, c.titleZooms);
        // The pressed renderer is animated only when it has an image and the pressed action is
        // enabled.
        EXPECT_EQ(pressed->getNumberOfRunningActions() > 0, c.pressedImage && c.pressedAction);

        button->setHighlighted(false);
        EXPECT_TRUE(normal->isVisible());
        EXPECT_FALSE(pressed->isVisible());
        EXPECT_FLOAT_EQ(normal->getScaleX(), 1.0f);
        EXPECT_EQ(title->getNumberOfRunningActions() > 0, c.titleZoomsBack);
        // While the action back is running, the scale depends on how far it has got, so only the
        // other rows can expect exactly 1.0.
        if (!c.titleZoomsBack) {
            EXPECT_FLOAT_EQ(title->getScaleX(), 1.0f);
        }
    }
}

// Without a disabled image the normal renderer stays visible and turns grey. With one, it is
// hidden and keeps its normal state.
TEST_F(ButtonTest, DisablingShowsTheDisabledImageOrGreysTheNormalOne)
{
    const struct
    {
        const char* disabledImage;
        bool normalShown;
        bool disabledShown;
        Scale9Sprite::State normalState;
    } cases[] = {
        {"", true, false, Scale9Sprite::State::GRAY},
        {"disabled.png", false, true, Scale9Sprite::State::NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.disabledImage);
        Button* button = Button::create("normal.png", "pressed.png", c.disabledImage);
        button->setBright(false);
        EXPECT_EQ(button->getRendererNormal()->isVisible(), c.normalShown);
        EXPECT_EQ(button->getRendererDisabled()->isVisible(), c.disabledShown);
        EXPECT_FALSE(button->getRendererClicked()->isVisible());
        EXPECT_EQ(button->getRendererNormal()->getState(), c.normalState);
        // The virtual renderer follows the button's state and not what is visible: it is the
        // disabled one even in the row where the grey normal image is shown.
        EXPECT_EQ(button->getVirtualRenderer(), button->getRendererDisabled());
        button->setBright(true);
        EXPECT_EQ(button->getRendererNormal()->getState(), Scale9Sprite::State::NORMAL);
        EXPECT_EQ(button->getVirtualRenderer(), button->getRendererNormal());
    }
}

TEST_F(ButtonTest, TitleFontRulesFollowTheLabelKind)
{
    // Both files are written up front because the .fnt name is used further down, where the title
    // must become a bitmap font label.
    write("font.png", test::bitmapFontImage());
    write("font.fnt", test::textFnt());

    Button* button = Button::create("normal.png");
    button->setTitleText("AV");
    // No size was set, so this is the default of a title that setTitleText() has just created.
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 12.0f);
    EXPECT_EQ(button->getTitleLabel()->getLabelType(), Label::LabelType::SYSTEM_FONT);
    button->setTitleFontSize(20.0f);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 20.0f);

    // A name that is neither a file nor a known face stays a system-font name.
    button->setTitleFontNameAndSize("No Such Face", 18.0f);
    EXPECT_EQ(button->getTitleFontName(), "No Such Face");
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 18.0f);

    // A TrueType file rebuilds the title once with its size; later sizes reach the same configuration.
    button->setTitleFontNameAndSize(test::kDejaVuSans, 22.0f);
    // Fatal if it fails, because the checks below read the label's TTF configuration, which means
    // something only for a TrueType title.
    ASSERT_EQ(button->getTitleLabel()->getLabelType(), Label::LabelType::TRUE_TYPE);
    EXPECT_EQ(button->getTitleFontName(), test::kDejaVuSans);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 22.0f);
    button->setTitleFontSize(30.0f);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), 30.0f);
    EXPECT_FLOAT_EQ(button->getTitleLabel()->getTTFConfig().fontSize, 30.0f);

    // A size set on a system-font title carries over to a font file named after it.
    Button* sized = Button::create("normal.png");
    sized->setTitleText("AV");
    sized->setTitleFontSize(14.0f);
    sized->setTitleFontName(test::kDejaVuSans);
    ASSERT_EQ(sized->getTitleLabel()->getLabelType(), Label::LabelType::TRUE_TYPE);
    EXPECT_FLOAT_EQ(sized->getTitleFontSize(), 14.0f);

    button->setTitleFontName("font.fnt");
    ASSERT_EQ(button->getTitleLabel()->getLabelType(), Label::LabelType::BITMAP_FONT);
    EXPECT_EQ(button->getTitleFontName(), "font.fnt");
    // A bitmap font keeps its own size, so the value is recorded instead of being written as a
    // number. Asking for 40 must change neither it nor the button's content size.
    const float bitmapSize = button->getTitleFontSize();
    const Size contentSize = button->getContentSize();
    button->setTitleFontSize(40.0f);
    EXPECT_FLOAT_EQ(button->getTitleFontSize(), bitmapSize);
    EXPECT_TRUE(button->getContentSize().equals(contentSize));

    button->setTitleColor(Color3B(10, 20, 30));
    EXPECT_EQ(button->getTitleColor(), Color3B(10, 20, 30));
}

TEST_F(ButtonTest, ScaleNineForcesAdaptationOffAndRestoresIt)
{
    // Both starting values are needed: with only one, a button that always reset to that value
    // would pass as well.
    const bool settings[] = {true, false};
    for (bool ignore : settings) {
        SCOPED_TRACE(ignore);
        Button* button = Button::create("normal.png");
        button->ignoreContentAdaptWithSize(ignore);
        button->setScale9Enabled(true);
        EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
        EXPECT_EQ(button->getRendererNormal()->getRenderingType(), Scale9Sprite::RenderingType::SLICE);
        // The refused request must not replace the remembered setting either. In the second pass
        // the setting was false, true is asked for while slicing, and false is still expected
        // after slicing ends.
        button->ignoreContentAdaptWithSize(true);  // ignored while slicing
        EXPECT_FALSE(button->isIgnoreContentAdaptWithSize());
        button->setScale9Enabled(false);
        EXPECT_EQ(button->isIgnoreContentAdaptWithSize(), ignore);
        EXPECT_EQ(button->getRendererNormal()->getRenderingType(), Scale9Sprite::RenderingType::SIMPLE);
    }
}

TEST_F(ButtonTest, ImagesAndInsetsFollowTheirTextures)
{
    Button* button = Button::create("normal.png", "pressed.png", "", Widget::TextureResType::LOCAL);
    EXPECT_TRUE(button->getNormalTextureSize().equals(Size(16, 8)));
    EXPECT_TRUE(button->getContentSize().equals(Size(16, 8)));
    EXPECT_EQ(button->getNormalFile().file, "normal.png");
    EXPECT_EQ(button->getPressedFile().type, 0);
    EXPECT_EQ(button->getDisabledFile().file, "");

    // The texture is 16 by 8. A width of 40 doesn't fit, so the horizontal inset becomes a single
    // column at 16 / 2 = 8. Vertically 2 + 4 = 6 fits within 8, so those values pass unchanged.
    // The disabled renderer has no texture and its insets stay zero.
    button->setCapInsets(Rect(2, 2, 40, 4));
    EXPECT_TRUE(button->getCapInsetsNormalRenderer().equals(Rect(8, 2, 1, 4)));
    EXPECT_TRUE(button->getCapInsetsDisabledRenderer().equals(Rect(0, 0, 0, 0)));

    // An unknown texture type loads nothing and still counts: the button never greys its normal image.
    button->loadTextureDisabled("disabled.png", static_cast<Widget::TextureResType>(7));
    button->setBright(false);
    // Hidden although nothing was loaded to take its place, because naming a disabled image is
    // enough to count as having one.
    EXPECT_FALSE(button->getRendererNormal()->isVisible());
    EXPECT_EQ(button->getDisabledFile().type, 7);

    // A missing file is the game's asset error: the loader logs it and the button stays usable.
    Button* missing = Button::create("missing.png", "also-missing.png");
    ASSERT_NE(missing, nullptr);
    // A press and release with neither image loaded must run through and leave the normal renderer
    // visible.
    missing->setHighlighted(true);
    missing->setHighlighted(false);
    EXPECT_TRUE(missing->getRendererNormal()->isVisible());
}

TEST_F(ButtonTest, ClonesAndFactoryButtonsMatchTheirModel)
{
    // Dropping the factory first makes the registration below fill a fresh one, whatever earlier
    // tests left in it.
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    // The button is made by its registered type name. The cast gives null if the factory returns
    // nothing or another type, and the assertion then ends the test.
    auto* made = dynamic_cast<Button*>(ObjectFactory::getInstance()->createObject("Button"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->isTouchEnabled());

    Button* button = Button::create("normal.png", "pressed.png");
    button->setTitleText("AV");
    button->setTitleColor(Color3B(1, 2, 3));
    button->setPressedActionEnabled(true);
    button->setZoomScale(0.3f);
    auto* copy = dynamic_cast<Button*>(button->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getTitleText(), "AV");
    EXPECT_EQ(copy->getTitleColor(), Color3B(1, 2, 3));
    EXPECT_TRUE(copy->isPressedActionEnabled());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_EQ(copy->getPressedFile().file, "pressed.png");
    EXPECT_TRUE(copy->getNormalTextureSize().equals(Size(16, 8)));
    // Pressing the copy hides its normal image, which happens only if the clone also took over the
    // fact that a pressed image exists. A matching file name alone would not show that.
    copy->setHighlighted(true);
    EXPECT_FALSE(copy->getRendererNormal()->isVisible());
    EXPECT_TRUE(copy->getRendererClicked()->isVisible());
}

TEST_F(ButtonTest, DrawsTheImageOfItsState)
{
    Button* button = Button::create("normal.png", "pressed.png", "disabled.png");
    // Slicing turns content adaptation off, so the 64 by 64 size set next is kept instead of the
    // image's 16 by 8.
    button->setScale9Enabled(true);
    button->setContentSize(Size(64, 64));
    button->setPosition(Vec2(32, 32));
    Scene* scene = Scene::create();
    scene->addChild(button);
    const struct
    {
        const char* what;
        bool highlighted;
        bool bright;
        test::Pixel expected;
    } cases[] = {
        {"normal", false, true, {255, 0, 0, 255}},
        {"pressed", true, true, {0, 255, 0, 255}},
        {"disabled", false, false, {0, 0, 255, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        button->setBright(c.bright);
        button->setHighlighted(c.highlighted);
        render(scene);
        EXPECT_TRUE(test::near(c.expected, test::readPixel(32, 32)));
        // A point near the corner shows that the image was stretched over the whole button.
        // Unstretched and centred at (32, 32), it would cover only x 24 to 40 and y 28 to 36.
        EXPECT_TRUE(test::near(c.expected, test::readPixel(4, 60)));
        // The button is reused for each row, so the highlight is cleared before the next row sets
        // its brightness.
        button->setHighlighted(false);
    }
}

} // namespace
} // namespace gx::ui
