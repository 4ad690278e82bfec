// Layer: input listeners and their replacement, the accelerometer switch, input as script events; LayerMultiplex.
#include "gx/scene/layer.h"

#include "gx/events/acceleration.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace gx {
namespace {

// Records the input script events as "<kind>:<phase or key>" with what each carried.
class InputEventRecorder : public test::RecordingScriptEngine
{
public:
    // The returned pointer is for setting the results and reading the log. No test uses it after
    // removeScriptEngine().
    static InputEventRecorder* install()
    {
        auto* engine = new InputEventRecorder();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // The event's type alone decides which struct the untyped data is cast to, so each case must
    // match what the sender put there. The event is logged first and then passed to the base
    // class, whose return value is the answer the layer gets.
    int sendEvent(ScriptEvent* event) override
    {
        switch (event->type) {
        case kTouchEvent: {
            auto* data = static_cast<LayerTouchScriptData*>(event->data);
            log.push_back("touch:" + std::to_string(data->actionType));
            objects.push_back(data->nativeObject);
            touch = data->touch;
            break;
        }
        // The count of touches is part of the entry: action 0 with two touches becomes
        // "touches:0x2".
        case kTouchesEvent: {
            auto* data = static_cast<LayerTouchesScriptData*>(event->data);
            log.push_back("touches:" + std::to_string(data->actionType) + "x" + std::to_string(data->touches.size()));
            objects.push_back(data->nativeObject);
            break;
        }
        case kKeypadEvent: {
            auto* data = static_cast<LayerKeypadScriptData*>(event->data);
            log.push_back("keypad:" + std::to_string(data->keyCode));
            objects.push_back(data->nativeObject);
            break;
        }
        case kAccelerometerEvent: {
            auto* data = static_cast<ObjectScriptData*>(event->data);
            log.push_back("accelerometer");
            objects.push_back(data->nativeObject);
            acceleration = static_cast<Acceleration*>(data->value);
            break;
        }
        default:
            break;
        }
        return RecordingScriptEngine::sendEvent(event);
    }

    std::vector<std::string> log;
    std::vector<Ref*> objects;
    // Neither pointer is owned. They are only compared with the addresses of objects in the test,
    // and they keep the last value seen when the log is cleared.
    Touch* touch = nullptr;
    Acceleration* acceleration = nullptr;
};

// A layer that logs the input it hears as "<name>:<callback>".
class InputLayer : public Layer
{
public:
    // The layer borrows the log, so no input may reach it once the test's vector is gone.
    static InputLayer* create(const std::string& name, std::vector<std::string>* log)
    {
        auto* layer = new InputLayer(log);
        layer->init();
        layer->setName(name);
        layer->autorelease();
        return layer;
    }

    // Claims the touch whatever the script engine would answer. With swallowing on, this keeps the
    // touch from the layers behind. The end of the touch is not logged, so a tap leaves one entry
    // per layer that hears it.
    bool onTouchBegan(Touch*, Event*) override
    {
        record("began");
        return true;
    }
    void onTouchesBegan(const std::vector<Touch*>&, Event*) override { record("touchesBegan"); }
    void onKeyReleased(EventKeyboard::KeyCode, Event*) override { record("keyReleased"); }
    void onAcceleration(Acceleration*, Event*) override { record("acceleration"); }

private:
    explicit InputLayer(std::vector<std::string>* log) : m_log(log) {}
    void record(const char* what) { m_log->push_back(getName() + ":" + what); }

    std::vector<std::string>* m_log;
};

class LayerTest : public ::testing::Test
{
protected:
    // The device is reset first, so an accelerometer switched on or an interval set elsewhere does
    // not leak in.
    void SetUp() override
    {
        StandInControl::resetDevice();
        m_engine = InputEventRecorder::install();
        m_director = Director::getInstance();
        m_dispatcher = m_director->getEventDispatcher();
        m_dispatcher->setEnabled(true);
        m_director->pushScene(Scene::create());
        // A marked frame is never skipped, so the pushed scene becomes the running one.
        m_director->setDirtyDraw();
        m_director->drawScene();
        // Read only after the frame, because pushing alone does not make the scene the running
        // one. Layers added to it later therefore enter at once.
        m_scene = m_director->getRunningScene();
    }

    // The scenes go before their listeners, and the pool is cleared while the script engine is
    // still there, so objects destroyed by the clearing can still reach it. Removing the engine
    // must work twice, since one test has already done it by then.
    void TearDown() override
    {
        m_director->popToSceneStackLevel(0);
        m_dispatcher->removeAllEventListeners();
        m_dispatcher->updateListeners();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        StandInControl::resetDevice();
    }

