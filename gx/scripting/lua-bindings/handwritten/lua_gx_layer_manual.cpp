// gx.Layer's input functions for scripts: touch, keypad and accelerometer handlers, with the settings and listeners
// kept in a dictionary that is the layer's user object.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/boxed_dictionary.h"
#include "gx/base/boxed_number.h"
#include "gx/base/log.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/events/acceleration.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_acceleration.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_touch.h"
#include "gx/platform/device.h"
#include "gx/scene/layer.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <new>
#include <vector>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// ---- Section: the input state

constexpr const char kTouchEnabled[] = "touchEnabled";
constexpr const char kTouchMode[] = "touchMode";
// Stored as an integer 0 or 1, not as a boxed bool. It has to be read with intAt, because boolAt
// would find the wrong type and answer false.
constexpr const char kSwallowTouches[] = "swallowTouches";
// 0, which is also what a missing entry reads as, means no fixed priority: the listener is then
// bound to the layer.
constexpr const char kPriority[] = "priority";
// setTouchEnabledForLayer fills this entry or the one below, depending on the touch mode. Code
// that takes touch listeners down has to look at both.
constexpr const char kTouchListenerAllAtOnce[] = "touchListenerAllAtOnce";
constexpr const char kTouchListenerOneByOne[] = "touchListenerOneByOne";
constexpr const char kKeyboardEnabled[] = "keyboardEnabled";
constexpr const char kKeyboardListener[] = "keyboardListener";
constexpr const char kAccelerometerEnabled[] = "accelerometerEnabled";
constexpr const char kAccListener[] = "accListener";

/**
 * The settings and listeners of a layer's script input, held as its user object. It is a dictionary with the
 * keys above; when it goes (with the layer, or replaced by a script) it takes its listeners off the dispatcher, so
 * that a fixed-priority listener, which no node owns, never calls a dead layer.
 */
class LayerInputState final : public __Dictionary
{
public:
    // Returns an autoreleased object, or null when memory runs out. The caller must hand it to an
    // owner, here the layer, before the pool drains.
    static LayerInputState* create()
    {
        auto* state = new (std::nothrow) LayerInputState();
        if (state)
            state->autorelease();
        return state;
    }

    // Runs before the dictionary's own destructor, so the entries can still be looked up and the
    // listeners are still alive while they are taken off.
    ~LayerInputState() override
    {
        // A null dispatcher means registerListener never filed anything for this state, so there
        // is nothing to take off.
        if (!m_dispatcher)
            return;
        for (const char* key : {kTouchListenerAllAtOnce, kTouchListenerOneByOne, kKeyboardListener, kAccListener}) {
            // The cast passes over keys that are missing or hold something other than a listener.
            if (auto* listener = dynamic_cast<EventListener*>(objectForKey(key)))
                m_dispatcher->removeEventListener(listener);
        }
        // Given back last, since the loop above still calls into the dispatcher.
        m_dispatcher->release();
    }

    /** Remembers the dispatcher the listeners went to (retained). */
    void useDispatcher(EventDispatcher* dispatcher)
    {
        // Keeps repeated registrations from retaining the same dispatcher again; the destructor
        // releases it just once.
        if (dispatcher == m_dispatcher)
            return;
        if (dispatcher)
            dispatcher->retain();
        if (m_dispatcher)
            m_dispatcher->release();
        m_dispatcher = dispatcher;
    }

    // A missing entry, or one of another type, reads false.
    bool boolAt(const char* key) const
    {
        auto* value = dynamic_cast<__Bool*>(objectForKey(key));
        return value && value->getValue();
    }

    // A missing entry reads 0, so an unset value cannot be told from a stored 0. The setters
    // compare against this: asking for priority 0 on a fresh state changes nothing and writes
    // nothing.
    int intAt(const char* key) const
    {
        auto* value = dynamic_cast<__Integer*>(objectForKey(key));
        return value ? value->getValue() : 0;
    }

    EventListener* listenerAt(const char* key) const { return dynamic_cast<EventListener*>(objectForKey(key)); }

