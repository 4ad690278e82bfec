#pragma once
// gx::EventListenerAcceleration: hands each accelerometer sample to one callback.

#include "gx/events/event_listener.h"

#include <functional>

namespace gx {

class Acceleration;
class Event;

/** Hears accelerometer samples; filed under "__gx_acceleration". */
class EventListenerAcceleration : public EventListener
{
public:
    /** Called with the event's sample and the event. */
    using AccelerationCallback = std::function<void(Acceleration*, Event*)>;

    /** A new autoreleased listener calling callback (which may be empty), or null when it cannot be made. */
    static EventListenerAcceleration* create(const AccelerationCallback& callback);

    /** An uninitialised listener: no kind, no ID, no callback. */
    EventListenerAcceleration();
    ~EventListenerAcceleration() override;

    /** Gives the listener its kind, ID and routing, then stores the callback. False when the base refuses. */
    bool init(const AccelerationCallback& callback);

    /** Always true: a listener with an empty callback is accepted and ignores the samples. */
    bool checkAvailable() override;
    /** A new listener initialised with a copy of the callback. */
    EventListenerAcceleration* clone() override;

    /** One sample arrived. */
    AccelerationCallback onAccelerationEvent;
};

} // namespace gx
