/*
 * Checks Size and Rect as plain values: comparison within a tolerance, component-wise arithmetic,
 * and the edge rules for containment, overlap and merging. The tests are mostly tables of inputs
 * and expected answers, chosen on and just beyond the boundary where an answer changes. Rectangles
 * are given as origin and size, so their far edges are sums.
 */
#include "gx/base/math/geometry.h"

#include <gtest/gtest.h>

TEST(Size, EqualsWithinFltEpsilon)
{
    // FLT_EPSILON is about 1.19e-7, so a difference of 1e-8 counts as equal and 1e-6 does not. The
    // cases vary width and height separately, and a negative difference must be measured by its
    // magnitude.
    struct Case
    {
        gx::Size a, b;
        bool equal;
    };
    const Case cases[] = {
        {{0, 0}, {1e-8f, 0}, true},
        {{0, 0}, {1e-6f, 0}, false},
        {{0, 0}, {0, 1e-6f}, false},
        {{0, 0}, {0, -1e-8f}, true},
        {{960, 640}, {960, 640}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.equals(c.b), c.equal) << c.b.width << "x" << c.b.height;
    EXPECT_TRUE(gx::Size().equals(gx::Size::ZERO));
}

TEST(Size, ArithmeticIsComponentWise)
{
    const gx::Size a(4, 6);
    const gx::Size b(1, 2);
    EXPECT_TRUE((a + b).equals({5, 8}));
    EXPECT_TRUE((a - b).equals({3, 4}));
    EXPECT_TRUE((a * 0.5f).equals({2, 3}));
    EXPECT_TRUE((a / 2.0f).equals({2, 3}));
    gx::Size c;
    c.setSize(7, 8);
    EXPECT_TRUE(c.equals({7, 8}));
}

TEST(Rect, ContainsPointIncludesEdges)
{
    // The far edges are 10 + 30 = 40 and 20 + 40 = 60. Points on them count as inside, while 40.01
    // or 60.01 is outside.
    const gx::Rect rect(10, 20, 30, 40);
    struct Case
    {
        gx::Vec2 point;
        bool inside;
    };
    const Case cases[] = {
        {{25, 40}, true},   {{10, 20}, true},  {{40, 60}, true},  {{10, 60}, true},
        {{40, 20}, true},   {{10, 35}, true},  {{9.99f, 35}, false}, {{40.01f, 35}, false},
        {{25, 19.99f}, false}, {{25, 60.01f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rect.containsPoint(c.point), c.inside) << c.point.x << "," << c.point.y;
    EXPECT_EQ(rect.getMinX(), 10.0f);
    EXPECT_EQ(rect.getMaxX(), 40.0f);
    EXPECT_EQ(rect.getMinY(), 20.0f);
    EXPECT_EQ(rect.getMaxY(), 60.0f);
}

TEST(Rect, IntersectsRectCountsTouchingEdges)
{
    const gx::Rect rect(0, 0, 10, 10);
    // Both rectangles are closed, so a shared edge or corner is enough. {-5, 3, 5, 2} ends at x =
    // -5 + 5 = 0 and touches, while {-6, 0, 5, 10} ends at -1 and does not.
    struct Case
    {
        const char* name;
        gx::Rect other;
        bool intersects;
    };
    const Case cases[] = {
        {"overlapping", {5, 5, 10, 10}, true},
        {"inside", {2, 2, 1, 1}, true},
        {"enclosing", {-5, -5, 30, 30}, true},
        {"sharing the right edge", {10, 0, 5, 10}, true},
        {"sharing the left edge", {-5, 3, 5, 2}, true},
        {"sharing the top edge", {0, 10, 10, 5}, true},
        {"touching at a corner", {10, 10, 1, 1}, true},
        {"right of it", {10.5f, 0, 5, 10}, false},
        {"left of it", {-6, 0, 5, 10}, false},
        {"above it", {0, 11, 10, 5}, false},
        {"below it", {0, -6, 10, 5}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect.intersectsRect(c.other), c.intersects) << c.name;
        // Overlap is symmetric, so swapping the rectangles must not change the answer. This also
        // covers the enclosing and inside cases from the other side.
        EXPECT_EQ(c.other.intersectsRect(rect), c.intersects) << c.name << " (swapped)";
    }
}

TEST(Rect, MergeMakesSmallestEnclosingRect)
{
    // The merged size comes from the outermost edges, not from adding sizes. In the last case x
    // runs from -5 to 6 and y from 5 to 23, which gives 11 × 18 at (-5, 5).
    struct Case
    {
        gx::Rect a, b, merged;
    };
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {0, 0, 15, 15}},
        {{0, 0, 10, 10}, {2, 2, 1, 1}, {0, 0, 10, 10}},
        {{5, 5, 1, 1}, {-5, 20, 2, 3}, {-5, 5, 11, 18}},
    };
    for (const Case& c : cases) {
        gx::Rect r = c.a;
        // merge changes the rectangle it is called on, so it works on a copy and leaves the table
        // as it is.
        r.merge(c.b);
        EXPECT_TRUE(r.equals(c.merged)) << r.origin.x << "," << r.origin.y << " " << r.size.width << "x"
                                        << r.size.height;
    }
}

TEST(Rect, EqualsComparesOriginAndSizeWithinTolerance)
{
    const gx::Rect rect(1, 2, 3, 4);
    EXPECT_TRUE(rect.equals({1 + 1e-8f, 2, 3, 4 - 1e-8f}));
    EXPECT_FALSE(rect.equals({1, 2 + 1e-6f, 3, 4}));
    EXPECT_FALSE(rect.equals({1, 2, 3 + 1e-6f, 4}));
    EXPECT_TRUE(gx::Rect().equals(gx::Rect::ZERO));
    gx::Rect set;
    set.setRect(1, 2, 3, 4);
    EXPECT_TRUE(set.equals(rect));
}
