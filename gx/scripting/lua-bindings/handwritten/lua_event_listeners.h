#pragma once
// Listeners whose callbacks call Lua: the custom and acceleration listener factories, and the copies of a
// listener's Lua handlers that the clone bindings make.

#include "gx/events/event_listener.h"

namespace gx {

class EventListenerAcceleration;
class EventListenerCustom;
class EventListenerFocus;
class EventListenerKeyboard;
class EventListenerMouse;
class EventListenerTouchAllAtOnce;
class EventListenerTouchOneByOne;

/** Makes custom listeners that hand each event to the Lua handler registered on the listener (EVENT_CUSTOM). */
class LuaEventListenerCustom
{
public:
    /** A new autoreleased listener for the event name, or null. */
    static EventListenerCustom* create(const EventListener::ListenerID& eventName);
};

/** Makes acceleration listeners that hand each sample to the Lua handler registered on the listener (EVENT_ACC). */
class LuaEventListenerAcceleration
{
public:
    /** A new autoreleased listener, or null. */
    static EventListenerAcceleration* create();
};

/**
 * Gives copy the Lua handler of the handler type that source has, under a fresh id for the same function, and sets
 * copy's callback of that type to call it; nothing when either is null, the type is not the class's, or source has
 * no such handler. The two stay independent: either may be unregistered or destroyed alone.
 */
void cloneKeyboardHandler(EventListenerKeyboard* source, EventListenerKeyboard* copy, int handlerType);
void cloneTouchOneByOneHandler(EventListenerTouchOneByOne* source, EventListenerTouchOneByOne* copy, int handlerType);
void cloneTouchAllAtOnceHandler(EventListenerTouchAllAtOnce* source, EventListenerTouchAllAtOnce* copy,
                                int handlerType);
void cloneMouseHandler(EventListenerMouse* source, EventListenerMouse* copy, int handlerType);
/** The same for the focus listener's one handler (EVENT_FOCUS). */
void cloneFocusHandler(EventListenerFocus* source, EventListenerFocus* copy);

} // namespace gx

struct lua_State;

/** gx.EventListenerFocus's create, registerScriptHandler and clone; 0 for a null state. */
int register_eventlistenerfocus_manual(lua_State* L);
