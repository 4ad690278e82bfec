// Node: the tree of children, name paths, life cycle with script events, scheduling and the colour cascade.
#include "gx/scene/node.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/quad_command.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/math_util.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/director_test_access.h"
#include "tests/support/headless_gl.h"
#include "tests/support/held_gl_view.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// ---- Test nodes and helpers

// Records node events as "<action>:<name>" into a log that node callbacks may share.
class NodeEventRecorder : public test::RecordingScriptEngine
{
public:
    // The test keeps a plain pointer and does not delete the engine: install() hands it to the
    // ScriptEngineManager, and the fixture takes it out again in TearDown. Callbacks that hold a
    // reference to the log must not run after that.
    static NodeEventRecorder* install()
    {
        auto* engine = new NodeEventRecorder();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    int sendEvent(ScriptEvent* event) override
    {
        if (event->type == kNodeEvent) {
            auto* data = static_cast<NodeEventData*>(event->data);
            // The action value is used directly as the index, so the order of these words must
            // match the numbering of the node actions: 0 gives "enter", 4 gives "cleanup". A new
            // action needs its word added at the matching place.
            static const char* const kActions[] = {"enter", "exit", "enterDone", "exitStart", "cleanup"};
            log.push_back(std::string(kActions[*data->action]) + ":" + data->node->getName());
        }
        // The base class still handles the event after it is logged and supplies the result, so
        // settings such as eventResult and calledFromScript keep working, and an event the script
        // refuses is in the log as well.
        return RecordingScriptEngine::sendEvent(event);
    }

    std::vector<std::string> log;
};

// A node whose timer counts its ticks.
class TickingNode : public Node
{
public:
    static TickingNode* create()
    {
        // The new node's first reference goes to the current autorelease pool. Unless a parent or
        // a retain() holds it too, it dies when TearDown clears the pool, so tests may use the
        // plain pointer until their body ends.
        auto* node = new TickingNode();
        node->autorelease();
        return node;
    }

    // The signature has to fit ScheduleSelector, because the timer test casts this method to that
    // type. Ticks and updates have separate counters since schedule() drives one and
    // scheduleUpdate() the other, and the two do not start alike.
    void tick(float) { ++ticks; }
    void update(float) override { ++updates; }

    int ticks = 0;
    int updates = 0;
};

// The node comes back owned by the autorelease pool, so it can be passed straight to addChild()
// without a release.
Node* named(const std::string& name)
{
    Node* node = Node::create();
    node->setName(name);
    return node;
}

// Reads the list as it is stored and does not sort it, which lets the tests tell the order before
// a sort from the order after it.
std::vector<std::string> childNames(const Node* parent)
{
    std::vector<std::string> names;
    for (const Node* child : parent->getChildren())
        names.push_back(child->getName());
    return names;
}

// root ── a ── a1
//      └─ b
Node* threeLevelTree()
{
    // Nothing is running while the tree is built, so no enter events reach the log. Both children
    // of root get the same z-order, so a stays before b in the walks that later tests check.
    Node* root = named("root");
    Node* a = named("a");
    a->addChild(named("a1"));
    root->addChild(a);
    root->addChild(named("b"));
    return root;
}

// Gives each test a fresh script engine with an empty log, and ends the life of the pooled nodes
// before that engine is removed.
class NodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Called for its side effect: the director singleton exists before a test creates nodes or
        // asks for the scheduler.
        Director::getInstance();
        m_engine = NodeEventRecorder::install();
    }

    void TearDown() override
    {
        // The pool is cleared first, so the nodes it held go away while the engine is still
        // installed. Their callbacks may refer to the engine's log, which would be gone in the
        // reverse order.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    NodeEventRecorder* m_engine = nullptr;
};

// ---- Children

TEST_F(NodeTest, SortsChildrenByLocalZOrderThenArrival)
{
    Node* parent = Node::create();
    // The arrival order differs from the z-order, and two children share z 0. That way a sort that
    // did nothing and a sort that mixed up equals would both show.
    const std::pair<const char*, int> children[] = {{"first0", 0}, {"minus1", -1}, {"second0", 0}, {"plus1", 1}};
    for (const auto& [name, z] : children)
        parent->addChild(named(name), z);

    EXPECT_EQ((std::vector<std::string>{"first0", "minus1", "second0", "plus1"}), childNames(parent))
        << "the order changes only when the children are sorted";
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<std::string>{"minus1", "first0", "second0", "plus1"}), childNames(parent));

    // Changing the z-order and changing it back moves the child behind its equals.
    parent->getChildByName("first0")->setLocalZOrder(5);
    parent->getChildByName("first0")->setLocalZOrder(0);
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<std::string>{"minus1", "second0", "first0", "plus1"}), childNames(parent));

    // Setting the current value keeps the place.
    parent->getChildByName("second0")->setLocalZOrder(0);
    parent->sortAllChildren();
    EXPECT_EQ((std::vector<std::string>{"minus1", "second0", "first0", "plus1"}), childNames(parent));

    for (const Node* child : parent->getChildren())
        EXPECT_EQ(2u, child->getReferenceCount()) << "the autorelease pool and the parent, sorted or not";
}

TEST_F(NodeTest, AddChildOverloadsKeepWhatTheyDoNotSet)
{
    // The child starts with z 4, tag 9 and the name "own". The last three columns give what must
    // hold after the call, so a value that differs from these was set by the overload: "with tag"
    // changes z to 1 and the tag to 77 and leaves the name.
    const struct
    {
        const char* what;
        void (*add)(Node* parent, Node* child);
        int z;
        int tag;
        const char* name;
    } cases[] = {
        {"child only", [](Node* p, Node* c) { p->addChild(c); }, 4, 9, "own"},
        {"with z", [](Node* p, Node* c) { p->addChild(c, -2); }, -2, 9, "own"},
        {"with tag", [](Node* p, Node* c) { p->addChild(c, 1, 77); }, 1, 77, "own"},
        {"with name", [](Node* p, Node* c) { p->addChild(c, 1, std::string("given")); }, 1, 9, "given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* parent = Node::create();
        Node* child = named("own");
        child->setTag(9);
        // The starting z of 4 is none of the values the overloads pass (-2 and 1), so a kept z
        // cannot be mistaken for a set one.
        child->_setLocalZOrder(4);
        c.add(parent, child);
        EXPECT_EQ(parent, child->getParent());
        EXPECT_EQ(c.z, child->getLocalZOrder());
        EXPECT_EQ(c.tag, child->getTag());
        EXPECT_EQ(c.name, child->getName());
        EXPECT_EQ(child, parent->getChildByName(c.name)) << "the name hash follows the name";
    }
}

TEST_F(NodeTest, RefusesChildrenAndParentsThatWouldBreakTheTree)
{
    Node* root = threeLevelTree();
    Node* a = root->getChildByName("a");
    Node* a1 = a->getChildByName("a1");
    Node* elsewhere = Node::create();
    Node* adopted = Node::create();
    elsewhere->addChild(adopted);

    // The last two children have no parent, so a check for an existing parent cannot refuse them.
    // Adding root under a1 would close the loop root, a, a1, root, which shows up only by looking
    // at the ancestors of the new parent.
    const struct
    {
        const char* what;
        Node* parent;
        Node* child;
    } additions[] = {
        {"null", a1, nullptr},
        {"a child of another node", a1, adopted},
        {"a child to itself", a1, a1},
        {"a parentless node to itself", root, root},
        {"the root into its subtree", a1, root},
    };
    for (const auto& c : additions) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the count of 1 below means one report for this refusal
        // and not a sum over the cases.
        m_engine->asserts.clear();
        const size_t childrenBefore = c.parent->getChildrenCount();
        c.parent->addChild(c.child);
        EXPECT_EQ(childrenBefore, c.parent->getChildrenCount());
        EXPECT_EQ(1u, m_engine->asserts.size()) << "the refusal is reported";
    }
    // A refused addition must also leave the child's own parent pointer alone, not just the list
    // of the node that refused it.
    EXPECT_EQ(elsewhere, adopted->getParent());
    EXPECT_EQ(root, a->getParent());
    EXPECT_EQ(nullptr, root->getParent());

    // setParent keeps the parent chain free of loops too.
    for (Node* loop : {root, a, a1}) {
        m_engine->asserts.clear();
        // a1 lies below root and below a, and in the last round it is the node itself. Each of
        // these calls would therefore make the chain upward from a1 lead back to a1.
        loop->setParent(a1);
        EXPECT_EQ(1u, m_engine->asserts.size());
    }
    EXPECT_EQ(a, a1->getParent());
    EXPECT_EQ(nullptr, root->getParent());
    EXPECT_EQ(nullptr, a1->getScene()) << "a walk to the root ends";
}

