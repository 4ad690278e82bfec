/*
 * Covers the 2D vector type and the two line-crossing functions, which are run over one table so
 * that they cannot drift apart. The crossing tests treat their inputs as infinite lines: the
 * results s and t are positions along AB and CD, where 0 is the first point and 1 the second, and
 * values outside that range still count as a crossing. Tables also pin down the degenerate inputs,
 * such as vectors whose squared length is zero.
 */
#include "gx/base/math/vec2.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

TEST(Vec2, LineCrossingCasesAgreeBetweenBothTests)
{
    struct Case
    {
        const char* name;
        gx::Vec2 a, b, c, d;
        bool crosses;
        float s; // along AB
        float t; // along CD
    };
    // For the diagonal row, AB is (2s, 2s) and CD is (2-2t, 4t). Setting them equal gives 2s = 4t
    // and 2s = 2-2t, so t = 1/3 and s = 2/3.
    const Case cases[] = {
        {"perpendicular inside both", {0, 0}, {4, 0}, {1, -1}, {1, 1}, true, 0.25f, 0.5f},
        {"diagonal", {0, 0}, {2, 2}, {2, 0}, {0, 4}, true, 2.0f / 3.0f, 1.0f / 3.0f},
        {"beyond B", {0, 0}, {1, 0}, {3, -1}, {3, 1}, true, 3.0f, 0.5f},
        {"before A and before C", {0, 0}, {1, 0}, {-2, 5}, {-2, 6}, true, -2.0f, -5.0f},
        {"vertical AB", {1, 1}, {1, 5}, {0, 2}, {4, 2}, true, 0.25f, 0.25f},
        {"parallel", {0, 0}, {4, 0}, {1, 1}, {3, 1}, false, 0, 0},
        {"same line", {0, 0}, {4, 0}, {1, 0}, {3, 0}, false, 0, 0},
        {"A equals B", {1, 1}, {1, 1}, {0, 0}, {2, 2}, false, 0, 0},
        {"C equals D", {0, 0}, {2, 2}, {1, 0}, {1, 0}, false, 0, 0},
    };
    // No expected s or t equals this value, so finding it afterwards proves that a rejected pair
    // leaves the outputs unwritten.
    const float marker = 99.0f;
    for (const Case& c : cases) {
        float s = marker;
        float t = marker;
        EXPECT_EQ(gx::Vec2::isLineIntersect(c.a, c.b, c.c, c.d, &s, &t), c.crosses) << c.name;
        float crossing = marker;
        EXPECT_EQ(gx::gxVertexLineCrossing(c.a.x, c.a.y, c.b.x, c.b.y, c.c.x, c.c.y, c.d.x, c.d.y, &crossing),
                  c.crosses)
            << c.name;
        if (c.crosses) {
            EXPECT_FLOAT_EQ(s, c.s) << c.name;
            EXPECT_FLOAT_EQ(t, c.t) << c.name;
            // The single output of the second function is the position along AB, not along CD.
            EXPECT_FLOAT_EQ(crossing, c.s) << c.name;
        } else {
            EXPECT_EQ(s, marker) << c.name;
            EXPECT_EQ(t, marker) << c.name;
            EXPECT_EQ(crossing, marker) << c.name;
        }
        // The outputs are optional.
        EXPECT_EQ(gx::Vec2::isLineIntersect(c.a, c.b, c.c, c.d), c.crosses) << c.name;
        EXPECT_EQ(gx::gxVertexLineCrossing(c.a.x, c.a.y, c.b.x, c.b.y, c.c.x, c.c.y, c.d.x, c.d.y, nullptr),
                  c.crosses)
            << c.name;
    }
}

TEST(Vec2, LineCrossingRejectsSegmentTooShortForADirection)
{
    // A and B differ, but the squared length underflows to zero.
    float t = 99.0f;
    // 1e-30 squared is 1e-60, far below the smallest float, so the two points pass for one
    // although their coordinates differ.
    EXPECT_FALSE(gx::gxVertexLineCrossing(0, 0, 1e-30f, 0, 0, -1, 0, 1, &t));
    EXPECT_EQ(t, 99.0f);
}

