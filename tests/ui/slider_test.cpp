// Slider: the percent's clamps and its picture (ball place, cut progress image), touches and their events, a bar of
// no length and a maximum of 0 or less, press looks, clones, and a slider destroyed from inside its callbacks.
#include "gx/ui/slider.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/base/create_ref.h"
#include "gx/base/object_factory.h"
#include "gx/scene/sprite.h"
#include "gx/ui/layout.h"
#include "gx/ui/scale9_sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"
#include "tests/ui/widget_touch_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::ui {
namespace {

// Shows the progress renderer, which the slider keeps to itself.
class ProbeSlider : public Slider
{
public:
    // The images are loaded only once init has succeeded; a failed init returns false before
    // either load.
    static ProbeSlider* create(const std::string& bar, const std::string& ball)
    {
        return detail::createWith<ProbeSlider>([&](ProbeSlider* slider) {
            if (!slider->init())
                return false;
            slider->loadBarTexture(bar);
            slider->loadSlidBallTextureNormal(ball);
            return true;
        });
    }
    Scale9Sprite* progress() const { return m_progressBarRenderer; }
};

// The tests here share three single-colour images, a slider at a known place and m_log, which the
// slider's listeners fill in the order they are called.
class SliderTest : public test::WidgetTouchTest
{
protected:
    void SetUp() override
    {
        WidgetTouchTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        // The expected numbers rest on these sizes and colours. On a bar 200 long, one step in a
        // maximum of 100 is worth 2 units, and red, green and blue let a pixel read tell bar,
        // progress and ball apart.
        write("bar.png", solid(200, 20, Color4B(255, 0, 0, 255)));
        write("progress.png", solid(200, 20, Color4B(0, 255, 0, 255)));
        write("ball.png", solid(20, 20, Color4B(0, 0, 255, 255)));
    }

    static std::string solid(int width, int height, const Color4B& colour)
    {
        return test::rgbaPng(width, height, [colour](int, int) { return colour; });
    }

    // A 200 × 20 slider with bar, progress and ball, fitted, its left end at x = 140 and its middle at y = 160,
    // logging its slider and studio events.
    ProbeSlider* makeSlider()
    {
        ProbeSlider* slider = ProbeSlider::create("bar.png", "ball.png");
        slider->loadProgressBarTexture("progress.png");
        slider->addEventListener([this](Ref*, Slider::EventType type) {
            m_log.push_back("slider " + std::to_string(static_cast<int>(type)));
        });
        slider->addGXSEventListener([this](Ref*, int type) { m_log.push_back("studio " + std::to_string(type)); });
        show(slider, Vec2(240.0f, 160.0f));
        return slider;
    }

    // x is measured from the bar's left end, 240 − 200 / 2 = 140. This holds only for a 200-long
    // slider shown at (240, 160), so it has to change together with the position in makeSlider.
    static Vec2 barPoint(float x) { return Vec2(140.0f + x, 160.0f); }
};

TEST_F(SliderTest, PercentClampsAndPlacesTheBall)
{
    Slider* fresh = Slider::create();
    EXPECT_EQ(fresh->getPercent(), 0);
    EXPECT_EQ(fresh->getMaxPercent(), 100);
    EXPECT_FLOAT_EQ(fresh->getZoomScale(), 0.1f);
    EXPECT_FALSE(fresh->isScale9Enabled());
    EXPECT_TRUE(fresh->isTouchEnabled());

    ProbeSlider* slider = makeSlider();
    ASSERT_TRUE(slider->getContentSize().equals(Size(200.0f, 20.0f)));
    // The ball's x and the progress width are both 200 × stored / max: a percent of 50 gives 100
    // with a maximum of 100, but 50 with a maximum of 200. The stored value stays within 0 and the
    // maximum, and a maximum of 0 or −3 turns it into 0.
    const struct
    {
        int max;
        int percent;
        int stored;
        float ballX;
        float progressWidth;
    } cases[] = {
        {100, 50, 50, 100.0f, 100.0f}, {100, 150, 100, 200.0f, 200.0f}, {100, -5, 0, 0.0f, 0.0f},
        {200, 50, 50, 50.0f, 50.0f},   {0, 50, 0, 0.0f, 0.0f},          {-3, 50, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "max " << c.max << ", percent " << c.percent);
        // The maximum goes first so that the percent is clamped against this row's maximum and not
        // the one left by the row before.
        slider->setMaxPercent(c.max);
        slider->setPercent(c.percent);
        EXPECT_EQ(slider->getPercent(), c.stored);
        EXPECT_EQ(slider->getSlidBallRenderer()->getPosition(), Vec2(c.ballX, 10.0f));
        // The progress image is cut, not squeezed.
        const Scale9Sprite* progress = slider->progress();
        EXPECT_FLOAT_EQ(progress->getTextureRect().size.width, c.progressWidth);
        EXPECT_FLOAT_EQ(progress->getScaleX(), 1.0f);
    }
}

TEST_F(SliderTest, DrawsTheProgressUpToTheBall)
{
    Slider* slider = makeSlider();
    slider->setPercent(40);
    renderScene();
    // Progress (green) left of the ball, ball (blue) at 80, bar (red) beyond.
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(140 + 40, 155)));
    // A percent of 40 puts the ball's centre at 200 × 40 / 100 = 80. The ball is 20 wide and
    // covers 70 to 90, which leaves the samples at 40 and 150 clear of it.
    EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(140 + 80, 160)));
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(140 + 150, 155)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(140 + 150, 175)));
}

