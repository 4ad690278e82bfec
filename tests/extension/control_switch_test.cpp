// Control switch: taps toggle with a slide, drags stay between the end positions and decide by the middle, every
// setOn sends, refused touches, the strip's layout, the masked strip read back as pixels, and bad sprites.
#include "gx/extension/control_switch.h"

#include "gx/renderer/renderer.h"
#include "gx/scene/label.h"
#include "tests/extension/control_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

using extension::ControlSwitch;
using extension::ControlSwitchSprite;
using Ev = Control::EventType;
using Code = EventTouch::EventCode;

const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
// The thumb's tint while a finger holds it; it goes back to white on release.
const Color3B kGrey(166, 166, 166);

// A 100 × 40 mask over a 100 × 40 on part (green), a 100 × 40 off part (blue) and a 40 × 40 thumb, so the off
// position is 20 − 100 = −80. The switch is centred at (240, 160): it spans x 190 to 290, its middle is x 240.
constexpr float kOffPosition = -80.0f;

class ControlSwitchTest : public ControlTest
{
protected:
    // The labels are optional. As in a direct call, a failed create() gives null, which the test's
    // ASSERT_NE catches.
    ControlSwitch* placedSwitch(Label* onLabel = nullptr, Label* offLabel = nullptr)
    {
        ControlSwitch* control = ControlSwitch::create(sprite(100, 40), sprite(100, 40, kGreen),
                                                       sprite(100, 40, kBlue), sprite(40, 40), onLabel, offLabel);
        if (!control)
            return nullptr;
        control->setPosition(Vec2(240, 160));
        m_scene->addChild(control);
        control->addTargetWithActionForControlEvents(&m_target, recordAction(), Ev::VALUE_CHANGED);
        // The tests compare whole logs, so script entries are kept out; the one test that wants
        // them turns logging back on.
        m_engine->logging = false;
        return control;
    }

    // The strip's offset: 0 when on, kOffPosition when off, and something between during a slide
    // or drag. Like thumb() and tap(), it needs m_switch to be set.
    float slider() const { return m_switch->getSwitchSprite()->getSliderXPosition(); }
    Sprite* thumb() const { return m_switch->getSwitchSprite()->getThumbSprite(); }

    // Joins the entries of both touches, so a test sees what the whole tap caused. Passing
    // CANCELLED as the last code plays an interrupted tap.
    ControlLog tap(float glX, Code last = Code::ENDED)
    {
        ControlLog log = touch(Code::BEGAN, Vec2(glX, 160));
        const ControlLog end = touch(last, Vec2(glX, 160));
        log.insert(log.end(), end.begin(), end.end());
        return log;
    }

    EventTarget m_target{"s", &m_log};
    ControlSwitch* m_switch = nullptr;
};

TEST_F(ControlSwitchTest, TapTogglesWithASlideAndOneEvent)
{
    m_switch = placedSwitch();
    ASSERT_NE(nullptr, m_switch);
    EXPECT_TRUE(m_switch->isOn());
    EXPECT_FLOAT_EQ(0.0f, slider());
    EXPECT_FLOAT_EQ(kOffPosition, m_switch->getSwitchSprite()->getOffPosition());
    EXPECT_TRUE(m_switch->getContentSize().equals(Size(100, 40)));

    touch(Code::BEGAN, Vec2(250, 160));
    EXPECT_EQ(kGrey, thumb()->getColor());
    // The event and the new state come with the release itself, while the strip has yet to slide.
    EXPECT_EQ(ControlLog{"s:value"}, touch(Code::ENDED, Vec2(250, 160)));
    EXPECT_FALSE(m_switch->isOn());
    EXPECT_FALSE(m_switch->hasMoved());
    EXPECT_EQ(Color3B::WHITE, thumb()->getColor());
    // The strip slides over 0.2 s.
    advance(0.1f);
    // Halfway through the 0.2 s the strip should be near −40. The next advance brings the total to
    // 0.21 s, just past the end, where the position can be compared exactly.
    EXPECT_NEAR(kOffPosition / 2.0f, slider(), 5.0f);
    advance(0.11f);
    EXPECT_FLOAT_EQ(kOffPosition, slider());

    // This tap is on the left half and the one before was on the right: a tap toggles wherever it
    // lands.
    EXPECT_EQ(ControlLog{"s:value"}, tap(200));
    EXPECT_TRUE(m_switch->isOn());
    advance(0.21f);
    EXPECT_FLOAT_EQ(0.0f, slider());

    // An interrupted tap decides like an ended one.
    EXPECT_EQ(ControlLog{"s:value"}, tap(280, Code::CANCELLED));
    EXPECT_FALSE(m_switch->isOn());
}

