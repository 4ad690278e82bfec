#pragma once
// expectRectNear: checks a rectangle field by field within a tolerance, naming the case on failure.

#include "gx/base/math/geometry.h"

#include <gtest/gtest.h>

#include <string>

namespace gx::test {

/** Expects each of origin and size within tolerance of the expected rectangle; `where` names the case. */
inline void expectRectNear(const Rect& expected, const Rect& actual, const std::string& where,
                           float tolerance = 1e-3f)
{
    EXPECT_NEAR(expected.origin.x, actual.origin.x, tolerance) << where;
    EXPECT_NEAR(expected.origin.y, actual.origin.y, tolerance) << where;
    EXPECT_NEAR(expected.size.width, actual.size.width, tolerance) << where;
    EXPECT_NEAR(expected.size.height, actual.size.height, tolerance) << where;
}

} // namespace gx::test