    void setBool(const char* key, bool value) { setObject(__Bool::create(value), key); }
    void setInt(const char* key, int value) { setObject(__Integer::create(value), key); }

private:
    // Private, so that create is the way to get one and the object starts out autoreleased.
    LayerInputState() = default;

    // Retained while set, which lets the destructor use it without going through the layer. Null
    // until the first listener is filed.
    EventDispatcher* m_dispatcher = nullptr;
};

// The layer's input state. A missing one is created when create is set; a user object of any other kind is left
// alone (a script put it there) and answers null, with a log line when a change was asked for.
LayerInputState* inputStateOf(Layer* layer, bool create, const char* caller)
{
    Ref* userObject = layer->getUserObject();
    if (!userObject) {
        // Readers and the unregister functions pass create as false, so asking about a layer does
        // not give it a state.
        if (!create)
            return nullptr;
        // When allocation fails this is null, and callers get the same null answer as for a
        // foreign user object.
        LayerInputState* state = LayerInputState::create();
        layer->setUserObject(state);
        return state;
    }
    auto* state = dynamic_cast<LayerInputState*>(userObject);
    if (!state && create)
        log("%s: the layer's user object is not its input state; nothing changed", caller);
    return state;
}

// Returns the engine's answer, or 0 when no script engine is set. For a touch-began event that 0
// means the touch is not claimed.
int sendScriptEvent(ScriptEventType type, void* data)
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return 0;
    // The event lives on this stack frame, and the callers' data structs are locals too, so the
    // pointers hold only while sendEvent runs.
    ScriptEvent event{type, data};
    return engine->sendEvent(&event);
}

// ---- Section: listeners

// Files the listener with the dispatcher: by fixed priority when one is set, else bound to the layer.
void registerListener(Layer* layer, LayerInputState* state, EventListener* listener, int priority)
{
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (!dispatcher)
        return;
    // Recorded before the listener is added, so the state's destructor knows where to take it off
    // again.
    state->useDispatcher(dispatcher);
    if (priority != 0)
        dispatcher->addEventListenerWithFixedPriority(listener, priority);
    else
        dispatcher->addEventListenerWithSceneGraphPriority(listener, layer);
}

// The callbacks hold the layer as a plain pointer: the listeners never outlive it (bound ones go with the node,
// the others with the input state).
EventListener* makeOneByOneListener(Layer* layer, bool swallows)
{
    auto* listener = EventListenerTouchOneByOne::create();
    if (!listener)
        return nullptr;
    listener->setSwallowTouches(swallows);
    // Captures just the layer pointer. Each callback below holds its own copy, so nothing refers
    // to this function's locals after it returns.
    auto send = [layer](int phase, Touch* touch, Event* event) {
        LayerTouchScriptData data{phase, layer, touch, event};
        return sendScriptEvent(kTouchEvent, &data);
    };
    // The script's result decides the claim: a nonzero answer returns true and the touch stays
    // with this listener, 0 lets it go. Results of the later phases are dropped.
    listener->onTouchBegan = [send](Touch* touch, Event* event) { return send(kLayerTouchBegan, touch, event) != 0; };
    listener->onTouchMoved = [send](Touch* touch, Event* event) { send(kLayerTouchMoved, touch, event); };
    listener->onTouchEnded = [send](Touch* touch, Event* event) { send(kLayerTouchEnded, touch, event); };
    listener->onTouchCancelled = [send](Touch* touch, Event* event) { send(kLayerTouchCancelled, touch, event); };
    return listener;
}

EventListener* makeAllAtOnceListener(Layer* layer)
{
    auto* listener = EventListenerTouchAllAtOnce::create();
    if (!listener)
        return nullptr;
    // Builds one callback per phase: the outer call fixes the phase, the returned lambda takes the
    // touches. There is no claim to answer in this mode, so the script's result is ignored.
    auto send = [layer](int phase) {
        return [layer, phase](const std::vector<Touch*>& touches, Event* event) {
            LayerTouchesScriptData data{phase, layer, touches, event};
            sendScriptEvent(kTouchesEvent, &data);
        };
    };
    listener->onTouchesBegan = send(kLayerTouchBegan);
    listener->onTouchesMoved = send(kLayerTouchMoved);
    listener->onTouchesEnded = send(kLayerTouchEnded);
    listener->onTouchesCancelled = send(kLayerTouchCancelled);
    return listener;
}

