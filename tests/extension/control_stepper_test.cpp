// Control stepper: steps on release, auto-repeat on a stepped scheduler, continuous off, wrapping, the touched
// half and label colours at the limits, and bad limits and sprites.
#include "gx/extension/control_stepper.h"

#include "gx/scene/label.h"
#include "tests/extension/control_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gx::test {
namespace {

using extension::ControlStepper;
using Ev = Control::EventType;
using Code = EventTouch::EventCode;
using Part = ControlStepper::Part;

// The middles of the two halves that SetUp lays out: 220 between 200 and 240, and 260 between 240
// and 280. Moving or resizing the stepper means changing these too.
const Vec2 kMinus(220, 160);
const Vec2 kPlus(260, 160);
// kAtLimit and kActive are label colours; kPressed tints the sprite of the half being held.
const Color3B kAtLimit(147, 147, 147);
const Color3B kActive(55, 55, 55);
const Color3B kPressed(166, 166, 166);

class ControlStepperTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        if (gx::test::setUpStopped())
            return;
        // Two 40 × 30 halves centred at (240, 160): minus from x = 200 to 240, plus from 240 to 280.
        m_stepper = ControlStepper::create(sprite(40, 30), sprite(40, 30));
        ASSERT_NE(nullptr, m_stepper);
        m_stepper->setPosition(Vec2(240, 160));
        m_scene->addChild(m_stepper);
        m_stepper->addTargetWithActionForControlEvents(&m_target, recordAction(), Ev::VALUE_CHANGED);
        m_engine->logging = false;
        // Counting starts here. The tests set m_sent back to 0 just before the step they measure,
        // because setValue and the repeats can send events of their own.
        m_target.onCall = [this] { ++m_sent; };
    }

    /** VALUE_CHANGED events since the count was last reset. */
    int sent() const { return m_sent; }

    EventTarget m_target{"s", &m_log};
    ControlStepper* m_stepper = nullptr;
    int m_sent = 0;
};

TEST_F(ControlStepperTest, HoldingRepeatsSlowlyThenFast)
{
    EXPECT_TRUE(Size(80, 30).equals(m_stepper->getContentSize()));
    touch(Code::BEGAN, kPlus);
    EXPECT_EQ(Part::PLUS, m_stepper->getTouchedPart());
    EXPECT_EQ(kPressed, m_stepper->getPlusSprite()->getColor());
    EXPECT_DOUBLE_EQ(0.0, m_stepper->getValue()) << "a touch down does not step";
    // Samples between the ticks: every 0.45 s from 0.45 s, then every 0.15 s from 2.25 s.
    const struct
    {
        // With a step of 1, the slow ticks at 0.45, 0.90, 1.35, 1.80 and 2.25 s bring the value to
        // 5; the fast ones at 2.40, 2.55 and 2.70 s bring it to 8. Sampling at least 0.04 s away
        // from a tick keeps float rounding from deciding a result.
        float at;
        double value;
    } samples[] = {{0.40f, 0}, {0.50f, 1}, {0.85f, 1}, {0.95f, 2}, {1.30f, 2}, {1.40f, 3}, {1.75f, 3},
                   {1.85f, 4}, {2.20f, 4}, {2.30f, 5}, {2.45f, 6}, {2.60f, 7}, {2.75f, 8}};
    float now = 0.0f;
    for (const auto& s : samples) {
        // The sample times count from the touch down, while advance() takes a duration, so the
        // difference is passed.
        advance(s.at - now);
        now = s.at;
        EXPECT_DOUBLE_EQ(s.value, m_stepper->getValue()) << "at " << s.at << " s";
    }
    // Forgets the events of the repeats, leaving the one of the release to be counted.
    m_sent = 0;
    touch(Code::ENDED, kPlus);
    EXPECT_DOUBLE_EQ(9.0, m_stepper->getValue()) << "lifting inside takes one more step";
    EXPECT_EQ(1, sent());
    EXPECT_EQ(Color3B::WHITE, m_stepper->getPlusSprite()->getColor());
    // Long enough for two slow ticks or six fast ones, had the repeat still been scheduled.
    advance(1.0f);
    EXPECT_DOUBLE_EQ(9.0, m_stepper->getValue()) << "the repeat stopped";
}