    // One touch going down and up again at a point.
    void tap()
    {
        // Brings the children into order before dispatching, as the tests expect the layer added
        // last to be asked first.
        m_scene->sortAllChildren();
        Touch touch;
        touch.setTouchInfo(1, 10, 10);
        // The same touch goes through both phases, so its end belongs to the touch that began,
        // while each phase gets a new event that carries nothing over from the one before.
        for (auto code : {EventTouch::EventCode::BEGAN, EventTouch::EventCode::ENDED}) {
            EventTouch event;
            event.setEventCode(code);
            event.addTouch(&touch);
            m_dispatcher->dispatchEvent(&event);
        }
    }

    // The false makes it a release, which is the only key callback InputLayer logs.
    void releaseKey(EventKeyboard::KeyCode key)
    {
        EventKeyboard event(key, false);
        m_dispatcher->dispatchEvent(&event);
    }

    InputEventRecorder* m_engine = nullptr;
    Director* m_director = nullptr;
    EventDispatcher* m_dispatcher = nullptr;
    Scene* m_scene = nullptr;
};

TEST_F(LayerTest, CoversTheWindowPlacedByItsCorner)
{
    Layer* layer = Layer::create();
    EXPECT_TRUE(m_director->getWinSize().equals(layer->getContentSize()));
    // With the anchor ignored for placing, the position means the lower left corner, so a new
    // layer at (0, 0) covers the window although its anchor is the middle.
    EXPECT_TRUE(layer->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(Vec2(0.5f, 0.5f), layer->getAnchorPoint());
    layer->setTag(3);
    EXPECT_EQ("<Layer | Tag = 3>", layer->getDescription());
}

TEST_F(LayerTest, SwitchesAttachOneListenerAndChangesReplaceIt)
{
    std::vector<std::string> log;
    InputLayer* back = InputLayer::create("back", &log);
    InputLayer* front = InputLayer::create("front", &log);
    m_scene->addChild(back);
    m_scene->addChild(front);
    back->setTouchEnabled(true);
    // A second listener left by this repeated call would show in the first step as two
    // "back:touchesBegan" entries.
    back->setTouchEnabled(true);

    // Each step starts from the state the one before left, so the steps can't be reordered or run
    // alone.
    const struct
    {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> heard;
    } steps[] = {
        {"enabled twice: one all-at-once listener", [] {}, {"back:touchesBegan"}},
        {"touch mode 1 swaps in a one-by-one listener", [&] { back->setTouchMode(Layer::kTouchesOneByOne); },
         {"back:began"}},
        {"the same mode again changes nothing", [&] { back->setTouchMode(Layer::kTouchesOneByOne); },
         {"back:began"}},
        {"a swallowing layer in front keeps the touch",
         [&] {
             // Front still has its default swallow flag. It is asked first and claims the touch,
             // so back, although enabled, hears nothing.
             front->setTouchMode(Layer::kTouchesOneByOne);
             front->setTouchEnabled(true);
         },
         {"front:began"}},
        {"a new swallow flag replaces its listener", [&] { front->setSwallowsTouches(false); },
         {"front:began", "back:began"}},
        {"while disabled a mode change waits for the next enabling",
         [&] {
             // Back stops swallowing here for the sake of the next step: it hears the touch first
             // and claims it, and with the flag still on front's all-at-once listener would get
             // nothing.
             front->setTouchEnabled(false);
             front->setTouchMode(Layer::kTouchesAllAtOnce);
             back->setSwallowsTouches(false);
         },
         {"back:began"}},
        {"and takes effect then (one-by-one listeners hear touches first)", [&] { front->setTouchEnabled(true); },
         {"back:began", "front:touchesBegan"}},
        {"disabled", [&] {
             front->setTouchEnabled(false);
             back->setTouchEnabled(false);
         },
         {}},
    };
    // The log is cleared after the change and before the tap, so only what the tap causes is
    // compared.
    for (const auto& s : steps) {
        s.change();
        log.clear();
        tap();
        EXPECT_EQ(s.heard, log) << s.what;
    }

    // Keyboard listeners the same way: one per enabled layer.
    back->setKeyboardEnabled(true);
    back->setKeyboardEnabled(true);
    // The keypad switch is another way to the keyboard switch, so the layer then reports its
    // keyboard as enabled.
    front->setKeypadEnabled(true);
    EXPECT_TRUE(front->isKeyboardEnabled());
    log.clear();
    releaseKey(EventKeyboard::KeyCode::KEY_BACK);
    // A key is not swallowed: both layers hear it, front first. Two entries also show that
    // enabling back twice left one listener.
    EXPECT_EQ((std::vector<std::string>{"front:keyReleased", "back:keyReleased"}), log);
    back->setKeyboardEnabled(false);
    log.clear();
    releaseKey(EventKeyboard::KeyCode::KEY_BACK);
    EXPECT_EQ(std::vector<std::string>{"front:keyReleased"}, log);
}

TEST_F(LayerTest, AccelerometerIntervalReachesTheDeviceOnlyWhenEnabledAndRunning)
{
    std::vector<std::string> log;
    InputLayer* layer = InputLayer::create("layer", &log);
    // Taken from the device after the reset in SetUp, so the test does not depend on the actual
    // default.
    const double defaultInterval = StandInControl::getAccelerometerInterval();

    layer->setAccelerometerInterval(0.5);
    // Enabling starts the device even though the layer is in no scene yet. The 0.5 set before is
    // not kept for this moment, so the default interval stays.
    layer->setAccelerometerEnabled(true);
    EXPECT_TRUE(StandInControl::isAccelerometerActive());
    EXPECT_EQ(defaultInterval, StandInControl::getAccelerometerInterval()) << "before enabling: dropped";
    layer->setAccelerometerInterval(0.25);
    EXPECT_EQ(defaultInterval, StandInControl::getAccelerometerInterval()) << "before entering: dropped";

    // The scene is running, so adding the layer makes it enter. The same call that was dropped
    // above now gets through.
    m_scene->addChild(layer);
    layer->setAccelerometerInterval(0.25);
    EXPECT_NEAR(0.25, StandInControl::getAccelerometerInterval(), 1e-6);

    StandInControl::injectAcceleration(0.1, 0.2, 0.3, 1.0);
    EXPECT_EQ(std::vector<std::string>{"layer:acceleration"}, log);

    layer->setAccelerometerEnabled(false);
    EXPECT_FALSE(StandInControl::isAccelerometerActive());
    // Disabling does not bring the default back: the device keeps 0.25, and the 0.75 is dropped.
    layer->setAccelerometerInterval(0.75);
    EXPECT_NEAR(0.25, StandInControl::getAccelerometerInterval(), 1e-6);
    // Without this the entry of the first sample would hide whether the second one was heard.
    log.clear();
    StandInControl::injectAcceleration(0.1, 0.2, 0.3, 2.0);
    EXPECT_TRUE(log.empty());
}

TEST_F(LayerTest, InputBecomesScriptEventsOfItsKind)
{
    Touch touch;
    // The same touch twice is enough, because the recorder notes only the number: the "x2" in the
    // expected entries.
    std::vector<Touch*> touches{&touch, &touch};
    EventTouch event;
    Acceleration acceleration;

    struct Engine
    {
        int scriptType;
        int result;
        bool claims;
        std::vector<std::string> events;
    };
    // The callbacks are called directly, so no listener has to be enabled. The result decides the
    // claim only when the touch is sent: engine type 1 answering 0 leaves it unclaimed and
    // answering 1 claims it, while type 2 is never asked and the touch is claimed anyway.
    const Engine engines[] = {
        {1, 0, false,
         {"touch:0", "touch:1", "touch:2", "touch:3", "touches:0x2", "touches:1x2", "touches:2x2", "touches:3x2",
          "keypad:6", "accelerometer"}},
        {1, 1, true,
         {"touch:0", "touch:1", "touch:2", "touch:3", "touches:0x2", "touches:1x2", "touches:2x2", "touches:3x2",
          "keypad:6", "accelerometer"}},
        // Touches are the Lua engine's alone; keys and samples go to any engine.
        {2, 1, true, {"keypad:6", "accelerometer"}},
    };
    for (const Engine& e : engines) {
        m_engine->scriptType = e.scriptType;
        m_engine->eventResult = e.result;
        m_engine->log.clear();
        m_engine->objects.clear();
        Layer* layer = Layer::create();
        EXPECT_EQ(e.claims, layer->onTouchBegan(&touch, &event)) << e.scriptType << "/" << e.result;
        layer->onTouchMoved(&touch, &event);
        layer->onTouchEnded(&touch, &event);
        layer->onTouchCancelled(&touch, &event);
        layer->onTouchesBegan(touches, &event);
        layer->onTouchesMoved(touches, &event);
        layer->onTouchesEnded(touches, &event);
        layer->onTouchesCancelled(touches, &event);
        // A key press sends nothing. Eleven calls therefore give ten events, with one "keypad:6"
        // that comes from the release below.
        layer->onKeyPressed(EventKeyboard::KeyCode::KEY_BACK, &event);
        layer->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, &event);
        layer->onAcceleration(&acceleration, &event);
        EXPECT_EQ(e.events, m_engine->log) << e.scriptType << "/" << e.result;
        // Each event must name this layer as its object, so the expected list is the layer
        // repeated once per event: ten times for type 1, twice for type 2.
        EXPECT_EQ(std::vector<Ref*>(e.events.size(), layer), m_engine->objects);
        // Engine type 2 receives no touch, and the pointer would still hold the one from the
        // rounds before, so checking it there would prove nothing.
        if (e.scriptType == 1) {
            EXPECT_EQ(&touch, m_engine->touch);
        }
        EXPECT_EQ(&acceleration, m_engine->acceleration);
    }

    // Without an engine nothing is sent and every touch is claimed.
    ScriptEngineManager::getInstance()->removeScriptEngine();
    Layer* layer = Layer::create();
    EXPECT_TRUE(layer->onTouchBegan(&touch, &event));
    // There is no result to compare here. The two calls pass by returning without an engine to
    // send to.
    layer->onKeyReleased(EventKeyboard::KeyCode::KEY_BACK, &event);
    layer->onAcceleration(&acceleration, &event);
}

TEST_F(LayerTest, MultiplexShowsOneLayerAndRefusesBadIndexes)
{
    test::LogCapture logs;
    Layer* a = Layer::create();
    Layer* b = Layer::create();
    Layer* c = Layer::create();
    Vector<Layer*> layers;
    for (Layer* layer : {a, b, c})
        layers.pushBack(layer);
    LayerMultiplex* multiplex = LayerMultiplex::create(layers);
    m_scene->addChild(multiplex);
    // Gives null unless there is exactly one child, so a layer left behind by a switch fails the
    // comparison just as an empty multiplex does.
    auto shown = [multiplex] { return multiplex->getChildren().size() == 1 ? multiplex->getChildren().at(0) : nullptr; };
    EXPECT_EQ(a, shown());
    EXPECT_TRUE(m_director->getWinSize().equals(multiplex->getContentSize()));

    // This reference keeps b alive after the multiplex lets go of it, so its count and state can
    // still be read at the end.
    b->retain();
    // Counted while b is not shown. The reference a child gets when shown and loses when removed
    // cancels out, and the one missing at the end is the multiplex's own hold on b.
    const unsigned bReferences = b->getReferenceCount();
    // The steps build on each other. A refused switch must leave the shown layer as it was and
    // write a log line, while a successful one must log nothing.
    const struct
    {
        const char* what;
        std::function<void()> step;
        Node* shown;
        bool logged;
    } steps[] = {
        {"switch", [&] { multiplex->switchTo(1); }, b, false},
        {"switch back without cleanup", [&] { multiplex->switchTo(0, false); }, a, false},
        {"past the end", [&] { multiplex->switchTo(3); }, a, true},
        {"negative", [&] { multiplex->switchTo(-1); }, a, true},
        {"release the shown one", [&] { multiplex->switchToAndReleaseMe(0); }, a, true},
        {"to b, then release b", [&] {
             // The layer released is the one being shown, not the one named: index 1 shows b, then
             // index 2 shows c and drops b. The other indexes do not move up, so c is still 2 and
             // index 1 is refused from then on.
             multiplex->switchTo(1);
             multiplex->switchToAndReleaseMe(2);
         },
         c, false},
        {"a released entry", [&] { multiplex->switchTo(1); }, c, true},
        {"a released entry, releasing", [&] { multiplex->switchToAndReleaseMe(1); }, c, true},
    };
    for (const auto& s : steps) {
        // Starts the capture afresh, so a line logged by an earlier step is not taken for this
        // one's.
        logs.restart();
        s.step();
        EXPECT_EQ(s.shown, shown()) << s.what;
        EXPECT_EQ(s.logged, !logs.text().empty()) << s.what << ": " << logs.text();
        EXPECT_TRUE(s.shown->isRunning()) << s.what;
    }
    EXPECT_EQ(bReferences - 1, b->getReferenceCount()) << "b was let go for good";
    EXPECT_FALSE(b->isRunning());
    // Balances the retain above, so b must not be used after this line.
    b->release();

    multiplex->setTag(5);
    EXPECT_EQ("<LayerMultiplex | Tag = 5, Layers = 1", multiplex->getDescription());

    // No layers to show: refused, with a log line.
    logs.restart();
    EXPECT_EQ(LayerMultiplex::create(Vector<Layer*>()), nullptr);
    EXPECT_NE(logs.text().find("no layers"), std::string::npos);

    // Null entries are skipped; an empty multiplex shows nothing until a layer is added and chosen.
    LayerMultiplex* empty = LayerMultiplex::create();
    empty->switchTo(0);
    EXPECT_EQ(0u, empty->getChildrenCount());
    // The null takes up no index, so a, added next, is 0 and not 1. The first multiplex is showing
    // c by now, which leaves a without a parent and free to be shown here.
    empty->addLayer(nullptr);
    empty->addLayer(a);
    empty->switchTo(0);
    EXPECT_EQ(a, empty->getChildren().at(0));
}

} // namespace
} // namespace gx
