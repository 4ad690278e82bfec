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
    // NaN and infinities are left as they are.
    if (!std::isfinite(turns))
        return degrees;
    // Far out (a rotate key of 1e10 say) the turns overflow an int and the quotient has lost the turn: the exact
    // remainder keeps the result within ±180.
    if (std::fabs(turns) >= 1.0e6f)
        return static_cast<float>(std::remainder(static_cast<double>(degrees), 360.0));
    // Whole turns rounded as they always were (half a turn goes to -180), in floating point throughout.
    const double whole = 16384.0 - std::trunc(16384.499999999996 - static_cast<double>(turns));
    return degrees - static_cast<float>(whole * 360.0);
}

} // namespace sinew::detail
