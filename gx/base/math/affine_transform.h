#pragma once
// gx::AffineTransform, the 2D affine map, and the functions applying it and 4 × 4 matrices to points and rectangles.

#include "gx/base/math/geometry.h"
#include "gx/base/math/math_fwd.h"

namespace gx {

/** Maps (x, y) to (a·x + c·y + tx, b·x + d·y + ty). */
struct AffineTransform
{
    float a = 1.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 1.0f;
    float tx = 0.0f;
    float ty = 0.0f;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float aa, float bb, float cc, float dd, float txx, float tyy)
        : a(aa), b(bb), c(cc), d(dd), tx(txx), ty(tyy)
    {
    }

    /** The identity (1, 0, 0, 1, 0, 0). */
    static const AffineTransform IDENTITY;
};

inline constexpr AffineTransform AffineTransform::IDENTITY{};

/** The point mapped by the transform, computed in double precision. */
Vec2 PointApplyAffineTransform(const Vec2& point, const AffineTransform& t);
/** x and y of the point (x, y, 0, 1) transformed by the matrix. */
Vec2 PointApplyTransform(const Vec2& point, const Mat4& transform);
/** The bounding rectangle of the rectangle's four mapped corners. */
Rect RectApplyAffineTransform(const Rect& rect, const AffineTransform& t);
/** The bounding rectangle of the rectangle's four corners transformed by the matrix (z 0, w 1). */
Rect RectApplyTransform(const Rect& rect, const Mat4& transform);
/** t1 followed by t2. */
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2);
/** The matrix product m1 × m2. */
Mat4 TransformConcat(const Mat4& m1, const Mat4& m2);
/** The inverse; a singular transform gives infinite or NaN values, so points mapped by it hit nothing. */
AffineTransform AffineTransformInvert(const AffineTransform& t);
/** Writes the transform as a 4 × 4 column-major matrix into 16 floats. */
void CGAffineToGL(const AffineTransform& t, float* outMatrix);
/** Reads a transform from elements 0, 1, 4, 5, 12, 13 of a 4 × 4 column-major matrix. */
void GLToCGAffine(const float* matrix, AffineTransform* outTransform);

} // namespace gx
