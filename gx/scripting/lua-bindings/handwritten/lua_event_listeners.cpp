/*
 * Lets scripts create event listeners, attach Lua functions to them and clone them. Each Kind
 * struct describes one listener class (Lua name, range of handler types, how to connect the native
 * callback), and the create, register and clone templates are written once against it. Registering
 * stores the function's id in ScriptHandlerMgr under the listener and type, then connects a native
 * callback that holds only the listener and type. An event later goes through dispatch, or through
 * the focus callback's own lookup, to the registered function. Custom and acceleration listeners
 * take their one function at creation instead.
 */
#include "gx/scripting/lua-bindings/handwritten/lua_event_listeners.h"

#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"
#include "gx/events/acceleration.h"
#include "gx/events/event_custom.h"
#include "gx/events/event_listener_acceleration.h"
#include "gx/events/event_listener_custom.h"
#include "gx/events/event_listener_focus.h"
#include "gx/events/event_listener_keyboard.h"
#include "gx/events/event_listener_mouse.h"
#include "gx/events/event_listener_touch.h"
#include "gx/events/event_mouse.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/ui/widget.h"

#include <lua.hpp>
#include <tolua++.h>

#include <new>
#include <string>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using Count = LuaArgCountText;

// ---- Section: the listener kinds

// Hands an event record to the Lua handler of that type registered on the listener, through the engine current at
// the time of the call.
int dispatch(EventListener* listener, int type, void* record)
{
    // Both data and the caller's record live on the C++ stack, so they are valid only until the
    // handler returns.
    ObjectScriptData data(listener, record);
    return luaDispatchObjectEvent(static_cast<HandlerType>(type), &data);
}

// A Kind has no instances; it is a template argument. The templates need Listener, kLuaName,
// kFirst, kLast, kCloneOrder and setCallback from it, so a new listener class must supply all six
// and a namesOf specialization.
struct KeyboardKind
{
    using Listener = EventListenerKeyboard;
    static constexpr const char* kLuaName = "gx.EventListenerKeyboard";
    static constexpr int kFirst = 38;
    static constexpr int kLast = 39;
    static constexpr int kCloneOrder[] = {38, 39};

    // Any type but kFirst connects the release callback, so the range must be checked before the
    // call; registerScriptHandler and cloneHandler both do so with inRange.
    static void setCallback(Listener* listener, int type)
    {
        // The listener is captured as a raw pointer because the callback is stored in that same
        // listener; a counted reference here would make the listener keep itself alive.
        auto call = [listener, type](EventKeyboard::KeyCode keyCode, Event* event) {
            ListenerKeyboardData record{static_cast<int>(keyCode), event};
            dispatch(listener, type, &record);
        };
        (type == kFirst ? listener->onKeyPressed : listener->onKeyReleased) = call;
    }
};

struct TouchOneByOneKind
{
    using Listener = EventListenerTouchOneByOne;
    static constexpr const char* kLuaName = "gx.EventListenerTouchOneByOne";
    static constexpr int kFirst = 40;
    static constexpr int kLast = 43;
    static constexpr int kCloneOrder[] = {40, 41, 42, 43};

    // Began is connected apart from the other three because its native callback returns a bool,
    // while theirs return nothing.
    static void setCallback(Listener* listener, int type)
    {
        if (type == kFirst) {
            // The began handler's answer claims the touch.
            listener->onTouchBegan = [listener, type](Touch* touch, Event* event) {
                ListenerTouchData record{touch, event};
                // The handler's integer answer becomes the claim: 0 leaves the touch unclaimed,
                // any other number claims it.
                return dispatch(listener, type, &record) != 0;
            };
            return;
        }
        auto call = [listener, type](Touch* touch, Event* event) {
            ListenerTouchData record{touch, event};
            dispatch(listener, type, &record);
        };
        // Type 40 has already returned above, so 41 is moved, 42 is ended and the last branch
        // stands for 43, cancelled.
        if (type == 41)
            listener->onTouchMoved = call;
        else if (type == 42)
            listener->onTouchEnded = call;
        else
            listener->onTouchCancelled = call;
    }
};

struct TouchAllAtOnceKind
{
    using Listener = EventListenerTouchAllAtOnce;
    static constexpr const char* kLuaName = "gx.EventListenerTouchAllAtOnce";
    static constexpr int kFirst = 44;
    static constexpr int kLast = 47;
    static constexpr int kCloneOrder[] = {44, 45, 46, 47};

