// TransitionScene: the hand-over between two scenes through the director, event delivery while it runs, refusals,
// and no call back into a transition that is gone.
#include "gx/actions/transition_scene.h"

#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/action_manager.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/layer_color.h"
#include "tests/support/base/requirements.h"
#include "tests/support/director_test_support.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

namespace gx::test {
namespace {

// Calls that reached a transition's finish, counted outside any transition so a freed one still shows up.
int s_finishCalls = 0;

/** Animates like a concrete transition: a delay of its duration on one of its scenes, then finish. Logs
 *  "T.finish" and, after that, each draw with the visibility of both scenes. */
class TimedTransition : public TransitionScene
{
public:
    // The log is borrowed and written to from draw and from the finish callback, so it has to
    // outlive the transition. With onOutgoing set, the delay runs on the scene being left instead
    // of the one coming in, which lets a test keep the pending callback on a scene it holds
    // itself.
    static TimedTransition* create(float duration, Scene* scene, CallLog* log, bool onOutgoing = false)
    {
        auto* transition = new TimedTransition(log, onOutgoing);
        // Initialisation comes before autorelease: a refused transition is not in any pool yet, so
        // a plain delete is right here and cannot lead to a second release later.
        if (!transition->initWithDuration(duration, scene)) {
            delete transition;
            return nullptr;
        }
        transition->autorelease();
        return transition;
    }

    void onEnter() override
    {
        // The base class enters first, so the hand-over is under way before the delay that will
        // end it is started.
        TransitionScene::onEnter();
        Scene* target = m_onOutgoing ? m_outScene : m_inScene;
        // The callback holds a bare this and no reference to the transition. It is therefore valid
        // just as long as the action is stopped whenever the transition goes away, which is what
        // the last two TransitionSceneTest cases check through s_finishCalls.
        runTransitionAction(target, Sequence::create(DelayTime::create(m_duration), CallFunc::create([this] {
                                                         ++s_finishCalls;
                                                         m_log->push_back("T.finish");
                                                         // Set before finish so that a draw from this moment
                                                         // on is logged, including the one made while the
                                                         // hand-over is still pending.
                                                         m_finished = true;
                                                         finish();
                                                     }),
                                                     nullptr));
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        // Draws before finish stay out of the log, because their number depends on the duration
        // and frame length. What remains is the number of frames between finish and the hand-over,
        // which the tables expect to be one.
        if (m_finished)
            m_log->push_back(std::string("T.draw in=") + shown(m_inScene) + " out=" + shown(m_outScene));
        TransitionScene::draw(renderer, transform, flags);
    }

    Scene* outScene() const { return m_outScene; }

private:
    TimedTransition(CallLog* log, bool onOutgoing) : m_log(log), m_onOutgoing(onOutgoing) {}
    // A null scene reads as "hidden", the same as an invisible one, so logging needs no check of
    // its own.
    static const char* shown(const Scene* scene) { return scene && scene->isVisible() ? "shown" : "hidden"; }

    CallLog* m_log;
    bool m_onOutgoing;
    bool m_finished = false;
};

class TransitionSceneTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        // Returning early from the base set-up does not end this override, so the stop has to be
        // asked for before the director is used.
        if (gx::test::setUpStopped())
            return;
        installView();
        // The expected logs contain a draw entry between finish and the hand-over, so frames must
        // be drawn even if nothing marked them dirty.
        m_director->setDirtyDrawEnable(false);
        // The counter is a global and keeps its value from one test to the next.
        s_finishCalls = 0;
    }

    // The log without the view's calls.
    CallLog lifeCycle() const
    {
        CallLog calls;
        // rfind with position 0 can match at the very start only, which makes it a prefix test:
        // "view.x" is dropped, while "A.view.x" would stay.
        for (const std::string& entry : m_log)
            if (entry.rfind("view.", 0) != 0)
                calls.push_back(entry);
        return calls;
    }

