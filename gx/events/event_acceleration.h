#pragma once
// gx::EventAcceleration: one accelerometer sample on its way through the dispatcher.

#include "gx/events/acceleration.h"
#include "gx/events/event.h"

namespace gx {

/** An accelerometer event (type ACCELERATION) holding its own copy of the sample. */
class EventAcceleration : public Event
{
public:
    /** Copies the four values of the sample. */
    explicit EventAcceleration(const Acceleration& acc);
    ~EventAcceleration() override;

    /** The event's copy of the sample; listeners are handed this one. */
    Acceleration* getAcceleration() { return &m_acc; }

private:
    Acceleration m_acc;
};

} // namespace gx
