/*
 * Checks Mat4 construction, factories, decomposition, inversion, projection, view and
 * multiplication against hand-computed matrices or a second route to the same result. Matrices are
 * written in the tests row by row but stored by columns, and they act on column vectors, so in a
 * product the right factor applies first. Outputs are often filled with a marker beforehand, which
 * shows whether a call wrote each element or left it alone. Quaternions enter through
 * createRotation and decompose and are compared as rotations, regardless of sign.
 */
#include "gx/base/math/mat4.h"

#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

constexpr float kPi = 3.14159265358979f;
// A quaternion's w is the cosine of half the angle. Here that is cos(π/2 - 0.0003), about 0.0003:
// close to a half turn without being one.
constexpr float kNearHalfTurn = kPi - 0.0006f;

void expectMatNear(const gx::Mat4& actual, const gx::Mat4& expected, float tolerance, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual.m[i], expected.m[i], tolerance) << what << ", element " << i;
}

// Exact comparison is for values that are copied, left alone or computed without rounding, and for
// two calls that must give identical results. Other results go through expectMatNear.
void expectMatEq(const gx::Mat4& actual, const gx::Mat4& expected, const std::string& what)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(actual.m[i], expected.m[i]) << what << ", element " << i;
}

// A matrix full of a marker value, to see which elements a factory writes.
gx::Mat4 filled(float value)
{
    gx::Mat4 mat;
    for (float& e : mat.m)
        e = value;
    return mat;
}

// q and -q are the same rotation.
void expectSameRotation(const gx::Quaternion& a, const gx::Quaternion& b, const std::string& what)
{
    // A negative dot product means the two lie on opposite sides, as q and -q do, so b is flipped
    // before its components are compared.
    const float sign = (a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w) < 0.0f ? -1.0f : 1.0f;
    EXPECT_NEAR(a.x, sign * b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, sign * b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, sign * b.z, 1e-5f) << what;
    EXPECT_NEAR(a.w, sign * b.w, 1e-5f) << what;
}

gx::Mat4 compose(const gx::Vec3& translation, const gx::Quaternion& rotation, const gx::Vec3& scale)
{
    gx::Mat4 t, r, s;
    gx::Mat4::createTranslation(translation, &t);
    gx::Mat4::createRotation(rotation, &r);
    gx::Mat4::createScale(scale, &s);
    // A point is scaled first, then turned, then moved. The translation therefore ends up unscaled
    // in elements 12 to 14, where decompose can return it exactly.
    return t * r * s;
}

} // namespace

