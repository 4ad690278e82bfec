// ProtectedNode: the second list of children, kept apart from the ordinary calls and interleaved when visited.
#include "gx/scene/protected_node.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// Records node events as "<action>:<name>" and may report them handled.
class NodeEventLog : public test::RecordingScriptEngine
{
public:
    // Makes this engine the current one before handing back the raw pointer; tests read through
    // that pointer until TearDown removes the engine.
    static NodeEventLog* install()
    {
        auto* engine = new NodeEventLog();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    int sendEvent(ScriptEvent* event) override
    {
        if (event->type == kNodeEvent) {
            auto* data = static_cast<NodeEventData*>(event->data);
            // Indexed by the raw action value, so the order must match the action constants: 0
            // gives "enter", 4 gives "cleanup". Reordering the names would mislabel every log the
            // tests compare.
            static const char* const kActions[] = {"enter", "exit", "enterDone", "exitStart", "cleanup"};
            log.push_back(std::string(kActions[*data->action]) + ":" + data->node->getName());
        }
        // The entry is logged before the base class decides the answer, so an event reported as
        // handled still appears in the log.
        return RecordingScriptEngine::sendEvent(event);
    }

    // Grows from installation on; a test that checks a later phase clears it first.
    std::vector<std::string> log;
};

// Logs its draws by name into a shared log.
template <class Base>
class Drawing : public Base
{
public:
    // The only way to make one, since the constructor is private. The creation reference goes to
    // the current autorelease pool, so a caller that wants the node beyond that pool must retain
    // it.
    static Drawing* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* node = new Drawing(log);
        node->init();
        node->setName(name);
        node->autorelease();
        return node;
    }

    // The renderer is never touched, which lets the tests visit with a null one. The name is
    // reached through this-> because the base depends on the template parameter.
    void draw(Renderer*, const Mat4&, uint32_t) override { m_log->push_back(this->getName()); }

private:
    explicit Drawing(std::vector<std::string>* log) : m_log(log) {}
    // Borrowed, and written only in draw: the vector may go before the node does, as in the loop
    // over cases, provided the node is not visited afterwards.
    std::vector<std::string>* m_log;
};

using DrawingNode = Drawing<Node>;
using DrawingProtectedNode = Drawing<ProtectedNode>;

// A function timer "noop" on the node, paused.
void scheduleNoop(Node* node)
{
    // The callback does nothing and the timer starts paused with a one-second interval; tests only
    // ask whether the key "noop" is still registered, which shows if cleanup reached the node.
    Director::getInstance()->getScheduler()->schedule([](float) {}, node, 1.0f, true, "noop");
}

class ProtectedNodeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        m_engine = NodeEventLog::install();
    }

    void TearDown() override
    {
        // Draining the pool first lets the test's nodes go while the engine is still installed;
        // the other way round they would be destroyed without one.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    NodeEventLog* m_engine = nullptr;
};

