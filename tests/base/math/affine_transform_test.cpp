/*
 * Checks affine transforms and their 4×4 matrix counterparts by mapping points and rectangles both
 * ways and comparing the results. A small set of sample points is shared by the concatenation,
 * inversion and matrix tests, with a tolerance for rounding. Where the arithmetic is exact in
 * float, the values are compared for equality with hand-computed ones.
 */
#include "gx/base/math/affine_transform.h"

#include "gx/base/math/mat4.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const gx::Vec2 kPoints[] = {{0, 0}, {1, 0}, {0, 1}, {-3.5f, 7}, {100, -250}};

// A point maps to x' = a·x + c·y + tx and y' = b·x + d·y + ty, so (a, b) is where the x axis lands
// and (c, d) where the y axis lands. A quarter turn takes (1, 0) to (0, 1), and the translation is
// added after the turn.
gx::AffineTransform rotation(float angle, float tx, float ty)
{
    return gx::AffineTransform(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), tx, ty);
}

void expectPointNear(const gx::Vec2& actual, const gx::Vec2& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

} // namespace

TEST(AffineTransform, ConcatAppliesFirstThenSecond)
{
    const gx::AffineTransform t1(2, 0, 0, 3, 1, 1);
    const gx::AffineTransform t2 = rotation(1.5707963f, 5, 0);
    const gx::AffineTransform both = gx::AffineTransformConcat(t1, t2);
    for (const gx::Vec2& p : kPoints) {
        const gx::Vec2 stepwise = gx::PointApplyAffineTransform(gx::PointApplyAffineTransform(p, t1), t2);
        expectPointNear(gx::PointApplyAffineTransform(p, both), stepwise, 1e-3f);
    }

    // Hand-computed from the two shears: (1, 2, 3, 4, 5, 6) then (7, 8, 9, 10, 11, 12).
    const gx::AffineTransform c = gx::AffineTransformConcat({1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12});
    // a = 1·7 + 2·9 = 25 and c = 3·7 + 4·9 = 57. The first translation goes through the second
    // transform before the second one is added: tx = 5·7 + 6·9 + 11 = 100. Swapping the operands
    // would give other numbers.
    EXPECT_EQ(c.a, 25.0f);
    EXPECT_EQ(c.b, 28.0f);
    EXPECT_EQ(c.c, 57.0f);
    EXPECT_EQ(c.d, 64.0f);
    EXPECT_EQ(c.tx, 100.0f);
    EXPECT_EQ(c.ty, 112.0f);
}

TEST(AffineTransform, InvertUndoesTransform)
{
    const gx::AffineTransform cases[] = {
        gx::AffineTransform::IDENTITY,
        {2, 0, 0, 0.5f, -10, 20},
        rotation(0.7f, 3, -4),
        {1, 2, 3, 4, 5, 6},
    };
    for (const gx::AffineTransform& t : cases) {
        const gx::AffineTransform inv = gx::AffineTransformInvert(t);
        for (const gx::Vec2& p : kPoints)
            expectPointNear(gx::PointApplyAffineTransform(gx::PointApplyAffineTransform(p, t), inv), p, 1e-3f);
    }

    // A collapsed transform has no inverse; its values are not finite, so nothing maps back.
    const gx::AffineTransform singular = gx::AffineTransformInvert({0, 0, 0, 0, 1, 1});
    EXPECT_FALSE(std::isfinite(singular.a));
    EXPECT_FALSE(std::isfinite(singular.tx));
}

TEST(AffineTransform, PointApplyComputesInDoublePrecision)
{
    // In float, 2^24 + 1 rounds to 2^24 before tx = -1 is added, giving 2^24 - 1.
    const gx::AffineTransform t(1, 0, 1, 1, -1, 0);
    // In double the sum is 16777217 - 1 = 16777216, which converts back to float without loss.
    const gx::Vec2 p = gx::PointApplyAffineTransform({16777216.0f, 1.0f}, t);
    EXPECT_EQ(p.x, 16777216.0f);
    EXPECT_EQ(p.y, 1.0f);
}