TEST_F(ControlSwitchTest, DragsStayBetweenTheEndsAndReleaseDecidesByTheMiddle)
{
    m_switch = placedSwitch();
    ASSERT_NE(nullptr, m_switch);
    // The finger grabs the strip 60 points right of its offset.
    touch(Code::BEGAN, Vec2(250, 160));
    // The grab distance is kept through the whole drag, so the offset is x − 250, clamped to −80
    // to 0. 230 gives −20, 150 would give −100 and stops at −80, and 400 would give 150 and stops
    // at 0. Coming back to 210 gives −40, so overshooting does not shift the grab point.
    const struct
    {
        float glX;
        float slider;
    } moves[] = {{230, -20}, {150, kOffPosition}, {20, kOffPosition}, {400, 0}, {210, -40}};
    for (const auto& m : moves) {
        EXPECT_EQ(ControlLog{}, touch(Code::MOVED, Vec2(m.glX, 160))) << "no event while moving";
        EXPECT_FLOAT_EQ(m.slider, slider()) << "at " << m.glX;
        EXPECT_TRUE(m_switch->isOn()) << "the state waits for the release";
    }
    EXPECT_TRUE(m_switch->hasMoved());
    // Ends the first drag so that the releases below start with no finger down; its outcome does
    // not matter, as setOn sets the state anew.
    touch(Code::ENDED, Vec2(210, 160));

    // The side of x = 240 on which the finger lifts decides, not the state before: the last two
    // rows end as they began and still send an event.
    const struct
    {
        bool from;
        float releaseX;
        bool on;
    } releases[] = {
        // Half a point either side of the middle: the touch conversions round the middle itself.
        {true, 239.5f, false}, {false, 240.5f, true}, {true, 100, false}, {false, 400, true}, {true, 260, true},
        {false, 220, false},
    };
    for (const auto& r : releases) {
        m_switch->setOn(r.from);
        touch(Code::BEGAN, Vec2(245, 160));
        // The move is what makes this a drag. Without it the release would count as a tap and
        // toggle the switch.
        touch(Code::MOVED, Vec2(r.releaseX, 160));
        EXPECT_EQ(ControlLog{"s:value"}, touch(Code::ENDED, Vec2(r.releaseX, 160))) << "at " << r.releaseX;
        EXPECT_EQ(r.on, m_switch->isOn()) << "released at " << r.releaseX;
        // Waits out the slide from wherever the finger left the strip, so that the end position is
        // exact.
        advance(0.21f);
        EXPECT_FLOAT_EQ(r.on ? 0.0f : kOffPosition, slider()) << "released at " << r.releaseX;
    }
}

TEST_F(ControlSwitchTest, EverySetOnSendsAndSnaps)
{
    m_switch = placedSwitch();
    ASSERT_NE(nullptr, m_switch);
    m_log.clear();
    // Leaves the strip off its end position while the state stays on, so the next call has
    // something to snap although the state does not change. Moving the strip this way sends no
    // event.
    m_switch->getSwitchSprite()->setSliderXPosition(-30);
    m_switch->setOn(true);
    EXPECT_FLOAT_EQ(0.0f, slider());
    m_switch->setOn(false);
    // Read with no time passed: setOn without a second argument places the strip at once.
    EXPECT_FLOAT_EQ(kOffPosition, slider());
    m_switch->setOn(false, true);
    // The three calls are on while on, on to off, and off while off.
    EXPECT_EQ(ControlLog(3, "s:value"), takeLog()) << "also when the state is unchanged";

    // The tween and the setter clamp alike.
    m_switch->getSwitchSprite()->updateTweenAction(50, "any");
    EXPECT_FLOAT_EQ(0.0f, slider());
    m_switch->getSwitchSprite()->updateTweenAction(-500, "sliderXPosition");
    EXPECT_FLOAT_EQ(kOffPosition, slider());

    // Script handlers get the value-changed mask.
    m_engine->logging = true;
    // The target is told before the script handler, and the log keeps that order.
    m_switch->setOn(true);
    EXPECT_EQ((ControlLog{"s:value", "script:256"}), takeLog());
}