TEST_F(SliderTest, TouchesSetThePercentAndReport)
{
    Slider* slider = makeSlider();
    // With a maximum of 100 the percent is half the distance along the bar: 50 gives 25, 150 gives
    // 75, and 400 would give 200 but stops at 100. In the logs, slider event 1 comes with the
    // touch's start, 0 with the percent set by a start or a move, 2 with the end and 3 with a
    // cancel. Each is followed by a studio event.
    const struct
    {
        const char* what;
        float beganX;
        float movedX;
        bool cancel;
        std::vector<int> percents; // after began, moved, ended or cancelled
        std::vector<std::string> log;
    } cases[] = {
        {"on the bar", 50.0f, 150.0f, false, {25, 75, 75},
         {"slider 1", "studio 0", "slider 0", "studio 0", "slider 0", "studio 0", "slider 2", "studio 0"}},
        // Left of the bar's start, on the ball: the negative percent is clamped.
        {"left of the bar", -5.0f, 400.0f, false, {0, 100, 100},
         {"slider 1", "studio 0", "slider 0", "studio 0", "slider 0", "studio 0", "slider 2", "studio 0"}},
        {"cancelled", 100.0f, 20.0f, true, {50, 10, 10},
         {"slider 1", "studio 0", "slider 0", "studio 0", "slider 3", "studio 0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Brings the ball back to x = 0, where it covers −10 to 10. The touch at −5 is off the bar
        // and reaches the slider only through the ball. The log is cleared after this, so it holds
        // just the row's own touches.
        slider->setPercent(0);
        m_log.clear();
        sendTouch(EventTouch::EventCode::BEGAN, barPoint(c.beganX));
        EXPECT_EQ(slider->getPercent(), c.percents[0]);
        sendTouch(EventTouch::EventCode::MOVED, barPoint(c.movedX));
        EXPECT_EQ(slider->getPercent(), c.percents[1]);
        sendTouch(c.cancel ? EventTouch::EventCode::CANCELLED : EventTouch::EventCode::ENDED, barPoint(c.movedX));
        EXPECT_EQ(slider->getPercent(), c.percents[2]);
        EXPECT_EQ(m_log, c.log);
    }
    // Above the bar and off the ball: not the slider's touch.
    m_log.clear();
    sendTouch(EventTouch::EventCode::BEGAN, barPoint(150.0f) + Vec2(0.0f, 30.0f));
    sendTouch(EventTouch::EventCode::ENDED, barPoint(150.0f) + Vec2(0.0f, 30.0f));
    EXPECT_EQ(m_log, std::vector<std::string>{"behind"});
}

TEST_F(SliderTest, ABarOfNoLengthOrNoRangeGivesPercentZero)
{
    // No bar image: no length, but the ball still takes touches.
    Slider* slider = Slider::create();
    slider->loadSlidBallTextureNormal("ball.png");
    slider->setPercent(60);
    show(slider, Vec2(240.0f, 160.0f));
    EXPECT_EQ(slider->getSlidBallRenderer()->getPosition().x, 0.0f);
    // With no length the slider's left end is at x = 240 itself, so the 20-wide ball covers 230 to
    // 250 and takes this touch. The percent then has to be 0 even though 60 was set before and the
    // move goes 60 to the right.
    sendTouch(EventTouch::EventCode::BEGAN, Vec2(245.0f, 160.0f));
    sendTouch(EventTouch::EventCode::MOVED, Vec2(300.0f, 160.0f));
    EXPECT_EQ(slider->getPercent(), 0);
    sendTouch(EventTouch::EventCode::ENDED, Vec2(300.0f, 160.0f));

    Slider* noRange = makeSlider();
    noRange->setPosition(Vec2(240.0f, 60.0f));
    noRange->setMaxPercent(0);
    m_screen.drawFrame();
    // 290 is 150 along this bar, which would be 75 with a maximum of 100; a maximum of 0 has to
    // give 0.
    sendTouch(EventTouch::EventCode::BEGAN, Vec2(290.0f, 60.0f));
    sendTouch(EventTouch::EventCode::ENDED, Vec2(290.0f, 60.0f));
    EXPECT_EQ(noRange->getPercent(), 0);
    EXPECT_EQ(noRange->getSlidBallRenderer()->getPosition().x, 0.0f);
}

TEST_F(SliderTest, PressAndDisabledLooksOfTheBall)
{
    const char* const grey = GLProgram::kShaderUIGrayScale;
    const char* const plain = GLProgram::kShaderPositionTextureColorNoMVP;
    // A state without an image of its own changes the normal ball: pressing scales it to 1 + 0.1,
    // the default zoom, and disabling gives it the grey program. With an image, the normal ball is
    // hidden and keeps scale 1 and the plain program.
    const struct
    {
        const char* what;
        bool pressedImage;
        bool disabledImage;
        bool pressed;
        bool bright;
        bool normalShown;
        float normalScale;
        const char* program;
    } cases[] = {
        {"pressed, no image", false, false, true, true, true, 1.1f, plain},
        {"pressed, image", true, false, true, true, false, 1.0f, plain},
        {"disabled, no image", false, false, false, false, true, 1.0f, grey},
        {"disabled, image", false, true, false, false, false, 1.0f, plain},
        {"released", false, false, false, true, true, 1.0f, plain},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Slider* slider = Slider::create("bar.png", "ball.png");
        slider->loadSlidBallTexturePressed(c.pressedImage ? "ball.png" : "");
        slider->loadSlidBallTextureDisabled(c.disabledImage ? "ball.png" : "");
        slider->setBright(c.bright);
        // The highlight goes on first even for the "released" row, which therefore checks the way
        // back from a press and not a ball that was never pressed.
        if (c.bright) {
            slider->setHighlighted(true);
            slider->setHighlighted(c.pressed);
        }
        Sprite* normal = slider->getSlidBallNormalRenderer();
        EXPECT_EQ(normal->isVisible(), c.normalShown);
        EXPECT_EQ(slider->getSlidBallPressedRenderer()->isVisible(), c.pressed && c.pressedImage);
        EXPECT_EQ(slider->getSlidBallDisabledRenderer()->isVisible(), !c.bright && c.disabledImage);
        EXPECT_FLOAT_EQ(normal->getScaleX(), c.normalScale);
        EXPECT_EQ(normal->getGLProgram(), GLProgramCache::getInstance()->getGLProgram(c.program));
    }
}

TEST_F(SliderTest, FactoryAndClones)
{
    // Drops the current factory, so the "Slider" entry found below is one that registerObjectTypes
    // has just put in.
    ObjectFactory::destroyInstance();
    registerObjectTypes();
    auto* made = dynamic_cast<Slider*>(ObjectFactory::getInstance()->createObject("Slider"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "Slider");

    Slider* model = makeSlider();
    // Must come before setPercent: under the default maximum of 100, the 150 would be clamped to
    // 100.
    model->setMaxPercent(200);
    model->setPercent(150);
    auto* clone = dynamic_cast<Slider*>(model->clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->getMaxPercent(), 200);
    EXPECT_EQ(clone->getPercent(), 150);
    EXPECT_TRUE(clone->getContentSize().equals(Size(200.0f, 20.0f)));
    EXPECT_EQ(model->getBackFile().file, "bar.png");
    EXPECT_EQ(model->getProgressBarFile().file, "progress.png");
    EXPECT_EQ(model->getBallNormalFile().file, "ball.png");
    show(clone, Vec2(240.0f, 60.0f));
    // 200 × 150 / 200 = 150, so the clone places its ball from the copied maximum and percent.
    EXPECT_EQ(clone->getSlidBallRenderer()->getPosition(), Vec2(150.0f, 10.0f));
}

TEST_F(SliderTest, DestroyedInsideItsOwnCallbacks)
{
    // The scene holds the only reference; the callback named takes the slider out, and the events after it still
    // come from a live slider.
    const struct
    {
        const char* what;
        int removeOn; // slider event, or -1 for the touch-ended callback
        std::vector<int> events;
    } cases[] = {
        {"touch ended", -1, {1, 0, 2}},
        // Out of the scene, its listener hears no end.
        {"down", 1, {1}},
        {"up", 2, {1, 0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Slider* slider = Slider::create("bar.png", "ball.png");
        show(slider, Vec2(240.0f, 160.0f));
        std::vector<int> events;
        const int removeOn = c.removeOn;
        slider->addTouchEventListener([removeOn](Ref* sender, Widget::TouchEventType type) {
            if (removeOn == -1 && type == Widget::TouchEventType::ENDED)
                static_cast<Node*>(sender)->removeFromParent();
        });
        slider->addEventListener([&events, removeOn](Ref* sender, Slider::EventType type) {
            // Recorded before the removal, which can drop the slider's last reference; the
            // callback does not use the slider after that. The slider leaves the scene in every
            // row, so the next row's touches do not reach a listener whose events vector is gone.
            events.push_back(static_cast<int>(type));
            if (static_cast<int>(type) == removeOn)
                static_cast<Node*>(sender)->removeFromParent();
        });
        sendTouch(EventTouch::EventCode::BEGAN, barPoint(100.0f));
        sendTouch(EventTouch::EventCode::ENDED, barPoint(100.0f));
        EXPECT_EQ(events, c.events);
    }
}

} // namespace
} // namespace gx::ui
