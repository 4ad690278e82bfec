/*
 * Drives the display-link caller by hand: the tests pass timestamps to tick(), or let run() fire
 * on its own, then check which frames the director ran and with what delta. The fixture puts a
 * per-frame update on the director's scheduler, so a fire that reaches the director adds an entry
 * to a list and a refused fire adds none. Caller and director are singletons, so set-up replaces
 * the first and repairs the state of the second. The loop must be started and the caller active
 * before a tick can run a frame.
 */
#include "gx/platform/gx_director_caller.h"

#include "gx/platform/gl_view_impl.h"
#include "gx/platform/linux/gx_eagl_view_linux.h"
#include "gx/platform/linux/gx_es2_renderer_linux.h"
#include "gx/renderer/gl.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"
#include "tests/support/held_gl_view.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace gx {
namespace {

TEST(GXDirectorCaller, AnimationIntervalBecomesRefreshesPerFrame)
{
    // Another test may have left a caller with its own interval or a running loop; dropping it
    // first makes the default checks below meaningful.
    GXDirectorCaller::destroy();
    GXDirectorCaller* caller = GXDirectorCaller::getInstance();
    EXPECT_EQ(1, caller->interval());
    EXPECT_FALSE(caller->isMainLoopRunning());

    const struct
    {
        double seconds;
        // Seconds times 60, cut to a whole number and held between 1 and INT_MAX: 0.25 gives 15,
        // 0.045 gives 2.7 and so 2, while 1e12 would give 6e13 and is capped.
        int refreshes;
    } cases[] = {
        // The director hands its float interval over widened.
        {static_cast<double>(1.0f / 60.0f), 1},
        {static_cast<double>(1.0f / 30.0f), 2},
        {0.25, 15},
        {1.0, 60},
        {0.045, 2}, // truncated, not rounded
        // Shorter than one refresh (or not a number): every refresh.
        {1.0 / 120.0, 1},
        {0.0, 1},
        {-1.0, 1},
        {std::numeric_limits<double>::quiet_NaN(), 1},
        {1e12, INT_MAX},
    };
    for (const auto& c : cases) {
        // Stopped first, so that the running check below shows setAnimationInterval() starting the
        // loop by itself.
        caller->stopMainLoop();
        caller->setAnimationInterval(c.seconds);
        EXPECT_EQ(c.refreshes, caller->interval()) << c.seconds;
        EXPECT_TRUE(caller->isMainLoopRunning()) << c.seconds << ": a new display link";
    }

    // Here the count is given directly in refreshes, and starting the loop must keep it rather
    // than go back to an interval derived from seconds.
    caller->setInterval(3);
    caller->startMainLoop();
    EXPECT_EQ(3, caller->interval());
    caller->stopMainLoop();
    EXPECT_FALSE(caller->isMainLoopRunning());
    GXDirectorCaller::destroy();
}

// A fresh caller per test and a director that runs frames: valid, not paused, taking the caller's delta. A
// per-frame update records the delta of every frame the director runs.
class GXDirectorCallerFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GXDirectorCaller::destroy();
        m_caller = GXDirectorCaller::getInstance();
        m_director = Director::getInstance();
        // The director outlives the test, so a pause or a stopped animation left over from
        // elsewhere would keep frames from running here.
        if (m_director->isPaused())
            m_director->resume();
        if (!m_director->isValid())
            m_director->startAnimation();
        // With this flag still set, the next frame would report 0 instead of the delta the caller
        // hands over.
        m_director->setNextDeltaTimeZero(false);
        // The fixture's address is the key under which TearDown() removes this update again.
        m_director->getScheduler()->schedulePerFrame(
            [this](float dt) {
                // Recorded before the hook runs, so inside the hook the list's size is the number
                // of the current frame, counted from 1.
                m_deltas.push_back(dt);
                if (m_onFrame)
                    m_onFrame();
            },
            this, 0, false);
    }

    void TearDown() override
    {
        // The update captures the fixture, which dies after the test while the scheduler lives on;
        // left registered, it would write into a dead object.
        m_director->getScheduler()->unscheduleUpdate(this);
        GXDirectorCaller::destroy();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Dangles once a test destroys the caller, so such tests fetch the instance again instead of
    // using this pointer.
    GXDirectorCaller* m_caller = nullptr;
    Director* m_director = nullptr;
    std::vector<float> m_deltas;
    std::function<void()> m_onFrame;
};