// Takes the listener stored under key off the layer's dispatcher; the entry stays.
void detachStoredListener(Layer* layer, LayerInputState* state, const char* key)
{
    // A null state is allowed, as for a layer that never had input set up, and makes this a no-op.
    EventListener* listener = state ? state->listenerAt(key) : nullptr;
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (listener && dispatcher)
        dispatcher->removeEventListener(listener);
}

// Called after a setting changes, because mode, priority and swallowing are read when a listener
// is made and not afterwards.
void rebuildTouchListeners(Layer* layer, LayerInputState* state)
{
    // With touch off the new setting just waits in the state; the next setTouchEnabledForLayer
    // with true picks it up.
    if (!state->boolAt(kTouchEnabled))
        return;
    setTouchEnabledForLayer(layer, false);
    setTouchEnabledForLayer(layer, true);
}

// ---- Section: bindings

constexpr const char kLayer[] = "gx.Layer";

// Receiver and exact count: the layer (the Lua error is raised otherwise).
Layer* layerWithCount(lua_State* L, const LuaBindingNames& names)
{
    Layer* self = luaBindingSelf<Layer>(L, kLayer, names);
    const int argc = luaArgumentCount(L);
    // The helper's return value is unused because it raises a Lua error and does not come back;
    // callers can rely on the count being exact.
    if (argc != names.expected)
        luaArgCountError(L, names, argc);
    return self;
}

bool booleanArgument(lua_State* L, int index, const LuaBindingNames& names)
{
    tolua_Error error{};
    if (!tolua_isboolean(L, index, 0, &error))
        luaBindingTypeError(L, names, &error);
    return lua_toboolean(L, index) != 0;
}

// A number, fraction dropped toward zero (out-of-range values saturate).
int integerArgument(lua_State* L, int index, const LuaBindingNames& names)
{
    tolua_Error error{};
    if (!tolua_isnumber(L, index, 0, &error))
        luaBindingTypeError(L, names, &error);
    int value = 0;
    luaval_to_int32(L, index, &value, names.luaName);
    return value;
}

// To be called before toluafix_ref_function, so that a reference is made just for a value known to
// be a function.
void checkFunction(lua_State* L, int index, const LuaBindingNames& names)
{
    tolua_Error error{};
    if (!toluafix_isfunction(L, index, "LUA_FUNCTION", 0, &error))
        luaBindingTypeError(L, names, &error);
}

// The three unregister functions: the listener(s) leave the dispatcher, the handler is released.
int unregisterHandler(lua_State* L, const LuaBindingNames& names, std::initializer_list<const char*> keys,
                      HandlerType type)
{
    Layer* self = layerWithCount(L, names);
    // Without a state the loop below detaches nothing, but the handler is still removed. The
    // enabled flags are not changed by unregistering.
    LayerInputState* state = inputStateOf(self, false, names.luaName);
    for (const char* key : keys)
        detachStoredListener(self, state, key);
    // Adding and removing both pass the layer as a Ref pointer, so the same address identifies it
    // on both sides.
    ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(self), type);
    return 0;
}

// Stores the script function and nothing more. Events start to flow once the matching
// set...Enabled call has made a listener, and the two calls can come in either order.
int registerHandler(lua_State* L, const LuaBindingNames& names, HandlerType type)
{
    Layer* self = layerWithCount(L, names);
    checkFunction(L, 2, names);
    // The reference is taken last, after the checks that can raise an error, so a failed call
    // leaves no function referenced without an owner.
    ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(self), toluafix_ref_function(L, 2, 0), type);
    return 0;
}

// The readers answer nothing until the layer has an input state.
template <typename Push>
int readState(lua_State* L, const LuaBindingNames& names, Push push)
{
    Layer* self = layerWithCount(L, names);
    LayerInputState* state = inputStateOf(self, false, names.luaName);
    // Zero results read as nil in a script: isTouchEnabled on an untouched layer gives nil rather
    // than false.
    if (!state)
        return 0;
    push(*state);
    return 1;
}

} // namespace

