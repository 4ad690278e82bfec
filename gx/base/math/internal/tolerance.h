#pragma once
// Tolerances shared by the math types; stored data and callers rely on these exact values.

#include <cfloat>

namespace gx::detail {

// 2^-23: equality of points, sizes and rectangles.
inline constexpr float kEpsilon = FLT_EPSILON;
// The float nearest 2e-37: below it a length or determinant counts as zero.
inline constexpr float kTolerance = 2e-37f;

} // namespace gx::detail
