/*
 * Does the raw arithmetic on float arrays: 4 × 4 matrices stored by column, and vectors of three
 * or four floats. A null pointer makes a function return with the destination untouched. Matrix
 * products and transposes use a temporary array, whereas the vector transform writes straight to
 * its destination.
 */
#include "gx/base/math/math_util.h"

#include <cstring>

namespace gx {

void MathUtil::multiplyMatrix(const float* m, float scalar, float* dst)
{
    if (!m || !dst)
        return;
    // Each element is read just before its own slot is written, so scaling in place works.
    for (int i = 0; i < 16; ++i)
        dst[i] = m[i] * scalar;
}

void MathUtil::multiplyMatrix(const float* m1, const float* m2, float* dst)
{
    if (!m1 || !m2 || !dst)
        return;
    // Built aside so that dst may be either input.
    float product[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            // Row of m1 times column of m2: the steps of 4 in m1 walk along a row, while m2's
            // column is contiguous.
            product[column * 4 + row] = m1[row] * m2[column * 4] + m1[4 + row] * m2[column * 4 + 1] +
                                        m1[8 + row] * m2[column * 4 + 2] + m1[12 + row] * m2[column * 4 + 3];
        }
    }
    std::memcpy(dst, product, sizeof(product));
}

void MathUtil::transposeMatrix(const float* m, float* dst)
{
    if (!m || !dst)
        return;
    float t[16];
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row)
            t[row * 4 + column] = m[column * 4 + row];
    }
    // Copied back only when complete, because swapping in place element by element would overwrite
    // values still to be read.
    std::memcpy(dst, t, sizeof(t));
}

void MathUtil::transformVec4(const float* m, float x, float y, float z, float w, float* dst)
{
    if (!m || !dst)
        return;
    // The inputs arrive by value, so dst may be their source, but it must not overlap m, whose
    // elements are still read after the first write.
    dst[0] = x * m[0] + y * m[4] + z * m[8] + w * m[12];
    dst[1] = x * m[1] + y * m[5] + z * m[9] + w * m[13];
    dst[2] = x * m[2] + y * m[6] + z * m[10] + w * m[14];
    dst[3] = x * m[3] + y * m[7] + z * m[11] + w * m[15];
}

void MathUtil::transformVec4(const float* m, const float* v, float* dst)
{
    if (!v)
        return;
    // Copied first so that dst may be v.
    transformVec4(m, v[0], v[1], v[2], v[3], dst);
}

void MathUtil::crossVec3(const float* v1, const float* v2, float* dst)
{
    if (!v1 || !v2 || !dst)
        return;
    // All three components are computed before any is stored, which lets dst be v1 or v2.
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace gx
