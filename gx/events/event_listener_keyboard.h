#pragma once
// gx::EventListenerKeyboard: turns keyboard events into pressed and released callbacks.

#include "gx/events/event_keyboard.h"
#include "gx/events/event_listener.h"

#include <functional>

namespace gx {

class Event;

/** Hears keyboard events; filed under "__gx_keyboard". */
class EventListenerKeyboard : public EventListener
{
public:
    /** Called with the event's key code and the event. */
    using KeyCallback = std::function<void(EventKeyboard::KeyCode, Event*)>;

    /** A new autoreleased listener without callbacks, or null when it cannot be made. */
    static EventListenerKeyboard* create();

    /** An uninitialised listener: no kind, no ID, no callbacks. */
    EventListenerKeyboard();
    ~EventListenerKeyboard() override;

    /** Gives the listener its kind and ID and routes each event to the callback for its pressed flag. */
    bool init();

    /** True when either callback is set; the dispatcher refuses a listener with neither. */
    bool checkAvailable() override;
    /** A new listener with copies of both callbacks. */
    EventListenerKeyboard* clone() override;

    /** A key went down. */
    KeyCallback onKeyPressed;
    /** A key came up. */
    KeyCallback onKeyReleased;
};

} // namespace gx
