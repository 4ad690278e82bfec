// The frame clock: percent and frame of the current phase, dropped steps (stall, NaN, no length, idle, paused),
// a zero-length phase, the speed factor, and the phase and frame index of gotoFrame and updateFrameIndex.
#include "gx/studio/armature/frame_clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace gx::test {
namespace {

// Exposes the clock's state and counts the advances it hands on.
class CountingClock : public studio::FrameClock
{
public:
    // The second value is also what play() receives as its own second argument in the first test.
    // gotoFrame() is checked against the value set here.
    void setLength(int rawDuration, int durationTween)
    {
        m_rawDuration = rawDuration;
        m_durationTween = durationTween;
    }
    void setLoopType(int loopType) { m_loopType = loopType; }
    int loopType() const { return m_loopType; }
    float currentFrame() const { return m_currentFrame; }
    int nextFrameIndex() const { return m_nextFrameIndex; }
    int handled = 0;

protected:
    void updateHandler() override { ++handled; }
};

// The clock counts in sixtieths of a second, so one update of this length moves it by one frame at
// speed 1.
constexpr float kFrame = 1.0f / 60.0f;

TEST(FrameClock, AdvancesThroughThePhaseAndWrapsAtItsEnd)
{
    CountingClock clock;
    clock.setLength(20, 20);
    clock.update(kFrame);
    EXPECT_EQ(0, clock.handled) << "idle until played";

    clock.play(10, 20, 1, 0);
    EXPECT_TRUE(clock.isPlaying());
    EXPECT_FALSE(clock.isComplete());
    for (int i = 0; i < 5; ++i)
        clock.update(kFrame);
    // Five of the phase's ten frames have passed: 5 / 10 = 0.5.
    EXPECT_NEAR(0.5f, clock.getCurrentPercent(), 1e-5f);
    EXPECT_NEAR(5.0f, clock.currentFrame(), 1e-4f);
    for (int i = 0; i < 5; ++i)
        clock.update(kFrame);
    EXPECT_NEAR(1.0f, clock.getCurrentPercent(), 1e-5f) << "percent is taken before the wrap";
    // Rounding may leave the frame a hair under 10 instead of wrapped to 0. Shifting by 0.5 around
    // fmod maps both to about 0: 9.9999 becomes 10.4999, then 0.4999, then -0.0001.
    EXPECT_NEAR(0.0f, std::fmod(clock.currentFrame() + 0.5f, 10.0f) - 0.5f, 1e-4f);
    EXPECT_EQ(10, clock.handled);

    // At double speed one step covers two frames, so after the wrap a single update reaches 2 / 10
    // = 0.2.
    clock.setProcessScale(2.0f);
    clock.update(kFrame);
    EXPECT_NEAR(0.2f, clock.getCurrentPercent(), 1e-4f);
}

TEST(FrameClock, DroppedSteps)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        int rawDuration;
        float dt;
        bool pause;
        bool handled;
    };
    const Case cases[] = {
        {"ordinary", 20, kFrame, false, true},
        {"stall over a second", 20, 1.5f, false, false},
        {"not a number", 20, nan, false, false},
        {"no length", 0, kFrame, false, false},
        {"paused", 20, kFrame, true, false},
    };
    for (const Case& c : cases) {
        CountingClock clock;
        clock.setLength(c.rawDuration, 10);
        clock.play(10, 10, 1, 0);
        if (c.pause)
            clock.pause();
        clock.update(c.dt);
        EXPECT_EQ(c.handled ? 1 : 0, clock.handled) << c.name;
        // A percent that became NaN would stay NaN through later additions, so the bad step must
        // leave no trace in it.
        EXPECT_FALSE(std::isnan(clock.getCurrentPercent())) << c.name;
    }
}

TEST(FrameClock, ZeroLengthPhaseEndsAtOnce)
{
    CountingClock clock;
    clock.setLength(20, 10);
    // With a length of 0 there is nothing to divide by, so the percent must jump to 1 without
    // passing through NaN.
    clock.play(0, 10, 0, 0);
    clock.update(kFrame);
    EXPECT_FLOAT_EQ(1.0f, clock.getCurrentPercent());
    EXPECT_FLOAT_EQ(0.0f, clock.currentFrame());
}

TEST(FrameClock, GotoFrameLeavesTheBlendInAndFrameIndexFollowsThePercent)
{
    // Each pair holds the loop type before gotoFrame and the one expected after it. The two
    // blend-in types move on to their playing type, the others stay.
    const int phases[][2] = {
        {studio::ONCE_BLEND_IN, studio::ONCE},
        {studio::LOOP_BLEND_IN, studio::LOOP},
        {studio::SINGLE_FRAME, studio::SINGLE_FRAME},
        {studio::LOOP, studio::LOOP},
    };
    for (const auto& phase : phases) {
        CountingClock clock;
        clock.setLength(11, 30);
        clock.setLoopType(phase[0]);
        clock.gotoFrame(4);
        EXPECT_EQ(phase[1], clock.loopType());
        // The index comes from the tween duration, not from the 4 passed to gotoFrame.
        EXPECT_EQ(30, clock.nextFrameIndex());
    }

    CountingClock clock;
    // Eleven raw frames have ten gaps between them, so the index is the percent times 10.
    clock.setLength(11, 10);
    clock.play(10, 10, 1, 0);
    for (int i = 0; i < 7; ++i)
        clock.update(kFrame);
    // 0.7 of the ten frames between the first and the last.
    EXPECT_EQ(7, clock.updateFrameIndex());
    // Half speed adds 0.5 / 10 = 0.05 to the percent of 0.7.
    clock.setProcessScale(0.5f);
    clock.update(kFrame);
    // 0.75 of them: 7.5 is truncated toward zero.
    EXPECT_EQ(7, clock.updateFrameIndex());
}

} // namespace
} // namespace gx::test
