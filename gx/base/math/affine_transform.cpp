/*
 * Maps points and rectangles through 2D affine transforms or 4 × 4 matrices, and combines, inverts
 * and converts the affine ones. Rectangles go corner by corner through the point functions and
 * come back as an axis-aligned box, so a turned rectangle generally grows and mapping it back does
 * not restore the original. The two concatenations read in opposite directions: the affine one
 * applies its first argument first, while the matrix product applies its second argument first.
 */
#include "gx/base/math/affine_transform.h"

#include "gx/base/math/mat4.h"
#include "gx/base/math/math_util.h"

#include <algorithm>
#include <cstring>

namespace gx {

namespace {

// Takes the extremes over all four corners because a rotation or mirroring can make any of them
// the outermost; this also keeps width and height non-negative after a flip.
Rect boundingRect(const Vec2& p0, const Vec2& p1, const Vec2& p2, const Vec2& p3)
{
    const float minX = std::min({p0.x, p1.x, p2.x, p3.x});
    const float maxX = std::max({p0.x, p1.x, p2.x, p3.x});
    const float minY = std::min({p0.y, p1.y, p2.y, p3.y});
    const float maxY = std::max({p0.y, p1.y, p2.y, p3.y});
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace

Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t)
{
    const double x = point.x;
    const double y = point.y;
    // The products and sums stay in double, so narrowing to float happens once, at the end.
    return Vec2(static_cast<float>(double(t.a) * x + double(t.c) * y + t.tx),
                static_cast<float>(double(t.b) * x + double(t.d) * y + t.ty));
}

Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform)
{
    float r[4];
    MathUtil::transformVec4(transform.m, point.x, point.y, 0.0f, 1.0f, r);
    // The resulting w is ignored rather than divided out, so a perspective matrix does not give
    // projected coordinates here.
    return Vec2(r[0], r[1]);
}

// With the quarter turn (0, 1, -1, 0, 0, 0), the rectangle at (0, 0) sized 2 × 1 has corners
// mapped to (0, 0), (0, 2), (-1, 0) and (-1, 2), giving origin (-1, 0) and size 1 × 2.
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingRect(PointApplyAffineTransform(Vec2(left, bottom), t),
                        PointApplyAffineTransform(Vec2(right, bottom), t),
                        PointApplyAffineTransform(Vec2(left, top), t), PointApplyAffineTransform(Vec2(right, top), t));
}

Rect RectApplyTransform(const Rect& rect, const Mat4& transform)
{
    const float left = rect.getMinX();
    const float right = rect.getMaxX();
    const float bottom = rect.getMinY();
    const float top = rect.getMaxY();
    return boundingRect(PointApplyTransform(Vec2(left, bottom), transform),
                        PointApplyTransform(Vec2(right, bottom), transform),
                        PointApplyTransform(Vec2(left, top), transform),
                        PointApplyTransform(Vec2(right, top), transform));
}

AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    // The first translation passes through t2's linear part: moving by 10 and then scaling by 2
    // gives tx = 10 · 2 + 0 = 20, whereas the reverse order gives 10.
    return AffineTransform(t1.a * t2.a + t1.b * t2.c, t1.a * t2.b + t1.b * t2.d, t1.c * t2.a + t1.d * t2.c,
                           t1.c * t2.b + t1.d * t2.d, t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                           t1.tx * t2.b + t1.ty * t2.d + t2.ty);
}

Mat4 TransformConcat(const Mat4& m1, const Mat4& m2)
{
    return m1 * m2;
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    // k is the reciprocal of the determinant. For scale 2 with tx 10, k is 1/4, so a becomes 0.5
    // and tx becomes -5; x = 3 maps to 16 and back to 3.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return AffineTransform(k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx),
                           k * (t.b * t.tx - t.a * t.ty));
}

void CGAffineToGL(const AffineTransform& t, float* outMatrix)
{
    if (!outMatrix)
        return;
    // Eight elements are not assigned below and must be zero; the ones at 10 and 15 let z and w
    // pass through unchanged.
    std::memset(outMatrix, 0, 16 * sizeof(float));
    outMatrix[0] = t.a;
    outMatrix[1] = t.b;
    outMatrix[4] = t.c;
    outMatrix[5] = t.d;
    outMatrix[10] = 1.0f;
    outMatrix[12] = t.tx;
    outMatrix[13] = t.ty;
    outMatrix[15] = 1.0f;
}

void GLToCGAffine(const float* matrix, AffineTransform* outTransform)
{
    if (!matrix || !outTransform)
        return;
    // Terms involving z or w are dropped, so the conversion is exact for matrices made by
    // CGAffineToGL but loses any depth or perspective part.
    outTransform->a = matrix[0];
    outTransform->b = matrix[1];
    outTransform->c = matrix[4];
    outTransform->d = matrix[5];
    outTransform->tx = matrix[12];
    outTransform->ty = matrix[13];
}

} // namespace gx
