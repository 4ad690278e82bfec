#pragma once
// gx::Acceleration: one accelerometer sample, already turned to the interface orientation.

#include "gx/base/ref.h"

namespace gx {

/** One accelerometer sample: x, y and z in units of gravity and the time the motion service gave it. */
class Acceleration : public Ref
{
public:
    /** A sample of all zeros. */
    Acceleration();
    ~Acceleration() override;

    /** Takes over the four values of another sample (a Ref has no copy constructor). */
    void setValues(const Acceleration& other);

    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    /** Seconds, on the motion service's own clock. */
    double timestamp = 0.0;
};

} // namespace gx
