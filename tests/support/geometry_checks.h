/*
 * Each check compares two geometry values field by field against an absolute tolerance and returns
 * a GoogleTest AssertionResult, so a failing EXPECT_TRUE prints both values. The rectangle check
 * builds on the point and size checks, so one tolerance rule governs all three.
 */
#pragma once
// GoogleTest checks for engine sizes, which have no operator==.

#include "gx/base/math/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gx::test {

/** Sizes equal within 1/1000. */
inline ::testing::AssertionResult sameSize(const Size& expected, const Size& actual)
{
    // The limit is strict and absolute, whatever the magnitude: 10.0005 against 10 passes, 10.002
    // fails. A NaN on either side makes its comparison false and so fails.
    if (std::fabs(expected.width - actual.width) < 1e-3f && std::fabs(expected.height - actual.height) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.width << ", " << expected.height << "), got ("
                                         << actual.width << ", " << actual.height << ")";
}

/** Points equal within 1/1000. */
inline ::testing::AssertionResult samePoint(const Vec2& expected, const Vec2& actual)
{
    if (std::fabs(expected.x - actual.x) < 1e-3f && std::fabs(expected.y - actual.y) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.x << ", " << expected.y << "), got ("
                                         << actual.x << ", " << actual.y << ")";
}

/** Rectangles equal within 1/1000. */
inline ::testing::AssertionResult sameRect(const Rect& expected, const Rect& actual)
{
    // Only the pass or fail of the two inner results is used here. Their messages are dropped, and
    // the one below shows all four numbers of both rectangles.
    if (samePoint(expected.origin, actual.origin) && sameSize(expected.size, actual.size))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.origin.x << ", " << expected.origin.y << ", "
                                         << expected.size.width << ", " << expected.size.height << "), got ("
                                         << actual.origin.x << ", " << actual.origin.y << ", " << actual.size.width
                                         << ", " << actual.size.height << ")";
}

} // namespace gx::test
