#pragma once
// gx::EventListenerMouse: turns mouse events into down, up, move and scroll callbacks.

#include "gx/events/event_listener.h"

#include <functional>

namespace gx {

class EventMouse;

/** Hears mouse events; filed under "__gx_mouse". Node-bound ones are offered each event once per camera. */
class EventListenerMouse : public EventListener
{
public:
    /** Called with the mouse event. */
    using MouseCallback = std::function<void(EventMouse*)>;

    /** A new autoreleased listener without callbacks, or null when it cannot be made. */
    static EventListenerMouse* create();

    /** An uninitialised listener: no kind, no ID, no callbacks. */
    EventListenerMouse();
    ~EventListenerMouse() override;

    /** Gives the listener its kind and ID and routes each event to the callback of its mouse event type. */
    bool init();

    /** Always true: a mouse listener is accepted even without callbacks. */
    bool checkAvailable() override;
    /** A new listener with copies of the four callbacks. */
    EventListenerMouse* clone() override;

    /** A button went down (type DOWN). */
    MouseCallback onMouseDown;
    /** A button came up (type UP). */
    MouseCallback onMouseUp;
    /** The cursor moved (type MOVE). */
    MouseCallback onMouseMove;
    /** The wheel turned (type SCROLL). */
    MouseCallback onMouseScroll;
};

} // namespace gx