TEST_F(NodeTest, RemovalByTagOrNameLeavesUserDataNullWhateverItHeld)
{
    Node* parent = Node::create();
    // The tag is the first character of the name, so the tag 'y' and the name "y" find the same
    // child.
    for (const char* name : {"x", "y", "z"})
        parent->addChild(named(name), 0, name[0]);

    // Outside a removal the finders leave user data alone.
    int marker = 0;
    parent->getChildByName("z")->setUserData(&marker);
    EXPECT_EQ(parent->getChildByName("z"), parent->getChildByTag('z'));
    EXPECT_EQ(&marker, parent->getChildByName("z")->getUserData());

    Node* y = parent->getChildByName("y");
    // The extra reference keeps y usable for the checks after its parent has let go of it. The
    // release() further down balances it.
    y->retain();
    parent->removeChildByTag('y');
    EXPECT_EQ(nullptr, y->getUserData());
    EXPECT_EQ(nullptr, y->getParent());
    EXPECT_EQ((std::vector<std::string>{"x", "z"}), childNames(parent));
    y->release();

    // An exit callback that removes another child by pointer while the removal runs: whatever that child's user
    // data holds, the list decides which child goes.
    const struct
    {
        const char* what;
        // The list is first, victim, leaving, so victim sits at index 1. The value 0 is the index
        // of first, and the others lie outside the three entries. A removal that took user data
        // for an index without checking it against the list would remove first or reach outside
        // the list.
        intptr_t userData;
    } hints[] = {{"the index of another child", 0}, {"past the end", 40}, {"negative", -3}, {"garbage", 0x7fff0}};
    for (const auto& c : hints) {
        SCOPED_TRACE(c.what);
        Node* running = Node::create();
        Node* first = named("first");
        Node* victim = named("victim");
        Node* leaving = named("leaving");
        running->addChild(first);
        running->addChild(victim);
        running->addChild(leaving);
        // Leaving a running parent is what makes the child exit. Without this call the exit
        // callback would not run and the nested removal would not happen.
        running->onEnter();
        victim->setUserData(reinterpret_cast<void*>(c.userData));
        // The nested call takes victim out of index 1 while the removal of leaving is still under
        // way. That moves leaving from index 2 to index 1, so a position found before the callback
        // no longer holds after it.
        leaving->setOnExitCallback([running, victim] { running->removeChild(victim); });
        running->removeChildByName("leaving");
        EXPECT_EQ(std::vector<std::string>{"first"}, childNames(running));
        EXPECT_EQ(nullptr, victim->getUserData());
        // Balances onEnter(), so the node is not left running when the pool lets it go.
        running->onExit();
    }

    // Removing what is not a child changes nothing.
    Node* stranger = Node::create();
    parent->removeChild(stranger);
    parent->removeChild(nullptr);
    parent->removeChildByTag(12345);
    parent->removeChildByName("nobody");
    EXPECT_EQ((std::vector<std::string>{"x", "z"}), childNames(parent));
}

TEST_F(NodeTest, EnumerateChildrenFollowsNamePatterns)
{
    // root ── a ── b
    //      │    └─ c
    //      ├─ b ── a ── b
    //      └─ ab
    Node* root = named("root");
    Node* a = named("a");
    a->addChild(named("b"));
    a->addChild(named("c"));
    Node* b = named("b");
    Node* ba = named("a");
    ba->addChild(named("b"));
    b->addChild(ba);
    root->addChild(a);
    root->addChild(b);
    root->addChild(named("ab"));
    // The name is one character longer than pattern matching accepts. The pattern "q+" would fit
    // it and still finds nothing, while the same long text given literally finds it by plain
    // equality. No other name holds a q, so the remaining cases are not affected.
    const std::string longName(Node::kMaxMatchedNameLength + 1, 'q');
    root->addChild(named(longName));

    // Climbs from the found node and stops at root, whose own name is left out. The b under a
    // becomes "/a/b", which tells apart the three nodes named b.
    auto pathOf = [root](const Node* node) {
        std::string path;
        for (; node && node != root; node = node->getParent())
            path = "/" + node->getName() + path;
        return path;
    };
    const struct
    {
        // A plain pattern looks at direct children, one name per slash, and must fit the whole
        // name: "[ab]" finds a and b but not ab. A leading "//" searches at every depth. The
        // ending "/.." looks one level lower, so "a/.." finds the a held by root's child b.
        // Patterns without a name, with a broken expression or over the length limit find nothing.
        std::string pattern;
        // The order counts, as the vectors are compared entry by entry. With "//b" the matches
        // among root's own children come before those deeper down: "/b" first, then "/a/b", then
        // "/b/a/b".
        std::vector<std::string> found;
    } cases[] = {
        {"a", {"/a"}},
        {"a/b", {"/a/b"}},
        {"//b", {"/b", "/a/b", "/b/a/b"}},
        {"//a/b", {"/a/b", "/b/a/b"}},
        {"a/..", {"/b/a"}},
        {"[ab]", {"/a", "/b"}},
        {"a.*", {"/a", "/ab"}},
        {".", {"/a", "/b"}},
        {"a|ab", {"/a", "/ab"}},
        {"[a-c]/[bc]", {"/a/b", "/a/c"}},
        {"x", {}},
        {"/", {}},
        {"//", {}},
        {"a(", {}},
        {"[z-a]", {}},
        {"b/a(/b", {}},
        {"q+", {}},
        {longName, {"/" + longName}},
        {std::string(Node::kMaxNamePatternLength + 1, 'a'), {}},
    };
    // Has to exist before the loop, because the message checked after it is written while the case
    // "a(" runs.
    test::LogCapture logs;
    for (const auto& c : cases) {
        std::vector<std::string> found;
        root->enumerateChildren(c.pattern, [&](Node* node) {
            found.push_back(pathOf(node));
            return false;
        });
        EXPECT_EQ(c.found, found) << c.pattern.substr(0, 20);
    }
    EXPECT_NE(std::string::npos, logs.text().find("invalid pattern \"a(\"")) << logs.text();

    int calls = 0;
    // The increment makes the first call return true. If the search went on regardless, the other
    // two b nodes would raise the count to 3.
    root->enumerateChildren("//b", [&](Node*) { return ++calls == 1; });
    EXPECT_EQ(1, calls) << "true stops the search";

    // A callback may remove what it finds.
    root->enumerateChildren("//b", [](Node* node) {
        node->removeFromParent();
        return false;
    });
    EXPECT_EQ(nullptr, a->getChildByName("b"));
    EXPECT_EQ(nullptr, root->getChildByName("b"));

    // The walk over all children: depth first, a parent before its own children, stopped by true.
    std::vector<std::string> visited;
    // The nodes named b that hung under root and under a are gone by now, so a has c as its one
    // child. The walk goes to "/a" and then "/a/c", where true ends it before ab is reached.
    // Unlike the "//" search, it enters a child before looking at the next sibling.
    root->enumerateChildren(true, [&](Node* node) {
        visited.push_back(pathOf(node));
        return node->getName() == "c";
    });
    EXPECT_EQ((std::vector<std::string>{"/a", "/a/c"}), visited);
}