TEST_F(ProtectedNodeTest, VisitInterleavesBothListsAroundTheNode)
{
    using Children = std::vector<std::pair<const char*, int>>;
    // Children are listed in order of arrival, which differs from the drawing order: in the first
    // case o0 is added before o-5 yet drawn last. Zero counts as not negative, so p0 and o0 both
    // follow "self".
    const struct
    {
        const char* what;
        Children ordinary;
        Children protectedOnes;
        std::vector<std::string> order;
    } cases[] = {
        {"negative ordinary, negative protected, self, protected, ordinary",
         {{"o0", 0}, {"o-5", -5}},
         {{"p0", 0}, {"p-1", -1}},
         {"o-5", "p-1", "self", "p0", "o0"}},
        {"equal z-orders keep their order of arrival", {}, {{"p1a", 1}, {"p1b", 1}, {"p-2", -2}},
         {"p-2", "self", "p1a", "p1b"}},
        {"only protected children", {}, {{"p3", 3}, {"p-3", -3}}, {"p-3", "self", "p3"}},
        {"only ordinary children", {{"o2", 2}, {"o-2", -2}}, {}, {"o-2", "self", "o2"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> log;
        auto* node = DrawingProtectedNode::create("self", &log);
        for (const auto& [name, z] : c.ordinary)
            node->addChild(DrawingNode::create(name, &log), z);
        for (const auto& [name, z] : c.protectedOnes)
            node->addProtectedChild(DrawingNode::create(name, &log), z);
        node->visit(nullptr, Mat4::IDENTITY, 0);
        EXPECT_EQ(c.order, log) << c.what;
    }

    // A reorder with the current z-order still moves the child behind its equals.
    std::vector<std::string> log;
    auto* node = DrawingProtectedNode::create("self", &log);
    DrawingNode* first = DrawingNode::create("first", &log);
    node->addProtectedChild(first, 1);
    node->addProtectedChild(DrawingNode::create("second", &log), 1);
    // Settles the order as first, second, so the reorder below acts on a list that has already
    // been sorted and drawn.
    node->visit(nullptr, Mat4::IDENTITY, 0);
    node->reorderProtectedChild(first, 1);
    log.clear();
    node->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_EQ((std::vector<std::string>{"self", "second", "first"}), log);

    // An empty log covers the node as well as its children: hiding it skips its own draw too.
    node->setVisible(false);
    log.clear();
    node->visit(nullptr, Mat4::IDENTITY, 0);
    EXPECT_TRUE(log.empty());
}

TEST_F(ProtectedNodeTest, OrdinaryChildCallsNeverSeeProtectedChildren)
{
    ProtectedNode* node = ProtectedNode::create();
    Node* inner = Node::create();
    Node* other = Node::create();
    // The two lists use different tags, 4 and 5, so a lookup that searched the wrong list would
    // return a node instead of null.
    node->addProtectedChild(inner, 0, 4);
    node->addChild(other, 0, 5);

    EXPECT_EQ(nullptr, node->getChildByTag(4));
    EXPECT_EQ(1u, node->getChildrenCount());
    EXPECT_EQ(inner, node->getProtectedChildByTag(4));
    EXPECT_EQ(nullptr, node->getProtectedChildByTag(5));
    node->removeAllChildren();
    EXPECT_EQ(node, inner->getParent());
    EXPECT_EQ(inner, node->getProtectedChildByTag(4));

    // The tree stays a tree: a child with a parent, the node itself and its ancestors are refused.
    Node* parent = Node::create();
    parent->addChild(node);
    Node* elsewhere = Node::create();
    Node::create()->addChild(elsewhere);
    // Tag 9 is used by nothing else, so a null lookup proves the refusal. The casts give the
    // braced list a single element type, which the loop needs.
    for (Node* refused : {elsewhere, static_cast<Node*>(node), parent, static_cast<Node*>(nullptr)}) {
        node->addProtectedChild(refused, 0, 9);
        EXPECT_EQ(nullptr, node->getProtectedChildByTag(9));
    }

    // Tag 5 belongs to the ordinary child, so here it matches nothing and must leave the protected
    // list alone.
    node->removeProtectedChildByTag(5);
    EXPECT_EQ(inner, node->getProtectedChildByTag(4));
    inner->retain();
    node->removeProtectedChildByTag(4);
    EXPECT_EQ(nullptr, inner->getParent());
    EXPECT_EQ(nullptr, node->getProtectedChildByTag(4));
    inner->release();
}

TEST_F(ProtectedNodeTest, LifeCycleReachesProtectedChildrenAfterTheNodesOwnWork)
{
    auto named = [](const char* name) {
        Node* node = Node::create();
        node->setName(name);
        return node;
    };
    ProtectedNode* node = ProtectedNode::create();
    node->setName("node");
    node->addChild(named("child"));
    node->addProtectedChild(named("inner"));
    int ticks = 0;
    // The child was added without a tag, so the invalid tag finds it.
    Node* inner = node->getProtectedChildByTag(Node::INVALID_TAG);
    scheduleNoop(inner);
    inner->setOnEnterCallback([&ticks] { ++ticks; });

    node->onEnter();
    node->onEnterTransitionDidFinish();
    EXPECT_TRUE(inner->isRunning());
    EXPECT_EQ(1, ticks);
    // Both steps run ordinary children first, then the node, then protected children.
    EXPECT_EQ((std::vector<std::string>{"enter:child", "enter:node", "enter:inner", "enterDone:child",
                                        "enterDone:node", "enterDone:inner"}),
              m_engine->log);

    // One added while running, after the transition, enters and finishes at once.
    Node* late = named("late");
    node->addProtectedChild(late);
    EXPECT_TRUE(late->isRunning());

    m_engine->log.clear();
    node->onExitTransitionDidStart();
    node->onExit();
    node->cleanup();
    EXPECT_FALSE(inner->isRunning());
    EXPECT_FALSE(late->isRunning());
    // Cleanup differs from the exit steps: the node comes before its ordinary children, though
    // protected children are still last, in order of arrival.
    EXPECT_EQ((std::vector<std::string>{"exitStart:child", "exitStart:node", "exitStart:inner", "exitStart:late",
                                        "exit:child", "exit:node", "exit:inner", "exit:late", "cleanup:node",
                                        "cleanup:child", "cleanup:inner", "cleanup:late"}),
              m_engine->log);
    EXPECT_FALSE(inner->isScheduled("noop")) << "cleanup reaches protected children";

    // A protected child removed from a running node exits.
    node->onEnter();
    late->retain();
    // False skips the cleanup but not the exit, so the child must stop running all the same.
    node->removeProtectedChild(late, false);
    EXPECT_FALSE(late->isRunning());
    EXPECT_EQ(nullptr, late->getParent());
    late->release();
    node->onExit();
}

TEST_F(ProtectedNodeTest, ScriptEngineOfTypeTwoMayTakeOverTheLifeCycle)
{
    m_engine->scriptType = 2;
    ProtectedNode* node = ProtectedNode::create();
    Node* inner = Node::create();
    node->addProtectedChild(inner);
    // A result of 1 reports the event as handled: onEnter then stops before the node is marked
    // running or any protected child is entered. With 0 the same call goes through.
    m_engine->eventResult = 1;
    node->onEnter();
    EXPECT_FALSE(node->isRunning());
    EXPECT_FALSE(inner->isRunning());
    m_engine->eventResult = 0;
    node->onEnter();
    EXPECT_TRUE(inner->isRunning());
    node->onExit();
}

TEST_F(ProtectedNodeTest, ColourOpacityOrderAndCameraReachProtectedChildren)
{
    ProtectedNode* node = ProtectedNode::create();
    Node* child = Node::create();
    node->addChild(child);
    // Set before the protected child is added, so the first check covers the value taken on
    // joining and the second the value passed on by a later change.
    node->setGlobalZOrder(3);
    Node* inner = Node::create();
    node->addProtectedChild(inner);
    EXPECT_EQ(3.0f, inner->getGlobalZOrder());
    node->setGlobalZOrder(5);
    EXPECT_EQ(5.0f, inner->getGlobalZOrder());
    EXPECT_EQ(0.0f, child->getGlobalZOrder());

    // Without the cascade flags only protected children follow.
    node->setOpacity(128);
    node->setColor(Color3B(255, 0, 128));
    // The child's own values are full, so it shows the parent's: 255 × 128 / 255 = 128, and white
    // tinted by (255, 0, 128) is that colour.
    EXPECT_EQ(128, inner->getDisplayedOpacity());
    EXPECT_EQ(Color3B(255, 0, 128), inner->getDisplayedColor());
    EXPECT_EQ(255, child->getDisplayedOpacity());
    EXPECT_EQ(Color3B::WHITE, child->getDisplayedColor());

    // Switching the cascades on and off again gives both lists back their own values.
    node->setCascadeOpacityEnabled(true);
    node->setCascadeColorEnabled(true);
    EXPECT_EQ(128, child->getDisplayedOpacity());
    EXPECT_EQ(Color3B(255, 0, 128), child->getDisplayedColor());
    node->setCascadeOpacityEnabled(false);
    node->setCascadeColorEnabled(false);
    // The protected child returns to its own values as well, although it had followed the parent
    // before the cascades were ever switched on.
    for (Node* n : {child, inner}) {
        EXPECT_EQ(255, n->getDisplayedOpacity());
        EXPECT_EQ(Color3B::WHITE, n->getDisplayedColor());
    }

    // False keeps the mask to the node itself, so the protected child stays at 1; the default
    // argument below reaches both lists.
    node->setCameraMask(4, false);
    EXPECT_EQ(1, inner->getCameraMask());
    node->setCameraMask(4);
    EXPECT_EQ(4, inner->getCameraMask());
    EXPECT_EQ(4, child->getCameraMask());
}

TEST_F(ProtectedNodeTest, DestroyedNodeLetsGoOfItsProtectedChildren)
{
    Node* inner = Node::create();
    inner->retain();
    scheduleNoop(inner);
    {
        // Takes the node's only lasting reference, so the node is destroyed at the closing brace.
        // The child was created earlier and belongs to the outer pool, which still holds it.
        AutoreleasePool pool("node");
        ProtectedNode::create()->addProtectedChild(inner);
    }
    EXPECT_EQ(nullptr, inner->getParent());
    EXPECT_FALSE(inner->isScheduled("noop")) << "cleaned up";
    // The count goes from 1 at creation to 2 with the retain and 3 while the node holds the child,
    // then back to 2 once the node is gone.
    EXPECT_EQ(2u, inner->getReferenceCount()) << "the pool's reference and this test's";
    inner->release();
}

} // namespace
} // namespace gx
