/*
 * Checks the raw float-array matrix and vector helpers against products worked out by hand in
 * integers, which floats hold exactly, so plain equality is enough. Each in-place call passes the
 * same array as input and output, and the result must match the one computed from separate inputs.
 * Matrices are column-major, so kAB[1] is row 1, column 0 of the product.
 */
#include "gx/base/math/math_util.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Dense, so that an output written too early corrupts later reads. Column-major forms of
// A = [[1,2,3,4],[5,6,7,8],[9,10,11,12],[13,14,15,16]] and B = [[2,0,1,0],[1,3,0,1],[0,1,2,3],[1,0,0,2]].
constexpr float kA[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
constexpr float kB[16] = {2, 1, 0, 1, 0, 3, 1, 0, 1, 0, 2, 0, 0, 1, 3, 2};
// A × B = [[8,9,7,19],[24,25,19,43],[40,41,31,67],[56,57,43,91]].
constexpr float kAB[16] = {8, 24, 40, 56, 9, 25, 41, 57, 7, 19, 31, 43, 19, 43, 67, 91};

// The index in the message is a column-major position: element 6 of a 4x4 matrix is column 1, row
// 2.
void expectArrayEq(const float* actual, const float* expected, int count, const char* what)
{
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(actual[i], expected[i]) << what << ", element " << i;
}

} // namespace

TEST(MathUtil, MultiplyMatrixAllowsOutputToAliasAnInput)
{
    float out[16];
    gx::MathUtil::multiplyMatrix(kA, kB, out);
    expectArrayEq(out, kAB, 16, "separate output");

    float left[16];
    std::memcpy(left, kA, sizeof(left));
    gx::MathUtil::multiplyMatrix(left, kB, left);
    expectArrayEq(left, kAB, 16, "output is m1");

    float right[16];
    std::memcpy(right, kB, sizeof(right));
    gx::MathUtil::multiplyMatrix(kA, right, right);
    expectArrayEq(right, kAB, 16, "output is m2");

    float scaled[16];
    gx::MathUtil::multiplyMatrix(kAB, 0.5f, scaled);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(scaled[i], kAB[i] * 0.5f);
}

TEST(MathUtil, TransposeAndTransformInPlace)
{
    float m[16];
    std::memcpy(m, kAB, sizeof(m));
    gx::MathUtil::transposeMatrix(m, m);
    const float transposed[16] = {8, 9, 7, 19, 24, 25, 19, 43, 40, 41, 31, 67, 56, 57, 43, 91};
    expectArrayEq(m, transposed, 16, "transpose");

    // With all four components 1, each result is a row sum of the product: 8+9+7+19 = 43 for the
    // first row.
    float v[4] = {1, 1, 1, 1};
    gx::MathUtil::transformVec4(kAB, v, v);
    const float expected[4] = {43, 111, 179, 247};
    expectArrayEq(v, expected, 4, "vector in place");
    // A w of 0 drops the last column, so the first row gives 8+9+7 = 24.
    float w[4];
    gx::MathUtil::transformVec4(kAB, 1, 1, 1, 0, w);
    const float direction[4] = {24, 68, 112, 156};
    expectArrayEq(w, direction, 4, "direction");

    float c[3] = {1, 2, 3};
    const float d[3] = {4, -5, 6};
    // Writing x = 2*6 - 3*(-5) = 27 into c too early would spoil y, which needs the old x: 3*4 -
    // 1*6 = 6.
    gx::MathUtil::crossVec3(c, d, c);
    const float cross[3] = {27, 6, -13};
    expectArrayEq(c, cross, 3, "cross in place");
}

TEST(MathUtil, NullArraysAreIgnored)
{
    // Starts at zero so that a nonzero result written by one of these calls shows in the loop
    // below.
    float out[16] = {};
    gx::MathUtil::multiplyMatrix(nullptr, kB, out);
    gx::MathUtil::multiplyMatrix(kA, kB, nullptr);
    gx::MathUtil::multiplyMatrix(nullptr, 2.0f, out);
    gx::MathUtil::transposeMatrix(nullptr, out);
    gx::MathUtil::transformVec4(kA, nullptr, out);
    gx::MathUtil::transformVec4(nullptr, 1, 2, 3, 4, out);
    gx::MathUtil::crossVec3(kA, nullptr, out);
    for (float e : out)
        EXPECT_EQ(e, 0.0f);
}
