/*
 * Gives fixed refusals, consulting no state: the listener is never available and never cloned.
 */
#include "gx/events/event_listener_controller.h"

namespace gx {

EventListenerController::~EventListenerController() = default;

bool EventListenerController::checkAvailable()
{
    return false;
}

EventListenerController* EventListenerController::clone()
{
    return nullptr;
}

} // namespace gx