// ---- Life cycle

TEST_F(NodeTest, LifeCycleRunsCallbacksBeforeChildrenAndScriptEventsAfterThem)
{
    Node* root = threeLevelTree();
    // The native callbacks write into the same log as the script engine, so one list shows how the
    // two kinds of event interleave.
    std::vector<std::string>& log = m_engine->log;
    auto watch = [&log](Node* node) {
        // The name is copied into each lambda, since this local is gone when the callbacks run.
        // The log is held by reference and lives as long as the engine.
        const std::string name = node->getName();
        node->setOnEnterCallback([&log, name] { log.push_back("onEnter:" + name); });
        node->setOnExitCallback([&log, name] { log.push_back("onExit:" + name); });
        node->setonEnterTransitionDidFinishCallback([&log, name] { log.push_back("onEnterDone:" + name); });
        node->setonExitTransitionDidStartCallback([&log, name] { log.push_back("onExitStart:" + name); });
    };
    Node* a = root->getChildByName("a");
    for (Node* node : {root, a, a->getChildByName("a1"), root->getChildByName("b")})
        watch(node);
    // The count is shared by the whole process, so the test compares against the value it finds
    // here and not against zero.
    const int attachedBefore = Node::getAttachedNodeCount();

    root->onEnter();
    root->onEnter();
    EXPECT_EQ(attachedBefore + 4, Node::getAttachedNodeCount()) << "a second onEnter counts the root only once";
    const std::vector<std::string> enter = {"onEnter:root", "onEnter:a", "onEnter:a1", "enter:a1", "enter:a",
                                            "onEnter:b",    "enter:b",   "enter:root"};
    // Four nodes give four callbacks and four script events, which makes 8 entries for the first
    // onEnter(). Whatever the second call logs comes after them and is not compared here.
    EXPECT_EQ(enter, std::vector<std::string>(log.begin(), log.begin() + 8));

    log.clear();
    root->onEnterTransitionDidFinish();
    Node* late = named("late");
    // The parent is already running and its transition has finished, so the new child catches up
    // at once with both steps. It was not given to watch(), hence the log holds its script events
    // and no callback entries.
    root->addChild(late);
    EXPECT_TRUE(late->isRunning());
    const std::vector<std::string> finish = {"onEnterDone:root", "onEnterDone:a", "onEnterDone:a1", "enterDone:a1",
                                             "enterDone:a",      "onEnterDone:b", "enterDone:b",    "enterDone:root",
                                             "enter:late",       "enterDone:late"};
    EXPECT_EQ(finish, log);

    log.clear();
    // The child leaves a running parent with cleanup requested, so it goes through three steps in
    // a fixed order: the start of the exit transition, the exit, then the cleanup.
    root->removeChild(late, true);
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ((std::vector<std::string>{"exitStart:late", "exit:late", "cleanup:late"}), log);

    log.clear();
    root->onExit();
    EXPECT_EQ(attachedBefore, Node::getAttachedNodeCount());
    EXPECT_FALSE(root->isRunning() || a->isRunning() || a->getChildByName("a1")->isRunning());
    const std::vector<std::string> exit = {"onExit:root", "onExit:a", "onExit:a1", "exit:a1",
                                           "exit:a",      "onExit:b", "exit:b",    "exit:root"};
    EXPECT_EQ(exit, log);

    // Cleanup tells the script before the native work, a parent before its children.
    log.clear();
    root->cleanup();
    EXPECT_EQ((std::vector<std::string>{"cleanup:root", "cleanup:a", "cleanup:a1", "cleanup:b"}), log);
}

TEST_F(NodeTest, ScriptTypeTwoHearsEventsFirstAndMayCancelTheNativeWork)
{
    m_engine->scriptType = 2;
    const struct
    {
        const char* what;
        int eventResult;
        // Marks the call as coming from the script itself. The root then sends no event of its
        // own, since the script already knows. The child must still send one, which is why the
        // flag may cover a single event and not the whole walk down the tree.
        bool calledFromScript;
        bool childEntered;
        std::vector<std::string> events;
    } cases[] = {
        {"the script handles it", 1, false, false, {"enter:root"}},
        {"the script ignores it", 0, false, true, {"enter:root", "enter:child"}},
        {"the call came from the script", 0, true, true, {"enter:child"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Node* root = named("root");
        Node* child = named("child");
        root->addChild(child);
        // Both the log and the two engine settings are renewed for each case, because one engine
        // serves the whole loop.
        m_engine->log.clear();
        m_engine->eventResult = c.eventResult;
        m_engine->calledFromScript = c.calledFromScript;
        const int attachedBefore = Node::getAttachedNodeCount();

        root->onEnter();
        EXPECT_EQ(c.childEntered, child->isRunning());
        EXPECT_EQ(c.events, m_engine->log);
        EXPECT_FALSE(m_engine->calledFromScript) << "the flag is taken by the first send";
        // The root is counted even where the script cancels the rest, which gives 1. Where the
        // native work goes on, the child is counted as well, which gives 2.
        EXPECT_EQ(attachedBefore + (c.childEntered ? 2 : 1), Node::getAttachedNodeCount())
            << "the count rises before the script is asked";

        // With a result of 1 still in place the script could cancel the exit as it cancelled the
        // enter, and the nodes would stay attached.
        m_engine->eventResult = 0;
        root->onExit();
        root->cleanup();
    }
}

TEST_F(NodeTest, TimersOfANodeRunOnlyWhileItRuns)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    TickingNode* node = TickingNode::create();
    // The method belongs to a derived class, so it needs an explicit cast to the selector type of
    // the base. The same value is used again further down to unschedule, as it identifies the
    // timer.
    const auto tick = static_cast<ScheduleSelector>(&TickingNode::tick);
    node->schedule(tick);
    node->scheduleUpdate();
    // A timer's first update only starts it, so each step below runs two frames.
    auto frames = [](Scheduler* s) {
        s->update(0.1f);
        s->update(0.1f);
    };

    frames(scheduler);
    EXPECT_EQ(0, node->ticks) << "scheduled before enter: paused";
    EXPECT_EQ(0, node->updates);

    node->onEnter();
    frames(scheduler);
    // Of the two frames, the timer spends the first on starting and ticks in the second, which
    // gives 1. The per-frame update has no starting frame and counts both, which gives 2.
    EXPECT_EQ(1, node->ticks);
    EXPECT_EQ(2, node->updates);

    node->onExit();
    frames(scheduler);
    EXPECT_EQ(1, node->ticks) << "exit pauses";
    EXPECT_EQ(2, node->updates);

    // A new scheduler cancels the timers on the old one; they are not moved.
    auto* other = new Scheduler();
    node->setScheduler(other);
    // The node runs again, so a timer that had survived on either scheduler would now tick. Both
    // schedulers are stepped to show that the old one has lost the timers and the new one has not
    // received them.
    node->onEnter();
    frames(scheduler);
    frames(other);
    EXPECT_EQ(1, node->ticks);
    EXPECT_EQ(2, node->updates);

    node->schedule(tick, 0.0f, Node::kRepeatForever, 0.0f);
    frames(other);
    EXPECT_EQ(2, node->ticks) << "scheduled while running: not paused";
    node->unschedule(tick);
    // A null selector is accepted and has no effect.
    node->unschedule(nullptr);
    frames(other);
    EXPECT_EQ(2, node->ticks);

    // The node outlives this body, since the pool is cleared in TearDown. It is therefore stopped
    // and handed back to the director's scheduler before the test gives up its reference to the
    // other one.
    node->onExit();
    node->setScheduler(scheduler);
    other->release();
}

TEST_F(NodeTest, ScriptUpdateHandlerReceivesTicksUntilUnscheduled)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* node = named("ticking");
    node->onEnter();

    node->scheduleUpdateWithPriorityLua(7, 0);
    // A node holds one script update handler at a time, so scheduling 8 replaces 7. The script
    // side keeps handlers by number and has to be told that 7 is free, or it would hold it for
    // good.
    node->scheduleUpdateWithPriorityLua(8, 0);
    EXPECT_EQ(std::vector<int>{7}, m_engine->removedHandlers) << "the first handler is released";

    scheduler->update(0.25f);
    // A single frame gives a single tick, so handler 7 is no longer called and, unlike a timer,
    // the update does not spend its first frame on starting.
    ASSERT_EQ(1u, m_engine->ticks.size());
    EXPECT_EQ(8, m_engine->ticks[0].handler);
    EXPECT_FLOAT_EQ(0.25f, m_engine->ticks[0].elapse);

    node->unscheduleUpdate();
    scheduler->update(0.25f);
    EXPECT_EQ(1u, m_engine->ticks.size());
    // Unscheduling releases handler 8 in turn. Each number appears once, so no handler is released
    // twice.
    EXPECT_EQ((std::vector<int>{7, 8}), m_engine->removedHandlers);
    node->onExit();
}