namespace hand {

// Takes a function, then optionally multi-touch, priority and swallowing, with defaults false, 0
// and true. The settings go into the input state and rebuild the listeners where they differ, but
// touch itself is switched on by setTouchEnabled.
int gx_Layer_registerScriptTouchHandler(lua_State* L)
{
    Layer* self = luaBindingSelf<Layer>(L, kLayer, names::gx_Layer_registerScriptTouchHandler);
    const int argc = luaArgumentCount(L);
    if (argc < 1 || argc > 4)
        return luaArgCountError(L, names::gx_Layer_registerScriptTouchHandler, argc);
    checkFunction(L, 2, names::gx_Layer_registerScriptTouchHandler);
    // argc leaves out the receiver, so the second argument is at index 3, the third at 4 and the
    // fourth at 5.
    const bool isMultiTouches = argc >= 2 ? booleanArgument(L, 3, names::gx_Layer_registerScriptTouchHandler) : false;
    const int priority = argc >= 3 ? integerArgument(L, 4, names::gx_Layer_registerScriptTouchHandler) : 0;
    const bool swallowsTouches = argc >= 4 ? booleanArgument(L, 5, names::gx_Layer_registerScriptTouchHandler) : true;
    // Comes after the optional arguments are checked; an error raised by a bad priority, say,
    // would otherwise strand the reference.
    const int handler = toluafix_ref_function(L, 2, 0);

    // If a script has put its own object on the layer, the three settings are dropped, yet the
    // handler below is still registered.
    if (LayerInputState* state = inputStateOf(self, true, names::gx_Layer_registerScriptTouchHandler.luaName)) {
        const int mode = isMultiTouches ? Layer::kTouchesAllAtOnce : Layer::kTouchesOneByOne;
        if (mode != state->intAt(kTouchMode)) {
            state->setInt(kTouchMode, mode);
            rebuildTouchListeners(self, state);
        }
        if (priority != state->intAt(kPriority)) {
            state->setInt(kPriority, priority);
            rebuildTouchListeners(self, state);
        }
        // On a fresh layer the stored value reads 0 while the default is true, so a plain
        // registration writes 1 here. A second identical call finds them equal and leaves the
        // listeners alone.
        if (swallowsTouches != (state->intAt(kSwallowTouches) != 0)) {
            state->setInt(kSwallowTouches, swallowsTouches ? 1 : 0);
            rebuildTouchListeners(self, state);
        }
    }
    ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(self), handler, HandlerType::TOUCHES);
    return 0;
}

int gx_Layer_unregisterScriptTouchHandler(lua_State* L)
{
    // Both keys are given because the mode that made the current listener is not consulted here.
    return unregisterHandler(L, names::gx_Layer_unregisterScriptTouchHandler,
                             {kTouchListenerAllAtOnce, kTouchListenerOneByOne}, HandlerType::TOUCHES);
}

int gx_Layer_registerScriptKeypadHandler(lua_State* L)
{
    return registerHandler(L, names::gx_Layer_registerScriptKeypadHandler, HandlerType::KEYPAD);
}

int gx_Layer_unregisterScriptKeypadHandler(lua_State* L)
{
    return unregisterHandler(L, names::gx_Layer_unregisterScriptKeypadHandler, {kKeyboardListener},
                             HandlerType::KEYPAD);
}

int gx_Layer_registerScriptAccelerateHandler(lua_State* L)
{
    return registerHandler(L, names::gx_Layer_registerScriptAccelerateHandler, HandlerType::ACCELEROMETER);
}

int gx_Layer_unregisterScriptAccelerateHandler(lua_State* L)
{
    return unregisterHandler(L, names::gx_Layer_unregisterScriptAccelerateHandler, {kAccListener},
                             HandlerType::ACCELEROMETER);
}

int gx_Layer_setTouchEnabled(lua_State* L)
{
    Layer* self = layerWithCount(L, names::gx_Layer_setTouchEnabled);
    setTouchEnabledForLayer(self, booleanArgument(L, 2, names::gx_Layer_setTouchEnabled));
    return 0;
}

