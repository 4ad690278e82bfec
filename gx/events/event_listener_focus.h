#pragma once
// gx::EventListenerFocus: turns focus events into one focus-changed callback.

#include "gx/events/event_listener.h"

#include <functional>

namespace gx {

namespace ui {
class Widget;
}

/** Hears focus changes between widgets; filed under "__gx_focus_event". */
class EventListenerFocus : public EventListener
{
public:
    /** Called with the widget losing the focus, then the widget getting it; either may be null. */
    using FocusCallback = std::function<void(ui::Widget*, ui::Widget*)>;

    /** A new autoreleased listener without a callback, or null when it cannot be made. */
    static EventListenerFocus* create();

    /** An uninitialised listener: no kind, no ID, no callback. */
    EventListenerFocus();
    ~EventListenerFocus() override;

    /** Gives the listener its kind and ID and routes each event's two widgets to onFocusChanged. */
    bool init();

    /** True when onFocusChanged is set; the dispatcher refuses the listener otherwise. */
    bool checkAvailable() override;
    /** A new listener with a copy of the callback. */
    EventListenerFocus* clone() override;

    /** The focus moved from the first widget to the second. */
    FocusCallback onFocusChanged;
};

} // namespace gx
