// AbstractCheckButton: the press-state table (state × pressed image × disabled images × selected), the fitted and
// zoomed scales, optional and bad images, selection, cloning and the grey picture.
#include "gx/ui/abstract_check_button.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/base/create_ref.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <array>
#include <new>

namespace gx::ui {
namespace {

// The smallest concrete check button: it only counts its selection events.
class Toggle : public AbstractCheckButton
{
public:
    // Construction and init are separate steps, so a failed init has to delete the object here. On
    // success the toggle goes to the autorelease pool and the caller gets a pointer it doesn't
    // own. A test that renders a frame must first retain it or give it a parent.
    static Toggle* create(const std::string& back, const std::string& backSelected, const std::string& cross,
                          const std::string& backDisabled, const std::string& crossDisabled)
    {
        auto* toggle = new (std::nothrow) Toggle();
        if (!toggle || !toggle->init(back, backSelected, cross, backDisabled, crossDisabled)) {
            delete toggle;
            return nullptr;
        }
        toggle->autorelease();
        return toggle;
    }

    // Raised by each dispatch and read directly by the tests, which expect it to stay 0 because
    // setSelected() called from code must not dispatch.
    int events = 0;

protected:
    void dispatchSelectChangedEvent(bool) override { ++events; }
    // The instance starts with no pictures at all, so whatever a clone shows must have been copied
    // over by clone() afterwards.
    Widget* createCloneInstance() override { return create("", "", "", "", ""); }
};

class CheckButtonTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        // The base must run first, and a return inside it ends only that function. The check below
        // therefore has to be made here too, before any image is written.
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        // All images are 16 by 16, which is the divisor behind the fitted scales below: a 32-wide
        // widget gives 32 / 16 = 2. Each has its own colour, so a pixel read back tells which one
        // was drawn.
        const struct
        {
            const char* name;
            Color4B colour;
        } images[] = {
            {"back.png", Color4B(255, 0, 0, 255)},          {"back-pressed.png", Color4B(0, 255, 0, 255)},
            {"cross.png", Color4B(0, 0, 255, 255)},         {"back-disabled.png", Color4B(255, 255, 0, 255)},
            {"cross-disabled.png", Color4B(0, 255, 255, 255)},
        };
        for (const auto& image : images)
            write(image.name, test::rgbaPng(16, 16, [&image](int, int) { return image.colour; }));
    }

    // Visits the widget once, which fits its images; the widget outlives the frame's pool.
    void visit(Widget* widget)
    {
        // This reference keeps the widget alive after removeFromParent() drops the scene's. The
        // closing autorelease() gives it back, and must come after render(): handed over earlier,
        // the reference could go with that frame's pool.
        widget->retain();
        Scene* scene = Scene::create();
        scene->addChild(widget);
        render(scene);
        widget->removeFromParent();
        widget->autorelease();
    }

    // Looks the program up by name, so a test can compare pointers with the one a sprite holds.
    static GLProgram* program(const char* name) { return GLProgramCache::getInstance()->getGLProgram(name); }
};

