#pragma once
// gx::EventListenerCustom: a listener for one custom event name.

#include "gx/events/event_listener.h"

#include <functional>
#include <string>

namespace gx {

class EventCustom;

/** Listens to the custom events of one name; filed under that name. */
class EventListenerCustom : public EventListener
{
public:
    /** The callback given the event as an EventCustom. */
    using CustomCallback = std::function<void(EventCustom*)>;

    /** A new autoreleased listener for eventName, or null when it cannot be made. */
    static EventListenerCustom* create(const ListenerID& eventName, const CustomCallback& callback);

    /** An uninitialised listener: no name, no callback (not available until init). */
    EventListenerCustom();
    ~EventListenerCustom() override;

    /** Stores the callback and files the listener under eventName; false (nothing changed) while held. */
    bool init(const ListenerID& eventName, const CustomCallback& callback);

    /** The base callback and the custom callback are both set. */
    bool checkAvailable() override;
    /** A new listener with the same name and callback. */
    EventListenerCustom* clone() override;

private:
    CustomCallback m_onCustomEvent;
};

} // namespace gx