TEST(Mat4, ConstructorsStoreColumnMajor)
{
    static_assert(gx::Mat4::IDENTITY.m[0] == 1.0f && gx::Mat4::IDENTITY.m[1] == 0.0f &&
                      gx::Mat4::IDENTITY.m[15] == 1.0f,
                  "the identity is a compile-time constant");
    expectMatEq(gx::Mat4(), gx::Mat4::IDENTITY, "default");

    // The arguments are read along rows, so the second one, 2, lands in m[4] and the fifth, 5, in
    // m[1].
    const gx::Mat4 rows(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    const float expected[16] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(rows.m[i], expected[i]) << "element " << i;

    expectMatEq(gx::Mat4(expected), rows, "array copied as stored");
    // The cast selects the array constructor, which gives the identity for a null pointer instead
    // of reading from it.
    expectMatEq(gx::Mat4(static_cast<const float*>(nullptr)), gx::Mat4::IDENTITY, "null array");

    gx::Mat4 reset = rows;
    reset.setIdentity();
    expectMatEq(reset, gx::Mat4::IDENTITY, "setIdentity");
}

TEST(Mat4, FactoriesWriteDocumentedElements)
{
    gx::Mat4 t = filled(7.0f);
    gx::Mat4::createTranslation(gx::Vec3(1, 2, 3), &t);
    expectMatEq(t, gx::Mat4(1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1), "translation");

    gx::Mat4 s = filled(7.0f);
    gx::Mat4::createScale(2, 3, 4, &s);
    expectMatEq(s, gx::Mat4(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1), "scale");

    gx::Mat4 rz = filled(7.0f);
    const float angle = 0.3f;
    gx::Mat4::createRotationZ(angle, &rz);
    // The default constructor gives the identity, so just the four elements of the turn need
    // setting. m[0] and m[1] are the first column, the image of the x axis: (cos, sin).
    gx::Mat4 expected;
    expected.m[0] = std::cos(angle);
    expected.m[1] = std::sin(angle);
    expected.m[4] = -std::sin(angle);
    expected.m[5] = std::cos(angle);
    expectMatEq(rz, expected, "rotation about z");

    // A null output is ignored.
    gx::Mat4::createTranslation(1, 2, 3, nullptr);
    gx::Mat4::createRotationZ(1, nullptr);
    gx::Mat4::createOrthographicOffCenter(0, 1, 0, 1, 0, 1, nullptr);
}

TEST(Mat4, AxisAngleRotationAgreesWithQuaternionAndRotationZ)
{
    struct Case
    {
        gx::Vec3 axis;
        float angle;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0.7f}, {{1, 0, 0}, -1.2f}, {{0, 1, 0}, kPi}, {{1, 2, 3}, 2.5f}, {{0, 0, 5}, 0.7f},
    };
    for (const Case& c : cases) {
        // The two matrices reach the same rotation by different routes, one straight from axis and
        // angle and one through a quaternion. Agreement on axes that are not unit length, such as
        // (1, 2, 3), requires both to normalise.
        gx::Mat4 fromAxis, fromQuat;
        gx::Mat4::createRotation(c.axis, c.angle, &fromAxis);
        gx::Mat4::createRotation(gx::Quaternion(c.axis, c.angle), &fromQuat);
        expectMatNear(fromAxis, fromQuat, 1e-5f, "axis " + std::to_string(c.axis.x) + "," +
                                                     std::to_string(c.axis.y) + "," + std::to_string(c.axis.z));
    }

    // The axis is normalised first, so a long z axis gives the plain z rotation.
    gx::Mat4 longAxis, rz;
    gx::Mat4::createRotation(gx::Vec3(0, 0, 5), 0.7f, &longAxis);
    gx::Mat4::createRotationZ(0.7f, &rz);
    expectMatNear(longAxis, rz, 1e-6f, "long z axis");

    // A zero axis is used as given instead of being divided by its zero length.
    gx::Mat4 zeroAxis;
    // Every term that contains an axis component vanishes, leaving cos(0.5), about 0.878, on the
    // diagonal. The result is a uniform scale and not a rotation, but it is finite.
    gx::Mat4::createRotation(gx::Vec3(0, 0, 0), 0.5f, &zeroAxis);
    const float c = std::cos(0.5f);
    expectMatNear(zeroAxis, gx::Mat4(c, 0, 0, 0, 0, c, 0, 0, 0, 0, c, 0, 0, 0, 0, 1), 0.0f, "zero axis");
}

TEST(Mat4, DecomposesComposedTransform)
{
    struct Case
    {
        const char* name;
        gx::Vec3 translation;
        gx::Vec3 axis;
        float angle;
        gx::Vec3 scale;
    };
    // Near half turns (w = 0.0003, so the trace stays under 0.000001) about tilted axes reach the three branches
    // taken when the trace is not positive, each with non-zero off-diagonal terms.
    const Case cases[] = {
        {"identity", {0, 0, 0}, {0, 0, 1}, 0.0f, {1, 1, 1}},
        {"2D node", {120, -40, 0}, {0, 0, 1}, 0.6f, {2, 0.5f, 1}},
        {"oblique axis", {1, 2, 3}, {1, 1, 0}, 1.1f, {3, 4, 5}},
        {"mirrored in z", {-5, 6, 7}, {0, 1, 0}, -0.4f, {1, 2, -3}},
        {"half turn about x", {0, 0, 0}, {1, 0, 0}, kPi, {2, 2, 2}},
        {"near half turn, mostly x", {0, 0, 0}, {1, 0.3f, -0.2f}, kNearHalfTurn, {2, 2, 2}},
        {"near half turn, mostly y", {0, 0, 1}, {0.2f, 1, 0.3f}, kNearHalfTurn, {1, 3, 1}},
        {"near half turn, mostly z", {4, 0, 0}, {-0.3f, 0.2f, 1}, kNearHalfTurn, {1, 1, 0.25f}},
    };
    for (const Case& c : cases) {
        const gx::Quaternion rotation(c.axis, c.angle);
        const gx::Mat4 mat = compose(c.translation, rotation, c.scale);

        gx::Vec3 scale, translation;
        // The 9s are no valid rotation, so a decompose that reports success without writing its
        // output fails the comparison below.
        gx::Quaternion decomposed(9, 9, 9, 9);
        ASSERT_TRUE(mat.decompose(&scale, &decomposed, &translation)) << c.name;
        EXPECT_NEAR(scale.x, c.scale.x, 1e-4f) << c.name;
        EXPECT_NEAR(scale.y, c.scale.y, 1e-4f) << c.name;
        // In the mirrored case the determinant is 1 · 2 · -3 = -6. A matrix does not record which
        // axis was mirrored, since another axis with a different rotation gives the same matrix,
        // so the expected result puts the sign on z.
        EXPECT_NEAR(scale.z, c.scale.z, 1e-4f) << c.name;
        EXPECT_EQ(translation, c.translation) << c.name;
        expectSameRotation(decomposed, rotation, c.name);

        // getRotation must find the same rotation without being asked for scale or translation, so
        // the scale still has to be taken out of the matrix internally.
        gx::Quaternion only;
        EXPECT_TRUE(mat.getRotation(&only)) << c.name;
        expectSameRotation(only, rotation, c.name);
    }
}