TEST_F(GXDirectorCallerFrameTest, TickPassesTheTimeSinceThePreviousFire)
{
    m_caller->startMainLoop();
    const double t0 = m_caller->getLastDisplayTime();
    // The repeated stamp is deliberate: a fire with no time passed still runs a frame, with a
    // delta of 0. The last gap is 0.3 - 0.05 = 0.25.
    const double stamps[] = {t0 + 0.02, t0 + 0.05, t0 + 0.05, t0 + 0.3};
    const float expected[] = {0.02f, 0.03f, 0.0f, 0.25f};
    for (double stamp : stamps)
        m_caller->tick(stamp);
    ASSERT_EQ(4u, m_deltas.size());
    for (size_t i = 0; i < m_deltas.size(); ++i)
        EXPECT_NEAR(expected[i], m_deltas[i], 1e-6f) << "fire " << i;
    // Compared exactly, because the stamp has to be stored as given and not rebuilt by adding up
    // float deltas.
    EXPECT_EQ(t0 + 0.3, m_caller->getLastDisplayTime());
}

TEST_F(GXDirectorCallerFrameTest, NoFrameWithoutALinkOrWhileInactive)
{
    const double t0 = m_caller->getLastDisplayTime();
    m_caller->tick(t0 + 0.1);
    EXPECT_TRUE(m_deltas.empty()) << "no display link yet";

    m_caller->startMainLoop();
    m_caller->appDidBecomeInactive();
    EXPECT_FALSE(m_caller->isActive());
    m_caller->tick(t0 + 0.2);
    EXPECT_TRUE(m_deltas.empty()) << "inactive";
    // A refused fire must not move the clock. It still reads t0 after two of them, one without a
    // link and one while inactive.
    EXPECT_EQ(t0, m_caller->getLastDisplayTime());

    m_caller->setActive(true);
    m_caller->tick(t0 + 0.3);
    EXPECT_EQ(1u, m_deltas.size());
}

TEST_F(GXDirectorCallerFrameTest, FirstFireAfterReactivationMeasuresAboutOneFrame)
{
    // 15 refreshes make a quarter of a second, long enough to tell the caller's own period from a
    // fixed single refresh.
    for (int interval : {1, 2, 15}) {
        m_deltas.clear();
        m_caller->setInterval(interval);
        m_caller->startMainLoop();
        m_caller->appDidBecomeInactive();

        const double period = interval * GXDirectorCaller::kRefreshPeriod;
        // Reactivation sets the last display time to the current time minus one period. The clock
        // reading inside the call is unknown, so readings on both sides bracket it.
        const double before = GXDirectorCaller::now();
        m_caller->appDidBecomeActive();
        const double after = GXDirectorCaller::now();
        EXPECT_TRUE(m_caller->isActive());
        EXPECT_GE(m_caller->getLastDisplayTime(), before - period) << interval;
        EXPECT_LE(m_caller->getLastDisplayTime(), after - period) << interval;

        // However long the pause, a fire right after reactivation is one period (plus the instants between).
        m_caller->tick(after);
        ASSERT_EQ(1u, m_deltas.size()) << interval;
        EXPECT_GE(m_deltas[0], static_cast<float>(period) - 1e-6f) << interval;
        EXPECT_LE(m_deltas[0], static_cast<float>(period + (after - before)) + 1e-6f) << interval;
    }
}

TEST_F(GXDirectorCallerFrameTest, FireMakesTheViewContextCurrentAndPresentsTheClearedFrame)
{
    test::ScopedMainScreen screen(16, 8, 2);
    test::HeldGLView view(true);
    GX_REQUIRE_GL(view.get()->isOpenGLReady());
    GXEAGLView* platform = view.platform();
    const Color4F savedClear = m_director->getClearColor();
    m_director->setClearColor(Color4F(0.0f, 0.0f, 1.0f, 1.0f));
    m_director->setDirtyDraw();
    m_caller->startMainLoop();

    // Another context is current when the display link fires.
    test::HeadlessGL other(4, 4);
    // Creating the second context has to take the current slot from the view, or the check after
    // the tick would pass without the caller doing anything.
    ASSERT_TRUE(other.isValid());
    ASSERT_FALSE(platform->getContext()->isCurrent());
    const uint64_t presented = platform->getContext()->getPresentCount();
    m_caller->tick(GXDirectorCaller::now());

    EXPECT_TRUE(platform->getContext()->isCurrent());
    EXPECT_EQ(1u, m_deltas.size());
    EXPECT_EQ(presented + 1, platform->getContext()->getPresentCount());
    // Bound explicitly so the pixels come from the view's own framebuffer. A 16 × 8 point screen
    // at scale 2 has 32 × 16 pixels, which makes (31, 15) the far corner.
    glBindFramebuffer(GL_FRAMEBUFFER, platform->getRenderer()->defaultFrameBuffer());
    for (const auto& corner : {std::array<int, 2>{0, 0}, std::array<int, 2>{31, 15}}) {
        const std::array<int, 4> pixel = test::readPixel(corner[0], corner[1]);
        EXPECT_EQ(0, pixel[0]);
        EXPECT_EQ(0, pixel[1]);
        EXPECT_EQ(255, pixel[2]);
        EXPECT_EQ(255, pixel[3]);
    }
    // The director is shared with the other tests, so its colour is put back.
    m_director->setClearColor(savedClear);
}