int gx_Layer_isTouchEnabled(lua_State* L)
{
    return readState(L, names::gx_Layer_isTouchEnabled,
                     [L](const LayerInputState& s) { lua_pushboolean(L, s.boolAt(kTouchEnabled)); });
}

int gx_Layer_setTouchMode(lua_State* L)
{
    Layer* self = layerWithCount(L, names::gx_Layer_setTouchMode);
    // The number is stored as given. When the listener is made, a value other than
    // kTouchesAllAtOnce counts as one-by-one.
    const int mode = integerArgument(L, 2, names::gx_Layer_setTouchMode);
    LayerInputState* state = inputStateOf(self, true, names::gx_Layer_setTouchMode.luaName);
    if (state && mode != state->intAt(kTouchMode)) {
        state->setInt(kTouchMode, mode);
        rebuildTouchListeners(self, state);
    }
    return 0;
}

int gx_Layer_getTouchMode(lua_State* L)
{
    return readState(L, names::gx_Layer_getTouchMode,
                     [L](const LayerInputState& s) { lua_pushinteger(L, s.intAt(kTouchMode)); });
}

int gx_Layer_setSwallowsTouches(lua_State* L)
{
    Layer* self = layerWithCount(L, names::gx_Layer_setSwallowsTouches);
    const bool swallows = booleanArgument(L, 2, names::gx_Layer_setSwallowsTouches);
    LayerInputState* state = inputStateOf(self, true, names::gx_Layer_setSwallowsTouches.luaName);
    // Swallowing is handed to one-by-one listeners alone; in the all-at-once mode the value is
    // kept but has no effect until the mode changes.
    if (state && swallows != (state->intAt(kSwallowTouches) != 0)) {
        state->setInt(kSwallowTouches, swallows ? 1 : 0);
        rebuildTouchListeners(self, state);
    }
    return 0;
}

int gx_Layer_isSwallowsTouches(lua_State* L)
{
    return readState(L, names::gx_Layer_isSwallowsTouches,
                     [L](const LayerInputState& s) { lua_pushboolean(L, s.intAt(kSwallowTouches) != 0); });
}

int gx_Layer_setKeyboardEnabled(lua_State* L)
{
    Layer* self = layerWithCount(L, names::gx_Layer_setKeyboardEnabled);
    const bool enabled = booleanArgument(L, 2, names::gx_Layer_setKeyboardEnabled);
    LayerInputState* state = inputStateOf(self, true, names::gx_Layer_setKeyboardEnabled.luaName);
    if (!state)
        return 0;
    state->setBool(kKeyboardEnabled, enabled);
    // Done when enabling too: a second setKeyboardEnabled(true) would otherwise leave two
    // listeners and send each key twice.
    detachStoredListener(self, state, kKeyboardListener);
    if (!enabled)
        return 0;
    auto* listener = EventListenerKeyboard::create();
    if (!listener)
        return 0;
    // Scripts hear of a key on release; the press callback does nothing.
    listener->onKeyPressed = [](EventKeyboard::KeyCode, Event*) {};
    listener->onKeyReleased = [self](EventKeyboard::KeyCode keyCode, Event*) {
        LayerKeypadScriptData data{static_cast<int>(keyCode), self};
        sendScriptEvent(kKeypadEvent, &data);
    };
    // Priority 0 binds the listener to the layer. The stored priority entry applies to touch
    // listeners and is not read here.
    registerListener(self, state, listener, 0);
    // Replaces the previous entry, so that a later detach or the state's destructor finds the
    // listener now in use.
    state->setObject(listener, kKeyboardListener);
    return 0;
}

int gx_Layer_isKeyboardEnabled(lua_State* L)
{
    return readState(L, names::gx_Layer_isKeyboardEnabled,
                     [L](const LayerInputState& s) { lua_pushboolean(L, s.boolAt(kKeyboardEnabled)); });
}

