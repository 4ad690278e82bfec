#pragma once
// gx::EventListenerController: the game-controller listener kind, which exists as a type only.

#include "gx/events/event_listener.h"

namespace gx {

/**
 * The listener kind of game-controller events ("__gx_controller"). Scripts know it as a type, but no listener of
 * this kind can be made, so a dispatched controller event reaches no callback.
 */
class EventListenerController : public EventListener
{
public:
    EventListenerController() = delete;
    ~EventListenerController() override;

    /** False: there is nothing to call. */
    bool checkAvailable() override;
    /** Null: there is nothing to copy. */
    EventListenerController* clone() override;
};

} // namespace gx
