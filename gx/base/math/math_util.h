#pragma once
// gx::MathUtil: the matrix and vector kernels under Mat4, over plain float arrays; and the degree-to-radian factor.

namespace gx {

/** The factor from degrees to radians. */
inline constexpr float kDegreesToRadians = 0.017453292f;

/**
 * Kernels over raw arrays: matrices are 16 floats column-major, vectors 3 or 4 floats.
 * Outputs may alias inputs. A null pointer makes the call do nothing.
 */
class MathUtil
{
public:
    /** dst = every element of m × scalar. */
    static void multiplyMatrix(const float* m, float scalar, float* dst);
    /** dst = m1 × m2. */
    static void multiplyMatrix(const float* m1, const float* m2, float* dst);
    /** dst = transpose of m (dst may be m, for in place). */
    static void transposeMatrix(const float* m, float* dst);
    /** dst (4 floats) = m × (x, y, z, w). */
    static void transformVec4(const float* m, float x, float y, float z, float w, float* dst);
    /** dst (4 floats) = m × v (4 floats). */
    static void transformVec4(const float* m, const float* v, float* dst);
    /** dst (3 floats) = v1 × v2. */
    static void crossVec3(const float* v1, const float* v2, float* dst);
};

} // namespace gx