TEST(AffineTransform, GLMatrixRoundTrips)
{
    const gx::AffineTransform t(1, 2, 3, 4, 5, 6);
    // Filling the array with 9 exposes an element that the conversion leaves unwritten, including
    // the constant zeros and ones.
    float gl[16];
    for (float& e : gl)
        e = 9.0f;
    gx::CGAffineToGL(t, gl);
    const float expected[16] = {1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gl[i], expected[i]) << "element " << i;

    gx::AffineTransform back(0, 0, 0, 0, 0, 0);
    gx::GLToCGAffine(gl, &back);
    EXPECT_EQ(back.a, t.a);
    EXPECT_EQ(back.b, t.b);
    EXPECT_EQ(back.c, t.c);
    EXPECT_EQ(back.d, t.d);
    EXPECT_EQ(back.tx, t.tx);
    EXPECT_EQ(back.ty, t.ty);

    // The matrix form maps points as the transform does.
    const gx::Mat4 mat(gl);
    for (const gx::Vec2& p : kPoints)
        expectPointNear(gx::PointApplyTransform(p, mat), gx::PointApplyAffineTransform(p, t), 1e-3f);

    // The tolerance below is wider because the values grow: applied twice, (100, -250) has x =
    // 7·100 - 15·250 + 28 = -3022.
    const gx::Mat4 product = gx::TransformConcat(mat, mat);
    const gx::AffineTransform twice = gx::AffineTransformConcat(t, t);
    for (const gx::Vec2& p : kPoints)
        expectPointNear(gx::PointApplyTransform(p, product), gx::PointApplyAffineTransform(p, twice), 1e-2f);

    // A null argument on either side must be accepted. These calls have no result to compare; they
    // just have to return.
    gx::CGAffineToGL(t, nullptr);
    gx::GLToCGAffine(nullptr, &back);
    gx::GLToCGAffine(gl, nullptr);
}

TEST(AffineTransform, RectApplyGivesBoundingBox)
{
    // The expected rectangle encloses all four turned corners. For the quarter turn, (0, 0), (4,
    // 0), (0, 2) and (4, 2) go to (10, 0), (10, 4), (8, 0) and (8, 4), giving origin (8, 0) and
    // size 2 × 4.
    struct Case
    {
        const char* name;
        gx::Rect rect;
        float angle, tx, ty;
        gx::Rect expected;
    };
    const float root2 = std::sqrt(2.0f);
    const Case cases[] = {
        {"identity", {1, 2, 3, 4}, 0.0f, 0, 0, {1, 2, 3, 4}},
        {"quarter turn", {0, 0, 4, 2}, 1.5707963f, 10, 0, {8, 0, 2, 4}},
        {"eighth turn", {0, 0, 1, 1}, 0.78539816f, 0, 0, {-root2 / 2, 0, root2, root2}},
        {"half turn and move", {1, 1, 2, 3}, 3.1415927f, 5, 5, {2, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        gx::Mat4 mat;
        gx::Mat4::createRotationZ(c.angle, &mat);
        // Translation sits in elements 12 and 13 and must be set after createRotationZ, which
        // writes the whole matrix.
        mat.m[12] = c.tx;
        mat.m[13] = c.ty;
        const gx::Rect results[] = {
            gx::RectApplyAffineTransform(c.rect, rotation(c.angle, c.tx, c.ty)),
            gx::RectApplyTransform(c.rect, mat),
        };
        for (const gx::Rect& r : results) {
            EXPECT_NEAR(r.origin.x, c.expected.origin.x, 1e-5f) << c.name;
            EXPECT_NEAR(r.origin.y, c.expected.origin.y, 1e-5f) << c.name;
            EXPECT_NEAR(r.size.width, c.expected.size.width, 1e-5f) << c.name;
            EXPECT_NEAR(r.size.height, c.expected.size.height, 1e-5f) << c.name;
        }
    }
}
