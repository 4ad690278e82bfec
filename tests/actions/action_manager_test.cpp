// ActionManager: changes made from inside a step, lifetimes, tags and flags, pausing, and the node's forwarders
// under the director's frame loop.
#include "gx/actions/action_manager.h"

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "tests/actions/probe_action.h"
#include "tests/support/base/requirements.h"
#include "tests/support/director_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace gx::test {
namespace {

/** A node that logs "<name>.destroyed" and then runs onDeath. */
class LogNode : public Node
{
public:
    // The node comes back autoreleased, so a caller that needs it beyond the next clearing of the
    // pool must retain it.
    static LogNode* create(const std::string& name, ActionLog* log)
    {
        auto* node = new LogNode(name, log);
        node->init();
        node->autorelease();
        return node;
    }
    // Logs the death before running the callback, so whatever the callback destroys appears later
    // in the log than the node itself. The log must outlive the node.
    ~LogNode() override
    {
        m_log->push_back(m_name + ".destroyed");
        if (onDeath)
            onDeath();
    }

    // Empty unless a case sets it; the destructor tests it before calling.
    std::function<void()> onDeath;

private:
    LogNode(std::string name, ActionLog* log) : m_name(std::move(name)), m_log(log) {}
    std::string m_name;
    // Borrowed, not owned.
    ActionLog* m_log;
};

// Each test gets a manager of its own, apart from the director's, and calls it directly, so no
// frame loop steps the actions behind the test's back.
struct ActionManagerTest : ::testing::Test
{
    void SetUp() override { manager = new ActionManager(); }
    // The reset comes first because it still needs the manager, and because the destructors it
    // sets off write to the fixture's log.
    void TearDown() override
    {
        reset();
        manager->release();
    }

    /** A node the test holds until reset (or drop). */
    LogNode* node(const char* name)
    {
        LogNode* created = LogNode::create(name, &log);
        // The pool gives up its reference when it is cleared; this one keeps the node alive until
        // reset or drop.
        created->retain();
        held.push_back(created);
        return created;
    }
    /** Leaves the manager as the node's only holder once the pool is cleared. */
    void drop(LogNode* node)
    {
        // The node must be in the list, as erasing the end iterator is undefined. Taking it out
        // keeps reset from releasing it a second time.
        held.erase(std::find(held.begin(), held.end(), node));
        node->release();
    }
    /** A probe that logs its steps and never finishes on its own. */
    ProbeAction* probe(const char* name, int tag = Action::INVALID_TAG, unsigned int flags = 0)
    {
        // The duration of 100 is far beyond the few steps of 0.1 a test makes, so a probe leaves
        // the manager only by being removed.
        ProbeAction* created = ProbeAction::create(name, 100, &log);
        // With steps logged and updates not, one frame adds exactly one "name.step" entry per
        // action that ran.
        created->logSteps = true;
        created->logUpdates = false;
        created->setTag(tag);
        created->setFlags(flags);
        return created;
    }
    // Brings the fixture back to empty between cases. Actions go first, then the test's own node
    // references, then those of the pool; the log is cleared last because the destructors run by
    // the earlier lines still write to it.
    void reset()
    {
        manager->removeAllActions();
        for (LogNode* node : held)
            node->release();
        held.clear();
        PoolManager::getInstance()->getCurrentPool()->clear();
        log.clear();
    }