    /** Draws frames until the scene runs (at most 100). */
    void runUntil(Scene* scene)
    {
        // Giving up after 100 frames is silent, so callers have to check the running scene
        // afterwards. Only the pointer is compared; the scene itself is not touched.
        for (int i = 0; i < 100 && m_director->getRunningScene() != scene; ++i)
            frames(1);
    }
};

TEST_F(TransitionSceneTest, HandsOverWithEachSceneGettingItsHalfOfTheLifeCycle)
{
    enum class Start
    {
        Replace,
        Push,
        NothingRunning,
    };
    const struct
    {
        const char* what;
        Start start;
        // Whole logs are compared, so order and count both matter. The outgoing scene hears that
        // its exit starts before the incoming one enters, but exits after the last transition
        // draw. Cleanup and destruction of A belong to the replace row alone, since a pushed-over
        // scene has to survive.
        CallLog expected;
    } cases[] = {
        {"replace", Start::Replace,
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "B.onEnter", "T.finish",
          "T.draw in=shown out=hidden", "A.onExit", "B.onEnterTransitionDidFinish", "A.cleanup", "A.destroyed"}},
        {"push", Start::Push,
         {"A.onEnter", "A.onEnterTransitionDidFinish", "A.onExitTransitionDidStart", "B.onEnter", "T.finish",
          "T.draw in=shown out=hidden", "A.onExit", "B.onEnterTransitionDidFinish"}},
        {"nothing running", Start::NothingRunning,
         {"B.onEnter", "T.finish", "T.draw in=shown out=hidden", "B.onEnterTransitionDidFinish"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from a new director, so the view and the dirty-draw setting made in
        // SetUp have to be repeated for it.
        freshDirector();
        installView();
        m_director->setDirtyDrawEnable(false);

        // Stays null in the row with nothing running; the later uses of it are confined to the
        // push branches.
        LoggingScene* a = nullptr;
        if (c.start != Start::NothingRunning) {
            a = LoggingScene::create("A", &m_log);
            m_director->runWithScene(a);
            frames(1);
        }
        LoggingScene* b = LoggingScene::create("B", &m_log);
        TimedTransition* transition = TimedTransition::create(0.1f, b, &m_log);
        ASSERT_NE(nullptr, transition);
        if (c.start == Start::NothingRunning) {
            // A transition needs two scenes even when the director has none to leave, so one must
            // already exist after create, before the transition is run.
            ASSERT_NE(nullptr, transition->outScene());
            EXPECT_TRUE(transition->outScene()->isRunning()) << "the stand-in outgoing scene is entered at once";
            m_director->runWithScene(transition);
        } else if (c.start == Start::Push) {
            m_director->pushScene(transition);
            // The test's own reference keeps A valid for the visibility and pop checks; the
            // release at the end of this row gives it back.
            a->retain();
        } else {
            m_director->replaceScene(transition);
        }

        runUntil(b);
        EXPECT_EQ(c.expected, lifeCycle());
        EXPECT_EQ(b, m_director->getRunningScene());
        EXPECT_TRUE(m_director->getEventDispatcher()->isEnabled());
        EXPECT_EQ(1, s_finishCalls);

        if (c.start == Start::Push) {
            // The transition hid A for its last draw ("out=hidden" above), so the flag must have
            // been restored by now, or popping would bring back an invisible scene.
            EXPECT_TRUE(a->isVisible()) << "the pushed-over scene shows again when popped";
            // Drops the hand-over entries, so the next comparison sees just what the pop causes.
            m_log.clear();
            m_director->popScene();
            frames(1);
            // B goes when the frame's turn ends, after A came back.
            EXPECT_EQ((CallLog{"B.onExitTransitionDidStart", "B.onExit", "B.cleanup", "A.onEnter",
                               "A.onEnterTransitionDidFinish", "B.destroyed"}),
                      lifeCycle());
            a->release();
        }
    }
}

TEST_F(TransitionSceneTest, NoEventIsDeliveredWhileItRunsAndBothSwitchesComeBackOn)
{
    EventDispatcher* dispatcher = m_director->getEventDispatcher();
    int heard = 0;
    dispatcher->addCustomEventListener("probe", [&heard](EventCustom*) { ++heard; });
    // Dispatch is expected to be synchronous: the event lives on the stack, and heard is read
    // straight after the call.
    auto probe = [&] {
        EventCustom event("probe");
        dispatcher->dispatchEvent(&event);
    };

    LoggingScene* a = LoggingScene::create("A", &m_log);
    m_director->runWithScene(a);
    frames(1);
    // Input is switched off beforehand to tell two behaviours apart: restoring the earlier state
    // would leave it off, while the transition is expected to switch it on.
    dispatcher->setInputEnabled(false);
    LoggingScene* b = LoggingScene::create("B", &m_log);
    m_director->replaceScene(TimedTransition::create(0.2f, b, &m_log));
    frames(2);
    // Guards the next check: once the hand-over is done, the probe would be testing ordinary
    // delivery.
    ASSERT_NE(b, m_director->getRunningScene());
    probe();
    EXPECT_EQ(0, heard) << "custom events stop too";

    runUntil(b);
    probe();
    // One and not two: the event sent during the transition was dropped, not queued for later.
    EXPECT_EQ(1, heard);
    EXPECT_TRUE(dispatcher->isEnabled());
    EXPECT_TRUE(dispatcher->isInputEnabled()) << "on again although it was off before";
}

TEST_F(TransitionSceneTest, TheHandOverComesFromALaterTickThanFinish)
{
    m_director->runWithScene(LoggingScene::create("A", &m_log));
    frames(1);
    LoggingScene* b = LoggingScene::create("B", &m_log);
    TransitionScene* transition = TransitionScene::create(1.0f, b);
    m_director->replaceScene(transition);
    frames(1);
    ASSERT_EQ(transition, m_director->getRunningScene());

    // A plain transition runs nothing: it waits for finish.
    frames(5);
    EXPECT_EQ(transition, m_director->getRunningScene());
    EXPECT_TRUE(transition->isInSceneOnTop());

    Mat4 skew;
    // An element off the diagonal, so it cannot be mistaken for a position or a uniform scale.
    skew.m[4] = 0.5f;
    b->setPosition(30.0f, 40.0f);
    b->setScale(2.0f);
    b->setRotation(90.0f);
    // This matrix is separate from position, scale and rotation, so the getters below would not
    // notice it; the comparison of the full transform does.
    b->setAdditionalTransform(&skew);
    b->setVisible(false);
    // Resetting the incoming scene happens inside this call, whereas the change of running scene
    // waits for a later tick.
    transition->finish();
    EXPECT_EQ(transition, m_director->getRunningScene()) << "not from inside the caller";
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(Vec2::ZERO, b->getPosition());
    EXPECT_FLOAT_EQ(1.0f, b->getScale());
    EXPECT_FLOAT_EQ(0.0f, b->getRotation());
    const Mat4& placed = b->getNodeToParentTransform();
    EXPECT_TRUE(std::equal(placed.m, placed.m + 16, Mat4::IDENTITY.m)) << "the additional transform is gone";

    // A timer's first tick only starts its clock.
    frames(2);
    EXPECT_EQ(b, m_director->getRunningScene());
}

TEST_F(TransitionSceneTest, RefusesANullSceneOrTheRunningOne)
{
    EXPECT_EQ(nullptr, TransitionScene::create(0.5f, nullptr));
    LoggingScene* a = LoggingScene::create("A", &m_log);
    m_director->runWithScene(a);
    frames(1);
    EXPECT_EQ(nullptr, TransitionScene::create(0.5f, a));
    EXPECT_EQ(nullptr, TransitionSceneOriented::create(0.5f, a, TransitionScene::Orientation::RIGHT_OVER));

    // A duration of zero is accepted and kept as exactly 0, not raised to some minimum.
    TransitionSceneOriented* oriented =
        TransitionSceneOriented::create(0.0f, Scene::create(), TransitionScene::Orientation::DOWN_OVER);
    ASSERT_NE(nullptr, oriented);
    EXPECT_EQ(TransitionScene::Orientation::DOWN_OVER, oriented->getOrientation());
    EXPECT_FLOAT_EQ(0.0f, oriented->getDuration());
}

TEST_F(TransitionSceneTest, AReplacedTransitionNeverCallsBackFromAScenesActions)
{
    // A replace asked mid-run waits for the hand-over, so the transition finishes once; a restart ends it mid-run.
    const struct
    {
        bool restart;
        int finishCalls;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.restart ? "restart" : "replace");
        s_finishCalls = 0;
        // The outgoing scene is held elsewhere and carries the transition's pending finish.
        LoggingScene* a = LoggingScene::create("A", &m_log);
        // Keeps A alive after the director lets go of it. Otherwise the pending action could
        // vanish with its node and the check for leftover actions would prove nothing.
        a->retain();
        m_director->runWithScene(a);
        frames(1);
        m_director->replaceScene(TimedTransition::create(0.2f, LoggingScene::create("B", &m_log), &m_log, true));
        frames(2);
        // Confirms that the finish is really pending on A before the interruption.
        ASSERT_EQ(1u, a->getNumberOfRunningActions());

        if (c.restart)
            m_director->restart();
        else
            m_director->replaceScene(LoggingScene::create("C", &m_log));
        // Both rows use this time: the replace row lets its transition finish, and the restart row
        // gives a leftover callback the chance to fire.
        frames(30);
        EXPECT_EQ(c.finishCalls, s_finishCalls);
        EXPECT_EQ(0u, a->getNumberOfRunningActions());
        // Matters most in the restart row, where finish never ran to switch events back on.
        EXPECT_TRUE(m_director->getEventDispatcher()->isEnabled());
        a->release();
    }
}