TEST_F(ControlStepperTest, RepeatsWithoutSendingWhenNotContinuous)
{
    m_stepper->setContinuous(false);
    m_stepper->setValue(50);
    // Reset after setValue so that an event from it is not counted.
    m_sent = 0;
    touch(Code::BEGAN, kMinus);
    // Ticks at 0.45 and 0.90 s take 50 down to 48 without an event. The release takes one more
    // step to 47 and sends once.
    advance(1.0f);
    EXPECT_DOUBLE_EQ(48.0, m_stepper->getValue());
    EXPECT_EQ(0, sent());
    touch(Code::ENDED, kMinus);
    EXPECT_DOUBLE_EQ(47.0, m_stepper->getValue());
    EXPECT_EQ(1, sent());

    // Leaving the stepper stops the repeat and the final step.
    touch(Code::BEGAN, kMinus);
    // The point lies outside the stepper, so the touched part becomes NONE. The second that
    // follows and the release must then both leave 47 alone.
    touch(Code::MOVED, Vec2(100, 100));
    EXPECT_EQ(Part::NONE, m_stepper->getTouchedPart());
    advance(1.0f);
    touch(Code::ENDED, Vec2(100, 100));
    EXPECT_DOUBLE_EQ(47.0, m_stepper->getValue());
}

TEST_F(ControlStepperTest, LimitsAndWrapping)
{
    // At the minimum the minus half is not taken, yet releasing on it sets (and sends) the minimum again.
    EXPECT_EQ(kAtLimit, m_stepper->getMinusLabel()->getColor());
    // A new stepper stands at its minimum of 0, so the plus label alone is active.
    EXPECT_EQ(kActive, m_stepper->getPlusLabel()->getColor());
    touch(Code::BEGAN, kMinus);
    EXPECT_EQ(Part::NONE, m_stepper->getTouchedPart());
    EXPECT_EQ(Color3B::WHITE, m_stepper->getMinusSprite()->getColor());
    m_sent = 0;
    touch(Code::ENDED, kMinus);
    EXPECT_DOUBLE_EQ(0.0, m_stepper->getValue());
    EXPECT_EQ(1, sent());
    EXPECT_EQ(kAtLimit, m_stepper->getMinusLabel()->getColor());

    m_stepper->setValue(100);
    EXPECT_EQ(kAtLimit, m_stepper->getPlusLabel()->getColor());
    EXPECT_EQ(kActive, m_stepper->getMinusLabel()->getColor());

    // The step of 1 overshoots in each row: 0.5 − 1 = −0.5 and 99.5 + 1 = 100.5. Without wrapping
    // the value stops at the limit it passed; with wrapping it lands on the opposite one.
    const struct
    {
        const char* what;
        bool wraps;
        double value;
        Vec2 half;
        double expected;
    } cases[] = {
        {"below the minimum", false, 0.5, kMinus, 0},
        {"below the minimum, wrapping", true, 0.5, kMinus, 100},
        {"above the maximum", false, 99.5, kPlus, 100},
        {"above the maximum, wrapping", true, 99.5, kPlus, 0},
    };
    for (const auto& c : cases) {
        m_stepper->setWraps(c.wraps);
        m_stepper->setValue(c.value);
        // No time passes between down and up, so no repeat runs and the release makes the single
        // step.
        touch(Code::BEGAN, c.half);
        touch(Code::ENDED, c.half);
        EXPECT_DOUBLE_EQ(c.expected, m_stepper->getValue()) << c.what;
    }
    EXPECT_EQ(kActive, m_stepper->getPlusLabel()->getColor()) << "wrapping leaves the labels active";

    // A new maximum below the value wraps it to the minimum.
    m_stepper->setValue(50);
    // Wrapping is still on from the table's last row, and this check depends on it.
    m_stepper->setMaximumValue(10);
    EXPECT_DOUBLE_EQ(0.0, m_stepper->getValue());
}

TEST_F(ControlStepperTest, CrossedLimitsAndMissingSpritesAreReported)
{
    {
        // The block ends this capture before the next begins, so the missing sprites are checked
        // against messages of their own.
        LogCapture log;
        m_stepper->setValue(50);
        // 200 is above the maximum of 100. The crossed limit is logged, and the value follows the
        // new minimum.
        m_stepper->setMinimumValue(200);
        EXPECT_NE(std::string::npos, log.text().find("ControlStepper"));
        EXPECT_DOUBLE_EQ(200.0, m_stepper->getValue());
        touch(Code::BEGAN, kPlus);
        // Half a second reaches past the first repeat time of 0.45 s, so both holding and
        // releasing are tried with crossed limits. The check asks for a finite value, not for a
        // particular one.
        advance(0.5f);
        touch(Code::ENDED, kPlus);
        EXPECT_TRUE(std::isfinite(m_stepper->getValue()));
    }
    LogCapture log;
    EXPECT_EQ(nullptr, ControlStepper::create(nullptr, sprite(4, 4)));
    EXPECT_EQ(nullptr, ControlStepper::create(sprite(4, 4), nullptr));
    EXPECT_NE(std::string::npos, log.text().find("ControlStepper"));
}

} // namespace
} // namespace gx::test