TEST_F(NodeTest, ServiceSettersAndTouchConversionsRefuseNull)
{
    Node* node = Node::create();
    Scheduler* scheduler = node->getScheduler();
    ActionManager* actions = node->getActionManager();
    EventDispatcher* dispatcher = node->getEventDispatcher();
    test::LogCapture logs;

    node->setScheduler(nullptr);
    node->setActionManager(nullptr);
    node->setEventDispatcher(nullptr);
    node->setGLProgram(nullptr);
    // A refused setter leaves the earlier service in place, so the node still has something to
    // work with. The touch conversions have no earlier value to fall back on and give the zero
    // point.
    EXPECT_EQ(scheduler, node->getScheduler());
    EXPECT_EQ(actions, node->getActionManager());
    EXPECT_EQ(dispatcher, node->getEventDispatcher());
    EXPECT_EQ(nullptr, node->getGLProgramState());
    EXPECT_EQ(Vec2::ZERO, node->convertTouchToNodeSpace(nullptr));
    EXPECT_EQ(Vec2::ZERO, node->convertTouchToNodeSpaceAR(nullptr));
    EXPECT_NE(std::string::npos, logs.text().find("Node::setScheduler: a node needs a scheduler")) << logs.text();
}

// ---- Colour and opacity

TEST_F(NodeTest, ColourAndOpacityCascadeAsTruncatedProducts)
{
    // parent ── child ── grandchild
    Node* parent = Node::create();
    Node* child = Node::create();
    Node* grandchild = Node::create();
    child->addChild(grandchild);
    parent->addChild(child);

    parent->setCascadeOpacityEnabled(true);
    parent->setOpacity(128);
    EXPECT_EQ(128, child->getDisplayedOpacity());
    EXPECT_EQ(255, grandchild->getDisplayedOpacity()) << "the child does not cascade";
    child->setOpacity(101);
    EXPECT_EQ(50, child->getDisplayedOpacity()) << "101 × 128 / 255 = 50.7, truncated";
    EXPECT_EQ(101, child->getOpacity());

    // A child added later takes the cascade at once; one removed keeps what it had.
    Node* late = Node::create();
    late->setOpacity(200);
    parent->addChild(late);
    // 200 × 128 / 255 = 100.4, truncated to 100. The product is stored in the child, which is why
    // it still reads 100 once the parent is gone.
    EXPECT_EQ(100, late->getDisplayedOpacity());
    parent->removeChild(late, false);
    EXPECT_EQ(100, late->getDisplayedOpacity());

    // Disabling: the node's displayed opacity goes back to real, children to theirs.
    parent->updateDisplayedOpacity(200);
    EXPECT_EQ(100, parent->getDisplayedOpacity());
    parent->setCascadeOpacityEnabled(false);
    EXPECT_EQ(128, parent->getDisplayedOpacity());
    EXPECT_EQ(101, child->getDisplayedOpacity());

    const struct
    {
        Color3B parent;
        Color3B child;
        // Each channel is child × parent / 255 with the fraction dropped. In the first row 128 ×
        // 128 / 255 = 64.3 gives 64. In the last row 254 × 1 / 255 is just below 1 and gives 0,
        // where rounding would give 1.
        Color3B displayed;
    } colours[] = {
        {{128, 128, 128}, {255, 128, 0}, {128, 64, 0}},
        {{255, 255, 255}, {17, 34, 51}, {17, 34, 51}},
        {{1, 254, 0}, {254, 254, 255}, {0, 253, 0}},
    };
    parent->setCascadeColorEnabled(true);
    for (const auto& c : colours) {
        parent->setColor(c.parent);
        child->setColor(c.child);
        EXPECT_EQ(c.displayed, child->getDisplayedColor());
        EXPECT_EQ(c.child, child->getColor());
    }
    // Stands in for a black ancestor. Colour and opacity differ when their cascade is switched
    // off: the opacity above went back from 100 to the node's real 128, while the colour here
    // stays black, and only the child returns to its own.
    parent->updateDisplayedColor(Color3B(0, 0, 0));
    parent->setCascadeColorEnabled(false);
    EXPECT_EQ(Color3B(0, 0, 0), parent->getDisplayedColor()) << "the node's own displayed colour stays";
    EXPECT_EQ(child->getColor(), child->getDisplayedColor());

    // Setting the current cascade value does nothing, not even a recomputation.
    child->updateDisplayedOpacity(10);
    parent->setCascadeOpacityEnabled(false);
    // 101 × 10 / 255 = 3.96, truncated to 3. Had the repeated setting started a recomputation, the
    // child would be back at its real 101.
    EXPECT_EQ(3, child->getDisplayedOpacity());
}

// ---- Transforms

Mat4 translation(float x, float y, float z = 0.0f)
{
    Mat4 m;
    Mat4::createTranslation(x, y, z, &m);
    return m;
}

// A positive angle about Z turns counterclockwise, from the x axis towards the y axis. Node
// rotation about Z goes clockwise, so reference() passes that angle with its sign changed, while
// the X and Y angles go in as they are.
Mat4 rotationAbout(const Vec3& axis, float degrees)
{
    Mat4 m;
    Mat4::createRotation(axis, degrees * kDegreesToRadians, &m);
    return m;
}