TEST_F(GXDirectorCallerFrameTest, RunFiresUntilTheLimitTheStopConditionOrTheLinkEnds)
{
    const struct
    {
        const char* name;
        // 0 means no limit; such rows end through the stop condition, the link or the caller's
        // destruction.
        int maxFrames;
        int stopAfter;     // stop condition true once this many frames ran; 0 for none
        int stopLinkAt;    // frame that stops the display link; 0 for none
        int destroyAt;     // frame that destroys the caller; 0 for none
        bool startLink;
        int fires;
    } cases[] = {
        {"frame limit", 3, 0, 0, 0, true, 3},
        {"stop condition", 0, 2, 0, 0, true, 2},
        {"link stopped in a frame", 0, 0, 2, 0, true, 2},
        {"caller destroyed in a frame", 0, 0, 0, 1, true, 1},
        {"no link", 5, 0, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        m_deltas.clear();
        // Fetched anew for each row because one row destroys the caller. The "no link" row depends
        // on following it: only a fresh caller has no running link.
        GXDirectorCaller* caller = GXDirectorCaller::getInstance();
        if (c.startLink)
            caller->startMainLoop();
        m_onFrame = [&] {
            // Starts at 1, so the 0 in the table never matches a frame.
            const int frame = static_cast<int>(m_deltas.size());
            if (frame == c.stopLinkAt)
                GXDirectorCaller::getInstance()->stopMainLoop();
            if (frame == c.destroyAt)
                GXDirectorCaller::destroy();
        };
        const auto stop = [&] { return c.stopAfter > 0 && static_cast<int>(m_deltas.size()) >= c.stopAfter; };
        // In the destroying row run() still has to return its count of 1, so the caller must stay
        // alive until run() is done with it.
        EXPECT_EQ(c.fires, caller->run(c.maxFrames, stop)) << c.name;
        EXPECT_EQ(static_cast<size_t>(c.fires), m_deltas.size()) << c.name;
        // The hook refers to this iteration's variables and must not outlive them.
        m_onFrame = nullptr;
    }
}

TEST_F(GXDirectorCallerFrameTest, FixedFrameStepHandsEveryFrameTheSameStep)
{
    m_caller->startMainLoop();
    const double t0 = m_caller->getLastDisplayTime();
    // The double 0.1 is narrowed to float once per frame and never summed, which is why the deltas
    // can be compared exactly with 0.1f.
    m_caller->setFixedFrameStep(0.1);
    // Whatever the timestamps say, and however long the frames take, each one is a tenth of a second.
    m_caller->tick(t0 + 0.5);
    m_caller->tick(t0 + 0.5);
    EXPECT_EQ(3, m_caller->run(3));
    // Two ticks by hand plus three from run().
    ASSERT_EQ(5u, m_deltas.size());
    for (float dt : m_deltas)
        EXPECT_EQ(0.1f, dt);

    // Refused steps leave the clock as it was; 0 goes back to the host's clock.
    for (double refused : {-1.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        m_caller->setFixedFrameStep(refused);
        EXPECT_EQ(0.1, m_caller->getFixedFrameStep()) << refused;
    }
    m_caller->setFixedFrameStep(0.0);
    // Read after leaving the fixed step, so the 0.02 is measured from whatever time the fixed
    // frames left behind.
    const double t1 = m_caller->getLastDisplayTime();
    m_caller->tick(t1 + 0.02);
    EXPECT_NEAR(0.02f, m_deltas.back(), 1e-6f);
}

TEST_F(GXDirectorCallerFrameTest, DestroyFromInsideAFrameWaitsForTheFrameToEnd)
{
    m_caller->startMainLoop();
    // The request arrives while tick() is still on the stack, so deleting the caller at once would
    // pull the object from under it.
    m_onFrame = [] { GXDirectorCaller::destroy(); };
    m_caller->tick(GXDirectorCaller::now());
    m_onFrame = nullptr;
    EXPECT_EQ(1u, m_deltas.size());

    // Default state here shows that the deferred destruction took place: the old caller had a
    // running loop.
    GXDirectorCaller* fresh = GXDirectorCaller::getInstance();
    EXPECT_FALSE(fresh->isMainLoopRunning());
    EXPECT_TRUE(fresh->isActive());
    EXPECT_EQ(1, fresh->interval());
}

} // namespace
} // namespace gx
