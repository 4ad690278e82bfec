/*
 * Builds an acceleration event around its own copy of the sample.
 */
#include "gx/events/event_acceleration.h"

namespace gx {

EventAcceleration::EventAcceleration(const Acceleration& acc) : Event(Type::ACCELERATION)
{
    m_acc.setValues(acc);
}

EventAcceleration::~EventAcceleration() = default;

} // namespace gx