TEST_F(ControlSwitchTest, RefusedTouchesLeaveTheThumbAlone)
{
    m_switch = placedSwitch();
    ASSERT_NE(nullptr, m_switch);
    // x = 300 is 10 points past the right edge at 290. The other two rows touch the very middle,
    // so there the flag alone is the reason.
    const struct
    {
        const char* name;
        float glX;
        bool enabled;
        bool visible;
    } cases[] = {
        {"outside", 300, true, true},
        {"disabled", 240, false, true},
        {"invisible", 240, true, false},
    };
    for (const auto& c : cases) {
        // Both flags are set in each row, so none inherits a setting from the row before.
        m_switch->setEnabled(c.enabled);
        m_switch->setVisible(c.visible);
        // The touch down goes through to the listener behind, and the lift adds no entry.
        EXPECT_EQ(ControlLog{"behind"}, tap(c.glX)) << c.name;
        EXPECT_EQ(Color3B::WHITE, thumb()->getColor()) << c.name;
        EXPECT_TRUE(m_switch->isOn()) << c.name;
    }
    // The last row left the switch invisible, which would spoil the checks that follow.
    m_switch->setVisible(true);
    m_switch->setEnabled(false);
    EXPECT_EQ(128, m_switch->getSwitchSprite()->getOpacity());
    EXPECT_EQ(Control::State::DISABLED, m_switch->getState()) << "a disabled switch says so";
    // Scripts still switch a disabled switch.
    m_switch->setOn(false);
    EXPECT_FALSE(m_switch->isOn());
    m_switch->setEnabled(true);
    EXPECT_EQ(255, m_switch->getSwitchSprite()->getOpacity());
    EXPECT_EQ(Control::State::NORMAL, m_switch->getState());
    // Proves that touches work again once the switch is enabled.
    EXPECT_EQ(ControlLog{"s:value"}, tap(240));
}

TEST_F(ControlSwitchTest, PartsAndLabelsFollowTheSlider)
{
    Label* onLabel = Label::create();
    Label* offLabel = Label::create();
    m_switch = placedSwitch(onLabel, offLabel);
    ASSERT_NE(nullptr, m_switch);
    ControlSwitchSprite* strip = m_switch->getSwitchSprite();
    EXPECT_TRUE(strip->isFlippedY());
    EXPECT_EQ(onLabel, strip->getOnLabel());
    // Thumb width ÷ 6.
    const float sixth = 40.0f / 6.0f;
    const struct
    {
        // The strip is laid out from its offset: the on part's middle is at offset + 50, the off
        // part's at offset + 100 + 50, and the thumb's at offset + 100, on the seam between them.
        // At −80 that gives −30, 70 and 20. All share y = 20, half the height.
        float slider;
        float onX, offX, thumbX;
    } cases[] = {{0, 50, 150, 100}, {-40, 10, 110, 60}, {kOffPosition, -30, 70, 20}};
    for (const auto& c : cases) {
        strip->setSliderXPosition(c.slider);
        EXPECT_EQ(Vec2(c.onX, 20), strip->getOnSprite()->getPosition()) << c.slider;
        EXPECT_EQ(Vec2(c.offX, 20), strip->getOffSprite()->getPosition()) << c.slider;
        EXPECT_EQ(Vec2(c.thumbX, 20), strip->getThumbSprite()->getPosition()) << c.slider;
        // The labels sit a little off the middle of their parts, each shifted away from the thumb:
        // the on label to the left, the off label to the right.
        EXPECT_FLOAT_EQ(c.onX - sixth, onLabel->getPositionX()) << c.slider;
        EXPECT_FLOAT_EQ(c.offX + sixth, offLabel->getPositionX()) << c.slider;
        EXPECT_EQ(Vec2(0.5f, 0.5f), onLabel->getAnchorPoint());
    }
    // The strip stays centred in the 100 × 40 switch; sliding moves its parts, not the node
    // itself.
    EXPECT_EQ(Vec2(50, 20), strip->getPosition());
}