::testing::AssertionResult matricesNear(const Mat4& expected, const Mat4& actual, float tolerance = 1e-4f)
{
    for (int i = 0; i < 16; ++i) {
        // The tolerance is absolute for elements up to 1 and grows with the expected value above
        // that: at the default, an expected 200 may be off by 0.02. A fixed limit would be too
        // strict for large translations in float.
        if (std::fabs(expected.m[i] - actual.m[i]) > tolerance * std::max(1.0f, std::fabs(expected.m[i])))
            return ::testing::AssertionFailure()
                   << "element " << i << ": expected " << expected.m[i] << ", got " << actual.m[i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult pointsNear(const Vec2& expected, const Vec2& actual)
{
    if (std::fabs(expected.x - actual.x) > 1e-3f || std::fabs(expected.y - actual.y) > 1e-3f)
        return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), got ("
                                             << actual.x << ", " << actual.y << ")";
    return ::testing::AssertionSuccess();
}

// Everything that places a node, and the node-to-parent matrix composed from it by plain matrix products.
struct Placement
{
    const char* what;
    Vec2 position;
    float positionZ = 0.0f;
    Size size;
    Vec2 anchor;
    bool ignoreAnchor = false;
    Vec3 rotation;           // X, Y, and the Z rotation of the X axis
    // NAN stands for "same as the Z angle in rotation". It compares unequal even to itself, so the
    // code has to ask with std::isnan().
    float rotationZ_Y = NAN; // the Z rotation of the Y axis when it differs
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Vec2 skew;

    void applyTo(Node* node) const
    {
        node->setContentSize(size);
        node->setAnchorPoint(anchor);
        node->setIgnoreAnchorPointForPosition(ignoreAnchor);
        node->setPosition(position);
        node->setPositionZ(positionZ);
        node->setRotation3D(rotation);
        // Has to follow setRotation3D(), which sets both Z parts. In the other order the separate
        // angle would be overwritten.
        if (!std::isnan(rotationZ_Y))
            node->setRotationSkewY(rotationZ_Y);
        node->setScaleX(scale.x);
        node->setScaleY(scale.y);
        node->setScaleZ(scale.z);
        node->setSkewX(skew.x);
        node->setSkewY(skew.y);
    }

    Mat4 reference() const
    {
        const Vec2 anchorInPoints(size.width * anchor.x, size.height * anchor.y);
        // Ignoring the anchor adds back what the last factor of the product subtracts. With
        // position (10, 20), size 40 × 20 and anchor (1, 1) the origin is (50, 40), and taking off
        // (40, 20) puts the lower left corner at (10, 20) itself. Rotation and scale still work
        // about the anchor.
        const Vec2 origin = ignoreAnchor ? position + anchorInPoints : position;
        // The right-hand factor acts first, so the node turns about X, then about Y, and the Z
        // turn below is put in front of both.
        Mat4 turn = rotationAbout(Vec3(0, 1, 0), rotation.y) * rotationAbout(Vec3(1, 0, 0), rotation.x);
        if (std::isnan(rotationZ_Y) || rotationZ_Y == rotation.z) {
            // Clockwise about Z.
            turn = rotationAbout(Vec3(0, 0, 1), -rotation.z) * turn;
        } else {
            // Each axis turns clockwise by its own angle.
            Mat4 mix;
            // The matrix is stored by columns, so elements 0 and 1 say where the x axis goes, and
            // 4 and 5 where the y axis goes. With angles 30 in rotation.z and 10 here, x goes to
            // (0.985, -0.174) and y to (0.5, 0.866). With equal angles this would be the plain
            // clockwise turn.
            mix.m[0] = std::cos(rotationZ_Y * kDegreesToRadians);
            mix.m[1] = -std::sin(rotationZ_Y * kDegreesToRadians);
            mix.m[4] = std::sin(rotation.z * kDegreesToRadians);
            mix.m[5] = std::cos(rotation.z * kDegreesToRadians);
            turn = mix * turn;
        }
        Mat4 scaling;
        Mat4::createScale(scale, &scaling);
        Mat4 skewing;
        // The elements not written here rely on a new Mat4 being the identity. Element 1 lifts y
        // in proportion to x, and element 4 shifts x in proportion to y: a skew x of 20° moves a
        // point at height 1 by 0.364.
        skewing.m[1] = std::tan(skew.y * kDegreesToRadians);
        skewing.m[4] = std::tan(skew.x * kDegreesToRadians);
        // Read from right to left for a point: the anchor moves to the origin, then skew, scale
        // and turn act about it, and last the result goes to its place in the parent. Swapping
        // scale and skew, or moving the anchor step, gives a different matrix.
        return translation(origin.x, origin.y, positionZ) * turn * scaling * skewing *
               translation(-anchorInPoints.x, -anchorInPoints.y);
    }
};

// Placements from the plain 2D ones to every setter at once (3D rotations, a z scale, a z position). Each case
// leaves the members after its last one at their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
std::vector<Placement> placementCases()
{
    // The size must match the last index below. The tree test pairs this list with itself under
    // three root transforms, so 10 cases make 300 trees, and one more case would make 363.
    Placement cases[10];
    cases[0] = {"position", {10, 20}};
    cases[1] = {"anchor", {10, 20}, 0, {40, 20}, {0.5f, 0.25f}};
    cases[2] = {"ignoring the anchor", {10, 20}, 0, {40, 20}, {1, 1}, true};
    cases[3] = {"rotation", {10, 20}, 0, {40, 20}, {0.5f, 0.5f}, false, {0, 0, 30}};
    cases[4] = {"unequal skew-rotation", {3, 4}, 0, {10, 10}, {0.5f, 0.5f}, false, {0, 0, 30}, 10};
    cases[5] = {"scale", {3, 4}, 0, {10, 10}, {0, 0}, false, {}, NAN, {2, -3, 4}};
    cases[6] = {"skew", {3, 4}, 0, {10, 6}, {0.5f, 0.5f}, false, {}, NAN, {1, 1, 1}, {20, -10}};
    cases[7] = {"rotation in 3D", {3, 4}, 7, {10, 6}, {0.5f, 0.5f}, false, {10, 20, 30}};
    cases[8] = {"3D rotation with skew-rotation", {3, 4}, 7, {10, 6}, {0.5f, 0.5f}, false, {10, 20, 0}, 40};
    cases[9] = {"everything", {-5, 9}, 2, {8, 12}, {0.25f, 0.75f}, true, {15, -25, 35}, 50, {1.5f, 0.5f, 2}, {5, 15}};
    return std::vector<Placement>(std::begin(cases), std::end(cases));
}
#pragma GCC diagnostic pop

TEST_F(NodeTest, NodeToParentTransformEqualsTheComposedPlacement)
{
    for (const Placement& c : placementCases()) {
        SCOPED_TRACE(c.what);
        Node* node = Node::create();
        c.applyTo(node);
        const Mat4& transform = node->getNodeToParentTransform();
        EXPECT_TRUE(matricesNear(c.reference(), transform));
        // Checks the inverse by multiplying it back, so it does not need a second formula for the
        // inverse.
        EXPECT_TRUE(matricesNear(Mat4::IDENTITY, node->getParentToNodeTransform() * transform));
        const AffineTransform affine = node->getNodeToParentAffineTransform();
        // The affine form holds just the 2D part of the matrix. The two are therefore compared
        // through a point in the plane, not element by element, which also works for the
        // placements with 3D rotation.
        EXPECT_TRUE(pointsNear(PointApplyTransform(Vec2(3, 5), transform),
                               PointApplyAffineTransform(Vec2(3, 5), affine)));
    }
}

TEST_F(NodeTest, RotationSettersKeepTheQuaternionAndAnglesInStep)
{
    Node* node = Node::create();
    node->setRotationSkewX(30);
    EXPECT_TRUE(node->getRotationQuat().isIdentity()) << "unequal parts: the matrix mixes them, not the quaternion";
    node->setRotationSkewY(30);
    // A quaternion holds half the angle, and clockwise is negative about Z: 30° becomes sin(-15°)
    // = -0.259. Setting the X part alone left the Y part at 0, and no single Z turn describes two
    // different angles.
    EXPECT_NEAR(std::sin(-15 * kDegreesToRadians), node->getRotationQuat().z, 1e-6f) << "equal parts: a Z turn";
    EXPECT_FLOAT_EQ(30, node->getRotation());

    Node* turned = Node::create();
    turned->setRotationQuat(Quaternion(Vec3(0, 0, 1), -45 * kDegreesToRadians));
    const Vec3 angles = turned->getRotation3D();
    EXPECT_NEAR(0, angles.x, 1e-4f);
    EXPECT_NEAR(0, angles.y, 1e-4f);
    EXPECT_NEAR(45, angles.z, 1e-4f);
    EXPECT_NEAR(45, turned->getRotationSkewY(), 1e-4f);
    node->setRotation(45);
    // Compares the two ways in: one node was given 45° as an angle, the other as a quaternion of
    // -45° about Z, and both must end up with the same matrix.
    EXPECT_TRUE(matricesNear(node->getNodeToParentTransform(), turned->getNodeToParentTransform()));

    node->setScale(2, 3);
    node->setScaleZ(5);
    node->setScale(2, 3);
    EXPECT_EQ(5, node->getScaleZ()) << "the two-factor form leaves Z";
    // With unequal factors, the single-value getter gives the X factor.
    EXPECT_EQ(2, node->getScale());
}

TEST_F(NodeTest, PointConversionsFollowTheTreeAndRoundTrip)
{
    // root at (100, 50) scaled 2 ── mid at (20, 0), 10 × 10 anchored at its centre, turned 90° ── leaf at (3, 4)
    Node* root = Node::create();
    root->setPosition(100, 50);
    root->setScale(2);
    Node* mid = Node::create();
    mid->setContentSize(Size(10, 10));
    mid->setAnchorPoint(Vec2(0.5f, 0.5f));
    mid->setPosition(20, 0);
    mid->setRotation(90);
    Node* leaf = Node::create();
    leaf->setPosition(3, 4);
    leaf->setSkewX(10);
    mid->addChild(leaf);
    root->addChild(mid);

    // The anchor of mid is the point its position places: (100, 50) + 2 × (20, 0) = (140, 50).
    // Neither its size nor its turn matters for that point.
    EXPECT_TRUE(pointsNear(Vec2(140, 50), mid->convertToWorldSpaceAR(Vec2::ZERO)));
    // Relative to mid's anchor at (5, 5), the leaf's (3, 4) is (-2, -1). The clockwise quarter
    // turn takes (x, y) to (y, -x), giving (-1, 2). Adding (20, 0) gives (19, 2), and root doubles
    // and shifts that to (138, 54).
    EXPECT_TRUE(pointsNear(Vec2(138, 54), leaf->convertToWorldSpace(Vec2::ZERO)));
    EXPECT_TRUE(pointsNear(Vec2::ZERO, mid->convertToNodeSpaceAR(Vec2(140, 50))));
    for (const Vec2& p : {Vec2(0, 0), Vec2(-7, 3), Vec2(250, -40)}) {
        EXPECT_TRUE(pointsNear(p, leaf->convertToWorldSpace(leaf->convertToNodeSpace(p))));
        EXPECT_TRUE(pointsNear(leaf->convertToNodeSpace(p),
                               PointApplyAffineTransform(p, leaf->getWorldToNodeAffineTransform())));
    }

    const Mat4 toRoot = mid->getNodeToParentTransform() * leaf->getNodeToParentTransform();
    // With an ancestor given, the product ends in that ancestor's own space, so root's position
    // and scale are not part of it. With null it runs up to the world and takes root's transform
    // in as well.
    EXPECT_TRUE(matricesNear(toRoot, leaf->getNodeToParentTransform(root)));
    EXPECT_TRUE(matricesNear(root->getNodeToParentTransform() * toRoot, leaf->getNodeToParentTransform(nullptr)));
    EXPECT_TRUE(matricesNear(leaf->getNodeToWorldTransform(), leaf->getNodeToParentTransform(nullptr)));
    const AffineTransform affineToRoot = leaf->getNodeToParentAffineTransform(root);
    EXPECT_TRUE(pointsNear(PointApplyTransform(Vec2(1, 2), toRoot),
                           PointApplyAffineTransform(Vec2(1, 2), affineToRoot)));

    // A 10 × 20 box turned 90° clockwise about its corner lies right of and below its position.
    Node* box = Node::create();
    box->setContentSize(Size(10, 20));
    box->setPosition(5, 5);
    box->setRotation(90);
    // The quarter turn takes the far corner (10, 20) to (20, -10). Moved by (5, 5), the box spans
    // x from 5 to 25 and y from -5 to 5, so width and height change places and the origin falls
    // below the position.
    const Rect bounds = box->getBoundingBox();
    EXPECT_TRUE(pointsNear(Vec2(5, -5), bounds.origin));
    EXPECT_TRUE(pointsNear(Vec2(20, 10), Vec2(bounds.size.width, bounds.size.height)));
}

TEST_F(NodeTest, NormalizedPositionFollowsTheParentsSizeAtEachVisit)
{
    Node* parent = Node::create();
    parent->setContentSize(Size(200, 100));
    Node* child = Node::create();
    child->setPositionNormalized(Vec2(0.5f, 0.5f));
    parent->addChild(child);

    // The fraction is turned into points during the visit, so the position is checked after one
    // and not right after the setter. Plain nodes draw nothing, which is why a null renderer will
    // do.
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(100, 50), child->getPosition());
    parent->setContentSize(Size(400, 100));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(200, 50), child->getPosition());

    // setPosition with the current point changes nothing; another point ends normalized positioning.
    child->setPosition(200, 50);
    parent->setContentSize(Size(40, 10));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // Half of 40 × 10. The position still follows the parent, so setting the point it already had
    // did not switch the fraction off.
    EXPECT_EQ(Vec2(20, 5), child->getPosition());
    child->setPosition(1, 1);
    parent->setContentSize(Size(80, 10));
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(1, 1), child->getPosition());

    // A root has no size to take a fraction of: it keeps its position until it has a parent.
    Node* root = Node::create();
    root->setPosition(7, 8);
    root->setPositionNormalized(Vec2(0.5f, 1));
    root->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ(Vec2(7, 8), root->getPosition());
    parent->addChild(root);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // The fraction was remembered while the node had no parent. Now 0.5 × 80 and 1 × 10 give (40,
    // 10).
    EXPECT_EQ(Vec2(40, 10), root->getPosition());
}