TEST_F(TransitionSceneTest, ADestroyedTransitionNeverCallsBackFromAScenesActions)
{
    LoggingScene* b = LoggingScene::create("B", &m_log);
    b->retain();
    TimedTransition* transition = TimedTransition::create(0.1f, b, &m_log);
    // The autorelease reference goes when the pool is cleared; this one makes the release further
    // down the last, so destruction happens at a known point.
    transition->retain();
    // Entered by hand without the director, which puts the delayed finish on B.
    transition->onEnter();
    PoolManager::getInstance()->getCurrentPool()->clear();
    transition->release();

    for (int i = 0; i < 20; ++i)
        m_director->getActionManager()->update(kFrame);
    EXPECT_EQ(0, s_finishCalls);
    EXPECT_EQ(0u, b->getNumberOfRunningActions());
    // Entering switched events off and no finish followed, so the test undoes it, and exits B by
    // hand before letting it go.
    m_director->getEventDispatcher()->setEnabled(true);
    b->onExit();
    b->release();
}

// Pixels of a frame in the middle of a transition: the outgoing scene red, the incoming one green and moved to
// the right half, drawn over it.
TEST(TransitionScenePixels, BothScenesAreDrawnInOrderMidTransition)
{
    ScreenDirector screen(480.0f, 320.0f);
    GX_REQUIRE_GL(screen.isValid());
    Scene* red = Scene::create();
    red->addChild(LayerColor::create(Color4B(255, 0, 0, 255)));
    screen.run(red);

    Scene* green = Scene::create();
    green->addChild(LayerColor::create(Color4B(0, 255, 0, 255)));
    TransitionScene* transition = TransitionScene::create(1.0f, green);
    screen.run(transition);
    // Half of the 480 wide screen: x = 100 stays outside the incoming scene and x = 380 falls
    // inside it. The red scene fills the whole screen, so green at 380 also proves the drawing
    // order.
    green->setPosition(240.0f, 0.0f);
    screen.drawFrame();

    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), readPixel(100, 160)) << "outgoing scene on the left";
    EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), readPixel(380, 160)) << "incoming scene over it on the right";

    transition->finish();
    // Two frames, because the first tick after finish starts the timer's clock and the second
    // performs the hand-over.
    screen.drawFrame();
    screen.drawFrame();
    EXPECT_EQ(green, screen.director()->getRunningScene());
    // The same point was red before; it turns green because finish also put the scene back at the
    // origin.
    EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), readPixel(100, 160));
}

} // namespace
} // namespace gx::test
