// ActionTween: the values and key the delegate receives, reverse and clone, and targets without a delegate.
#include "gx/actions/action_tween.h"

#include "gx/actions/action_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx::test {
namespace {

// Serves as both the target and the delegate, and records every value it is given together with
// its key.
struct TweenNode : Node, ActionTweenDelegate
{
    std::vector<std::pair<float, std::string>> got;
    void updateTweenAction(float value, const std::string& key) override { got.emplace_back(value, key); }
};

TEST(ActionTween, DelegateReceivesValuesWithTheKey)
{
    Director::getInstance();
    auto* node = new TweenNode();
    auto* manager = new ActionManager();
    // The three tweens are made up front and stay valid through the loop because the pool is
    // cleared only at the end.
    struct Case
    {
        ActionTween* action;
        std::vector<float> expected;
    } cases[] = {
        {ActionTween::create(1, "width", 100, 200), {100, 125, 150, 175, 200}},
        {ActionTween::create(1, "width", 100, 200)->reverse(), {200, 175, 150, 125, 100}},
        {ActionTween::create(1, "width", 100, 200)->clone(), {100, 125, 150, 175, 200}},
    };
    for (auto& c : cases) {
        node->got.clear();
        manager->addAction(c.action, node, false);
        // The first update counts no time, so five of them give 0, 0.25, 0.5, 0.75 and 1. The last
        // finishes the tween, leaving the node free for the next case.
        for (int i = 0; i < 5; ++i)
            manager->update(0.25f);
        // Must hold before the values are read by index.
        ASSERT_EQ(node->got.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(node->got[i].first, c.expected[i], 0.01f) << i;
            EXPECT_EQ(node->got[i].second, "width");
        }
    }
    // Goes before the node, so that nothing still refers to the target when it is released.
    manager->release();
    node->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
}

TEST(ActionTween, TargetWithoutDelegateIsIgnored)
{
    Director::getInstance();
    LogCapture logs;
    auto* tween = ActionTween::create(1, "k", 0, 1);
    // A plain node lacks the interface; the update that follows has nobody to call and must simply
    // pass.
    tween->startWithTarget(Node::create());
    tween->update(0.5f);
    EXPECT_TRUE(logs.text().find("does not take tweened values") != std::string::npos);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace gx::test