TEST_F(NodeTest, AdditionalAndReplacedTransformsKeepTheCachesConsistent)
{
    Node* node = Node::create();
    node->setPosition(10, 0);
    // A copy, not a reference: the getter's result changes with the node, and the later checks
    // need the matrix as it was here.
    const Mat4 base = node->getNodeToParentTransform();

    // Removing what was never set leaves the transform alone.
    node->setAdditionalTransform(nullptr);
    EXPECT_TRUE(matricesNear(base, node->getNodeToParentTransform()));

    const Mat4 extra = rotationAbout(Vec3(0, 0, 1), 90);
    node->setAdditionalTransform(extra);
    // The extra transform is the right-hand factor, so it acts on local points before the node's
    // own placement. The point (1, 0) turns to (0, 1) and then moves by (10, 0) to (10, 1).
    EXPECT_TRUE(matricesNear(base * extra, node->getNodeToParentTransform()));
    EXPECT_TRUE(pointsNear(Vec2(10, 1), node->convertToWorldSpace(Vec2(1, 0))));
    node->setPosition(20, 0);
    EXPECT_TRUE(matricesNear(translation(20, 0) * extra, node->getNodeToParentTransform())) << "kept across changes";
    // Replaces the quarter turn instead of adding to it, so the result is a plain move by (20, 5)
    // with no rotation left.
    node->setAdditionalTransform(AffineTransform(1, 0, 0, 1, 0, 5));
    EXPECT_TRUE(matricesNear(translation(20, 5), node->getNodeToParentTransform()));
    node->setAdditionalTransform(nullptr);
    EXPECT_TRUE(matricesNear(translation(20, 0), node->getNodeToParentTransform()));
    // The inverse has to be rebuilt when the extra transform goes away, or points would still be
    // converted with the old one.
    EXPECT_TRUE(matricesNear(translation(-20, 0), node->getParentToNodeTransform()));

    // A replaced transform also replaces its inverse.
    node->setNodeToParentTransform(translation(0, 30));
    EXPECT_TRUE(matricesNear(translation(0, -30), node->getParentToNodeTransform()));
    EXPECT_TRUE(pointsNear(Vec2(0, 30), node->convertToWorldSpace(Vec2::ZERO)));
}