// The fitted scale is 32 / 16 = 2.0. Pressing without a pressed image adds the zoom of 0.1, giving
// 2.1; it is a sum, as a product would give 2.2. With a pressed image the background is swapped
// instead and the scale stays 2.0.
TEST_F(CheckButtonTest, PressStatesShowTheirImages)
{
    enum State
    {
        NORMAL,
        PRESSED,
        DISABLED
    };
    using Shown = std::array<bool, 5>; // background, background selected, cross, background disabled, cross disabled
    // Grey is expected until both disabled images exist. With only the disabled background loaded,
    // a disabled button still shows its normal background, in grey.
    const char* const grey = GLProgram::kShaderUIGrayScale;
    const char* const plain = GLProgram::kShaderPositionTextureColorNoMVP;
    const struct
    {
        State state;
        bool pressedImage;
        int disabledImages; // 0, 1 (background only) or 2
        bool selected;
        // Same order as the renderers array in the loop. In the selected disabled rows the
        // disabled cross is the visible one, even where it has no image.
        Shown shown;
        // Checked on the background and on the front cross, so both must zoom together, whether or
        // not they are visible.
        float backScale;
        const char* program;
    } cases[] = {
        {NORMAL, false, 0, false, {true, false, false, false, false}, 2.0f, plain},
        {NORMAL, true, 2, true, {true, false, true, false, false}, 2.0f, plain},
        {PRESSED, false, 0, false, {true, false, false, false, false}, 2.1f, plain},
        {PRESSED, false, 0, true, {true, false, true, false, false}, 2.1f, plain},
        {PRESSED, true, 0, false, {false, true, false, false, false}, 2.0f, plain},
        {PRESSED, true, 0, true, {false, true, true, false, false}, 2.0f, plain},
        {DISABLED, false, 0, false, {true, false, false, false, false}, 2.0f, grey},
        {DISABLED, false, 0, true, {true, false, false, false, true}, 2.0f, grey},
        {DISABLED, false, 1, true, {true, false, false, false, true}, 2.0f, grey},
        {DISABLED, true, 2, false, {false, false, false, true, false}, 2.0f, plain},
        {DISABLED, true, 2, true, {false, false, false, true, true}, 2.0f, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.state << ", pressed image " << c.pressedImage
                                        << ", disabled images " << c.disabledImages << ", selected " << c.selected);
        Toggle* toggle = Toggle::create("back.png", c.pressedImage ? "back-pressed.png" : "", "cross.png",
                                        c.disabledImages > 0 ? "back-disabled.png" : "",
                                        c.disabledImages > 1 ? "cross-disabled.png" : "");
        ASSERT_NE(toggle, nullptr);
        // With adaptation left on, the widget would take its size from the image, 16 by 16, and
        // the expected 2.0 would not come about.
        toggle->ignoreContentAdaptWithSize(false);
        toggle->setContentSize(Size(32, 32));
        toggle->setSelected(c.selected);
        // The images are fitted during the visit, so it must come before the press: the zoom is
        // added to the fitted scale.
        visit(toggle);
        toggle->setBright(c.state != DISABLED);
        // For the disabled rows this passes false after setBright(false), so clearing the
        // highlight must not undo the disabled look.
        toggle->setHighlighted(c.state == PRESSED);

        const Sprite* renderers[] = {toggle->getRendererBackground(), toggle->getRendererBackgroundSelected(),
                                     toggle->getRendererFrontCross(), toggle->getRendererBackgroundDisabled(),
                                     toggle->getRendererFrontCrossDisabled()};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(renderers[i]->isVisible(), c.shown[i]);
        }
        EXPECT_FLOAT_EQ(toggle->getRendererBackground()->getScaleX(), c.backScale);
        EXPECT_FLOAT_EQ(toggle->getRendererBackground()->getScaleY(), c.backScale);
        EXPECT_FLOAT_EQ(toggle->getRendererFrontCross()->getScaleX(), c.backScale);
        EXPECT_EQ(toggle->getRendererBackground()->getGLProgram(), program(c.program));
        EXPECT_EQ(toggle->getRendererFrontCross()->getGLProgram(), program(c.program));
        EXPECT_EQ(toggle->events, 0);
    }
}

