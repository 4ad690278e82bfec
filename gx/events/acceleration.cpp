/*
 * Implements the accelerometer sample, whose setValues copies the three axes and the timestamp
 * together.
 */
#include "gx/events/acceleration.h"

namespace gx {

Acceleration::Acceleration() = default;

Acceleration::~Acceleration() = default;

void Acceleration::setValues(const Acceleration& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    timestamp = other.timestamp;
}

} // namespace gx
