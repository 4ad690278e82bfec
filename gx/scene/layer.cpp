/*
 * Implements a node that turns input switches into event listeners, and a container that shows one
 * of several such nodes. Switching an input on builds a listener bound to the layer and attaches
 * it through the layer's event dispatcher; the dispatcher then calls the on... methods, which
 * under a script engine pack their arguments into a data struct and pass it to sendScriptEvent.
 * Touch mode and swallowing are read only when a listener is built, so changing either rebuilds
 * it. The container keeps its own reference to each layer in m_layers, while the child list holds
 * just the shown one, picked by m_enabledLayer.
 */
#include "gx/scene/layer.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/internal/input_listeners.h"
#include "gx/platform/device.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"

#include <cstdio>
#include <new>

namespace gx {

namespace {

using detail::attachListener;
using detail::detachListener;

ScriptEngineProtocol* scriptEngine()
{
    return ScriptEngineManager::getInstance()->getScriptEngine();
}

// Answers 0 when no engine is installed, which a caller cannot tell from a handler that returned
// 0. The event and its data live on the stack, so they are valid only during the call.
int sendScriptEvent(ScriptEventType type, void* data)
{
    ScriptEngineProtocol* engine = scriptEngine();
    if (!engine)
        return 0;
    ScriptEvent event{type, data};
    return engine->sendEvent(&event);
}

} // namespace

// ---- Layer

Layer* Layer::create()
{
    return detail::finishCreate(new (std::nothrow) Layer(), &Layer::init);
}

// These are set here and not in init, so they also hold for a subclass whose own initialiser does
// not call Layer::init.
Layer::Layer()
{
    m_ignoreAnchorPointForPosition = true;
    setAnchorPoint(Vec2(0.5f, 0.5f));
}

Layer::~Layer()
{
    // The node's destructor removes the listeners from the dispatcher; only the layer's references go here.
    for (EventListener* listener : {m_touchListener, static_cast<EventListener*>(m_keyboardListener),
                                    static_cast<EventListener*>(m_accelerationListener)}) {
        // A pointer is null as long as its input was never switched on.
        if (listener)
            listener->release();
    }
}

std::string Layer::getDescription() const
{
    char text[64];
    std::snprintf(text, sizeof text, "<Layer | Tag = %d>", m_tag);
    return text;
}

bool Layer::init()
{
    // The window size is read once; nothing here follows a later change of it.
    setContentSize(m_director->getWinSize());
    return true;
}

void Layer::setTouchEnabled(bool enabled)
{
    // A repeated value does nothing, so the listener can be rebuilt only by switching off and then
    // on, as setTouchMode and setSwallowsTouches do.
    if (enabled == m_touchEnabled)
        return;
    m_touchEnabled = enabled;
    if (!enabled) {
        detachListener(m_eventDispatcher, m_touchListener);
        return;
    }
    if (m_touchListener)
        return;

    // Any mode other than kTouchesAllAtOnce gives the one-by-one listener, and only that one is
    // given the swallow setting.
    EventListener* listener = m_touchMode != kTouchesAllAtOnce ? detail::touchListenerFor(this, m_swallowsTouches)
                                                                : detail::touchesListenerFor(this);
    if (listener)
        attachListener(m_eventDispatcher, this, listener, m_touchListener);
}

// A listener's kind is fixed when it is built, so with touch on it is dropped and built again from
// the new mode, which therefore has to be stored first. With touch off the mode just waits for the
// next setTouchEnabled(true). Both calls are virtual, so a subclass overriding setTouchEnabled
// sees an off and an on.
void Layer::setTouchMode(int32_t mode)
{
    if (mode == m_touchMode)
        return;
    m_touchMode = mode;
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

// Follows the same rebuild as setTouchMode. The flag matters to one-by-one listeners, but the
// rebuild happens in either mode.
void Layer::setSwallowsTouches(bool swallowsTouches)
{
    if (swallowsTouches == m_swallowsTouches)
        return;
    m_swallowsTouches = swallowsTouches;
    if (m_touchEnabled) {
        setTouchEnabled(false);
        setTouchEnabled(true);
    }
}

void Layer::setKeyboardEnabled(bool enabled)
{
    if (enabled == m_keyboardEnabled)
        return;
    m_keyboardEnabled = enabled;
    // Detaching comes first in both directions, so switching on cannot leave an earlier listener
    // attached beside the new one.
    detachListener(m_eventDispatcher, m_keyboardListener);
    if (!enabled)
        return;
    if (EventListenerKeyboard* listener = detail::keyboardListenerFor(this))
        attachListener(m_eventDispatcher, this, listener, m_keyboardListener);
}

void Layer::setAccelerometerEnabled(bool enabled)
{
    if (enabled == m_accelerometerEnabled)
        return;
    m_accelerometerEnabled = enabled;
    // The sensor itself is switched through a static call, apart from the listener that delivers
    // its readings to this layer.
    Device::setAccelerometerEnabled(enabled);
    detachListener(m_eventDispatcher, m_accelerationListener);
    if (!enabled)
        return;
    if (EventListenerAcceleration* listener = detail::accelerationListenerFor(this))
        attachListener(m_eventDispatcher, this, listener, m_accelerationListener);
}

void Layer::setAccelerometerInterval(double interval)
{
    // The interval is not stored, so a value passed too early has to be passed again once the
    // layer runs.
    if (m_accelerometerEnabled && m_running)
        Device::setAccelerometerInterval(static_cast<float>(interval));
}

// ---- Input callbacks: script events under Lua

int Layer::sendTouchEvent(int phase, Touch* touch, Event* event)
{
    // The phase tells the script which callback this was; all four single-touch callbacks share
    // one event type.
    LayerTouchScriptData data{phase, this, touch, event};
    return sendScriptEvent(kTouchEvent, &data);
}

void Layer::sendTouchesEvent(int phase, const std::vector<Touch*>& touches, Event* event)
{
    LayerTouchesScriptData data{phase, this, touches, event};
    sendScriptEvent(kTouchesEvent, &data);
}

// The engine is tested here as well as in sendScriptEvent, because that function's 0 for a missing
// engine would read as a refused touch. With an engine, any non-zero answer claims the touch.
bool Layer::onTouchBegan(Touch* touch, Event* event)
{
    // Without a script to ask, the layer claims every touch it is offered.
    if (s_scriptType == 1 && scriptEngine())
        return sendTouchEvent(kLayerTouchBegan, touch, event) != 0;
    return true;
}

void Layer::onTouchMoved(Touch* touch, Event* event)
{
    if (s_scriptType == 1)
        sendTouchEvent(kLayerTouchMoved, touch, event);
}

void Layer::onTouchEnded(Touch* touch, Event* event)
{
    if (s_scriptType == 1)
        sendTouchEvent(kLayerTouchEnded, touch, event);
}

void Layer::onTouchCancelled(Touch* touch, Event* event)
{
    if (s_scriptType == 1)
        sendTouchEvent(kLayerTouchCancelled, touch, event);
}

// The batch callbacks reuse the phase constants of the single-touch ones; the event type
// kTouchesEvent tells them apart. The script's answer is dropped.
void Layer::onTouchesBegan(const std::vector<Touch*>& touches, Event* event)
{
    if (s_scriptType == 1)
        sendTouchesEvent(kLayerTouchBegan, touches, event);
}

void Layer::onTouchesMoved(const std::vector<Touch*>& touches, Event* event)
{
    if (s_scriptType == 1)
        sendTouchesEvent(kLayerTouchMoved, touches, event);
}

void Layer::onTouchesEnded(const std::vector<Touch*>& touches, Event* event)
{
    if (s_scriptType == 1)
        sendTouchesEvent(kLayerTouchEnded, touches, event);
}

void Layer::onTouchesCancelled(const std::vector<Touch*>& touches, Event* event)
{
    if (s_scriptType == 1)
        sendTouchesEvent(kLayerTouchCancelled, touches, event);
}

void Layer::onAcceleration(Acceleration* acceleration, Event* /*event*/)
{
    // Any script type but 0 sends the event here and in onKeyReleased, whereas the touch callbacks
    // ask for type 1.
    if (s_scriptType == 0)
        return;
    ObjectScriptData data(this, acceleration);
    sendScriptEvent(kAccelerometerEvent, &data);
}

// Key presses send nothing to scripts; a script hears of a key when it is released.
void Layer::onKeyPressed(EventKeyboard::KeyCode /*keyCode*/, Event* /*event*/) {}

void Layer::onKeyReleased(EventKeyboard::KeyCode keyCode, Event* /*event*/)
{
    if (s_scriptType == 0)
        return;
    LayerKeypadScriptData data{static_cast<int>(keyCode), this};
    sendScriptEvent(kKeypadEvent, &data);
}

// ---- LayerMultiplex

LayerMultiplex* LayerMultiplex::create()
{
    return detail::finishCreate(new (std::nothrow) LayerMultiplex(), &LayerMultiplex::init);
}

LayerMultiplex* LayerMultiplex::create(const Vector<Layer*>& layers)
{
    return detail::finishCreate(new (std::nothrow) LayerMultiplex(), &LayerMultiplex::initWithArray, layers);
}

LayerMultiplex::LayerMultiplex() = default;

// Cleans up all layers before releasing any, so each one is still held while the others are
// cleaned up. Slots emptied by switchToAndReleaseMe are null and are skipped in both passes.
LayerMultiplex::~LayerMultiplex()
{
    for (Layer* layer : m_layers) {
        if (layer)
            layer->cleanup();
    }
    for (Layer* layer : m_layers) {
        if (layer)
            layer->release();
    }
}

std::string LayerMultiplex::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof text, "<LayerMultiplex | Tag = %d, Layers = %d", m_tag,
                  static_cast<int>(m_children.size()));
    return text;
}