    // One handler call receives the whole batch of touches. All four callbacks share a signature
    // and no answer is used, so a single lambda serves whichever type is chosen.
    static void setCallback(Listener* listener, int type)
    {
        auto call = [listener, type](const std::vector<Touch*>& touches, Event* event) {
            ListenerTouchesData record{touches, event};
            dispatch(listener, type, &record);
        };
        if (type == 44)
            listener->onTouchesBegan = call;
        else if (type == 45)
            listener->onTouchesMoved = call;
        else if (type == 46)
            listener->onTouchesEnded = call;
        else
            listener->onTouchesCancelled = call;
    }
};

struct MouseKind
{
    using Listener = EventListenerMouse;
    static constexpr const char* kLuaName = "gx.EventListenerMouse";
    static constexpr int kFirst = 48;
    static constexpr int kLast = 51;
    // The order cloneListener copies handlers in: down, move, scroll, then up. It differs from
    // numeric order but must still list each type from kFirst to kLast, since a type left out
    // would not be cloned.
    static constexpr int kCloneOrder[] = {48, 50, 51, 49};

    static void setCallback(Listener* listener, int type)
    {
        // A mouse callback gets the event alone, so the record has a single field.
        auto call = [listener, type](EventMouse* event) {
            ListenerMouseData record{event};
            dispatch(listener, type, &record);
        };
        if (type == 48)
            listener->onMouseDown = call;
        else if (type == 49)
            listener->onMouseUp = call;
        else if (type == 50)
            listener->onMouseMove = call;
        else
            listener->onMouseScroll = call;
    }
};

// The one kind that does not go through dispatch: its handler takes two widgets as plain
// arguments, which are pushed here by hand. With a single type, kFirst and kLast are equal.
struct FocusKind
{
    using Listener = EventListenerFocus;
    static constexpr const char* kLuaName = "gx.EventListenerFocus";
    static constexpr int kFirst = 57;
    static constexpr int kLast = 57;
    static constexpr int kCloneOrder[] = {57};

    static void setCallback(Listener* listener, int type)
    {
        // The id is looked up when focus moves: a later registration replaces it without touching the callback,
        // and the stack is the engine's current one, never the one of the registering call.
        listener->onFocusChanged = [listener, type](ui::Widget* lost, ui::Widget* got) {
            const int handler =
                ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<Ref*>(listener),
                                                                  static_cast<HandlerType>(type));
            // An id of 0 means no function is registered for this listener and type now, so the
            // focus change is dropped quietly.
            if (handler == 0)
                return;
            luaCallHandler(handler, [lost, got](LuaStack& stack) {
                // The order fixes the script's signature: the widget losing focus first, the one
                // gaining it second. A null widget is pushed as nil and not skipped, so the second
                // argument never moves into the first place.
                for (ui::Widget* widget : {lost, got}) {
                    if (widget)
                        stack.pushObject(widget, "gxui.Widget");
                    else
                        stack.pushNil();
                }
                // The number of values pushed; it must match the two passes of the loop above.
                return 2;
            });
        };
    }
};

// Both ends belong to the range: for the mouse kind 48 and 51 pass while 47 and 52 do not.
template <typename Kind>
bool inRange(int type)
{
    return Kind::kFirst <= type && type <= Kind::kLast;
}

// Copies one handler from source to copy, or does nothing when there is none to copy. The native
// callback is connected last, so a copy that fails at any step is left without a callback for that
// type.
template <typename Kind>
void cloneHandler(typename Kind::Listener* source, typename Kind::Listener* copy, int type)
{
    if (!source || !copy || !inRange<Kind>(type))
        return;
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    const int handler = registry->getObjectHandler(static_cast<Ref*>(source), static_cast<HandlerType>(type));
    if (handler == 0)
        return;
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // Its own id for the same function: the copy must not share the source's, which dies with the source.
    const int copied = engine->reallocateScriptHandler(handler);
    // Zero or less means the engine gave no new id; storing it would register a handler that names
    // no function.
    if (copied <= 0)
        return;
    // Both steps are needed: the registry entry holds the function, and the native callback makes
    // the event reach it.
    registry->addObjectHandler(static_cast<Ref*>(copy), copied, static_cast<HandlerType>(type));
    Kind::setCallback(copy, type);
}

