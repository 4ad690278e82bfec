/*
 * Steps a scheduler by hand in fixed frames, so the timers' delays pass without real waiting.
 */
#include "gx/audio/engine/one_shot_timer.h"

#include "gx/base/scheduler.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

using experimental::cancelOneShotTimer;
using experimental::scheduleOneShotTimer;

TEST(OneShotTimer, RunsOnceAfterItsDelayAndCanBeCancelled)
{
    auto* scheduler = new Scheduler();
    int first = 0;
    int second = 0;
    int cancelled = 0;
    scheduleOneShotTimer(scheduler, 0.5, [&] { ++first; });
    scheduleOneShotTimer(scheduler, 0.5, [&] { ++second; });
    std::string key = scheduleOneShotTimer(scheduler, 0.5, [&] { ++cancelled; });
    EXPECT_NE(key, "");

    // Frames of 0.1 s; a timer's first frame only starts its clock.
    auto frames = [scheduler](int count) {
        for (int i = 0; i < count; ++i)
            scheduler->update(0.1f);
    };
    // The first frame counts nothing and the other four add 0.4 s, still short of 0.5.
    frames(5);
    EXPECT_EQ(first, 0);
    cancelOneShotTimer(scheduler, key);
    // The sixth frame brings the clock to about 0.5 s; the seventh leaves room for float rounding.
    frames(2);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1) << "two timers with the same delay are two timers";
    // Five more seconds, ten times the delay, would show a timer that repeats.
    frames(50);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(cancelled, 0);

    // A missing scheduler or callback is answered with an empty key.
    EXPECT_EQ(scheduleOneShotTimer(nullptr, 1.0, [] {}), "");
    EXPECT_EQ(scheduleOneShotTimer(scheduler, 1.0, nullptr), "");
    cancelOneShotTimer(scheduler, "no such timer");
    scheduler->release();
}

} // namespace
} // namespace gx::test