bool LayerMultiplex::init()
{
    setContentSize(m_director->getWinSize());
    m_enabledLayer = 0;
    return true;
}

bool LayerMultiplex::initWithArray(const Vector<Layer*>& layers)
{
    // Nothing to show: refused rather than left showing no layer.
    if (layers.empty()) {
        log("LayerMultiplex::initWithArray: no layers");
        return false;
    }
    setContentSize(m_director->getWinSize());
    m_layers.reserve(layers.size());
    for (Layer* layer : layers)
        addLayer(layer);
    m_enabledLayer = 0;
    // addLayer drops null entries, and front() on an empty vector is undefined, so the list itself
    // is tested again.
    if (!m_layers.empty())
        addChild(m_layers.front());
    return true;
}

void LayerMultiplex::addLayer(Layer* layer)
{
    if (!layer) {
        log("LayerMultiplex::addLayer: no layer");
        return;
    }
    // This reference is separate from the child list's, and keeps a layer alive while it is not
    // shown. A layer added twice is retained twice, matching the one release per slot in the
    // destructor.
    layer->retain();
    m_layers.push_back(layer);
}

// Both switching methods ask this before detaching anything, so a refused index leaves the current
// layer on screen. With three layers, -1 and 3 are refused, and so is a slot whose layer was given
// up.
bool LayerMultiplex::canShow(int index, const char* caller) const
{
    // Scripts pass these indexes: a bad one is refused rather than read past the list.
    if (index < 0 || static_cast<size_t>(index) >= m_layers.size()) {
        log("LayerMultiplex::%s: index %d is outside the %zu layers; ignored", caller, index, m_layers.size());
        return false;
    }
    if (!m_layers[static_cast<size_t>(index)]) {
        log("LayerMultiplex::%s: layer %d was released; ignored", caller, index);
        return false;
    }
    return true;
}