// ---- Section: bindings of the kinds

/** The texts of one kind's create, registerScriptHandler and clone. */
struct KindNames
{
    LuaBindingNames create;
    LuaBindingNames registerScriptHandler;
    LuaBindingNames clone;
};

// Declared without a body, so a Kind that has no specialization below fails to build instead of
// reporting errors under wrong names.
template <typename Kind>
const KindNames& namesOf();

template <>
const KindNames& namesOf<KeyboardKind>()
{
    // Static storage lets the bindings keep a reference to one member after namesOf has returned.
    static constexpr KindNames names{hand::names::gx_EventListenerKeyboard_create,
                                     hand::names::gx_EventListenerKeyboard_registerScriptHandler,
                                     hand::names::gx_EventListenerKeyboard_clone};
    return names;
}

template <>
const KindNames& namesOf<TouchOneByOneKind>()
{
    static constexpr KindNames names{hand::names::gx_EventListenerTouchOneByOne_create,
                                     hand::names::gx_EventListenerTouchOneByOne_registerScriptHandler,
                                     hand::names::gx_EventListenerTouchOneByOne_clone};
    return names;
}

template <>
const KindNames& namesOf<TouchAllAtOnceKind>()
{
    static constexpr KindNames names{hand::names::gx_EventListenerTouchAllAtOnce_create,
                                     hand::names::gx_EventListenerTouchAllAtOnce_registerScriptHandler,
                                     hand::names::gx_EventListenerTouchAllAtOnce_clone};
    return names;
}

template <>
const KindNames& namesOf<MouseKind>()
{
    static constexpr KindNames names{hand::names::gx_EventListenerMouse_create,
                                     hand::names::gx_EventListenerMouse_registerScriptHandler,
                                     hand::names::gx_EventListenerMouse_clone};
    return names;
}

template <>
const KindNames& namesOf<FocusKind>()
{
    static constexpr KindNames names{hand::names::gx_EventListenerFocus_create,
                                     hand::names::gx_EventListenerFocus_registerScriptHandler,
                                     hand::names::gx_EventListenerFocus_clone};
    return names;
}

// The class table sits at stack index 1 and is not counted, so a plain
// gx.EventListenerMouse:create() arrives here with argc 0.
template <typename Kind>
int createListener(lua_State* L)
{
    const LuaBindingNames& names = namesOf<Kind>().create;
    luaBindingClassTable(L, Kind::kLuaName, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    auto* listener = Kind::Listener::create();
    // Returning 0 pushes no result, so the script sees nil when no listener could be made.
    if (!listener)
        return 0;
    toluafix_push_object(L, listener, Kind::kLuaName);
    return 1;
}

// Checks run in a fixed order: receiver, argument count, argument types, then the type's range.
// The function is referenced only after all of them pass.
template <typename Kind>
int registerScriptHandler(lua_State* L)
{
    const LuaBindingNames& names = namesOf<Kind>().registerScriptHandler;
    auto* self = luaBindingSelf<typename Kind::Listener>(L, Kind::kLuaName, names);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names, argc);
    tolua_Error error{};
    // The test stops at the first argument that fails, so the error record describes the function
    // at index 2 before the number at index 3.
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) || !tolua_isnumber(L, 3, 0, &error))
        return luaBindingTypeError(L, names, &error);
    int type = 0;
    luaval_to_int32(L, 3, &type, names.luaName);
    // A type of another class is ignored; its function is not kept, so it has no id without an owner.
    if (!inRange<Kind>(type))
        return 0;
    ScriptHandlerMgr::getInstance()->addObjectHandler(static_cast<Ref*>(self), toluafix_ref_function(L, 2, 0),
                                                      static_cast<HandlerType>(type));
    // Registering the same type again simply assigns an equivalent callback, since it captures the
    // listener and type and not the function's id.
    Kind::setCallback(self, type);
    return 0;
}

// The general case has nothing to copy. A listener class with settings of its own needs a
// specialization, as the one below for touches.
template <typename Kind>
void copyFlags(typename Kind::Listener*, typename Kind::Listener*)
{
}