// ---- Visiting

// A node that records its draws, with the transform it was given, into a shared log.
class DrawRecorder : public Node
{
public:
    // The log is borrowed and must be alive at each visit. These nodes stay in the pool until
    // TearDown, after a test's local log is gone, so they must not be drawn from there.
    static DrawRecorder* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* node = new DrawRecorder(log);
        node->setName(name);
        node->autorelease();
        return node;
    }

    void draw(Renderer*, const Mat4& transform, uint32_t flags) override
    {
        m_log->push_back(getName());
        lastTransform = transform;
        lastFlags = flags;
    }

    Mat4 lastTransform;
    uint32_t lastFlags = 0;

private:
    explicit DrawRecorder(std::vector<std::string>* log) : m_log(log) {}
    std::vector<std::string>* m_log;
};

TEST_F(NodeTest, VisitDrawsChildrenBehindThenSelfThenTheRest)
{
    std::vector<std::string> log;
    Node* parent = DrawRecorder::create("parent", &log);
    const std::pair<const char*, int> children[] = {{"z0", 0}, {"z3", 3}, {"zm1", -1}, {"zm2", -2}};
    for (const auto& [name, z] : children)
        parent->addChild(DrawRecorder::create(name, &log), z);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // The first visit sorts the children by itself. Those with a negative z come before the
    // parent, lowest first. A child at z 0 counts as in front, so it is drawn after the parent.
    EXPECT_EQ((std::vector<std::string>{"zm2", "zm1", "parent", "z0", "z3"}), log);

    // A camera that does not see the parent skips its draw, not its children.
    Camera* camera = Camera::create();
    camera->setCameraFlag(2);
    // The mask goes to z0 alone, and false keeps it from spreading to children. The parent and its
    // other children keep their default mask, which this camera does not match.
    parent->getChildByName("z0")->setCameraMask(2, false);
    log.clear();
    Camera::setVisitingCamera(camera);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    // The visiting camera is shared state. Left set, it would filter the next visit here and those
    // of later tests, and it would point to a camera the pool releases.
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(std::vector<std::string>{"z0"}, log);

    parent->setVisible(false);
    log.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty());
}

// A visit hands each node the product of its parent's transform and its own, whether both are 2D (the short product)
// or either has a 3D part or perspective (the full one).
TEST_F(NodeTest, VisitedTransformsAreTheProductsOfTheTree)
{
    Mat4 perspective;
    Mat4::createPerspective(60.0f, 1.5f, 1.0f, 100.0f, &perspective);
    Mat4 scale;
    Mat4::createScale(2.0f, 0.5f, 1.0f, &scale);
    // The three roots pick the kind of product: the first two stay in the plane, so the placement
    // decides whether the short form applies, while perspective rules the short form out even
    // above plain 2D nodes.
    const std::pair<const char*, Mat4> roots[] = {{"identity", Mat4::IDENTITY},
                                                  {"2D", translation(7, -3) * scale},
                                                  {"perspective", perspective * translation(0, 0, -20)}};
    std::vector<std::string> log;
    for (const auto& [rootName, root] : roots) {
        for (const Placement& outer : placementCases()) {
            for (const Placement& inner : placementCases()) {
                SCOPED_TRACE(std::string(rootName) + " / " + outer.what + " / " + inner.what);
                DrawRecorder* parent = DrawRecorder::create("parent", &log);
                DrawRecorder* child = DrawRecorder::create("child", &log);
                outer.applyTo(parent);
                inner.applyTo(child);
                parent->addChild(child);
                parent->visit(nullptr, root, 0);
                // The expected matrix is built by full products from reference(), independent of
                // the path the visit chose, so a shortcut taken where it does not hold shows up as
                // a difference.
                EXPECT_TRUE(matricesNear(root * outer.reference(), parent->lastTransform));
                EXPECT_TRUE(matricesNear(root * outer.reference() * inner.reference(), child->lastTransform));
            }
        }
    }
}

TEST_F(NodeTest, VisitsMarkTheFrameDirtyOnlyForChanges)
{
    const Director* director = Director::getInstance();
    std::vector<std::string> log;
    Node* parent = Node::create();
    auto* child = DrawRecorder::create("child", &log);
    child->setPosition(1, 2);
    parent->addChild(child);
    Camera* blind = Camera::create();
    blind->setCameraFlag(4);
    auto visit = [parent] { parent->visit(nullptr, Mat4::IDENTITY, 0); };

    const struct
    {
        const char* what;
        std::function<void()> step;
        // How far the director's counter must rise during the step. The steps build on each other,
        // as each starts from the tree the one before it left, so they cannot be reordered or
        // dropped one by one.
        int marks;
    } steps[] = {
        {"first visit: each node builds its matrix and its model-view; the children were added in order, so the first "
         "sort moves and marks nothing",
         visit, 4},
        {"nothing changed", visit, 0},
        {"setVisible with the current value", [child] { child->setVisible(true); }, 0},
        {"hiding", [child] { child->setVisible(false); }, 1},
        {"showing", [child] { child->setVisible(true); }, 1},
        {"the visit after showing", visit, 2},
        {"the parent moves: the child's model-view follows without marks of its own",
         [parent, visit] {
             parent->setPosition(10, 0);
             visit();
         },
         2},
        {"a camera that does not see the change",
         [child, blind] {
             // The move marks nothing by itself, since the marks come when a visit rebuilds the
             // matrices. A visit through a camera that does not see the child must leave the
             // change pending, or the next step would find no work and the frame would not be
             // redrawn.
             child->setPosition(5, 5);
             Camera::setVisitingCamera(blind);
             child->visit(nullptr, Mat4::IDENTITY, 0);
             Camera::setVisitingCamera(nullptr);
         },
         0},
        {"the change waits for a camera that sees it", visit, 2},
        {"an additional transform", [child, visit] {
             child->setAdditionalTransform(translation(0, 1));
             visit();
         },
         2},
        {"a colour", [child] { child->setColor(Color3B(1, 2, 3)); }, 1},
    };
    for (const auto& s : steps) {
        // The counter keeps running through the whole test, so each step is judged by the
        // difference.
        const int32_t before = detail::DirectorTestAccess::dirtyDrawCount(director);
        s.step();
        EXPECT_EQ(s.marks, detail::DirectorTestAccess::dirtyDrawCount(director) - before) << s.what;
    }
    // The parent stands at (10, 0) and the child at (5, 5), which gives (15, 5). The extra
    // transform moves the child's contents by a further (0, 1).
    EXPECT_TRUE(matricesNear(translation(15, 5) * translation(0, 1), child->lastTransform))
        << "the child draws with its parent's model-view times its own";
}

