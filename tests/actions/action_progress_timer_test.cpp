// Progress actions: the percentages a timer passes through (clamped by the timer), reverse and clone, the
// loading-bar road through its access hook, and targets of the wrong type.
#include "gx/actions/action_progress_timer.h"

#include "gx/actions/action_manager.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/progress_timer.h"
#include "gx/ui/loading_bar.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace gx::test {
namespace {

struct ProgressActionTest : ::testing::Test
{
    void SetUp() override
    {
        Director::getInstance();
        m_manager = new ActionManager();
        m_timer = ProgressTimer::create(nullptr);
        m_timer->retain();
    }
    void TearDown() override
    {
        m_manager->removeAllActionsFromTarget(m_timer);
        m_timer->release();
        m_manager->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Steps the action on node and records the percentage read after each frame.
    std::vector<float> run(ActionInterval* action, Node* node, int count, float dt,
                           const std::function<float()>& read)
    {
        std::vector<float> seen;
        m_manager->addAction(action, node, false);
        for (int i = 0; i < count; ++i) {
            m_manager->update(dt);
            seen.push_back(read());
        }
        return seen;
    }

    ActionManager* m_manager = nullptr;
    ProgressTimer* m_timer = nullptr;
};

TEST_F(ProgressActionTest, PercentagesOverTime)
{
    struct Case
    {
        const char* name;
        float start;
        std::function<ActionInterval*()> make;
        float dt;
        std::vector<float> expected; // after the first (dt-free) tick, then each dt
    } cases[] = {
        {"to 80 from 30", 30, [] { return ProgressTo::create(2, 80); }, 1.0f, {30, 55, 80}},
        {"from 100 to 0", 7, [] { return ProgressFromTo::create(1, 100, 0); }, 0.5f, {100, 50, 0}},
        {"reverse runs 0 to 100", 7, [] { return ProgressFromTo::create(1, 100, 0)->reverse(); }, 0.5f, {0, 50, 100}},
        {"clamped by the timer", 50, [] { return ProgressFromTo::create(1, -50, 150); }, 0.25f,
         {0, 0, 50, 100, 100}},
        {"clone of to", 10, [] { return ProgressTo::create(1, 20)->clone(); }, 1.0f, {10, 20}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_timer->setPercentage(c.start);
        const auto seen = run(c.make(), m_timer, static_cast<int>(c.expected.size()), c.dt,
                              [this] { return m_timer->getPercentage(); });
        ASSERT_EQ(seen.size(), c.expected.size());
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], c.expected[i], 0.01f) << "frame " << i;
        m_manager->removeAllActionsFromTarget(m_timer);
    }
}

TEST_F(ProgressActionTest, ProgressToReadsTheStartAnewAndCannotReverse)
{
    auto* to = ProgressTo::create(1, 100);
    EXPECT_EQ(to->reverse(), nullptr);
    m_timer->setPercentage(40);
    to->startWithTarget(m_timer);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(m_timer->getPercentage(), 70);
    to->startWithTarget(m_timer); // starts from 70 now
    to->update(0.5f);
    EXPECT_FLOAT_EQ(m_timer->getPercentage(), 85);
}

TEST_F(ProgressActionTest, WrongTargetIsIgnored)
{
    LogCapture logs;
    Node* plain = Node::create();
    auto* to = ProgressTo::create(1, 50);
    to->startWithTarget(plain);
    to->update(1.0f); // nothing to write to; must not treat the node as a timer
    auto* fromTo = ProgressFromTo::create(1, 0, 50);
    fromTo->startWithTarget(plain);
    fromTo->update(0.5f);
    EXPECT_TRUE(logs.text().find("neither a progress timer nor a loading bar") != std::string::npos);
}

TEST_F(ProgressActionTest, LoadingBarGoesThroughItsAccess)
{
    // The bar's constructor installs its access; no renderer is needed for the percent.
    auto* bar = new ui::LoadingBar();
    bar->autorelease();
    bar->setPercent(20);
    auto* to = ProgressTo::create(1, 60);
    to->startWithTarget(bar);
    to->update(0.5f);
    EXPECT_FLOAT_EQ(bar->getPercent(), 40);
    // The bar clamps what the action writes.
    auto* fromTo = ProgressFromTo::create(1, 90, 200);
    fromTo->startWithTarget(bar);
    fromTo->update(0.5f);
    EXPECT_FLOAT_EQ(bar->getPercent(), 100);
}

} // namespace
} // namespace gx::test