template <>
void copyFlags<TouchOneByOneKind>(EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* copy)
{
    // Without this a clone would keep the swallow setting of a fresh listener, whatever the source
    // was set to.
    copy->setSwallowTouches(source->isSwallowTouches());
}

template <typename Kind>
int cloneListener(lua_State* L)
{
    const LuaBindingNames& names = namesOf<Kind>().clone;
    auto* self = luaBindingSelf<typename Kind::Listener>(L, Kind::kLuaName, names);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    // A fresh listener, not the engine's clone: only the Lua handlers are copied, never native callbacks.
    auto* copy = Kind::Listener::create();
    if (!copy)
        return 0;
    // Types with no handler on the source are skipped inside cloneHandler, so a mouse listener
    // with only a type 48 handler gives a clone with only that one.
    for (int type : Kind::kCloneOrder)
        cloneHandler<Kind>(self, copy, type);
    copyFlags<Kind>(self, copy);
    toluafix_push_object(L, copy, Kind::kLuaName);
    return 1;
}

// ---- Section: custom and acceleration listeners


} // namespace

namespace hand {

// The entries from here on are plain Lua C functions with fixed names; most only choose the Kind,
// and the checks and error texts come from the templates.
int gx_EventListenerKeyboard_create(lua_State* L)
{
    return createListener<KeyboardKind>(L);
}

int gx_EventListenerKeyboard_registerScriptHandler(lua_State* L)
{
    return registerScriptHandler<KeyboardKind>(L);
}

int gx_EventListenerKeyboard_clone(lua_State* L)
{
    return cloneListener<KeyboardKind>(L);
}

int gx_EventListenerTouchOneByOne_create(lua_State* L)
{
    return createListener<TouchOneByOneKind>(L);
}

int gx_EventListenerTouchOneByOne_registerScriptHandler(lua_State* L)
{
    return registerScriptHandler<TouchOneByOneKind>(L);
}

int gx_EventListenerTouchOneByOne_clone(lua_State* L)
{
    return cloneListener<TouchOneByOneKind>(L);
}

int gx_EventListenerTouchAllAtOnce_create(lua_State* L)
{
    return createListener<TouchAllAtOnceKind>(L);
}

int gx_EventListenerTouchAllAtOnce_registerScriptHandler(lua_State* L)
{
    return registerScriptHandler<TouchAllAtOnceKind>(L);
}

int gx_EventListenerTouchAllAtOnce_clone(lua_State* L)
{
    return cloneListener<TouchAllAtOnceKind>(L);
}

int gx_EventListenerMouse_create(lua_State* L)
{
    return createListener<MouseKind>(L);
}

int gx_EventListenerMouse_registerScriptHandler(lua_State* L)
{
    return registerScriptHandler<MouseKind>(L);
}

int gx_EventListenerMouse_clone(lua_State* L)
{
    return cloneListener<MouseKind>(L);
}

int gx_EventListenerFocus_create(lua_State* L)
{
    return createListener<FocusKind>(L);
}

int gx_EventListenerFocus_clone(lua_State* L)
{
    return cloneListener<FocusKind>(L);
}

// Takes the event name at index 2 and the function at index 3; the class table at index 1 is not
// part of the count of 2.
int gx_EventListenerCustom_create(lua_State* L)
{
    luaBindingClassTable(L, "gx.EventListenerCustom", names::gx_EventListenerCustom_create.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names::gx_EventListenerCustom_create, argc);
    tolua_Error error{};
    if (!tolua_isstring(L, 2, 0, &error) || !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gx_EventListenerCustom_create, &error);
    // tolua++'s string check lets nil through: it names the empty event.
    const char* name = lua_tostring(L, 2);
    EventListenerCustom* listener = LuaEventListenerCustom::create(name ? name : "");
    // The listener is made first because the function is stored under it. The cast to Ref* matches
    // the other registry calls, so they all name the object by the same pointer.
    luaCaptureObjectHandler(L, 3, names::gx_EventListenerCustom_create.cName, static_cast<Ref*>(listener),
                            HandlerType::EVENT_CUSTOM);
    toluafix_push_object(L, listener, "gx.EventListenerCustom");
    return 1;
}

// Takes just the function, at index 2. The native side was connected in
// LuaEventListenerAcceleration::create, so capturing the function is all that is left.
int gx_EventListenerAcceleration_create(lua_State* L)
{
    luaBindingClassTable(L, "gx.EventListenerAcceleration", names::gx_EventListenerAcceleration_create.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gx_EventListenerAcceleration_create, argc);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gx_EventListenerAcceleration_create, &error);
    EventListenerAcceleration* listener = LuaEventListenerAcceleration::create();
    luaCaptureObjectHandler(L, 2, names::gx_EventListenerAcceleration_create.cName, static_cast<Ref*>(listener),
                            HandlerType::EVENT_ACC);
    toluafix_push_object(L, listener, "gx.EventListenerAcceleration");
    return 1;
}

