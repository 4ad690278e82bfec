#pragma once
// gx::Mat4: the 4 × 4 matrix of transforms and projections, with its factories and decomposition.

#include "gx/base/math/math_fwd.h"

namespace gx {

/**
 * A 4 × 4 float matrix, column-major: element 4·column + row, so elements 12, 13, 14 hold the translation.
 * The default is the identity. The factories write into an output matrix and do nothing when it is null.
 */
struct Mat4
{
    float m[16] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

    constexpr Mat4() = default;
    /** From 16 values given row by row (m11, m12, m13, m14, m21, …); stored column-major. */
    constexpr Mat4(float m11, float m12, float m13, float m14, float m21, float m22, float m23, float m24, float m31,
                   float m32, float m33, float m34, float m41, float m42, float m43, float m44)
        : m{m11, m21, m31, m41, m12, m22, m32, m42, m13, m23, m33, m43, m14, m24, m34, m44}
    {
    }
    /** From 16 floats copied as stored (column-major); the identity when values is null. */
    explicit Mat4(const float* values);

    /** Identity with the translation (x, y, z). */
    static void createTranslation(const Vec3& translation, Mat4* outMat);
    static void createTranslation(float x, float y, float z, Mat4* outMat);
    /** Identity with the diagonal scaled by (x, y, z). */
    static void createScale(const Vec3& scale, Mat4* outMat);
    static void createScale(float x, float y, float z, Mat4* outMat);
    /** Rotation about the z axis by an angle in radians. */
    static void createRotationZ(float angle, Mat4* outMat);
    /** The rotation of a quaternion, taken as already normalised. */
    static void createRotation(const Quaternion& q, Mat4* outMat);
    /** Rotation by an angle in radians about an axis; the axis is normalised unless it is unit or near zero. */
    static void createRotation(const Vec3& axis, float angle, Mat4* outMat);
    /** Orthographic projection of the box [left, right] × [bottom, top] × [near, far]. */
    static void createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                            Mat4* outMat);
    /** Perspective projection; a field of view (degrees) with a degenerate tangent, as 0°, leaves outMat as is. */
    static void createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* outMat);
    /** Right-handed view matrix looking from eye towards target. */
    static void createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* outMat);
    static void createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ,
                             float upX, float upY, float upZ, Mat4* outMat);

    /** Resets to the identity. */
    void setIdentity();
    /** The determinant. */
    float determinant() const;
    /** Inverts in place; false, matrix unchanged, when |determinant| ≤ 2e-37. */
    bool inverse();
    /** An inverted copy; the unchanged copy when not invertible. */
    Mat4 getInversed() const;
    /** Transposes in place. */
    void transpose();
    /** A transposed copy. */
    Mat4 getTransposed() const;

    /**
     * Splits into scale, rotation and translation; each output may be null. False when a rotation is asked for
     * and an axis has zero length (the rotation is then not written; the other outputs are).
     */
    bool decompose(Vec3* outScale, Quaternion* outRotation, Vec3* outTranslation) const;
    /** The rotation part (decompose with only the rotation). */
    bool getRotation(Quaternion* outRotation) const;

    /** This matrix becomes this × translation(t). */
    void translate(const Vec3& t);
    void translate(float x, float y, float z);
    /** This matrix becomes this × other. */
    void multiply(const Mat4& other);
    /** outMat = m1 × m2; outMat may be m1 or m2. */
    static void multiply(const Mat4& m1, const Mat4& m2, Mat4* outMat);

    /** Transforms a point in place (w = 1; the result's w is dropped). */
    void transformPoint(Vec3* point) const;
    /** Transforms a direction in place (w = 0, so the translation does not apply). */
    void transformVector(Vec3* vector) const;
    /** Transforms a 4-vector in place. */
    void transformVector(Vec4* vector) const;

    Mat4 operator*(const Mat4& other) const;
    Mat4& operator*=(const Mat4& other);

    /** The identity. */
    static const Mat4 IDENTITY;
};

inline constexpr Mat4 Mat4::IDENTITY{};

} // namespace gx