    ActionManager* manager = nullptr;
    ActionLog log;
    // One retained reference for each node listed here.
    std::vector<LogNode*> held;
};

// One row of the table below: how to fill the manager, and what a single update must then log and
// leave.
struct MutationCase
{
    const char* name;
    std::function<void(ActionManagerTest&)> setup;
    /** The log of one update. */
    const char* expected;
    // Actions still in the manager after that update, paused ones included.
    ssize_t remaining;
};

// Each case builds its entries, leaves the manager (and the test's nodes) as the only holders, then runs one update.
// The update is a turn: what it lets go is destroyed when it ends, after every step.
TEST_F(ActionManagerTest, ChangesMadeDuringAStepLeaveTheLoopSound)
{
    using T = ActionManagerTest;
    const MutationCase cases[] = {
        {"an action removing itself is freed after the update; the next one still steps",
         [](T& t) {
             // Nodes and probes here are held by raw pointer in the callbacks. That works because
             // a removed action is destroyed only after its own step has returned, so the callback
             // never outlives its action.
             LogNode* n = t.node("n");
             ProbeAction* a = t.probe("a");
             t.manager->addAction(a, n, false);
             t.manager->addAction(t.probe("b"), n, false);
             a->onStep = [&t, a] { t.manager->removeAction(a); };
         },
         "a.step b.step a.destroyed", 1},
        {"an action removing all of its node's actions",
         [](T& t) {
             LogNode* n = t.node("n");
             ProbeAction* a = t.probe("a");
             t.manager->addAction(a, n, false);
             t.manager->addAction(t.probe("b"), n, false);
             // Here b is removed before its turn, so it never logs a step, while a is destroyed
             // although it is the one running.
             a->onStep = [&t, n] { t.manager->removeAllActionsFromTarget(n); };
         },
         "a.step b.destroyed a.destroyed", 0},
        {"removing an earlier action does not skip the next",
         [](T& t) {
             LogNode* n = t.node("n");
             ProbeAction* a = t.probe("a");
             ProbeAction* b = t.probe("b");
             for (ProbeAction* p : {a, b, t.probe("c")})
                 t.manager->addAction(p, n, false);
             // When b removes a, the list shrinks and c slides from index 2 to index 1. A loop
             // that simply moved on to index 2 would miss c, so the expected "c.step" proves the
             // index is corrected.
             b->onStep = [&t, a] { t.manager->removeAction(a); };
         },
         "a.step b.step c.step a.destroyed", 2},
        {"an action added to the current entry steps in the same frame",
         [](T& t) {
             LogNode* n = t.node("n");
             ProbeAction* a = t.probe("a");
             ProbeAction* d = t.probe("d");
             // Nothing else would hold d when the pool is cleared before the update. The callback
             // gives this reference back once the manager has taken the action; it may run only
             // once, which a single update ensures.
             d->retain();
             t.manager->addAction(a, n, false);
             a->onStep = [&t, n, d] {
                 t.manager->addAction(d, n, false);
                 d->release();
             };
         },
         "a.step d.start d.step", 2},
        {"an action added to a new node steps in the same frame",
         [](T& t) {
             LogNode* n = t.node("n");
             LogNode* m = t.node("m");
             ProbeAction* a = t.probe("a");
             ProbeAction* e = t.probe("e");
             e->retain();
             t.manager->addAction(a, n, false);
             // The entry for m does not exist when the update begins. It is created while the
             // entry of n is being visited, and the same pass must still reach it.
             a->onStep = [&t, m, e] {
                 t.manager->addAction(e, m, false);
                 e->release();
             };
         },
         "a.step e.start e.step", 2},
        {"emptying a later entry deletes it unvisited",
         [](T& t) {
             LogNode* n = t.node("n");
             LogNode* m = t.node("m");
             ProbeAction* a = t.probe("a");
             t.manager->addAction(a, n, false);
             t.manager->addAction(t.probe("x"), m, false);
             // The entry of m lies ahead of the running one, so x goes without a step and only a
             // is left.
             a->onStep = [&t, m] { t.manager->removeAllActionsFromTarget(m); };
         },
         "a.step x.destroyed", 1},
        {"emptying an earlier entry",
         [](T& t) {
             LogNode* m = t.node("m");
             LogNode* n = t.node("n");
             ProbeAction* a = t.probe("a");
             // Adding x first puts the entry of m before that of n. Its removal then happens
             // behind the running entry, after x has had its step, and must not disturb the place
             // of the loop.
             t.manager->addAction(t.probe("x"), m, false);
             t.manager->addAction(a, n, false);
             a->onStep = [&t, m] { t.manager->removeAllActionsFromTarget(m); };
         },
         "x.step a.step x.destroyed", 1},
        {"the manager as last holder frees the node at its turn, even paused",
         [](T& t) {
             LogNode* n = t.node("n");
             // Added paused, so the missing "a.step" in the expected log comes from the pause,
             // while the entry is released all the same.
             t.manager->addAction(t.probe("a"), n, true);
             t.drop(n);
         },
         "a.destroyed n.destroyed", 0},
        {"a node dying at its turn may empty the entry visited next",
         [](T& t) {
             LogNode* n = t.node("n");
             LogNode* m = t.node("m");
             t.manager->addAction(t.probe("a"), n, false);
             t.manager->addAction(t.probe("x"), m, false);
             // The expected log has x stepping before n dies: the node is let go at its turn but
             // destroyed only at the end of the update. Its callback then empties the entry of m,
             // which is why x is destroyed last and nothing remains.
             n->onDeath = [&t, m] { t.manager->removeAllActionsFromTarget(m); };
             t.drop(n);
         },
         "a.step x.step a.destroyed n.destroyed x.destroyed", 0},
        {"the same action added twice steps twice",
         [](T& t) {
             LogNode* n = t.node("n");
             ProbeAction* a = t.probe("a");
             t.manager->addAction(a, n, false);
             // The manager does not look for duplicates: the action takes two places, is stepped
             // once for each and counts as two.
             t.manager->addAction(a, n, false);
         },
         "a.step a.step", 2},
    };

    for (const MutationCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(*this);
        // Drops the references the create calls left in the pool. Without this, nothing the
        // manager lets go would be destroyed during the update, and no "destroyed" entry would
        // show.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Adding an action logs its start, so the setup's entries are thrown away and the log
        // holds the update alone.
        log.clear();
        manager->update(0.1f);
        EXPECT_EQ(c.expected, joined(log));
        EXPECT_EQ(c.remaining, manager->getNumberOfRunningActions());
        // The checks above do not abort, so this runs after a failed case too and the next one
        // starts empty.
        reset();
    }
}

TEST_F(ActionManagerTest, TagsFlagsAndCountsSelectTheRightActions)
{
    LogNode* n = node("n");
    LogNode* other = node("other");

    // getActionByTag ignores the original target; the removals compare it.
    ProbeAction* moved = probe("moved", 5);
    manager->addAction(moved, n, false);
    moved->setOriginalTarget(other);
    EXPECT_EQ(moved, manager->getActionByTag(5, n));
    manager->removeActionByTag(5, n);
    manager->removeAllActionsByTag(5, n);
    EXPECT_EQ(1, manager->getNumberOfRunningActionsInTarget(n));
    // Points the action back at the node whose entry holds it, because the manager looks entries
    // up by the original target.
    moved->setOriginalTarget(n);

    ProbeAction* first = probe("first", 7);
    // The entry now holds five actions: moved with tag 5, three with tag 7 and one untagged. The
    // untagged one sits between the matches, so removing by tag has to pass over it.
    for (ProbeAction* p : {first, probe("second", 7), probe("untagged"), probe("third", 7)})
        manager->addAction(p, n, false);
    EXPECT_EQ(3u, manager->getNumberOfRunningActionsInTargetByTag(n, 7));
    EXPECT_EQ(first, manager->getActionByTag(7, n));
    manager->removeActionByTag(7, n);
    EXPECT_EQ(2u, manager->getNumberOfRunningActionsInTargetByTag(n, 7));
    EXPECT_NE(first, manager->getActionByTag(7, n)) << "only the first match goes";
    manager->removeAllActionsByTag(7, n);
    EXPECT_EQ(0u, manager->getNumberOfRunningActionsInTargetByTag(n, 7));
    // What is left is moved and the untagged probe.
    EXPECT_EQ(2, manager->getNumberOfRunningActionsInTarget(n));

    // Four more make six. Mask 0x1 shares a bit with 0x1, 0x3 and 0x5 but not with 0x2, so three
    // of them go and three actions stay: moved, the untagged one and the one with 0x2.
    for (unsigned int flags : {0x1u, 0x3u, 0x2u, 0x5u})
        manager->addAction(probe("flagged", Action::INVALID_TAG, flags), n, false);
    manager->removeActionsByFlags(0, n);
    EXPECT_EQ(6, manager->getNumberOfRunningActionsInTarget(n)) << "flags 0 removes nothing";
    manager->removeActionsByFlags(0x1, n);
    EXPECT_EQ(3, manager->getNumberOfRunningActionsInTarget(n)) << "every action sharing bit 0 goes";

    // Removing the last actions of a node outside an update deletes its entry at once.
    manager->addAction(probe("lone", 9), other, false);
    manager->removeAllActionsByTag(9, other);
    EXPECT_EQ(3, manager->getNumberOfRunningActions());
}

TEST_F(ActionManagerTest, NullsAndUnknownNodesAreIgnoredAndPauseLivesInTheEntry)
{
    LogNode* n = node("n");
    // The pool is not cleared in this test, so the probe survives being refused below and can be
    // added later.
    ProbeAction* a = probe("a");
    manager->addAction(nullptr, n, false);
    manager->addAction(a, nullptr, false);
    manager->removeAction(nullptr);
    manager->removeAllActionsFromTarget(nullptr);
    manager->removeActionByTag(1, nullptr);
    manager->removeActionsByFlags(1, nullptr);
    EXPECT_EQ(0, manager->getNumberOfRunningActions());
    // Tag -1 is the value of an action without a tag, and n has no entry yet; both queries must
    // cope with that.
    EXPECT_EQ(nullptr, manager->getActionByTag(-1, n));
    EXPECT_EQ(0u, manager->getNumberOfRunningActionsInTargetByTag(n, -1));
    manager->removeAction(a) /* never added */;

    // A node without an entry keeps no pause state: the later action runs.
    manager->pauseTarget(n);
    manager->addAction(a, n, false);
    manager->update(0.1f);
    EXPECT_EQ("a.start a.step", joined(log));
    log.clear();

    // An existing entry keeps its pause state whatever the argument says.
    LogNode* p = node("p");
    // This call creates the entry, so its pause argument counts. For the next one the entry exists
    // and false is ignored: b and c both start, yet neither steps.
    manager->addAction(probe("b"), p, true);
    manager->addAction(probe("c"), p, false);
    manager->update(0.1f);
    EXPECT_EQ("b.start c.start a.step", joined(log));
}

TEST_F(ActionManagerTest, PauseAllThenResumeTargetsRestoresTheEarlierState)
{
    LogNode* pausedBefore = node("before");
    LogNode* running1 = node("one");
    LogNode* running2 = node("two");
    // Already paused, so the call below must leave this node out of its list; resuming that list
    // then cannot wake it by mistake.
    manager->addAction(probe("b"), pausedBefore, true);
    manager->addAction(probe("x"), running1, false);
    manager->addAction(probe("y"), running2, false);

    Vector<Node*> paused = manager->pauseAllRunningActions();
    // Stops the test here if the size is wrong, since the next lines index the list. The nodes
    // come in the order they were added.
    ASSERT_EQ(2u, paused.size());
    EXPECT_EQ(running1, paused.at(0));
    EXPECT_EQ(running2, paused.at(1));
    log.clear();
    manager->update(0.1f);
    EXPECT_EQ("", joined(log));
    EXPECT_EQ(3, manager->getNumberOfRunningActions()) << "paused actions still count";

    manager->resumeTargets(paused);
    manager->update(0.1f);
    // No "b.step": the node paused beforehand is still paused.
    EXPECT_EQ("x.step y.step", joined(log));
}

// Here the actions go through the director's own manager, reached by the nodes themselves and
// stepped by real frames.
class ActionManagerFrameTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        // A return in the base's set-up does not stop this one, so it has to ask before using the
        // director.
        if (gx::test::setUpStopped())
            return;
        installView(480, 320);
        m_scene = Scene::create();
        m_director->runWithScene(m_scene);
        // Lets the director bring the scene on before the test adds nodes; whatever that frame
        // logs is dropped.
        frames(1);
        m_log.clear();
    }

    ProbeAction* probe(const char* name, int tag = Action::INVALID_TAG)
    {
        ProbeAction* created = ProbeAction::create(name, 100, &m_log);
        created->logSteps = true;
        created->logUpdates = false;
        created->setTag(tag);
        return created;
    }

    /** The log entries that name the calls given, in order. */
    std::string only(std::initializer_list<const char*> calls) const
    {
        // The order is that of the log, not of the arguments, and an entry is kept only when it
        // matches a name in full.
        ActionLog kept;
        for (const std::string& entry : m_log) {
            for (const char* call : calls) {
                if (entry == call)
                    kept.push_back(entry);
            }
        }
        return joined(kept);
    }

    Scene* m_scene = nullptr;
};

