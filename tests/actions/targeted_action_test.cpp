// TargetedAction and ActionFloat: the inner action on its fixed node, copies and reverses; the values handed to
// the float callback frame by frame.
#include "gx/actions/targeted_action.h"

#include "gx/actions/action_float.h"
#include "gx/actions/action_manager.h"
#include "gx/actions/property_actions.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/actions/probe_action.h"

#include <gtest/gtest.h>

#include <vector>

namespace gx::test {
namespace {

// Each test drives a manager of its own, so time moves only by the values passed to update() and
// no running main loop takes part.
struct TargetedActionTest : ::testing::Test
{
    void SetUp() override
    {
        Director::getInstance();
        // Made with new, so the fixture owns this reference and has to release it; nodes and
        // actions from create() belong to the pool instead.
        m_manager = new ActionManager();
    }
    void TearDown() override
    {
        m_manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    ActionManager* m_manager = nullptr;
};

TEST_F(TargetedActionTest, MovesTheForcedTargetNotTheNodeItRunsOn)
{
    Node* x = Node::create();
    Node* y = Node::create();
    TargetedAction* targeted = TargetedAction::create(y, MoveBy::create(1, Vec2(10, 0)));
    ASSERT_NE(nullptr, targeted);
    EXPECT_FLOAT_EQ(1.0f, targeted->getDuration());
    // The manager files the action under x, although y is what moves. The tick of 0 starts it, the
    // tick of 1 fills its duration of 1, and the entry under x is then gone.
    m_manager->addAction(targeted, x, false);
    m_manager->update(0);
    m_manager->update(1);
    EXPECT_EQ(Vec2(0, 0), x->getPosition());
    EXPECT_EQ(Vec2(10, 0), y->getPosition());
    EXPECT_EQ(0u, m_manager->getNumberOfRunningActionsInTarget(x));

    // The manager has already dropped the action, but the pool is not cleared until TearDown, so
    // it can still be reversed and cloned. The reverse moves y by (-10, 0) from (10, 0), back to
    // the origin.
    TargetedAction* reversed = targeted->reverse();
    ASSERT_NE(nullptr, reversed);
    EXPECT_EQ(y, reversed->getForcedTarget());
    reversed->startWithTarget(x);
    reversed->update(1);
    EXPECT_EQ(Vec2(0, 0), y->getPosition());
    EXPECT_EQ(x, reversed->getTarget()) << "its own target is the node it runs on";
    EXPECT_EQ(y, targeted->clone()->getForcedTarget());
    // A wrapper can only be reversed if its inner action can: MoveTo has no reverse, so the result
    // is null. Without an inner action none is created at all.
    EXPECT_EQ(nullptr, TargetedAction::create(y, MoveTo::create(1, Vec2()))->reverse());
    EXPECT_EQ(nullptr, TargetedAction::create(y, nullptr));
}

TEST_F(TargetedActionTest, StopsItsInnerActionAndHoldsItsTarget)
{
    ActionLog log;
    Node* x = Node::create();
    Node* y = Node::create();
    // Counts are compared with this starting value, so the test does not depend on how many
    // references create() leaves.
    const unsigned int before = y->getReferenceCount();
    TargetedAction* targeted = TargetedAction::create(y, ProbeAction::create("p", 2, &log));
    EXPECT_EQ(before + 1, y->getReferenceCount());
    targeted->startWithTarget(x);
    targeted->update(0.5f);
    targeted->stop();
    // The progress 0.5 reaches the inner action unscaled, whatever its duration of 2.
    EXPECT_EQ("p.start p.update(0.5) p.stop", joined(log));
    targeted->setForcedTarget(nullptr);
    EXPECT_EQ(before, y->getReferenceCount());

    // No forced target: the inner action starts on no node, and a move then does nothing.
    TargetedAction* loose = TargetedAction::create(nullptr, MoveBy::create(1, Vec2(5, 5)));
    loose->startWithTarget(x);
    loose->update(1);
    EXPECT_EQ(Vec2(0, 0), x->getPosition());
    // The probe holds the address of log, a local. Clearing here lets go of it while log still
    // exists; TearDown runs too late for that.
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST_F(TargetedActionTest, FloatHandsEveryFrameItsValue)
{
    std::vector<float> values;
    ActionFloat* action = ActionFloat::create(1, 10, 20, [&values](float v) { values.push_back(v); });
    Node* node = Node::create();
    m_manager->addAction(action, node, false);
    m_manager->update(0);
    m_manager->update(0.5f);
    m_manager->update(0.5f);
    ASSERT_EQ(3u, values.size());
    // The first two values lie a millionth of the 10-wide span above 10 and 15; the last has no
    // such excess.
    EXPECT_NEAR(10.00001f, values[0], 1e-6) << "the first tick";
    EXPECT_NEAR(15.00001f, values[1], 1e-5);
    EXPECT_EQ(20.0f, values[2]) << "exactly the end";

    values.clear();
    // Reverse and clone carry the same callback, so their values also land in this vector. It is
    // cleared before each so that earlier frames are not counted.
    ActionFloat* reversed = action->reverse();
    reversed->startWithTarget(node);
    reversed->update(0);
    reversed->update(1);
    EXPECT_EQ((std::vector<float>{20, 10}), values);
    values.clear();
    ActionFloat* copy = action->clone();
    copy->startWithTarget(node);
    copy->update(0.5f);
    EXPECT_EQ((std::vector<float>{15}), values);
    // Nothing is asserted: the update only has to return without calling the empty callback.
    ActionFloat::create(1, 0, 1, nullptr)->update(0.5f);
}

} // namespace
} // namespace gx::test