TEST(Mat4, DecomposeWithZeroScaleAxisFailsOnlyForRotation)
{
    // With an x scale of 0 the first column is all zeros. Its direction is lost and cannot be
    // recovered by dividing by its length, so no rotation can be read back.
    const gx::Mat4 flat = compose({1, 2, 3}, gx::Quaternion({0, 0, 1}, 0.5f), {0, 1, 1});
    const gx::Quaternion marker(9, 9, 9, 9);

    gx::Vec3 scale(-1, -1, -1), translation;
    gx::Quaternion rotation = marker;
    EXPECT_FALSE(flat.decompose(&scale, &rotation, &translation));
    // The marker is still there, so a failed call leaves the caller's rotation as it was.
    EXPECT_EQ(rotation.x, marker.x);
    EXPECT_EQ(rotation.w, marker.w);
    // Scale and translation are still written.
    EXPECT_EQ(translation, gx::Vec3(1, 2, 3));
    EXPECT_NEAR(scale.x, 0.0f, 1e-7f);
    EXPECT_NEAR(scale.y, 1.0f, 1e-6f);

    // A zero scale matters just when a rotation is asked for. With a null rotation the same matrix
    // decomposes successfully, and any of the outputs may be null.
    EXPECT_TRUE(flat.decompose(&scale, nullptr, nullptr));
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, &translation));
    EXPECT_TRUE(flat.decompose(nullptr, nullptr, nullptr));
    EXPECT_FALSE(flat.getRotation(&rotation));
    // A quaternion built from a matrix has no way to report failure, so it falls back to the
    // identity.
    EXPECT_TRUE(gx::Quaternion(flat).isIdentity());
}

TEST(Mat4, InverseUndoesInvertibleMatrices)
{
    // The first case is an ordinary transform. The second has a bottom row other than 0, 0, 0, 1,
    // so an inverse that assumes an affine matrix would fail. The third swaps x with y and z with
    // w: its diagonal is all zeros, yet it is invertible.
    const gx::Mat4 cases[] = {
        compose({10, -20, 5}, gx::Quaternion({1, 2, 3}, 0.8f), {2, 0.5f, 4}),
        gx::Mat4(2, 0, 1, 3, 0, 1, 0, -2, 1, 4, 1, 0, 0.5f, 0, 0, 1),
        gx::Mat4(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0),
    };
    for (const gx::Mat4& mat : cases) {
        gx::Mat4 inv = mat;
        ASSERT_TRUE(inv.inverse());
        // Both orders are checked, since the inverse has to cancel the matrix from the left as
        // well as from the right.
        expectMatNear(mat * inv, gx::Mat4::IDENTITY, 1e-5f, "m × inverse");
        expectMatNear(inv * mat, gx::Mat4::IDENTITY, 1e-5f, "inverse × m");
        expectMatEq(mat.getInversed(), inv, "getInversed");
    }
}