TEST(Vec2, NormalizeKeepsUnitAndDirectionlessVectors)
{
    struct Case
    {
        gx::Vec2 in, out;
    };
    const Case cases[] = {
        {{3, 4}, {0.6f, 0.8f}},
        {{-5, 0}, {-1, 0}},
        {{1, 0}, {1, 0}},
        {{0, 0}, {0, 0}},
        // Squares to zero: no direction to keep.
        {{1e-38f, 0}, {1e-38f, 0}},
    };
    for (const Case& c : cases) {
        gx::Vec2 v = c.in;
        v.normalize();
        EXPECT_FLOAT_EQ(v.x, c.out.x) << c.in.x << "," << c.in.y;
        EXPECT_FLOAT_EQ(v.y, c.out.y) << c.in.x << "," << c.in.y;
        // The copying form must agree with the in-place form, including for the inputs that are
        // left as they are.
        const gx::Vec2 copy = c.in.getNormalized();
        EXPECT_EQ(copy, v);
    }
}

TEST(Vec2, EqualsWithinFltEpsilon)
{
    struct Case
    {
        gx::Vec2 a, b;
        bool equal;
    };
    // FLT_EPSILON is about 1.19e-7, so 1e-8 lies inside the tolerance and 1e-6 outside. Rows with
    // a negative or a y difference show that the sign is ignored and that both components count.
    const Case cases[] = {
        {{0, 0}, {1e-8f, 0}, true},
        {{0, 0}, {0, -1e-8f}, true},
        {{0, 0}, {1e-6f, 0}, false},
        {{0, 0}, {0, 1e-6f}, false},
        // Strictly below: a difference of exactly FLT_EPSILON is not equal.
        {{0, 0}, {FLT_EPSILON, 0}, false},
        {{100, 200}, {100, 200}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.x << "," << c.b.y;
}

TEST(Vec2, RotateByAngleTurnsAboutPivot)
{
    const float halfPi = 1.57079632679f;
    const gx::Vec2 pivot(1, 1);
    const gx::Vec2 p(2, 1);
    // Relative to the pivot the point is (1,0). A positive quarter turn takes it to (0,1), and
    // adding the pivot back gives (1,2), so positive angles turn from x towards y.
    const gx::Vec2 quarter = p.rotateByAngle(pivot, halfPi);
    EXPECT_NEAR(quarter.x, 1.0f, 1e-6f);
    EXPECT_NEAR(quarter.y, 2.0f, 1e-6f);
    const gx::Vec2 half = p.rotateByAngle(pivot, 2 * halfPi);
    EXPECT_NEAR(half.x, 0.0f, 1e-6f);
    EXPECT_NEAR(half.y, 1.0f, 1e-6f);
    EXPECT_EQ(p.rotateByAngle(pivot, 0.0f), p);
}

TEST(Vec2, ArithmeticAndMeasures)
{
    const gx::Vec2 a(3, 4);
    const gx::Vec2 b(1, -2);
    EXPECT_EQ(a + b, gx::Vec2(4, 2));
    EXPECT_EQ(a - b, gx::Vec2(2, 6));
    EXPECT_EQ(-a, gx::Vec2(-3, -4));
    EXPECT_EQ(a * 2.0f, gx::Vec2(6, 8));
    EXPECT_EQ(2.0f * a, gx::Vec2(6, 8));
    EXPECT_EQ(a / 2.0f, gx::Vec2(1.5f, 2));
    // The compound operators run in sequence on one value: (3,4) becomes (4,2), then (3,1), then
    // (6,2).
    gx::Vec2 c = a;
    c += b;
    c -= gx::Vec2(1, 1);
    c *= 2.0f;
    EXPECT_EQ(c, gx::Vec2(6, 2));

    EXPECT_FLOAT_EQ(a.length(), 5.0f);
    EXPECT_FLOAT_EQ(a.lengthSquared(), 25.0f);
    EXPECT_FLOAT_EQ(a.distance(b), std::sqrt(40.0f));
    EXPECT_FLOAT_EQ(a.distanceSquared(b), 40.0f);
    EXPECT_FLOAT_EQ(a.dot(b), -5.0f);
    // The 2D cross product is the scalar 3*(-2) - 4*1 = -10, so its sign depends on the operand
    // order.
    EXPECT_FLOAT_EQ(a.cross(b), -10.0f);
    static_assert(gx::Vec2::ZERO.x == 0.0f && gx::Vec2::ZERO.y == 0.0f, "ZERO is a compile-time constant");
    EXPECT_EQ(gx::Vec2(), gx::Vec2::ZERO);
}