int gx_Layer_setAccelerometerEnabled(lua_State* L)
{
    Layer* self = layerWithCount(L, names::gx_Layer_setAccelerometerEnabled);
    const bool enabled = booleanArgument(L, 2, names::gx_Layer_setAccelerometerEnabled);
    LayerInputState* state = inputStateOf(self, true, names::gx_Layer_setAccelerometerEnabled.luaName);
    if (!state)
        return 0;
    state->setBool(kAccelerometerEnabled, enabled);
    detachStoredListener(self, state, kAccListener);
    // A static call that names no layer, unlike the flag and listener above. It comes after the
    // state check, so a layer with a foreign user object leaves the sensor setting as it was.
    Device::setAccelerometerEnabled(enabled);
    if (!enabled)
        return 0;
    auto* listener = EventListenerAcceleration::create([self](Acceleration* acceleration, Event*) {
        ObjectScriptData data(self, acceleration);
        sendScriptEvent(kAccelerometerEvent, &data);
    });
    if (!listener)
        return 0;
    registerListener(self, state, listener, 0);
    state->setObject(listener, kAccListener);
    return 0;
}

int gx_Layer_isAccelerometerEnabled(lua_State* L)
{
    return readState(L, names::gx_Layer_isAccelerometerEnabled,
                     [L](const LayerInputState& s) { lua_pushboolean(L, s.boolAt(kAccelerometerEnabled)); });
}

int gx_Layer_setAccelerometerInterval(lua_State* L)
{
    // Checks the receiver and the count, then drops the layer: the interval goes to the device and
    // is not kept in the input state.
    layerWithCount(L, names::gx_Layer_setAccelerometerInterval);
    tolua_Error error{};
    if (!tolua_isnumber(L, 2, 0, &error))
        return luaBindingTypeError(L, names::gx_Layer_setAccelerometerInterval, &error);
    // Seconds beyond a float's range become infinite (which the device refuses) rather than undefined.
    const double seconds = lua_tonumber(L, 2);
    // The test runs on the double, before narrowing. 0.5 fits and is passed on; 1e39 does not and
    // becomes infinity, and so does NaN, whose comparison is false.
    const bool fits = std::fabs(seconds) <= static_cast<double>(std::numeric_limits<float>::max());
    Device::setAccelerometerInterval(fits ? static_cast<float>(seconds) : std::numeric_limits<float>::infinity());
    return 0;
}

} // namespace hand

// Single place where touch listeners are made and taken down, shared by the setTouchEnabled
// binding and rebuildTouchListeners. The old listener goes first, so calling it twice with true
// replaces the listener instead of adding a second.
void setTouchEnabledForLayer(Layer* layer, bool enabled)
{
    if (!layer)
        return;
    // Creates the state even when disabling, so afterwards isTouchEnabled answers false and not
    // nil.
    LayerInputState* state = inputStateOf(layer, true, "setTouchEnabledForLayer");
    if (!state)
        return;
    state->setBool(kTouchEnabled, enabled);

    EventListener* allAtOnce = state->listenerAt(kTouchListenerAllAtOnce);
    EventListener* oneByOne = state->listenerAt(kTouchListenerOneByOne);
    EventDispatcher* dispatcher = layer->getEventDispatcher();
    if (dispatcher && (allAtOnce || oneByOne)) {
        // Off the dispatcher while the state still holds them; then the state lets go.
        if (allAtOnce)
            dispatcher->removeEventListener(allAtOnce);
        if (oneByOne)
            dispatcher->removeEventListener(oneByOne);
        // Dropping both entries means the next call starts with no stale listener, even when the
        // mode has changed in between.
        state->removeObjectForKey(kTouchListenerAllAtOnce);
        state->removeObjectForKey(kTouchListenerOneByOne);
    }
    if (!enabled)
        return;

    const bool oneAtATime = state->intAt(kTouchMode) != Layer::kTouchesAllAtOnce;
    EventListener* listener =
        oneAtATime ? makeOneByOneListener(layer, state->intAt(kSwallowTouches) != 0) : makeAllAtOnceListener(layer);
    if (!listener)
        return;
    // The priority is read at this point, which is why a changed priority needs a rebuild to take
    // effect.
    registerListener(layer, state, listener, state->intAt(kPriority));
    state->setObject(listener, oneAtATime ? kTouchListenerOneByOne : kTouchListenerAllAtOnce);
}

} // namespace gx
