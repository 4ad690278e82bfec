// Regressions of the scene area.
#include "gx/events/event_dispatcher.h"
#include "gx/runtime/base/autorelease_pool.h"
#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/component.h"
#include "gx/scene/layer.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "tests/support/base/recording_script_engine.h"
#include "tests/support/screen_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace gx {
namespace {

TEST(Regression, Issue21_AdditionalProjectionRefreshesTheViewProjection)
{
    test::ScreenDirector screen(16.0f, 16.0f);
    Camera* camera = Camera::createOrthographic(16, 16, -1, 1);
    camera->setPosition(3, 5);
    const Mat4 before = camera->getViewProjectionMatrix();
    Mat4 doubling;
    Mat4::createScale(2, 2, 1, &doubling);
    // The camera has not moved since, which alone used to decide whether the cached product was rebuilt.
    camera->setAdditionalProjection(doubling);
    const Mat4 expected = doubling * before;
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(expected.m[i], camera->getViewProjectionMatrix().m[i]) << i;
}

TEST(Regression, Issue21_CamerasAndScenesLinkedByHandForgetEachOtherWhenEitherDies)
{
    test::ScreenDirector screen(16.0f, 16.0f);

    Scene* scene = Scene::create();
    Scene* doomed = Scene::create();
    Camera* loose = Camera::create();
    Camera* kept = Camera::create();
    for (Ref* object : std::initializer_list<Ref*>{scene, doomed, loose, kept})
        object->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // A camera given a scene by hand, outside its tree, leaves the scene's list when it dies.
    loose->setScene(scene);
    loose->setScene(scene);
    ASSERT_EQ(1u, scene->getCameras().size()) << "joining twice keeps one entry";
    loose->release();
    EXPECT_TRUE(scene->getCameras().empty());

    // A scene dying before the camera it was given to leaves the camera with no scene to touch.
    kept->setScene(doomed);
    doomed->release();
    kept->setDepth(4);
    kept->setScene(scene);
    EXPECT_EQ(1u, scene->getCameras().size());
    kept->release();
    EXPECT_TRUE(scene->getCameras().empty());
    scene->release();
}

// Logs "<callback>:<name>" and may run a step on update.
class StepComponent : public Component
{
public:
    static StepComponent* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* component = new StepComponent(log);
        component->setName(name);
        component->autorelease();
        return component;
    }

    void onAdd() override { m_log->push_back("add:" + getName()); }
    void onRemove() override { m_log->push_back("remove:" + getName()); }
    void update(float) override
    {
        m_log->push_back("update:" + getName());
        if (step)
            step();
    }

    std::function<void()> step;

private:
    explicit StepComponent(std::vector<std::string>* log) : m_log(log) {}
    std::vector<std::string>* m_log;
};

// A recording script engine for the scope; what the scope autoreleased goes with it.
class ScriptScope
{
public:
    ScriptScope()
    {
        Director::getInstance();
        engine = test::RecordingScriptEngine::install();
    }
    ~ScriptScope()
    {
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    test::RecordingScriptEngine* engine = nullptr;
};

// The node's destructor released its update handler, then removing its components unscheduled the update and
// released the same id again, which could free a function the script had been given since.
TEST(Regression, Issue26_DestroyedNodeReleasesItsUpdateHandlerOnce)
{
    ScriptScope scope;
    std::vector<std::string> log;
    StepComponent* component = StepComponent::create("c", &log);
    {
        AutoreleasePool pool("owner");
        Node* node = Node::create();
        node->scheduleUpdateWithPriorityLua(9, 0);
        node->addComponent(component);
    }
    EXPECT_EQ(std::vector<int>{9}, scope.engine->removedHandlers);
    EXPECT_EQ((std::vector<std::string>{"add:c", "remove:c"}), log);
    EXPECT_EQ(nullptr, component->getOwner());
}

// Component callbacks reach scripts, which may remove other components, add new ones or drop the owner while the
// container is walked.
TEST(Regression, Issue26_ComponentsMayChangeTheContainerAndFreeTheirOwnerWhileWalked)
{
    ScriptScope scope;
    std::vector<std::string> log;
    Node* parent = Node::create();
    Node* node = nullptr;
    {
        AutoreleasePool pool("owner");
        node = Node::create();
        parent->addChild(node);
    }
    StepComponent* a = StepComponent::create("a", &log);
    StepComponent* b = StepComponent::create("b", &log);
    node->addComponent(a);
    node->addComponent(b);
    // Whichever runs first removes the other, adds a third, and drops the last reference to its owner.
    auto removeTheOther = [&](Component* self, const char* other) {
        return [&, self, other] {
            if (!node->removeComponent(other))
                return;
            node->addComponent(StepComponent::create("late", &log));
            self->getOwner()->removeFromParent();
        };
    };
    a->step = removeTheOther(a, "b");
    b->step = removeTheOther(b, "a");
    log.clear();
    node->update(0.016f);

    // The owner goes only when the walk is over, removing what it still holds.
    ASSERT_EQ(5u, log.size());
    const bool aFirst = log[0] == "update:a";
    EXPECT_EQ(aFirst ? "remove:b" : "remove:a", log[1]) << "the removed one is not updated";
    EXPECT_EQ("add:late", log[2]);
    std::vector<std::string> rest(log.begin() + 3, log.end());
    std::sort(rest.begin(), rest.end());
    EXPECT_EQ((std::vector<std::string>{aFirst ? "remove:a" : "remove:b", "remove:late"}), rest);
    EXPECT_EQ(0u, parent->getChildrenCount());
}

// A script removing a layer's listeners through the dispatcher left the layer pointing at freed listeners, which
// its next switch handed back to the dispatcher.
TEST(Regression, Issue26_LayerSwitchesAfterItsListenersWereRemovedElsewhere)
{
    ScriptScope scope;
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    Layer* layer = Layer::create();
    {
        // The listeners' own autoreleases are drained here: the dispatcher's references are all that hold them.
        AutoreleasePool pool("listeners");
        layer->setTouchEnabled(true);
        layer->setKeyboardEnabled(true);
        layer->setAccelerometerEnabled(true);
    }
    dispatcher->removeEventListenersForTarget(layer);
    dispatcher->updateListeners();

    layer->setTouchEnabled(false);
    layer->setKeyboardEnabled(false);
    layer->setAccelerometerEnabled(false);
    dispatcher->updateListeners();
    layer->setTouchEnabled(true);
    EXPECT_TRUE(layer->isTouchEnabled());
    dispatcher->removeAllEventListeners();
    dispatcher->updateListeners();
}

} // namespace
} // namespace gx
