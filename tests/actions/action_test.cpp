// The action base, the script engine's offer of updates, Speed and Follow.
#include "gx/actions/action.h"

#include "gx/actions/action_manager.h"
#include "gx/actions/follow.h"
#include "gx/actions/speed.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "tests/actions/probe_action.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/base/requirements.h"
#include "tests/support/director_test_support.h"

#include <gtest/gtest.h>

#include <optional>

namespace gx::test {
namespace {

TEST(Action, BareActionAnswersTheBaseBehaviourAndKeepsItsOriginalTarget)
{
    // Made with new and not autoreleased, so the test releases it itself.
    Action* action = new Action();
    EXPECT_EQ("<Action | Tag = -1", action->description());
    // The base has no duration to wait for and counts as done from the outset.
    EXPECT_TRUE(action->isDone());
    EXPECT_EQ(nullptr, action->clone());
    EXPECT_EQ(nullptr, action->reverse());
    // The same call through the interface must reach the action's own version.
    EXPECT_EQ(nullptr, static_cast<Clonable*>(action)->clone());

    Node* node = Node::create();
    action->startWithTarget(node);
    EXPECT_EQ(node, action->getTarget());
    // Stopping clears the current target only.
    action->stop();
    EXPECT_EQ(nullptr, action->getTarget());
    EXPECT_EQ(node, action->getOriginalTarget()) << "the manager finds the entry through it after stop";

    // Tags may be negative; only -1 means that none is set.
    action->setTag(-7);
    // Sets the highest and the lowest bit, so a flag field narrower than 32 bits would fail here.
    action->setFlags(0x80000001u);
    EXPECT_EQ("<Action | Tag = -7", action->description());
    EXPECT_EQ(0x80000001u, action->getFlags());
    action->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

// An engine of kind 2 is offered every update first; taking it skips the update (and the done flag).
TEST(Action, EngineOfKindTwoIsOfferedEachUpdateFirst)
{
    RecordingScriptEngine* engine = RecordingScriptEngine::install();
    engine->scriptType = 2;
    ActionLog log;
    ProbeAction* probe = ProbeAction::create("p", 1, &log);
    ProbeInstant* instant = ProbeInstant::create("i", &log);
    Sequence* sequence = Sequence::create(ProbeAction::create("a", 1, &log), ProbeAction::create("b", 1, &log),
                                          nullptr);
    Node* node = Node::create();
    // Started by hand rather than by a manager, so each step below is one the test makes itself.
    // The sequence does not start its inner actions yet, which is why the first log has no
    // "a.start".
    for (Action* action : std::initializer_list<Action*>{probe, instant, sequence})
        action->startWithTarget(node);

    engine->eventResult = 1;
    // A first step ignores its time and offers a tiny value, 0.000001 here. The second adds 5 to a
    // duration of 1 and is capped at 1.
    probe->step(5);
    probe->step(5);
    instant->step(5);
    sequence->step(5);
    EXPECT_EQ("p.start i.start", joined(log)) << "taken updates never reach the actions";
    // More than the full duration has passed, yet the action is not done, because the flag is set
    // along with the update the engine took.
    EXPECT_FALSE(probe->isDone());
    // Two offers for the probe, one for the instant action and one for the sequence; the lines
    // below index into them.
    ASSERT_EQ(4u, engine->actionEvents.size());
    EXPECT_EQ(probe, engine->actionEvents[0].action);
    EXPECT_EQ(0, engine->actionEvents[0].kind);
    EXPECT_FLOAT_EQ(0.000001f, engine->actionEvents[0].value);
    EXPECT_FLOAT_EQ(1.0f, engine->actionEvents[1].value);
    EXPECT_FLOAT_EQ(1.0f, engine->actionEvents[2].value) << "an instant action offers 1";
    EXPECT_EQ(sequence, engine->actionEvents[3].action);

    engine->eventResult = 0;
    engine->actionEvents.clear();
    log.clear();
    // Time ran on although the engine took the first step: 0.000001 plus 0.5 is 0.500001, or
    // 0.2500005 of the total of 2. Since a fills the first half, it receives 0.2500005 / 0.5 =
    // 0.500001.
    sequence->step(0.5f);
    // Declined: the sequence updates and offers its inner action's update too.
    ASSERT_EQ(2u, engine->actionEvents.size());
    EXPECT_EQ(sequence, engine->actionEvents[0].action);
    EXPECT_EQ("a", static_cast<ProbeAction*>(engine->actionEvents[1].action)->name());
    EXPECT_EQ("a.start a.update(0.500001)", joined(log));

    // The engine is global, so leaving it installed would let it take part in the tests that
    // follow.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(Speed, NewSpeedTakesEffectFromTheNextFrame)
{
    ActionManager* manager = new ActionManager();
    ActionLog log;
    Speed* speed = Speed::create(ProbeAction::create("p", 4, &log), 1);
    Node* node = Node::create();
    manager->addAction(speed, node, false);
    // The first tick counts no time. The next one adds 1 of 4, giving 0.25; at speed 3 the last
    // adds 3 more, which reaches 4 of 4, so the action stops and leaves the manager. The time
    // already passed is not scaled again.
    manager->update(0);
    manager->update(1);
    speed->setSpeed(3);
    manager->update(1);
    EXPECT_EQ("p.start p.update(0) p.update(0.25) p.update(1) p.stop", joined(log));
    EXPECT_EQ(0, manager->getNumberOfRunningActions());
    Speed* copy = Speed::create(ProbeAction::create("q", 1, &log), 3)->clone();
    ASSERT_NE(nullptr, copy);
    EXPECT_FLOAT_EQ(3.0f, copy->getSpeed());
    manager->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

class FollowTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        // The director cannot be used when the base's set-up stopped early.
        if (gx::test::setUpStopped())
            return;
        installView(480, 320);
        m_scene = Scene::create();
        m_director->runWithScene(m_scene);
        frames(1);
    }

    Scene* m_scene = nullptr;
};

struct FollowCase
{
    const char* name;
    // A zero rectangle means that there are no limits.
    Rect world;
    Vec2 offset;
    // Left empty, the setting stays as the rectangle decided it; a value overrides it after
    // creation.
    std::optional<bool> boundarySet;
    Vec2 followed;
    Vec2 expected;
};

// A 480 × 320 window: the followed point is the centre (240, 160) plus the offsets.
TEST_F(FollowTest, KeepsTheFollowedNodeInViewWithinTheWorld)
{
    // Without limits the target moves to the centre minus the followed position: 240 - 100 = 140
    // and 160 - 50 = 110. With world (-100, -100, 1000, 1000), x must lie between 480 - 900 = -420
    // and 100, and y between 320 - 900 = -580 and 100. A world 200 wide cannot fill the window, so
    // x is fixed at the middle of 280 and 0, which is 140.
    const FollowCase cases[] = {
        {"no rectangle follows without limits", Rect::ZERO, {0, 0}, {}, {100, 50}, {140, 110}},
        {"offsets shift the followed point", Rect::ZERO, {100, 0}, {}, {0, 0}, {340, 160}},
        {"a world equal to the window never moves the target", {0, 0, 480, 320}, {0, 0}, {}, {100, 50}, {7, 7}},
        {"a narrower world pins x and clamps y at the bottom", {0, 0, 200, 1000}, {0, 0}, {}, {100, 900},
         {140, -680}},
        {"a narrower world pins x and clamps y at the top", {0, 0, 200, 1000}, {0, 0}, {}, {100, 100}, {140, 0}},
        {"a larger world clamps both axes", {-100, -100, 1000, 1000}, {0, 0}, {}, {900, 900}, {-420, -580}},
        {"a larger world clamps both axes the other way", {-100, -100, 1000, 1000}, {0, 0}, {}, {-200, -200},
         {100, 100}},
        {"switching the boundary off follows without limits", {0, 0, 200, 1000}, {0, 0}, false, {100, 900},
         {140, -740}},
        {"switching it on without a rectangle pins the origin", Rect::ZERO, {0, 0}, true, {100, 50}, {0, 0}},
    };
    for (const FollowCase& c : cases) {
        SCOPED_TRACE(c.name);
        Node* target = Node::create();
        // No case computes (7, 7), so a target that was never moved can be told from one moved to
        // the origin.
        target->setPosition(7, 7);
        Node* followed = Node::create();
        followed->setPosition(c.followed);
        // The target must be in the running scene before it runs the action, or the action would
        // be added paused.
        m_scene->addChild(target);
        m_scene->addChild(followed);
        Follow* follow = Follow::createWithOffset(followed, c.offset.x, c.offset.y, c.world);
        ASSERT_NE(nullptr, follow);
        if (c.boundarySet)
            follow->setBoundarySet(*c.boundarySet);
        target->runAction(follow);
        frames(1);
        EXPECT_FLOAT_EQ(c.expected.x, target->getPositionX());
        EXPECT_FLOAT_EQ(c.expected.y, target->getPositionY());

        Follow* mirror = follow->reverse();
        ASSERT_NE(nullptr, mirror);
        // The copy takes its limits from the rectangle, not from a later setBoundarySet: in the
        // case that switches them off, the reverse has them on again.
        EXPECT_EQ(c.world.equals(Rect::ZERO), !mirror->isBoundarySet()) << "reverse is an equal copy";

        // Once the followed node leaves the running scene, the action is done and goes.
        followed->removeFromParent();
        frames(1);
        EXPECT_EQ(0, target->getNumberOfRunningActions());
        target->removeFromParent();
    }

    // Opened after the loop, so it captures only what the null call logs.
    LogCapture capture;
    EXPECT_EQ(nullptr, Follow::create(nullptr));
    EXPECT_NE(std::string::npos, capture.text().find("Follow::initWithTarget error: followedNode is nullptr!"));
}

} // namespace
} // namespace gx::test
