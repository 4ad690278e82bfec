#pragma once
// GoogleTest checks for engine sizes, which have no operator==.

#include "gx/runtime/base/math/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gx::test {

/** Sizes equal within 1/1000. */
inline ::testing::AssertionResult sameSize(const Size& expected, const Size& actual)
{
    if (std::fabs(expected.width - actual.width) < 1e-3f && std::fabs(expected.height - actual.height) < 1e-3f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected (" << expected.width << ", " << expected.height << "), got ("
                                         << actual.width << ", " << actual.height << ")";
}

} // namespace gx::test
