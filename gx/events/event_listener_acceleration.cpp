/*
 * Connects one acceleration callback to the base listener. init hands the base a lambda that
 * checks the event's class and forwards its sample. The lambda reads the public callback at
 * delivery, so one assigned later is the one called.
 */
#include "gx/events/event_listener_acceleration.h"

#include "gx/events/event_acceleration.h"
#include "gx/events/internal/listener_ids.h"
#include "gx/base/create_ref.h"

#include <new>

namespace gx {

EventListenerAcceleration* EventListenerAcceleration::create(const AccelerationCallback& callback)
{
    return detail::finishCreate(new (std::nothrow) EventListenerAcceleration(), &EventListenerAcceleration::init,
                                callback);
}

EventListenerAcceleration::EventListenerAcceleration() = default;

EventListenerAcceleration::~EventListenerAcceleration() = default;

bool EventListenerAcceleration::init(const AccelerationCallback& callback)
{
    auto onEvent = [this](Event* event) {
        // A script can dispatch a plain event carrying the acceleration type code.
        auto* accEvent = dynamic_cast<EventAcceleration*>(event);
        if (accEvent && onAccelerationEvent)
            onAccelerationEvent(accEvent->getAcceleration(), event);
    };
    if (!EventListener::init(Type::ACCELERATION, detail::kAccelerationListenerID, onEvent))
        return false;
    // Stored only once the base has accepted, so a refused init leaves the earlier callback in
    // place.
    onAccelerationEvent = callback;
    return true;
}

bool EventListenerAcceleration::checkAvailable()
{
    return true;
}

EventListenerAcceleration* EventListenerAcceleration::clone()
{
    // Going through create gives the copy a lambda that captures the copy, not this listener.
    return create(onAccelerationEvent);
}

} // namespace gx
