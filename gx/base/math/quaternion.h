#pragma once
// gx::Quaternion, the rotation that Mat4 builds from and decomposes into.

#include "gx/base/math/math_fwd.h"

namespace gx {

/** A rotation quaternion x, y, z, w; the identity (0, 0, 0, 1) by default. */
struct Quaternion
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float xx, float yy, float zz, float ww) : x(xx), y(yy), z(zz), w(ww) {}
    /** The rotation part of a matrix (Mat4::getRotation); the identity when the matrix has none. */
    explicit Quaternion(const Mat4& m);
    /** The rotation by an angle in radians about an axis (createFromAxisAngle). */
    Quaternion(const Vec3& axis, float angle);

    /** Writes the rotation by an angle in radians about the normalised axis into outQuat. */
    static void createFromAxisAngle(const Vec3& axis, float angle, Quaternion* outQuat);

    /** Sets the four components. */
    void set(float xx, float yy, float zz, float ww)
    {
        x = xx;
        y = yy;
        z = zz;
        w = ww;
    }
    /** True for exactly (0, 0, 0, 1). */
    constexpr bool isIdentity() const { return x == 0.0f && y == 0.0f && z == 0.0f && w == 1.0f; }

    /** Scales to unit length; unchanged when already unit or when the length is below 0.000001. */
    void normalize();
    /** A normalised copy (see normalize). */
    Quaternion getNormalized() const;
};

} // namespace gx
