#pragma once
// Single-precision angle helpers of the sinew runtime: angles are degrees unless a name says radians.

#include <cmath>

namespace sinew::detail {

constexpr float kDegRad = 0.017453292f;
constexpr float kRadDeg = 57.295776f;

inline float cosDeg(float degrees)
{
    return std::cos(degrees * kDegRad);
}

inline float sinDeg(float degrees)
{
    return std::sin(degrees * kDegRad);
}

inline float atan2Deg(float y, float x)
{
    return std::atan2(y, x) * kRadDeg;
}

/** An angle difference in degrees brought into ±180 (the quotient in single precision, the sum in double). */
inline float wrapDegrees(float degrees)
{
    const float turns = degrees / 360.0f;
    // Beyond an int's range (or NaN) the truncation is undefined; such angles are left as they are.
    if (!(std::fabs(turns) < 1.0e9f))
        return degrees;
    return degrees - static_cast<float>((16384 - static_cast<int>(16384.499999999996 - turns)) * 360);
}

} // namespace sinew::detail