TEST_F(ControlSwitchTest, OnlyTheStripUnderTheMaskIsDrawn)
{
    m_switch = placedSwitch();
    ASSERT_NE(nullptr, m_switch);
    // Hides the thumb so that the pixels read below come from the on and off parts.
    m_switch->getSwitchSprite()->getThumbSprite()->setVisible(false);
    // Clears first, so that nothing from the frame before can pass for a pixel of this one.
    const auto draw = [this] {
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        m_scene->render(renderer, Mat4::IDENTITY, nullptr);
    };
    // When on, the on part covers x 190 to 290 and the off part 290 to 390. Unmasked, the pixel at
    // 320 would be blue; it must keep the black of the cleared screen.
    draw();
    EXPECT_TRUE(near(Pixel{0, 255, 0, 255}, readPixel(260, 160)));
    // The off part lies right of the mask: clipped away.
    EXPECT_TRUE(near(Pixel{0, 0, 0, 255}, readPixel(320, 160)));

    // Snaps, so drawing can follow at once. The parts now cover 110 to 210 and 210 to 310: the
    // pixel at 260 turns blue, and the one at 170 would be green without the mask.
    m_switch->setOn(false);
    draw();
    EXPECT_TRUE(near(Pixel{0, 0, 255, 255}, readPixel(260, 160)));
    EXPECT_TRUE(near(Pixel{0, 0, 0, 255}, readPixel(170, 160)));
}

TEST_F(ControlSwitchTest, RemovedFromItsHandlerMidTouch)
{
    m_switch = placedSwitch();
    ASSERT_NE(nullptr, m_switch);
    // The handler detaches the switch while its release is still being handled, so whatever the
    // switch does after sending has to cope with having no parent.
    m_target.onCall = [this] { m_switch->removeFromParent(); };
    EXPECT_EQ(ControlLog{"s:value"}, tap(240));
    // Runs through the time a slide takes, in case one is still pending on the detached switch.
    advance(0.21f);
    EXPECT_EQ(nullptr, m_switch->getParent());
}

TEST_F(ControlSwitchTest, BadSpritesGiveNull)
{
    LogCapture log;
    // Each row leaves out one of the four required sprites. The labels may be null, as the other
    // tests show.
    const struct
    {
        const char* name;
        Sprite* mask;
        Sprite* on;
        Sprite* off;
        Sprite* thumb;
    } cases[] = {
        {"no mask", nullptr, sprite(4, 4), sprite(4, 4), sprite(4, 4)},
        {"no on", sprite(4, 4), nullptr, sprite(4, 4), sprite(4, 4)},
        {"no off", sprite(4, 4), sprite(4, 4), nullptr, sprite(4, 4)},
        {"no thumb", sprite(4, 4), sprite(4, 4), sprite(4, 4), nullptr},
    };
    for (const auto& c : cases) {
        // Nothing is built, so the same sprites serve both calls.
        EXPECT_EQ(nullptr, ControlSwitch::create(c.mask, c.on, c.off, c.thumb)) << c.name;
        EXPECT_EQ(nullptr, ControlSwitchSprite::create(c.mask, c.on, c.off, c.thumb, nullptr, nullptr)) << c.name;
    }
    EXPECT_NE(std::string::npos, log.text().find("ControlSwitchSprite"));

    // A part dropped after init is skipped, not followed.
    m_switch = placedSwitch();
    ASSERT_NE(nullptr, m_switch);
    // Takes the thumb away from a finished switch. The tap then goes through the steps that
    // normally tint and move it, and the advance through those of the slide.
    m_switch->getSwitchSprite()->setThumbSprite(nullptr);
    EXPECT_EQ(ControlLog{"s:value"}, tap(240));
    advance(0.21f);
    // The state and the event do not depend on the thumb.
    EXPECT_FALSE(m_switch->isOn());
}

} // namespace
} // namespace gx::test
