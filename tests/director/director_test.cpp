// The director's frame loop: dirty-draw skipping, the frame road, pause, delta time and the animation switch.
#include "gx/director/director.h"

#include "gx/base/scheduler.h"
#include "tests/support/director_test_support.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gx::test {
namespace {

// Builds both the frames to run and the result expected of them. The count must not be negative,
// since the cast would turn it into a huge length.
std::string repeat(char c, int count)
{
    return std::string(static_cast<size_t>(count), c);
}

class DirectorFrames : public DirectorTest
{
};

TEST_F(DirectorFrames, SkipsIdleFramesAfterTenDrawn)
{
    // Each frame is "." (nothing marks it) or "m" (marked dirty before it runs); the result is "D" for a drawn
    // frame and "-" for a skipped one.
    struct Case
    {
        const char* name;
        bool paused;
        std::string frames;
        std::string drawn;
    };
    const std::string ten = repeat('D', 10);
    // The skip limit is one second of frames at the animation interval: 60 at 1/60 s, 4 at the
    // paused 0.25 s. In the second case the 20 frames skipped before the mark count towards the
    // 60, so 40 are left. Both strings of a case must have the same length, here 31 + 1 + 51 = 83.
    const Case cases[] = {
        {"60 fps: 10 more after the mark, 60 skipped, 1 drawn, again", false, repeat('.', 1 + 10 + 60 + 1 + 10 + 60 + 1),
         "D" + ten + repeat('-', 60) + "D" + ten + repeat('-', 60) + "D"},
        {"a mark interrupts a run; the skip count goes on from 20", false,
         repeat('.', 1 + 10 + 20) + "m" + repeat('.', 10 + 40 + 1),
         "D" + ten + repeat('-', 20) + "D" + ten + repeat('-', 40) + "D"},
        {"paused: 4 fps, so 4 skipped between draws", true, repeat('.', 1 + 10 + 4 + 1 + 10 + 4 + 1),
         "D" + ten + repeat('-', 4) + "D" + ten + repeat('-', 4) + "D"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new director, so the skip counter starts from zero.
        freshDirector();
        installView();
        m_director->startAnimation();
        if (c.paused)
            m_director->pause();

        std::string drawn;
        for (char frame : c.frames) {
            if (frame == 'm')
                m_director->setDirtyDraw();
            const unsigned int before = m_director->getTotalFrames();
            // The paused case passes the same short delta and still skips 4, so the limit counts
            // frames and not the time that has passed.
            m_director->mainLoop(kFrame);
            const bool wasDrawn = m_director->getTotalFrames() != before;
            drawn += wasDrawn ? 'D' : '-';
            // Read after the frame, the flag tells what became of the frame just run, so it must
            // be the opposite of drawn each time.
            EXPECT_EQ(m_director->isInDrawSkipping(), !wasDrawn) << "frame " << drawn.size();
        }
        EXPECT_EQ(drawn, c.drawn);
    }
}

TEST_F(DirectorFrames, SkippedFramesStillUpdateAndDrainThePool)
{
    installView();
    m_director->startAnimation();
    // One frame for the start and ten idle ones are drawn, which makes the next frame the first to
    // be skipped.
    frames(11);
    ASSERT_FALSE(m_director->isInDrawSkipping());

    int updates = 0;
    m_director->getScheduler()->schedulePerFrame([&](float) { ++updates; }, &updates, 0, false);
    logEvents({"director_after_update", "director_before_draw", "director_after_draw"});
    Node* autoreleased = Node::create();
    // With this second reference the count is 2 until the pool is drained and 1 after it, and the
    // node is still there to be asked.
    autoreleased->retain();
    const unsigned int drawnBefore = m_director->getTotalFrames();
    m_log.clear();

    m_director->mainLoop(kFrame);

    EXPECT_TRUE(m_director->isInDrawSkipping());
    EXPECT_EQ(m_director->getTotalFrames(), drawnBefore);
    EXPECT_EQ(updates, 1);
    // Events are polled and the update runs, while the two draw events, listened for as well, stay
    // out of the log.
    EXPECT_EQ(m_log, (CallLog{"view.pollEvents", "director_after_update"}));
    EXPECT_EQ(autoreleased->getReferenceCount(), 1u);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getPendingCount(), 0u);
    autoreleased->release();
}

TEST_F(DirectorFrames, RunsTheFrameRoadInOrder)
{
    installView();
    LoggingScene* scene = LoggingScene::create("scene", &m_log);
    scene->logRenders = true;
    m_director->runWithScene(scene);
    m_director->setNotificationNode(LoggingNode::create("note", &m_log));
    m_director->getScheduler()->schedulePerFrame([this](float) { m_log.push_back("update"); }, this, 0, false);
    logEvents({"director_before_update", "director_after_update", "director_before_draw",
               "director_before_set_next_scene", "director_after_set_next_scene", "director_after_visit",
               "renderer_before_render", "director_after_draw"});
    // Drops what the setup logged, so that the list below is one frame from start to end.
    m_log.clear();

    m_director->mainLoop(kFrame);

    // The scene given to runWithScene enters here, after the update and inside the draw, and not
    // when it was asked for. The renderer runs twice, once for the scene and once for the
    // notification node, with the after-visit event between them; the buffers are swapped last.
    const CallLog expected = {
        "view.pollEvents",
        "director_before_update",
        "update",
        "director_after_update",
        "director_before_draw",
        "director_before_set_next_scene",
        "scene.onEnter",
        "scene.onEnterTransitionDidFinish",
        "director_after_set_next_scene",
        "scene.render",
        "renderer_before_render",
        "director_after_visit",
        "note.update",
        "note.visit",
        "renderer_before_render",
        "director_after_draw",
        "view.swapBuffers",
    };
    EXPECT_EQ(m_log, expected);
    EXPECT_EQ(m_director->getRunningScene(), scene);
    EXPECT_EQ(m_director->getTotalFrames(), 1u);
}

TEST_F(DirectorFrames, PausedFramesCallOnPausedUpdateInsteadOfUpdating)
{
    installView();
    m_director->runWithScene(LoggingScene::create("scene", &m_log));
    frames(2);
    int updates = 0;
    int posted = 0;
    m_director->getScheduler()->schedulePerFrame([&](float) { ++updates; }, &updates, 0, false);
    logEvents({"director_before_update", "director_after_update"});

    m_director->pause();
    EXPECT_FLOAT_EQ(m_director->getAnimationInterval(), 0.25f);
    // Posted while paused, the function has to wait: the scheduler is not updated until the
    // director resumes, and then runs it once.
    m_director->getScheduler()->performFunctionInGxThread([&] { ++posted; });
    m_engine->calls.clear();
    m_log.clear();
    // Twenty frames at 4 fps reach the skipping phase: "onPausedUpdate" still runs every frame.
    frames(20, 0.25f);

    EXPECT_EQ(m_engine->calls, CallLog(20, "onPausedUpdate"));
    EXPECT_EQ(std::count(m_log.begin(), m_log.end(), "director_before_update"), 0);
    EXPECT_EQ(updates, 0);
    EXPECT_EQ(posted, 0);

    m_director->resume();
    EXPECT_FLOAT_EQ(m_director->getAnimationInterval(), kFrame);
    m_engine->calls.clear();
    m_director->mainLoop(kFrame);
    // The first frame after a resume has a zero delta although kFrame was passed, yet it still
    // updates and runs what was posted.
    EXPECT_EQ(m_director->getDeltaTime(), 0.0f);
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(m_engine->calls.empty());
}

TEST_F(DirectorFrames, DeltaTimeIsZeroAfterStartsAndNeverNegative)
{
    installView();
    m_director->startAnimation();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Step
    {
        const char* name;
        void (*before)(Director*);
        float callerDt;
        float expected;
        bool asserts;
    };
    // The steps share one director and run in order. A zero asked for by a start, a resume or
    // setNextDeltaTimeZero lasts one frame, which the "caller's delta" steps after them show. The
    // deltas expected are exact in binary, so they can be compared without a tolerance.
    const Step steps[] = {
        {"first frame after startAnimation", nullptr, 0.5f, 0.0f, false},
        {"caller's delta", nullptr, 0.25f, 0.25f, false},
        {"negative", nullptr, -1.0f, 0.0f, true},
        {"NaN", nullptr, nan, 0.0f, true},
        {"infinite", nullptr, infinity, 0.0f, true},
        {"after resume", [](Director* d) { d->pause(); d->resume(); }, 0.5f, 0.0f, false},
        {"setNextDeltaTimeZero", [](Director* d) { d->setNextDeltaTimeZero(true); }, 0.5f, 0.0f, false},
        {"caller's delta again", nullptr, 0.125f, 0.125f, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.before)
            step.before(m_director);
        // Cleared for each step, so the size below counts the asserts of this frame alone: one for
        // a negative, NaN or infinite delta.
        m_engine->asserts.clear();
        m_director->mainLoop(step.callerDt);
        EXPECT_EQ(m_director->getDeltaTime(), step.expected);
        EXPECT_EQ(m_engine->asserts.size(), step.asserts ? 1u : 0u);
    }
}

TEST_F(DirectorFrames, StoppedAnimationNeitherDrawsNorDrainsThePool)
{
    installView();
    m_director->startAnimation();
    frames(1);
    m_director->stopAnimation();
    EXPECT_FALSE(m_director->isValid());

    // Nothing retains this node, so it waits in the autorelease pool as the one pending entry that
    // a drain would remove.
    Node::create();
    const unsigned int drawn = m_director->getTotalFrames();
    m_log.clear();
    frames(3);
    EXPECT_EQ(m_director->getTotalFrames(), drawn);
    // The log would show "view.pollEvents" if a stopped frame got even as far as polling.
    EXPECT_TRUE(m_log.empty());
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getPendingCount(), 1u);