// At its natural size the image fits at 16 / 16 = 1.0, so pressing gives 1.0 + 0.5 = 1.5.
// Releasing must return to exactly 1.0, or repeated presses would make the button grow.
TEST_F(CheckButtonTest, ReleasingRestoresTheFittedScale)
{
    Toggle* toggle = Toggle::create("back.png", "", "cross.png", "", "");
    toggle->setZoomScale(0.5f);
    visit(toggle);
    toggle->setHighlighted(true);
    EXPECT_FLOAT_EQ(toggle->getRendererBackground()->getScaleX(), 1.5f);
    toggle->setHighlighted(false);
    EXPECT_FLOAT_EQ(toggle->getRendererBackground()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(toggle->getRendererFrontCross()->getScaleY(), 1.0f);
    // The image sits at the middle of the 16 by 16 widget, and zooming must not have moved it.
    EXPECT_EQ(toggle->getRendererBackground()->getPosition(), Vec2(8, 8));
}

TEST_F(CheckButtonTest, SelectionShowsOnlyTheCross)
{
    Toggle* toggle = Toggle::create("back.png", "", "cross.png", "", "");
    EXPECT_FALSE(toggle->isSelected());
    EXPECT_FALSE(toggle->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(toggle->isTouchEnabled());
    EXPECT_TRUE(toggle->getContentSize().equals(Size(16, 16)));
    toggle->setSelected(true);
    EXPECT_TRUE(toggle->getRendererFrontCross()->isVisible());
    EXPECT_TRUE(toggle->getRendererBackground()->isVisible());
    // Hidden by hand as a probe: if the repeated setSelected(true) did any work, it would show the
    // cross again.
    toggle->getRendererFrontCross()->setVisible(false);
    toggle->setSelected(true); // unchanged: nothing happens
    EXPECT_FALSE(toggle->getRendererFrontCross()->isVisible());
    toggle->setSelected(false);
    EXPECT_FALSE(toggle->getRendererFrontCross()->isVisible());
    EXPECT_EQ(toggle->events, 0);
}

// A missing background doesn't make create() fail. The button exists with a zero size and still
// remembers the name it was given.
TEST_F(CheckButtonTest, OptionalAndBadImages)
{
    Toggle* toggle = Toggle::create("missing.png", "", "cross.png", "", "");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->getVirtualRendererSize().equals(Size::ZERO));
    EXPECT_EQ(toggle->getBackNormalFile().file, "missing.png");
    // A zero-size image keeps scale 1 whatever the widget's size.
    toggle->ignoreContentAdaptWithSize(false);
    // The cross fits at 40 / 16 = 2.5, while the missing background has no size to divide by.
    toggle->setContentSize(Size(40, 40));
    visit(toggle);
    EXPECT_FLOAT_EQ(toggle->getRendererBackground()->getScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(toggle->getRendererFrontCross()->getScaleX(), 2.5f);

    // Unknown types keep the name and load nothing; an empty optional name marks the image absent again.
    toggle->loadTextureBackGroundSelected("back-pressed.png", static_cast<Widget::TextureResType>(5));
    EXPECT_EQ(toggle->getBackPressedFile().file, "back-pressed.png");
    EXPECT_EQ(toggle->getBackPressedFile().type, 5);
    // The picture exists on disk, so the zero size shows that the unknown type kept it from
    // loading.
    EXPECT_TRUE(toggle->getRendererBackgroundSelected()->getContentSize().equals(Size::ZERO));
    toggle->loadTextureBackGroundSelected("");
    // Were the pressed image still counted as present, the background would be hidden here.
    // Instead it stays visible and zooms to 1.0 + 0.1 = 1.1.
    toggle->setHighlighted(true);
    EXPECT_TRUE(toggle->getRendererBackground()->isVisible());
    EXPECT_FLOAT_EQ(toggle->getRendererBackground()->getScaleX(), 1.1f);
    EXPECT_EQ(toggle->getBackPressedFile().file, "");
}

TEST_F(CheckButtonTest, ClonesKeepPicturesAndState)
{
    Toggle* toggle = Toggle::create("back.png", "back-pressed.png", "cross.png", "", "");
    toggle->setSelected(true);
    toggle->setZoomScale(0.3f);
    auto* copy = dynamic_cast<Toggle*>(toggle->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isSelected());
    EXPECT_FLOAT_EQ(copy->getZoomScale(), 0.3f);
    EXPECT_TRUE(copy->getVirtualRendererSize().equals(Size(16, 16)));
    // Comparing pointers shows that both crosses use one texture object rather than two equal
    // ones.
    EXPECT_EQ(copy->getRendererFrontCross()->getTexture(), toggle->getRendererFrontCross()->getTexture());
    // Pressing the copy shows that it also knows it has a pressed image; otherwise it would zoom
    // its normal background.
    copy->setHighlighted(true);
    EXPECT_TRUE(copy->getRendererBackgroundSelected()->isVisible());
}

// The toggle is not selected, so the cross stays hidden and the pixel at the middle comes from the
// red background alone.
TEST_F(CheckButtonTest, DrawsGreyWhenDisabled)
{
    Toggle* toggle = Toggle::create("back.png", "", "cross.png", "", "");
    toggle->ignoreContentAdaptWithSize(false);
    toggle->setContentSize(Size(64, 64));
    toggle->setPosition(Vec2(32, 32));
    Scene* scene = Scene::create();
    scene->addChild(toggle);
    render(scene);
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(32, 32)));
    toggle->setBright(false);
    render(scene);
    const test::Pixel pixel = test::readPixel(32, 32);
    // Grey means equal channels, so the pixel is compared with one built from its own red value.
    // The bounds that follow rule out black and an unchanged 255, without fixing the exact shade.
    EXPECT_TRUE(test::near({pixel[0], pixel[0], pixel[0], 255}, pixel)) << pixel[0] << " " << pixel[1];
    EXPECT_GT(pixel[0], 20);
    EXPECT_LT(pixel[0], 200);
}

} // namespace
} // namespace gx::ui
