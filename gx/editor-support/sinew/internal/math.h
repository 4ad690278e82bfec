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

} // namespace sinew::detail
