/*
 * Builds, combines, inverts and splits 4 × 4 transforms that multiply column vectors, so in a
 * product the right-hand matrix acts first. The static factories fill a matrix supplied by the
 * caller. Products, transposes and vector transforms go through MathUtil, which builds matrix
 * products and transposes aside, so a matrix can be both source and destination. Inversion and
 * decomposition report failure through their return value, and the copying or rotation-only
 * variants are thin layers over them.
 */
#include "gx/base/math/mat4.h"

#include "gx/base/math/internal/tolerance.h"
#include "gx/base/math/math_util.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"

#include <cmath>
#include <cstring>

namespace gx {

namespace {

constexpr float kPiOver2 = 1.57079632679489661923f;

void setZero(Mat4* mat)
{
    std::memset(mat->m, 0, sizeof(mat->m));
}

} // namespace

Mat4::Mat4(const float* values)
{
    // The member initialiser has already made m the identity, so null needs no further work;
    // otherwise values must point to at least 16 floats.
    if (values)
        std::memcpy(m, values, sizeof(m));
}

void Mat4::createTranslation(const Vec3& translation, Mat4* outMat)
{
    createTranslation(translation.x, translation.y, translation.z, outMat);
}

void Mat4::createTranslation(float x, float y, float z, Mat4* outMat)
{
    if (!outMat)
        return;
    *outMat = IDENTITY;
    outMat->m[12] = x;
    outMat->m[13] = y;
    outMat->m[14] = z;
}

void Mat4::createScale(const Vec3& scale, Mat4* outMat)
{
    createScale(scale.x, scale.y, scale.z, outMat);
}

void Mat4::createScale(float x, float y, float z, Mat4* outMat)
{
    if (!outMat)
        return;
    *outMat = IDENTITY;
    outMat->m[0] = x;
    outMat->m[5] = y;
    outMat->m[10] = z;
}

void Mat4::createRotationZ(float angle, Mat4* outMat)
{
    if (!outMat)
        return;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *outMat = IDENTITY;
    // A positive angle turns x towards y: at π/2, c is about 0 and s is 1, so (1, 0) maps to (0,
    // 1).
    outMat->m[0] = c;
    outMat->m[1] = s;
    outMat->m[4] = -s;
    outMat->m[5] = c;
}

void Mat4::createRotation(const Quaternion& q, Mat4* outMat)
{
    if (!outMat)
        return;
    // Doubling the components first lets each product serve as the 2xy or 2wz term of the rotation
    // formula. For a quarter turn about z, z and w are both about 0.7071, so zz2 and wz2 are 1,
    // giving m[0] = 0, m[1] = 1 and m[4] = -1. A quaternion that is not of unit length gives a
    // matrix that is not a pure rotation.
    const float x2 = q.x + q.x;
    const float y2 = q.y + q.y;
    const float z2 = q.z + q.z;
    const float xx2 = q.x * x2;
    const float yy2 = q.y * y2;
    const float zz2 = q.z * z2;
    const float xy2 = q.x * y2;
    const float xz2 = q.x * z2;
    const float yz2 = q.y * z2;
    const float wx2 = q.w * x2;
    const float wy2 = q.w * y2;
    const float wz2 = q.w * z2;

    float* m = outMat->m;
    m[0] = 1.0f - yy2 - zz2;
    m[1] = xy2 + wz2;
    m[2] = xz2 - wy2;
    m[3] = 0.0f;
    m[4] = xy2 - wz2;
    m[5] = 1.0f - xx2 - zz2;
    m[6] = yz2 + wx2;
    m[7] = 0.0f;
    m[8] = xz2 + wy2;
    m[9] = yz2 - wx2;
    m[10] = 1.0f - xx2 - yy2;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Mat4::createRotation(const Vec3& axis, float angle, Mat4* outMat)
{
    if (!outMat)
        return;
    float x = axis.x;
    float y = axis.y;
    float z = axis.z;
    float n = x * x + y * y + z * z;
    // The exact comparison only saves the square root for a unit axis; one that is slightly off
    // through rounding is simply normalised again. The axis (0, 0, 2) has n = 4, then length 2,
    // and becomes (0, 0, 1).
    if (n != 1.0f) {
        n = std::sqrt(n);
        // A near-zero axis is used as given rather than blown up.
        if (n > 0.000001f) {
            n = 1.0f / n;
            x *= n;
            y *= n;
            z *= n;
        }
    }

    // Axis-angle formula: the part along the axis is kept through t = 1 - cos, and the sine terms,
    // with opposite signs across the diagonal, set the turning direction.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float tx = t * x;
    const float ty = t * y;
    const float tz = t * z;
    const float txy = tx * y;
    const float txz = tx * z;
    const float tyz = ty * z;
    const float sx = s * x;
    const float sy = s * y;
    const float sz = s * z;

    float* m = outMat->m;
    m[0] = c + tx * x;
    m[1] = txy + sz;
    m[2] = txz - sy;
    m[3] = 0.0f;
    m[4] = txy - sz;
    m[5] = c + ty * y;
    m[6] = tyz + sx;
    m[7] = 0.0f;
    m[8] = txz + sy;
    m[9] = tyz - sx;
    m[10] = c + tz * z;
    m[11] = 0.0f;
    m[12] = 0.0f;
    m[13] = 0.0f;
    m[14] = 0.0f;
    m[15] = 1.0f;
}

void Mat4::createOrthographicOffCenter(float left, float right, float bottom, float top, float zNear, float zFar,
                                       Mat4* outMat)
{
    if (!outMat)
        return;
    setZero(outMat);
    float* m = outMat->m;
    // Each axis is scaled and shifted so that its bounds land on -1 and 1. With left 0 and right
    // 800, m[0] is 1/400 and m[12] is -1, so x = 400 maps to 0. Opposite bounds must differ, or
    // the divisions have a zero denominator.
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    // The view looks down negative z, hence zNear - zFar: z = -zNear maps to -1 and z = -zFar maps
    // to 1.
    m[10] = 2.0f / (zNear - zFar);
    m[12] = (left + right) / (left - right);
    m[13] = (top + bottom) / (bottom - top);
    m[14] = (zNear + zFar) / (zNear - zFar);
    m[15] = 1.0f;
}

void Mat4::createPerspective(float fieldOfView, float aspectRatio, float zNear, float zFar, Mat4* outMat)
{
    if (!outMat)
        return;
    // Half the field of view, in radians; a 90° field gives 45°, whose tangent is 1, so f is 1.
    const float theta = fieldOfView * kDegreesToRadians * 0.5f;
    // Just past a multiple of 90° tan is 0 or infinite: no usable projection, so keep whatever the caller had.
    if (std::fabs(std::fmod(theta, kPiOver2)) < 0.000001f)
        return;
    const float f = 1.0f / std::tan(theta);
    const float depth = 1.0f / (zFar - zNear);

    setZero(outMat);
    float* m = outMat->m;
    m[0] = f / aspectRatio;
    m[5] = f;
    m[10] = -(zNear + zFar) * depth;
    // This makes the resulting w equal to -z, the distance in front of the eye, for the later
    // perspective divide; m[15] stays 0 from the clearing above. With near 1 and far 3, m[10] is
    // -2 and m[14] is -3: z = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
    m[11] = -1.0f;
    m[14] = -2.0f * zFar * zNear * depth;
}

void Mat4::createLookAt(const Vec3& eye, const Vec3& target, const Vec3& up, Mat4* outMat)
{
    if (!outMat)
        return;
    const Vec3 upAxis = up.getNormalized();
    // Points from the target back to the eye, so the view looks along negative z. Eye and target
    // must differ, and up must not be parallel to this axis, because the cross product below would
    // then be zero.
    const Vec3 zAxis = (eye - target).getNormalized();
    const Vec3 xAxis = upAxis.cross(zAxis).getNormalized();
    // Up is only a hint: y is recomputed from the other two axes so that all three are
    // perpendicular even when up leans towards the view direction.
    const Vec3 yAxis = zAxis.cross(xAxis).getNormalized();

    float* m = outMat->m;
    // The axes are stored as rows, which is the transpose and therefore the inverse of the
    // camera's own rotation.
    m[0] = xAxis.x;
    m[1] = yAxis.x;
    m[2] = zAxis.x;
    m[3] = 0.0f;
    m[4] = xAxis.y;
    m[5] = yAxis.y;
    m[6] = zAxis.y;
    m[7] = 0.0f;
    m[8] = xAxis.z;
    m[9] = yAxis.z;
    m[10] = zAxis.z;
    m[11] = 0.0f;
    // Moves the eye to the origin after the rotation. With the eye at (0, 0, 5) looking at the
    // origin, m[14] is -5, so the target ends up at z = -5.
    m[12] = -xAxis.dot(eye);
    m[13] = -yAxis.dot(eye);
    m[14] = -zAxis.dot(eye);
    m[15] = 1.0f;
}

void Mat4::createLookAt(float eyeX, float eyeY, float eyeZ, float targetX, float targetY, float targetZ, float upX,
                        float upY, float upZ, Mat4* outMat)
{
    createLookAt(Vec3(eyeX, eyeY, eyeZ), Vec3(targetX, targetY, targetZ), Vec3(upX, upY, upZ), outMat);
}

void Mat4::setIdentity()
{
    *this = IDENTITY;
}

// Expands over column pairs: each 2 × 2 minor of the first two columns is multiplied by the
// complementary minor of the last two, with alternating signs fixed by the row pairs. When the
// bottom row is (0, 0, 0, 1), this reduces to the 3 × 3 determinant, and the translation has no
// effect. The inverse computes the same sum from its own minors, so the two must stay in step.
float Mat4::determinant() const
{
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];
    return a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
}

bool Mat4::inverse()
{
    // 2 × 2 minors of the first two columns (a) and of the last two (b).
    const float a0 = m[0] * m[5] - m[1] * m[4];
    const float a1 = m[0] * m[6] - m[2] * m[4];
    const float a2 = m[0] * m[7] - m[3] * m[4];
    const float a3 = m[1] * m[6] - m[2] * m[5];
    const float a4 = m[1] * m[7] - m[3] * m[5];
    const float a5 = m[2] * m[7] - m[3] * m[6];
    const float b0 = m[8] * m[13] - m[9] * m[12];
    const float b1 = m[8] * m[14] - m[10] * m[12];
    const float b2 = m[8] * m[15] - m[11] * m[12];
    const float b3 = m[9] * m[14] - m[10] * m[13];
    const float b4 = m[9] * m[15] - m[11] * m[13];
    const float b5 = m[10] * m[15] - m[11] * m[14];

    const float det = a0 * b5 - a1 * b4 + a2 * b3 + a3 * b2 - a4 * b1 + a5 * b0;
    // The limit is absolute and scale enters cubed: a uniform scale of 0.001 has a determinant of
    // 1e-9 and passes, while 1e-13 gives about 1e-39 and is refused.
    if (std::fabs(det) <= detail::kTolerance)
        return false;

    // Collected in a separate array because later entries still read the original elements of m;
    // it is divided by the determinant in one go at the end.
    float adjugate[16];
    adjugate[0] = m[5] * b5 - m[6] * b4 + m[7] * b3;
    adjugate[1] = -m[1] * b5 + m[2] * b4 - m[3] * b3;
    adjugate[2] = m[13] * a5 - m[14] * a4 + m[15] * a3;
    adjugate[3] = -m[9] * a5 + m[10] * a4 - m[11] * a3;
    adjugate[4] = -m[4] * b5 + m[6] * b2 - m[7] * b1;
    adjugate[5] = m[0] * b5 - m[2] * b2 + m[3] * b1;
    adjugate[6] = -m[12] * a5 + m[14] * a2 - m[15] * a1;
    adjugate[7] = m[8] * a5 - m[10] * a2 + m[11] * a1;
    adjugate[8] = m[4] * b4 - m[5] * b2 + m[7] * b0;
    adjugate[9] = -m[0] * b4 + m[1] * b2 - m[3] * b0;
    adjugate[10] = m[12] * a4 - m[13] * a2 + m[15] * a0;
    adjugate[11] = -m[8] * a4 + m[9] * a2 - m[11] * a0;
    adjugate[12] = -m[4] * b3 + m[5] * b1 - m[6] * b0;
    adjugate[13] = m[0] * b3 - m[1] * b1 + m[2] * b0;
    adjugate[14] = -m[12] * a3 + m[13] * a1 - m[14] * a0;
    adjugate[15] = m[8] * a3 - m[9] * a1 + m[10] * a0;

    MathUtil::multiplyMatrix(adjugate, 1.0f / det, m);
    return true;
}

Mat4 Mat4::getInversed() const
{
    Mat4 mat = *this;
    // The result is dropped, so a caller that must know whether the inversion worked has to call
    // inverse() on its own copy.
    mat.inverse();
    return mat;
}

void Mat4::transpose()
{
    MathUtil::transposeMatrix(m, m);
}

Mat4 Mat4::getTransposed() const
{
    Mat4 mat = *this;
    mat.transpose();
    return mat;
}

bool Mat4::decompose(Vec3* outScale, Quaternion* outRotation, Vec3* outTranslation) const
{
    // Written before any test, so the translation is delivered even when the rotation later fails.
    if (outTranslation)
        outTranslation->set(m[12], m[13], m[14]);

    if (!outScale && !outRotation)
        return true;

    // The first three columns are the images of the unit axes, so their lengths are the scale
    // factors. This presumes perpendicular axes; shear is not separated out and would distort the
    // rotation.
    Vec3 xAxis(m[0], m[1], m[2]);
    Vec3 yAxis(m[4], m[5], m[6]);
    Vec3 zAxis(m[8], m[9], m[10]);
    const float scaleX = xAxis.length();
    const float scaleY = yAxis.length();
    float scaleZ = zAxis.length();
    // A mirrored matrix is taken as a negative z scale so that the rest stays a proper rotation.
    if (determinant() < 0.0f)
        scaleZ = -scaleZ;

    if (outScale)
        outScale->set(scaleX, scaleY, scaleZ);

    if (!outRotation)
        return true;

    if (scaleX < detail::kTolerance || scaleY < detail::kTolerance || std::fabs(scaleZ) < detail::kTolerance)
        return false;

    // Dividing by the signed z scale also flips the z axis of a mirrored matrix. A mirror in x
    // alone, with diagonal (-1, 1, 1), yields scale (1, 1, -1) and the axes' diagonal (-1, 1, -1),
    // a half turn about y.
    xAxis /= scaleX;
    yAxis /= scaleY;
    zAxis /= scaleZ;

    // For a pure rotation this equals 4w², so s is 1 / (4w) and each difference of opposite
    // elements, such as 4wx, gives a component. The identity has trace 4, s = 0.25 and w = 1.
    const float trace = xAxis.x + yAxis.y + zAxis.z + 1.0f;
    if (trace > 0.000001f) {
        const float s = 0.5f / std::sqrt(trace);
        outRotation->w = 0.25f / s;
        outRotation->x = (yAxis.z - zAxis.y) * s;
        outRotation->y = (zAxis.x - xAxis.z) * s;
        outRotation->z = (xAxis.y - yAxis.x) * s;
    } else if (xAxis.x > yAxis.y && xAxis.x > zAxis.z) {
        // When w is close to zero, dividing by it would be unstable, so the component belonging to
        // the largest diagonal element is found first and the others are derived from it. The half
        // turn about y reaches the next branch with s = 0.5 / 2 = 0.25, giving y = 1 and w = 0.
        const float s = 0.5f / std::sqrt(1.0f + xAxis.x - yAxis.y - zAxis.z);
        outRotation->w = (yAxis.z - zAxis.y) * s;
        outRotation->x = 0.25f / s;
        outRotation->y = (xAxis.y + yAxis.x) * s;
        outRotation->z = (zAxis.x + xAxis.z) * s;
    } else if (yAxis.y > zAxis.z) {
        const float s = 0.5f / std::sqrt(1.0f + yAxis.y - xAxis.x - zAxis.z);
        outRotation->w = (zAxis.x - xAxis.z) * s;
        outRotation->x = (xAxis.y + yAxis.x) * s;
        outRotation->y = 0.25f / s;
        outRotation->z = (zAxis.y + yAxis.z) * s;
    } else {
        const float s = 0.5f / std::sqrt(1.0f + zAxis.z - xAxis.x - yAxis.y);
        outRotation->w = (xAxis.y - yAxis.x) * s;
        outRotation->x = (zAxis.x + xAxis.z) * s;
        outRotation->y = (zAxis.y + yAxis.z) * s;
        outRotation->z = 0.25f / s;
    }
    return true;
}

bool Mat4::getRotation(Quaternion* outRotation) const
{
    // Returns false only for an axis of near-zero length; a null outRotation returns true with
    // nothing written.
    return decompose(nullptr, outRotation, nullptr);
}

void Mat4::translate(const Vec3& t)
{
    translate(t.x, t.y, t.z);
}

void Mat4::translate(float x, float y, float z)
{
    Mat4 translation;
    createTranslation(x, y, z, &translation);
    // The translation is applied before the existing transform, so it is measured in this matrix's
    // own axes: on a scale of 2, translate(3, 0, 0) puts 6 in m[12].
    multiply(translation);
}

void Mat4::multiply(const Mat4& other)
{
    MathUtil::multiplyMatrix(m, other.m, m);
}

void Mat4::multiply(const Mat4& m1, const Mat4& m2, Mat4* outMat)
{
    if (outMat)
        MathUtil::multiplyMatrix(m1.m, m2.m, outMat->m);
}

void Mat4::transformPoint(Vec3* point) const
{
    if (!point)
        return;
    float r[4];
    MathUtil::transformVec4(m, point->x, point->y, point->z, 1.0f, r);
    // The point is not divided by r[3], so with a projection matrix use the Vec4 overload and
    // divide by w afterwards.
    point->set(r[0], r[1], r[2]);
}

void Mat4::transformVector(Vec3* vector) const
{
    if (!vector)
        return;
    float r[4];
    MathUtil::transformVec4(m, vector->x, vector->y, vector->z, 0.0f, r);
    // Any scale in the matrix changes the length; the result is not normalised again.
    vector->set(r[0], r[1], r[2]);
}

void Mat4::transformVector(Vec4* vector) const
{
    if (!vector)
        return;
    float r[4];
    MathUtil::transformVec4(m, vector->x, vector->y, vector->z, vector->w, r);
    vector->set(r[0], r[1], r[2], r[3]);
}

Mat4 Mat4::operator*(const Mat4& other) const
{
    Mat4 product;
    MathUtil::multiplyMatrix(m, other.m, product.m);
    return product;
}

Mat4& Mat4::operator*=(const Mat4& other)
{
    // Keeps the order this × other, so after a *= b, the transform b acts on a vector before the
    // old a.
    multiply(other);
    return *this;
}

} // namespace gx
