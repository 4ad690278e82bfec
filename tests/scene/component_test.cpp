// Components: the container by name, the node's forwarding of enter, update and exit, and component events.
#include "gx/scene/component.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/scheduler.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

// Records component events as "<action>:<name>".
class ComponentEventRecorder : public test::RecordingScriptEngine
{
public:
    static ComponentEventRecorder* install()
    {
        // The test deletes this object nowhere itself; it goes to the manager here, and TearDown
        // takes it out again through removeScriptEngine.
        auto* engine = new ComponentEventRecorder();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    int sendEvent(ScriptEvent* event) override
    {
        // The payload is untyped, and the cast to ObjectScriptData below holds only for this kind
        // of event, so the type is checked first.
        if (event->type == kComponentEvent) {
            auto* data = static_cast<ObjectScriptData*>(event->data);
            // Indexed by the action number carried in the event, so the order must follow the
            // numbering of the component actions: value 2 sent for a component named c is logged
            // as "add:c".
            static const char* const kActions[] = {"enter", "exit", "add", "remove", "update"};
            log.push_back(std::string(kActions[*static_cast<int*>(data->value)]) + ":" +
                          static_cast<Component*>(data->nativeObject)->getName());
        }
        // Component events go on to the base class like the others, and its return value is what
        // the sender gets.
        return RecordingScriptEngine::sendEvent(event);
    }

    std::vector<std::string> log;
};

// Logs its callbacks as "<callback>:<name>" and may run a step on update.
class LoggingComponent : public Component
{
public:
    // The log is borrowed and must outlive the component. The returned component belongs to the
    // autorelease pool: its count is 1 until someone retains it, which the reference checks below
    // rely on.
    static LoggingComponent* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* component = new LoggingComponent(log);
        component->setName(name);
        component->autorelease();
        return component;
    }

    // These overrides write to the log and do not call Component's versions, so the log shows what
    // the node called and nothing the base class adds.
    void onAdd() override { record("add"); }
    void onRemove() override { record("remove"); }
    void onEnter() override { record("enter"); }
    void onExit() override { record("exit"); }
    void update(float) override
    {
        record("update");
        if (onUpdate)
            onUpdate();
    }

    std::function<void()> onUpdate;

private:
    explicit LoggingComponent(std::vector<std::string>* log) : m_log(log) {}
    // Reads the name at the time of the call, so create sets it before the component can be added
    // anywhere.
    void record(const char* what) { m_log->push_back(std::string(what) + ":" + getName()); }

    std::vector<std::string>* m_log;
};

// Fixture that drives nodes without a scene: tests call onEnter and onExit by hand and advance
// time with tick. Two logs are kept apart, m_log for what components were told and the engine's
// own log for what the script was told.
class ComponentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This is the director's shared scheduler, so an update left registered by one test would
        // still tick in the next.
        m_scheduler = Director::getInstance()->getScheduler();
        m_engine = ComponentEventRecorder::install();
    }

    void TearDown() override
    {
        // Nodes and components die here, while the script engine is still installed and m_log
        // still exists; with the order reversed, their destruction could no longer reach the
        // engine.
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    // One step of the scheduler alone, with no frame drawn. The tests count calls and do not look
    // at the elapsed time.
    void tick() { m_scheduler->update(0.016f); }

    Scheduler* m_scheduler = nullptr;
    // Not owned; valid from SetUp until TearDown removes the engine.
    ComponentEventRecorder* m_engine = nullptr;
    std::vector<std::string> m_log;
};

TEST_F(ComponentTest, ComponentsFollowTheirOwnersLifeCycle)
{
    Node* node = Node::create();
    LoggingComponent* component = LoggingComponent::create("c", &m_log);
    ASSERT_TRUE(node->addComponent(component));
    EXPECT_EQ(node, component->getOwner());
    EXPECT_EQ(component, node->getComponent("c"));

    // The update the component brought is paused until the node runs; no script handler is needed for it.
    tick();
    // The four ticks are placed around enter and exit: one before, two between, one after. Only
    // the two in the middle may reach the component, hence exactly two "update:c" in the log.
    node->onEnter();
    tick();
    tick();
    node->onExit();
    tick();
    EXPECT_TRUE(node->removeComponent("c"));
    // The component can still be read after its removal, since the autorelease pool holds it until
    // TearDown.
    EXPECT_EQ(nullptr, component->getOwner());
    EXPECT_EQ(nullptr, node->getComponent("c"));
    EXPECT_EQ((std::vector<std::string>{"add:c", "enter:c", "update:c", "update:c", "exit:c", "remove:c"}), m_log);
    EXPECT_TRUE(m_engine->log.empty()) << "the Lua engine (type 1) hears no component events";
}

