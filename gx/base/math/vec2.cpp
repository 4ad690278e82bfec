#include "gx/base/math/vec2.h"

#include "gx/base/math/internal/tolerance.h"

#include <cfloat>
#include <cmath>

namespace gx {

bool Vec2::equals(const Vec2& other) const
{
    return std::fabs(x - other.x) < detail::kEpsilon && std::fabs(y - other.y) < detail::kEpsilon;
}

float Vec2::length() const
{
    return std::sqrt(x * x + y * y);
}

float Vec2::distance(const Vec2& other) const
{
    return (*this - other).length();
}

void Vec2::normalize()
{
    float n = x * x + y * y;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // Too short to have a direction: keep it rather than blow it up to infinity.
    if (n < detail::kTolerance)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
}

Vec2 Vec2::getNormalized() const
{
    Vec2 v = *this;
    v.normalize();
    return v;
}

Vec2 Vec2::rotateByAngle(const Vec2& pivot, float angle) const
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vec2 d = *this - pivot;
    return pivot + Vec2(c * d.x - s * d.y, s * d.x + c * d.y);
}

bool Vec2::isLineIntersect(const Vec2& A, const Vec2& B, const Vec2& C, const Vec2& D, float* outS, float* outT)
{
    if (A == B || C == D)
        return false;

    const float denominator = (B.x - A.x) * (D.y - C.y) - (D.x - C.x) * (B.y - A.y);
    if (denominator == 0.0f)
        return false;

    if (outS)
        *outS = ((D.x - C.x) * (A.y - C.y) - (A.x - C.x) * (D.y - C.y)) / denominator;
    if (outT)
        *outT = ((B.x - A.x) * (A.y - C.y) - (A.x - C.x) * (B.y - A.y)) / denominator;
    return true;
}

bool gxVertexLineCrossing(float ax, float ay, float bx, float by, float cx, float cy, float dx, float dy, float* outT)
{
    if ((ax == bx && ay == by) || (cx == dx && cy == dy))
        return false;

    // Move A to the origin.
    bx -= ax;
    by -= ay;
    cx -= ax;
    cy -= ay;
    dx -= ax;
    dy -= ay;

    const float length = std::sqrt(bx * bx + by * by);
    // A and B distinct yet the length under- or overflows: there is no usable direction.
    if (!(length > 0.0f && length <= FLT_MAX))
        return false;
    const float u = bx / length;
    const float v = by / length;

    // Rotate so that AB lies along the positive x axis.
    float rotated = cx * u + cy * v;
    cy = cy * u - cx * v;
    cx = rotated;
    rotated = dx * u + dy * v;
    dy = dy * u - dx * v;
    dx = rotated;

    if (cy == dy)
        return false;

    if (outT)
        *outT = (dx + (cx - dx) * dy / (dy - cy)) / length;
    return true;
}

} // namespace gx