// Its one handler takes no type: create and clone are the kinds' own.
int gx_EventListenerFocus_registerScriptHandler(lua_State* L)
{
    // Only the function is passed, so argc is 1 here where the templated registerScriptHandler
    // expects 2; the type is always EVENT_FOCUS.
    const LuaBindingNames& names = namesOf<FocusKind>().registerScriptHandler;
    auto* self = luaBindingSelf<EventListenerFocus>(L, FocusKind::kLuaName, names);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    // A result of 0 means no function was captured, and then the native callback is left as it
    // was.
    if (luaCaptureObjectHandler(L, 2, names.cName, static_cast<Ref*>(self), HandlerType::EVENT_FOCUS) != 0)
        FocusKind::setCallback(self, FocusKind::kFirst);
    return 0;
}

} // namespace hand

// Allocates and initialises in two steps because the callback must capture the listener's own
// address, which exists only after the allocation. The event name becomes the listener's id
// through init.
EventListenerCustom* LuaEventListenerCustom::create(const EventListener::ListenerID& eventName)
{
    auto* listener = new (std::nothrow) EventListenerCustom();
    if (!listener)
        return nullptr;
    const bool ready = listener->init(eventName, [listener](EventCustom* event) {
        // The event itself is passed as the record, with no wrapping struct as the other kinds
        // use.
        dispatch(listener, static_cast<int>(HandlerType::EVENT_CUSTOM), event);
    });
    if (!ready) {
        // A listener that failed to initialise has not been given to autorelease yet, so it is
        // deleted directly; after autorelease a delete would free it twice.
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// Follows the same steps as the custom listener's create: allocate, init with a callback that
// captures the listener, delete on failure, autorelease on success.
EventListenerAcceleration* LuaEventListenerAcceleration::create()
{
    auto* listener = new (std::nothrow) EventListenerAcceleration();
    if (!listener)
        return nullptr;
    const bool ready = listener->init([listener](Acceleration* acceleration, Event* event) {
        // Two values have to reach the handler through dispatch's single pointer, so they are
        // bundled in a record that lasts for this call.
        ListenerAccelerationData record{acceleration, event};
        dispatch(listener, static_cast<int>(HandlerType::EVENT_ACC), &record);
    });
    if (!ready) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

// This and the functions below open cloneHandler to C++ callers. They copy one handler, not the
// flags, and a type outside the kind's range does nothing: 40 passed here is ignored, as only 38
// and 39 are keyboard types.
void cloneKeyboardHandler(EventListenerKeyboard* source, EventListenerKeyboard* copy, int handlerType)
{
    cloneHandler<KeyboardKind>(source, copy, handlerType);
}

void cloneTouchOneByOneHandler(EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* copy, int handlerType)
{
    cloneHandler<TouchOneByOneKind>(source, copy, handlerType);
}

void cloneTouchAllAtOnceHandler(EventListenerTouchAllAtOnce* source, EventListenerTouchAllAtOnce* copy,
                                int handlerType)
{
    cloneHandler<TouchAllAtOnceKind>(source, copy, handlerType);
}

void cloneMouseHandler(EventListenerMouse* source, EventListenerMouse* copy, int handlerType)
{
    cloneHandler<MouseKind>(source, copy, handlerType);
}

// Needs no type argument, since the focus kind has just one.
void cloneFocusHandler(EventListenerFocus* source, EventListenerFocus* copy)
{
    cloneHandler<FocusKind>(source, copy, FocusKind::kFirst);
}

} // namespace gx

// Adds the focus listener's entries to its Lua class. Returns 1 once they are patched in, or 0
// without touching anything when L is null.
int register_eventlistenerfocus_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::hand::focusListenerExtensions());
    return 1;
}