TEST_F(ComponentTest, ContainerFilesComponentsByName)
{
    Node* node = Node::create();
    // Until a first component is added there is no container, so removing and looking up must cope
    // with its absence.
    EXPECT_FALSE(node->removeComponent("none")) << "no container yet";
    EXPECT_EQ(nullptr, node->getComponent("none"));
    node->removeAllComponents();

    LoggingComponent* first = LoggingComponent::create("shared", &m_log);
    LoggingComponent* twin = LoggingComponent::create("shared", &m_log);
    LoggingComponent* unnamed = LoggingComponent::create("", &m_log);
    LoggingComponent* unnamedTwin = LoggingComponent::create("", &m_log);
    const struct
    {
        const char* what;
        // The steps share one node and build on each other, so their order matters: a refusal
        // means something only while the earlier component is still stored.
        std::function<bool()> step;
        bool result;
        // Looked up after each step, also after those on other names, to show that a refused or
        // unrelated step leaves the "shared" entry alone.
        Component* storedUnderShared;
    } steps[] = {
        {"add", [&] { return node->addComponent(first); }, true, first},
        {"a duplicate name is refused", [&] { return node->addComponent(twin); }, false, first},
        {"a null component is refused", [&] { return node->addComponent(nullptr); }, false, first},
        {"an empty name is a name like any other", [&] { return node->addComponent(unnamed); }, true, first},
        {"so a second unnamed one is refused", [&] { return node->addComponent(unnamedTwin); }, false, first},
        {"removal by an object sharing the name removes the stored one", [&] { return node->removeComponent(twin); },
         true, nullptr},
        {"then nothing is left under it", [&] { return node->removeComponent(first); }, false, nullptr},
        {"null", [&] { return node->removeComponent(static_cast<Component*>(nullptr)); }, false, nullptr},
        {"removal of the unnamed one by name", [&] { return node->removeComponent(""); }, true, nullptr},
    };
    for (const auto& s : steps) {
        // The step runs right here, inside the comparison, and once per round; the lookup below
        // therefore sees its effect.
        EXPECT_EQ(s.result, s.step()) << s.what;
        EXPECT_EQ(s.storedUnderShared, node->getComponent("shared")) << s.what;
    }
    // The remaining 1 is the reference create left to the pool. A container that retained before
    // checking the name would show 2.
    EXPECT_EQ(1u, twin->getReferenceCount()) << "the refused component is not retained";
    EXPECT_EQ(nullptr, twin->getOwner());
    EXPECT_EQ(1u, first->getReferenceCount()) << "the stored one was released when removed";
    // Two adds and two removals succeeded, so there are four entries; the refused steps must not
    // call onAdd or onRemove. The entries ending in a colon belong to the component with the empty
    // name.
    EXPECT_EQ((std::vector<std::string>{"add:shared", "add:", "remove:shared", "remove:"}), m_log);
}

TEST_F(ComponentTest, RemovingAllComponentsDropsTheUpdateAndItsScriptHandler)
{
    Node* node = Node::create();
    // Entered first, so that updates run at once and silence after the removal cannot be blamed on
    // a paused node.
    node->onEnter();
    // Registers script handler 7 on the same node, so the test can follow a script update next to
    // the components' own.
    node->scheduleUpdateWithPriorityLua(7, 0);
    node->addComponent(LoggingComponent::create("a", &m_log));
    node->addComponent(LoggingComponent::create("b", &m_log));

    // Removing the last one by name leaves the update running.
    node->removeComponent("a");
    tick();
    EXPECT_EQ(1u, m_engine->ticks.size());
    EXPECT_TRUE(m_engine->removedHandlers.empty());

    node->removeAllComponents();
    EXPECT_EQ(std::vector<int>{7}, m_engine->removedHandlers);
    // Drops the entries written so far, among them the removals, so that anything found after the
    // next tick is an update that should have stopped.
    m_log.clear();
    tick();
    EXPECT_EQ(1u, m_engine->ticks.size()) << "no more ticks for the script";
    EXPECT_TRUE(m_log.empty());
    node->onExit();
}

TEST_F(ComponentTest, ScriptEngineOfTypeTwoHearsComponentEvents)
{
    // Must come before the component is made, because a component goes by the engine type it saw
    // at creation.
    m_engine->scriptType = 2;
    Node* node = Node::create();
    // A plain Component, as LoggingComponent replaces the callbacks without calling the base
    // class.
    Component* component = Component::create();
    component->setName("c");
    node->addComponent(component);
    node->onEnter();
    component->update(0.5f);
    // A call that came from the script is not echoed back to it.
    m_engine->calledFromScript = true;
    // This call adds no entry but uses up the flag, so the log holds one "update:c" for two
    // updates, and the exit after it is reported again.
    component->update(0.5f);
    EXPECT_FALSE(m_engine->calledFromScript);
    node->onExit();
    node->removeComponent(component);
    EXPECT_EQ((std::vector<std::string>{"add:c", "enter:c", "update:c", "exit:c", "remove:c"}), m_engine->log);

    // The change affects the new component alone. Adding and removing it would bring two more
    // entries if it still reported, so the count stays at 5.
    m_engine->scriptType = 1;
    Component* quiet = Component::create();
    node->addComponent(quiet);
    node->removeComponent(quiet);
    EXPECT_EQ(5u, m_engine->log.size()) << "the type is the engine's when the component was made";
}

} // namespace
} // namespace gx