// Expects an index that canShow accepted and the previous layer already detached; it checks
// neither.
void LayerMultiplex::show(int index)
{
    m_enabledLayer = static_cast<uint32_t>(index);
    addChild(m_layers[m_enabledLayer]);
}

void LayerMultiplex::switchTo(int index)
{
    switchTo(index, true);
}

void LayerMultiplex::switchTo(int index, bool cleanup)
{
    if (!canShow(index, "switchTo"))
        return;
    // Asking for the layer already shown is not special: it is removed, with cleanup if requested,
    // and added again.
    if (m_enabledLayer < m_layers.size() && m_layers[m_enabledLayer])
        removeChild(m_layers[m_enabledLayer], cleanup);
    show(index);
}

// The slot is set to null instead of erased, so the other indexes keep their meaning. With three
// layers and 0 shown, switchToAndReleaseMe(2) empties slot 0, the list still has three entries, 2
// is still the same layer, and a later switchTo(0) is logged and ignored.
void LayerMultiplex::switchToAndReleaseMe(int index)
{
    if (!canShow(index, "switchToAndReleaseMe"))
        return;
    // Releasing the layer about to be shown would leave nothing to show.
    if (static_cast<uint32_t>(index) == m_enabledLayer) {
        log("LayerMultiplex::switchToAndReleaseMe: layer %d is the one shown; ignored", index);
        return;
    }
    if (m_enabledLayer < m_layers.size() && m_layers[m_enabledLayer]) {
        Layer* current = m_layers[m_enabledLayer];
        // The list's reference keeps the layer alive through its removal, so the release has to
        // come last.
        removeChild(current, true);
        m_layers[m_enabledLayer] = nullptr;
        current->release();
    }
    show(index);
}

} // namespace gx