    // After a restart of the animation the very next frame is drawn and drains the pool, so the
    // node left there goes now.
    m_director->startAnimation();
    frames(1);
    EXPECT_EQ(m_director->getTotalFrames(), drawn + 1);
    EXPECT_EQ(PoolManager::getInstance()->getCurrentPool()->getPendingCount(), 0u);
}

TEST_F(DirectorFrames, AnimationIntervalSetsTheSkipBoundAndRefusesNonPositive)
{
    installView();
    m_director->startAnimation();
    m_director->setAnimationInterval(0.5f);
    EXPECT_FLOAT_EQ(m_director->getAnimationInterval(), 0.5f);
    // 2 fps: after 10 idle frames 2 are skipped, then one is drawn.
    std::string drawn;
    for (int i = 0; i < 14; ++i) {
        const unsigned int before = m_director->getTotalFrames();
        m_director->mainLoop(0.5f);
        drawn += m_director->getTotalFrames() != before ? 'D' : '-';
    }
    // With 0.5 s between frames the limit is 1 / 0.5 = 2, and 1 + 10 + 2 + 1 makes the 14 frames
    // run above.
    EXPECT_EQ(drawn, "D" + repeat('D', 10) + "--D");

    // Zero and negative intervals give no usable frame rate, and NaN is listed because it compares
    // false with everything, so a plain "<= 0" test would let it pass. Each must raise one assert
    // and leave the 0.5 s in place.
    for (float bad : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        m_engine->asserts.clear();
        m_director->setAnimationInterval(bad);
        EXPECT_EQ(m_engine->asserts.size(), 1u);
        EXPECT_FLOAT_EQ(m_director->getAnimationInterval(), 0.5f);
    }
}

} // namespace
} // namespace gx::test