TEST(Mat4, SingularInverseLeavesMatrixUnchanged)
{
    // The second column is zero, so the determinant is exactly 0 although most of the matrix is
    // filled.
    gx::Mat4 zeroColumn(1, 0, 3, 4, 5, 0, 7, 8, 9, 0, 11, 12, 13, 0, 15, 16);
    gx::Mat4 tinyScale;
    // Determinant 1e-39: below 2e-37 though no element is zero.
    gx::Mat4::createScale(1e-13f, 1e-13f, 1e-13f, &tinyScale);
    gx::Mat4 zero = filled(0.0f);

    for (const gx::Mat4& original : {zeroColumn, tinyScale, zero}) {
        gx::Mat4 mat = original;
        EXPECT_FALSE(mat.inverse());
        expectMatEq(mat, original, "after failed inverse");
        // getInversed returns no success flag. For a singular matrix it gives back an equal copy,
        // so a caller that must know has to use inverse and its result.
        expectMatEq(original.getInversed(), original, "getInversed");
    }
}

TEST(Mat4, OrthographicMatchesHandComputedMatrix)
{
    // The scale of an axis is 2 over its range, and its offset moves the middle of the range to 0.
    // In the second case x runs from -2 to 6, giving 2/8 = 0.25 and -(6 - 2)/8 = -0.5. Depth is
    // negated: -2/10 = -0.2 and -(10.5 + 0.5)/10 = -1.1.
    struct Case
    {
        float left, right, bottom, top, zNear, zFar;
        gx::Mat4 expected;
    };
    const Case cases[] = {
        // The director's 2D projection of a 960 × 640 design.
        {0, 960, 0, 640, -1024, 1024,
         gx::Mat4(2.0f / 960, 0, 0, -1, 0, 2.0f / 640, 0, -1, 0, 0, -1.0f / 1024, 0, 0, 0, 0, 1)},
        {-2, 6, 1, 5, 0.5f, 10.5f, gx::Mat4(0.25f, 0, 0, -0.5f, 0, 0.5f, 0, -1.5f, 0, 0, -0.2f, -1.1f, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        gx::Mat4 out = filled(7.0f);
        gx::Mat4::createOrthographicOffCenter(c.left, c.right, c.bottom, c.top, c.zNear, c.zFar, &out);
        expectMatNear(out, c.expected, 1e-6f, "ortho " + std::to_string(c.right));
    }
}

TEST(Mat4, PerspectiveMatchesHandComputedMatrix)
{
    // The field of view is vertical and in degrees. For 90 with aspect 2, 1/tan 45° = 1 scales y
    // and 1/2 = 0.5 scales x. The depth terms are -(101 + 1)/100 = -1.02 and -2 · 101 · 1/100 =
    // -2.02, and the -1 in the last row puts -z into w for the later divide.
    struct Case
    {
        float fov, aspect, zNear, zFar;
        gx::Mat4 expected;
    };
    const float root3 = std::sqrt(3.0f);
    const Case cases[] = {
        {90, 2, 1, 101, gx::Mat4(0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1.02f, -2.02f, 0, 0, -1, 0)},
        {60, 1.5f, 10, 1000,
         gx::Mat4(root3 / 1.5f, 0, 0, 0, 0, root3, 0, 0, 0, 0, -1010.0f / 990, -20000.0f / 990, 0, 0, -1, 0)},
    };
    for (const Case& c : cases) {
        gx::Mat4 out = filled(7.0f);
        gx::Mat4::createPerspective(c.fov, c.aspect, c.zNear, c.zFar, &out);
        expectMatNear(out, c.expected, 1e-5f, "fov " + std::to_string(c.fov));
    }

    // Where the half angle sits just past a multiple of 90° (tan near 0 or infinite) the output is left as it was.
    for (float fov : {0.0f, -0.00001f, 180.0001f}) {
        gx::Mat4 out = filled(7.0f);
        gx::Mat4::createPerspective(fov, 1.5f, 1, 100, &out);
        expectMatEq(out, filled(7.0f), "fov " + std::to_string(fov));
    }
}

TEST(Mat4, LookAtMatchesHandComputedMatrix)
{
    // z points from the target back to the eye, and the last column holds minus the eye's dot
    // product with each axis. For the eye at (1, 0, 0) with up along z, z = (1, 0, 0), x = (0, 1,
    // 0) and y = (0, 0, 1), so the offsets are 0, 0 and -1.
    struct Case
    {
        const char* name;
        gx::Vec3 eye, target, up;
        gx::Mat4 expected;
    };
    const Case cases[] = {
        {"down the z axis", {0, 0, 10}, {0, 0, 0}, {0, 1, 0},
         gx::Mat4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -10, 0, 0, 0, 1)},
        {"2D camera over the design centre", {480, 320, 554.0f}, {480, 320, 0}, {0, 1, 0},
         gx::Mat4(1, 0, 0, -480, 0, 1, 0, -320, 0, 0, 1, -554.0f, 0, 0, 0, 1)},
        // Up is normalised; rows are x = up × z, y = z × x, z.
        {"from +x with a long z up", {1, 0, 0}, {0, 0, 0}, {0, 0, 5},
         gx::Mat4(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, -1, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        gx::Mat4 out = filled(7.0f);
        gx::Mat4::createLookAt(c.eye, c.target, c.up, &out);
        expectMatNear(out, c.expected, 1e-5f, c.name);

        // The overload taking nine floats must give bit-for-bit the same matrix as the one taking
        // vectors.
        gx::Mat4 fromFloats;
        gx::Mat4::createLookAt(c.eye.x, c.eye.y, c.eye.z, c.target.x, c.target.y, c.target.z, c.up.x, c.up.y,
                               c.up.z, &fromFloats);
        expectMatEq(fromFloats, out, c.name);

        // The view puts the target straight ahead, on the negative z axis.
        gx::Vec3 target = c.target;
        out.transformPoint(&target);
        EXPECT_NEAR(target.x, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(target.y, 0.0f, 1e-4f) << c.name;
        EXPECT_NEAR(target.z, -c.eye.distance(c.target), 1e-3f) << c.name;
    }
}

TEST(Mat4, MultiplyTranslateAndTransformComposeLeftToRight)
{
    gx::Mat4 mat;
    gx::Mat4::createScale(2, 2, 2, &mat);
    mat.translate(gx::Vec3(1, 2, 3));
    // scale × translation: the translation is scaled.
    EXPECT_EQ(mat.m[12], 2.0f);
    EXPECT_EQ(mat.m[13], 4.0f);
    EXPECT_EQ(mat.m[14], 6.0f);

    gx::Vec3 point(1, 1, 1);
    // A point takes part with w = 1, so it is moved before it is scaled: 2 · (1 + 1) = 4, 2 · (1 +
    // 2) = 6 and 2 · (1 + 3) = 8.
    mat.transformPoint(&point);
    EXPECT_EQ(point, gx::Vec3(4, 6, 8));
    gx::Vec3 direction(1, 1, 1);
    // A direction takes part with w = 0, so the translation drops out and the scale alone remains.
    mat.transformVector(&direction);
    EXPECT_EQ(direction, gx::Vec3(2, 2, 2));
    // A Vec4 brings its own w, which weights the translation: x = 2 · 1 + 2 · 0.5 = 3, and w
    // itself stays 0.5.
    gx::Vec4 homogeneous(1, 0, 0, 0.5f);
    mat.transformVector(&homogeneous);
    EXPECT_EQ(homogeneous, gx::Vec4(3, 2, 3, 0.5f));

    const gx::Mat4 a(1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    const gx::Mat4 b(1, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    // Rows by columns: [[1,2],[0,1]] × [[1,0],[3,1]] = [[7,2],[3,1]].
    const gx::Mat4 ab(7, 2, 0, 0, 3, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    expectMatEq(a * b, ab, "operator*");
    gx::Mat4 inPlace = a;
    inPlace *= b;
    expectMatEq(inPlace, ab, "operator*=");
    gx::Mat4 aliased = b;
    // The output is also an input here, so the product has to be complete before anything is
    // written back. Storing elements one by one would feed new values into later sums.
    gx::Mat4::multiply(a, aliased, &aliased);
    expectMatEq(aliased, ab, "output aliasing the right operand");

    expectMatEq(ab.getTransposed(), gx::Mat4(7, 3, 0, 0, 2, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), "transpose");
}