// A rectangle of its content size in its displayed colour, queued as a quad command.
class QuadNode : public Node
{
public:
    // Setting the program state needs a working GL context, so these nodes are made in
    // NodePixelTest, after its SetUp has run.
    static QuadNode* create(const Size& size, const Color3B& color)
    {
        auto* node = new QuadNode();
        node->setContentSize(size);
        node->setColor(color);
        node->setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionColorNoMVP));
        node->autorelease();
        return node;
    }

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override
    {
        const float w = getContentSize().width;
        const float h = getContentSize().height;
        m_quad.tl.vertices = Vec3(0, h, 0);
        m_quad.bl.vertices = Vec3(0, 0, 0);
        m_quad.tr.vertices = Vec3(w, h, 0);
        m_quad.br.vertices = Vec3(w, 0, 0);
        // Takes the displayed colour and opacity, not the node's own, so that the effect of a
        // cascade can be seen in the pixels. They are read anew at each draw.
        m_quad.tl.colors = m_quad.bl.colors = m_quad.tr.colors = m_quad.br.colors =
            Color4B(getDisplayedColor(), getDisplayedOpacity());
        // The corners stay in the node's own coordinates, from 0 to its content size, and the
        // transform from the visit goes along in the command to place them.
        m_command.init(getGlobalZOrder(), 0u, getGLProgramState(), BlendFunc::DISABLE, &m_quad, 1, transform, flags);
        renderer->addCommand(&m_command);
    }

private:
    // The quad and the command are members because the renderer gets pointers to them and uses
    // them in render(), after draw() has returned. The node must live that long, and a second draw
    // before render() would overwrite the first.
    V3F_C4B_T2F_Quad m_quad;
    QuadCommand m_command;
};

// Adds a 32 × 32 GL surface and a renderer to the fixture, for tests that read pixels back.
class NodePixelTest : public NodeTest
{
protected:
    void SetUp() override
    {
        NodeTest::SetUp();
        // A failure here ends SetUp and keeps the test body from running, so nothing below makes
        // GL calls without a context.
        ASSERT_TRUE(m_gl.isValid());
        Configuration::getInstance()->gatherGPUInfo();
        m_gl.loadPixelProjection();
        m_renderer.initGLView();
        m_renderer.setClearColor(Color4F(0, 0, 0, 1));
    }

    void drawTree(Node* root)
    {
        m_renderer.clear();
        // The visit just queues commands, and render() then draws them. Clearing comes first, so
        // that no pixel of an earlier tree is left where the new one draws nothing.
        root->visit(&m_renderer, Mat4::IDENTITY, 0);
        m_renderer.render();
    }

    // The order of the two members matters. They are destroyed in reverse, so the renderer goes
    // while the GL context still exists. TearDown runs before both, so the nodes are released
    // earlier still.
    test::HeadlessGL m_gl{32, 32};
    Renderer m_renderer;
};

TEST_F(NodePixelTest, VisitedQuadsLandWhereTheTreePlacesThem)
{
    // root at (4, 4) scaled 2 ── red 4 × 4 ── green 4 × 4 behind it (z −1)
    //                                      ├─ blue 4 × 2, turned 90° about its corner at (1, 4), in front (z 1)
    //                                      └─ white 2 × 2 centred on red's top-right corner, in a yellow cascade
    Node* root = Node::create();
    root->setPosition(4, 4);
    root->setScale(2);
    QuadNode* red = QuadNode::create(Size(4, 4), Color3B(255, 0, 0));
    QuadNode* green = QuadNode::create(Size(4, 4), Color3B(0, 255, 0));
    QuadNode* blue = QuadNode::create(Size(4, 2), Color3B(0, 0, 255));
    // In red's space the turned box covers x from 1 to 3 and y from 0 to 4. Root doubles that and
    // adds 4, so on screen blue takes x from 6 to 10 and y from 4 to 12, the full height of red.
    blue->setPosition(1, 4);
    blue->setRotation(90);
    QuadNode* white = QuadNode::create(Size(2, 2), Color3B(255, 255, 255));
    white->setAnchorPoint(Vec2(0.5f, 0.5f));
    // The fraction (1, 1) of red's 4 × 4 is its corner (4, 4). With the centre as anchor, white
    // covers 3 to 5 both ways, which is 10 to 14 on screen and reaches past red's edge at 12.
    white->setPositionNormalized(Vec2(1, 1));
    red->addChild(blue, 1);
    red->addChild(green, -1);
    red->addChild(white, 2);
    root->addChild(red);
    red->setCascadeColorEnabled(true);
    // Red's own colour becomes yellow after the children have joined, so the cascade has to reach
    // them from here. Green stays green under yellow, so a pixel of it at (5, 5) would show that
    // it was drawn in front.
    red->setColor(Color3B(255, 255, 0));

    drawTree(root);
    const struct
    {
        int x, y;
        std::array<int, 4> rgba;
    } probes[] = {
        {2, 2, {0, 0, 0, 255}},       // outside everything
        {5, 5, {255, 255, 0, 255}},   // red (tinted yellow), green hidden behind it
        {11, 5, {255, 255, 0, 255}},  // right of blue
        {7, 5, {0, 0, 0, 255}},       // blue × yellow cascade: blue has no red or green
        {9, 11, {0, 0, 0, 255}},      // blue's far end
        {13, 13, {255, 255, 0, 255}}, // white under the yellow cascade, past red's corner
        {15, 15, {0, 0, 0, 255}},     // past white
    };
    for (const auto& p : probes)
        EXPECT_EQ(p.rgba, test::readPixel(p.x, p.y)) << p.x << ", " << p.y;

    // Without the cascade blue shows blue; hidden nodes draw nothing.
    red->setCascadeColorEnabled(false);
    white->setVisible(false);
    drawTree(root);
    // This pixel was black under the yellow cascade. It shows blue now, so switching the cascade
    // off also gave the child its own colour back.
    EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), test::readPixel(7, 5));
    EXPECT_EQ((std::array<int, 4>{0, 0, 0, 255}), test::readPixel(13, 13));
}

TEST_F(NodeTest, ScreenPointsHitRectanglesThroughTheCamera)
{
    test::ScopedMainScreen screen(64, 64, 1);
    test::HeldGLView view(true);
    // The window must be 64 × 64 points for the rest to hold, as the test gives screen points and
    // world points of the plane z = 0 by the same numbers.
    ASSERT_TRUE(Size(64, 64).equals(Director::getInstance()->getWinSize()));
    Camera* camera = Camera::create();
    Node* node = Node::create();
    node->setPosition(20, 10);
    node->setRotation(90);
    const Mat4 worldToLocal = node->getWorldToNodeTransform();
    const Rect rect(0, 0, 8, 4);

    Vec3 hit;
    // Local (2, 1) is world (21, 8) under the clockwise quarter turn.
    EXPECT_TRUE(isScreenPointInRect(Vec2(21, 8), camera, worldToLocal, rect, &hit));
    EXPECT_TRUE(pointsNear(Vec2(2, 1), Vec2(hit.x, hit.y)));
    // From the node's position (20, 10) this point is off by (-1, -2), which the turn takes back
    // to local (2, -1). It lies just below the rectangle's lower edge, on the plane but outside.
    EXPECT_FALSE(isScreenPointInRect(Vec2(19, 8), camera, worldToLocal, rect, nullptr));
    // Without a camera there is no ray to cast, so the answer is false. The null in the last place
    // is allowed and means that the caller does not want the hit point.
    EXPECT_FALSE(isScreenPointInRect(Vec2(21, 8), nullptr, worldToLocal, rect, nullptr));
    // A rectangle without width has no area to hit.
    EXPECT_FALSE(isScreenPointInRect(Vec2(21, 8), camera, worldToLocal, Rect(0, 0, 0, 4), nullptr));
    // A plane that contains the ray is never hit.
    EXPECT_FALSE(isScreenPointInRect(Vec2(21, 8), camera, rotationAbout(Vec3(1, 0, 0), 90), rect, nullptr));
}

} // namespace
} // namespace gx
