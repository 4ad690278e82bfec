/*
 * Builds unit rotations from an axis and angle, hands matrix extraction to Mat4, and rescales
 * quaternions in place or on a copy.
 */
#include "gx/base/math/quaternion.h"

#include "gx/base/math/mat4.h"
#include "gx/base/math/vec3.h"

#include <cmath>

namespace gx {

Quaternion::Quaternion(const Mat4& m)
{
    m.getRotation(this);
}

Quaternion::Quaternion(const Vec3& axis, float angle)
{
    createFromAxisAngle(axis, angle, this);
}

void Quaternion::createFromAxisAngle(const Vec3& axis, float angle, Quaternion* outQuat)
{
    if (!outQuat)
        return;
    // A half turn about z gives half = π/2, s = 1 and so about (0, 0, 1, 0).
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    const Vec3 n = axis.getNormalized();
    outQuat->x = n.x * s;
    outQuat->y = n.y * s;
    outQuat->z = n.z * s;
    outQuat->w = std::cos(half);
}

void Quaternion::normalize()
{
    float n = x * x + y * y + z * z + w * w;
    if (n == 1.0f)
        return;
    n = std::sqrt(n);
    // For all zeros, 1 / n would be infinite and the products NaN.
    if (n < 0.000001f)
        return;
    n = 1.0f / n;
    x *= n;
    y *= n;
    z *= n;
    w *= n;
}

Quaternion Quaternion::getNormalized() const
{
    Quaternion q = *this;
    q.normalize();
    return q;
}

} // namespace gx
