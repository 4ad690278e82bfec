/*
 * Checks 3D normalization, including vectors too short to have a usable squared length, and then
 * the products and measures. The inputs are chosen so that lengths come out whole, as in (2,3,6)
 * with length 7.
 */
#include "gx/base/math/vec3.h"

#include <gtest/gtest.h>

TEST(Vec3, NormalizeKeepsUnitAndDirectionlessVectors)
{
    struct Case
    {
        gx::Vec3 in, out;
    };
    // The second row has length 3, since 4+4+1 = 9. The last row squares to zero and must come
    // back unchanged rather than be divided by zero.
    const Case cases[] = {
        {{0, 3, 4}, {0, 0.6f, 0.8f}},
        {{2, 2, 1}, {2.0f / 3, 2.0f / 3, 1.0f / 3}},
        {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-38f, 0, 0}, {1e-38f, 0, 0}},
    };
    for (const Case& c : cases) {
        gx::Vec3 v = c.in;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.out.x);
        EXPECT_FLOAT_EQ(v.y, c.out.y);
        EXPECT_FLOAT_EQ(v.z, c.out.z);
        EXPECT_EQ(c.in.getNormalized(), v);
    }
}

TEST(Vec3, ProductsAndMeasures)
{
    const gx::Vec3 x(1, 0, 0), y(0, 1, 0), z(0, 0, 1);
    // Right-handed: x × y = z, and the order matters.
    EXPECT_EQ(x.cross(y), z);
    EXPECT_EQ(y.cross(z), x);
    EXPECT_EQ(y.cross(x), -z);

    const gx::Vec3 a(1, 2, 3), b(4, -5, 6);
    EXPECT_FLOAT_EQ(a.dot(b), 12.0f);
    EXPECT_EQ(a.cross(b), gx::Vec3(27, 6, -13));
    // A cross product is perpendicular to its inputs: 27*1 + 6*2 - 13*3 = 0.
    EXPECT_FLOAT_EQ(a.cross(b).dot(a), 0.0f);
    EXPECT_FLOAT_EQ(gx::Vec3(2, 3, 6).length(), 7.0f);
    EXPECT_FLOAT_EQ(a.distance(a + gx::Vec3(2, 3, 6)), 7.0f);
    EXPECT_EQ(a + b, gx::Vec3(5, -3, 9));
    EXPECT_EQ(a - b, gx::Vec3(-3, 7, -3));
    EXPECT_EQ(a * 2.0f, gx::Vec3(2, 4, 6));
    EXPECT_EQ(b / 2.0f, gx::Vec3(2, -2.5f, 3));
}
