// Node: child ordering, life cycle with script events, update ticks, visiting and name paths.
#include "gx/scene/node.h"

#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/script_event.h"
#include "gx/runtime/director.h"
#include "gx/scene/camera.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// Records the node events with the node's name and action code.
class NodeEventRecorder : public test::RecordingScriptEngine
{
public:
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
            nodeEvents.emplace_back(data->node->getName(), *data->action);
        }
        return RecordingScriptEngine::sendEvent(event);
    }

    std::vector<std::pair<std::string, int>> nodeEvents;
};

// A node that records its draws into a shared log.
class DrawRecorder : public Node
{
public:
    static DrawRecorder* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* node = new DrawRecorder(log);
        node->setName(name);
        node->autorelease();
        return node;
    }

    void draw(Renderer*, const Mat4&, uint32_t) override { m_log->push_back(getName()); }

private:
    explicit DrawRecorder(std::vector<std::string>* log) : m_log(log) {}
    std::vector<std::string>* m_log;
};

Node* named(const std::string& name)
{
    Node* node = Node::create();
    node->setName(name);
    return node;
}

std::vector<std::string> childNames(const Node* parent)
{
    std::vector<std::string> names;
    for (const Node* child : parent->getChildren())
        names.push_back(child->getName());
    return names;
}

class NodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        m_engine = NodeEventRecorder::install();
    }

    void TearDown() override
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    NodeEventRecorder* m_engine = nullptr;
};

TEST_F(NodeTest, SortsChildrenByLocalZOrderThenArrival)
{
    Node* parent = Node::create();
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

TEST_F(NodeTest, LifeCycleRunsThroughTheTreeWithScriptEventsAfterChildren)
{
    Node* root = named("root");
    Node* a = named("a");
    a->addChild(named("a1"));
    root->addChild(a);
    root->addChild(named("b"));
    const int attachedBefore = Node::getAttachedNodeCount();

    root->onEnter();
    root->onEnter();
    EXPECT_EQ(attachedBefore + 4, Node::getAttachedNodeCount()) << "a second onEnter counts the root only once";
    EXPECT_TRUE(root->isRunning() && a->isRunning() && a->getChildByName("a1")->isRunning());

    m_engine->nodeEvents.clear();
    root->onExit();
    EXPECT_EQ(attachedBefore, Node::getAttachedNodeCount());
    EXPECT_FALSE(root->isRunning() || a->isRunning() || a->getChildByName("a1")->isRunning());
    const std::vector<std::pair<std::string, int>> exits = {
        {"a1", kNodeOnExit}, {"a", kNodeOnExit}, {"b", kNodeOnExit}, {"root", kNodeOnExit}};
    EXPECT_EQ(exits, m_engine->nodeEvents);

    m_engine->nodeEvents.clear();
    root->onEnter();
    root->onEnterTransitionDidFinish();
    Node* late = named("late");
    root->addChild(late);
    const std::vector<std::pair<std::string, int>> expected = {
        {"a1", kNodeOnEnter},
        {"a", kNodeOnEnter},
        {"b", kNodeOnEnter},
        {"root", kNodeOnEnter},
        {"a1", kNodeOnEnterTransitionDidFinish},
        {"a", kNodeOnEnterTransitionDidFinish},
        {"b", kNodeOnEnterTransitionDidFinish},
        {"root", kNodeOnEnterTransitionDidFinish},
        {"late", kNodeOnEnter},
        {"late", kNodeOnEnterTransitionDidFinish},
    };
    EXPECT_EQ(expected, m_engine->nodeEvents);

    m_engine->nodeEvents.clear();
    root->removeChild(late, true);
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(nullptr, late->getParent());
    const std::vector<std::pair<std::string, int>> removal = {
        {"late", kNodeOnExitTransitionDidStart}, {"late", kNodeOnExit}, {"late", kNodeOnCleanup}};
    EXPECT_EQ(removal, m_engine->nodeEvents);
    root->onExit();
}

TEST_F(NodeTest, CleanupTellsTheScriptParentFirst)
{
    Node* root = named("root");
    Node* a = named("a");
    a->addChild(named("a1"));
    root->addChild(a);
    root->addChild(named("b"));

    root->cleanup();
    const std::vector<std::pair<std::string, int>> expected = {
        {"root", kNodeOnCleanup}, {"a", kNodeOnCleanup}, {"a1", kNodeOnCleanup}, {"b", kNodeOnCleanup}};
    EXPECT_EQ(expected, m_engine->nodeEvents);
}

TEST_F(NodeTest, ScriptUpdateHandlerReceivesTicksUntilUnscheduled)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    Node* node = named("ticking");
    node->onEnter();

    node->scheduleUpdateWithPriorityLua(7, 0);
    node->scheduleUpdateWithPriorityLua(8, 0);
    EXPECT_EQ(std::vector<int>{7}, m_engine->removedHandlers) << "the first handler is released";

    scheduler->update(0.25f);
    ASSERT_EQ(1u, m_engine->ticks.size());
    EXPECT_EQ(8, m_engine->ticks[0].handler);
    EXPECT_FLOAT_EQ(0.25f, m_engine->ticks[0].elapse);

    node->unscheduleUpdate();
    scheduler->update(0.25f);
    EXPECT_EQ(1u, m_engine->ticks.size());
    EXPECT_EQ((std::vector<int>{7, 8}), m_engine->removedHandlers);
    node->onExit();
}

TEST_F(NodeTest, VisitDrawsChildrenBehindThenSelfThenTheRest)
{
    std::vector<std::string> log;
    Node* parent = DrawRecorder::create("parent", &log);
    const std::pair<const char*, int> children[] = {{"z0", 0}, {"z3", 3}, {"zm1", -1}, {"zm2", -2}};
    for (const auto& [name, z] : children)
        parent->addChild(DrawRecorder::create(name, &log), z);

    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ((std::vector<std::string>{"zm2", "zm1", "parent", "z0", "z3"}), log);

    // A camera that does not see the parent skips its draw, not its children.
    Camera* camera = Camera::create();
    camera->setCameraFlag(2);
    parent->getChildByName("z0")->setCameraMask(2, false);
    log.clear();
    Camera::setVisitingCamera(camera);
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    Camera::setVisitingCamera(nullptr);
    EXPECT_EQ(std::vector<std::string>{"z0"}, log);

    parent->setVisible(false);
    log.clear();
    parent->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(NodeTest, EnumerateChildrenFollowsNamePaths)
{
    // root ── a ── b
    //      │    └─ c
    //      └─ b ── a ── b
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

    auto pathOf = [root](const Node* node) {
        std::string path;
        for (; node && node != root; node = node->getParent())
            path = "/" + node->getName() + path;
        return path;
    };
    const struct
    {
        const char* pattern;
        std::vector<std::string> found;
    } cases[] = {
        {"a", {"/a"}},
        {"a/b", {"/a/b"}},
        {"//b", {"/b", "/a/b", "/b/a/b"}},
        {"//a/b", {"/a/b", "/b/a/b"}},
        {"a/..", {"/b/a"}},
        {"x", {}},
        {"//", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> found;
        root->enumerateChildren(c.pattern, [&](Node* node) {
            found.push_back(pathOf(node));
            return false;
        });
        EXPECT_EQ(c.found, found) << c.pattern;
    }

    int calls = 0;
    root->enumerateChildren("//b", [&](Node*) { return ++calls == 1; });
    EXPECT_EQ(1, calls) << "true stops the search";
}

} // namespace
} // namespace gx
