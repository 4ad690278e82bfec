#pragma once
// What the IK, transform and path constraints share: angle wrapping in radians and turning a bone's world matrix.

#include "gx/sinew/bone.h"

#include <cmath>

namespace sinew::detail {

constexpr float kPi = 3.1415927f;
constexpr float kPi2 = 6.2831855f;

/** An angle difference in radians brought into ±π by one step of 2π. */
inline float wrapRadians(float radians)
{
    if (radians > kPi)
        return radians - kPi2;
    if (radians < -kPi)
        return radians + kPi2;
    return radians;
}

/** Turns the bone's world matrix by radians. */
inline void rotateWorld(snBone* bone, float radians)
{
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const float a = bone->a, b = bone->b, c = bone->c, d = bone->d;
    bone->a = cosine * a - sine * c;
    bone->b = cosine * b - sine * d;
    bone->c = sine * a + cosine * c;
    bone->d = sine * b + cosine * d;
}

} // namespace sinew::detail
