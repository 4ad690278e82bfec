/*
 * Checks how a quaternion is built from nothing, from an axis and angle, and from a matrix, and
 * how it is normalized. Expected values come from the half-angle form, with the axis scaled by
 * sin(angle/2) and w equal to cos(angle/2).
 */
#include "gx/base/math/quaternion.h"

#include "gx/base/math/mat4.h"
#include "gx/base/math/vec3.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Quaternion, DefaultIsIdentity)
{
    const gx::Quaternion q;
    EXPECT_TRUE(q.isIdentity());
    EXPECT_EQ(q.w, 1.0f);
}

TEST(Quaternion, FromAxisAngleNormalisesAxis)
{
    struct Case
    {
        gx::Vec3 axis;
        float angle;
        gx::Quaternion expected;
    };
    // All the nonzero angles are 1 radian, so the half angle is 0.5. The axis (3,0,4) has length 5
    // and must count as (0.6, 0, 0.8).
    const float h = std::sin(0.5f);
    const Case cases[] = {
        {{0, 0, 1}, 1.0f, {0, 0, h, std::cos(0.5f)}},
        {{0, 0, 10}, 1.0f, {0, 0, h, std::cos(0.5f)}},
        {{3, 0, 4}, 1.0f, {0.6f * h, 0, 0.8f * h, std::cos(0.5f)}},
        {{1, 0, 0}, 0.0f, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        const gx::Quaternion q(c.axis, c.angle);
        EXPECT_FLOAT_EQ(q.x, c.expected.x);
        EXPECT_FLOAT_EQ(q.y, c.expected.y);
        EXPECT_FLOAT_EQ(q.z, c.expected.z);
        EXPECT_FLOAT_EQ(q.w, c.expected.w);
    }
    // There is no result to compare: the call passes by returning with a null destination.
    gx::Quaternion::createFromAxisAngle(gx::Vec3(1, 0, 0), 1.0f, nullptr);
}

TEST(Quaternion, NormalizeLeavesUnitAndNearZero)
{
    struct Case
    {
        gx::Quaternion in, out;
    };
    const Case cases[] = {
        {{0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}},
        {{0, 1, 0, 0}, {0, 1, 0, 0}},
        {{0, 0, 0, 0}, {0, 0, 0, 0}},
        // Length 1e-7 is below the 0.000001 floor.
        {{1e-7f, 0, 0, 0}, {1e-7f, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const gx::Quaternion q = c.in.getNormalized();
        EXPECT_FLOAT_EQ(q.x, c.out.x);
        EXPECT_FLOAT_EQ(q.y, c.out.y);
        EXPECT_FLOAT_EQ(q.z, c.out.z);
        EXPECT_FLOAT_EQ(q.w, c.out.w);
    }
}

TEST(Quaternion, FromMatrixTakesRotationPart)
{
    gx::Mat4 rotation, scale;
    gx::Mat4::createRotationZ(1.0f, &rotation);
    gx::Mat4::createScale(3, 3, 3, &scale);
    // The uniform scale of 3 has to be divided out first, or the matrix would not be a pure
    // rotation and z and w would be wrong.
    const gx::Quaternion q(rotation * scale);
    EXPECT_NEAR(q.z, std::sin(0.5f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(0.5f), 1e-6f);

    // No rotation to take from a flattened matrix: the identity stays.
    gx::Mat4::createScale(0, 1, 1, &scale);
    // A zero x scale leaves one axis with no length to divide by.
    EXPECT_TRUE(gx::Quaternion(scale).isIdentity());
}