TEST_F(ActionManagerFrameTest, ActionsStepBeforeAnyOtherPerFrameUpdate)
{
    LoggingNode* node = LoggingNode::create("node", &m_log);
    m_scene->addChild(node);
    // One above the smallest int, which leaves a single value that could come before it. The
    // actions must still step first.
    node->scheduleUpdateWithPriority(INT_MIN + 1);
    node->runAction(probe("p"));
    frames(2);
    EXPECT_EQ("p.step node.update p.step node.update", only({"p.step", "node.update"}));
}

TEST_F(ActionManagerFrameTest, NodeForwardsItsActionCallsAndFollowsItsLifeCycle)
{
    Node* node = Node::create();
    // The node is used across frames while it has no parent, so the test keeps a reference of its
    // own.
    node->retain();
    ProbeAction* a = probe("a", 1);
    EXPECT_EQ(a, node->runAction(a));
    EXPECT_EQ(nullptr, node->runAction(nullptr));
    frames(1);
    EXPECT_EQ("a.start", only({"a.start", "a.step"})) << "a node outside the running scene adds its actions paused";

    m_scene->addChild(node);
    frames(1);
    EXPECT_EQ("a.start a.step", only({"a.start", "a.step"}));
    // Passing false keeps the actions in the manager: the node only stops stepping them, and a is
    // found again after the node returns.
    node->removeFromParentAndCleanup(false);
    frames(1);
    EXPECT_EQ("a.start a.step", only({"a.start", "a.step"})) << "leaving the scene pauses";
    m_scene->addChild(node);
    m_log.clear();

    // With a still running, tag 1 now has a and b, and tag 2 has c and d. The flagged probe
    // without a tag makes five.
    for (ProbeAction* p : {probe("b", 1), probe("c", 2), probe("d", 2)})
        node->runAction(p);
    ProbeAction* flagged = probe("f");
    flagged->setFlags(0x4);
    node->runAction(flagged);
    EXPECT_EQ(5, node->getNumberOfRunningActions());
    EXPECT_EQ(2u, node->getNumberOfRunningActionsByTag(1));
    EXPECT_EQ(a, node->getActionByTag(1));
    node->stopActionByTag(1);
    // The stopped action is compared by address only and not read.
    EXPECT_NE(a, node->getActionByTag(1));
    node->stopAllActionsByTag(2);
    node->stopActionsByFlags(0x4);
    // Only b is left: a went by its tag, c and d by theirs, and f by its flag.
    EXPECT_EQ(1, node->getNumberOfRunningActions());
    node->stopAction(node->getActionByTag(1));
    EXPECT_EQ(0, node->getNumberOfRunningActions());

    node->runAction(probe("g"));
    // Two frames follow, but only the one after the resume gives a step.
    node->pause();
    frames(1);
    node->resume();
    frames(1);
    EXPECT_EQ("g.start g.step", only({"g.start", "g.step"}));
    node->cleanup();
    EXPECT_EQ(0, node->getNumberOfRunningActions());
    node->removeFromParent();
    node->release();
}

TEST_F(ActionManagerFrameTest, PurgingTheDirectorFreesNodesOnlyTheManagerHolds)
{
    // Declared before the node, so it is still there for the destructors that write to it.
    ActionLog deaths;
    LogNode* node = LogNode::create("n", &deaths);
    node->runAction(ProbeAction::create("p", 100, &deaths));
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Shows that the node survived the clearing of the pool and that only the manager can be
    // holding it. Otherwise the deaths checked below might have happened earlier.
    ASSERT_EQ("p.start", joined(deaths));
    deaths.clear();

    m_director->end();
    // The deaths are checked after one further pass of the main loop, which follows the call to
    // end.
    m_director->mainLoop();
    // The director it pointed to has been purged.
    m_director = nullptr;
    EXPECT_EQ("p.destroyed n.destroyed", joined(deaths));
}

} // namespace
} // namespace gx::test
