// The math globals against the engine's own Mat4, Vec2 and Vec3 results: each row shows a call's result count and
// values as `show` spells them, next to the same spelling of the native answer.
#include "gx/base/math/mat4.h"
#include "gx/base/math/math_util.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace gx {
namespace {

using ::testing::HasSubstr;

// Four decimals, negative zero spelled as zero: the same rule as the script's `show`.
std::string num(double value)
{
    double rounded = std::floor(value * 10000.0 + 0.5) / 10000.0;
    if (rounded == 0.0)
        rounded = 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", rounded);
    return text;
}

std::string mat(const Mat4& m)
{
    std::string text = "[";
    for (int i = 0; i < 16; ++i)
        text += (i ? "," : "") + num(m.m[i]);
    return text + "]";
}

std::string vec3(const Vec3& v)
{
    return "{x=" + num(v.x) + ",y=" + num(v.y) + ",z=" + num(v.z) + "}";
}

std::string vec4(float x, float y, float z, float w)
{
    return "{w=" + num(w) + ",x=" + num(x) + ",y=" + num(y) + ",z=" + num(z) + "}";
}

std::string lua(const Mat4& m)
{
    std::string text = "{";
    for (int i = 0; i < 16; ++i)
        text += (i ? "," : "") + std::to_string(m.m[i]);
    return text + "}";
}

constexpr const char* kShow = R"(
local function one(v)
  if type(v) == 'number' then
    local r = math.floor(v * 10000 + 0.5) / 10000
    if r == 0 then r = 0 end
    return string.format('%.4f', r)
  end
  if type(v) ~= 'table' then return tostring(v) end
  if #v > 0 then
    local parts = {}
    for i = 1, #v do parts[i] = one(v[i]) end
    return '[' .. table.concat(parts, ',') .. ']'
  end
  local keys = {}
  for k in pairs(v) do keys[#keys + 1] = k end
  table.sort(keys)
  for i, k in ipairs(keys) do keys[i] = k .. '=' .. one(v[k]) end
  return '{' .. table.concat(keys, ',') .. '}'
end
function show(...)
  local parts = {tostring(select('#', ...))}
  for i = 1, select('#', ...) do parts[#parts + 1] = one((select(i, ...))) end
  return table.concat(parts, ' ')
end
)";

class LuaMathGlobalsTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        run(kShow);
        Mat4 rotation;
        Mat4::createRotation(Vec3(1.0f, 2.0f, 3.0f), 0.7f, &rotation);
        Mat4 scale;
        Mat4::createScale(Vec3(2.0f, 3.0f, 0.5f), &scale);
        m_a = rotation;
        m_a.multiply(scale);
        m_a.m[12] = 4.0f;
        m_a.m[13] = -5.0f;
        m_a.m[14] = 6.0f;
        Mat4::createLookAt(Vec3(1, 2, 3), Vec3(0, 0, 0), Vec3(0, 1, 0), &m_b);
        run("A = " + lua(m_a) + " B = " + lua(m_b) + " ID = " + lua(Mat4::IDENTITY) +
            " SHORT = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0} SINGULAR = {1,2,3,4, 2,4,6,8, 0,0,1,0, 0,0,0,1}");
    }
    void TearDown() override
    {
        run("A = nil B = nil ID = nil SHORT = nil SINGULAR = nil show = nil");
        LuaBindingTest::TearDown();
    }

    Mat4 m_a;
    Mat4 m_b;
};

TEST_F(LuaMathGlobalsTest, MatrixResultsMatchTheEngines)
{
    Mat4 product = m_a;
    product.multiply(m_b);
    Mat4 translated = m_a;
    translated.translate(Vec3(1, 2, 3));
    Mat4 rotationZ;
    Mat4::createRotationZ(0.5f, &rotationZ);
    Mat4 translation;
    Mat4::createTranslation(1, 2, 3, &translation);
    Mat4 byQuaternion;
    Mat4::createRotation(Quaternion(0.1f, 0.2f, 0.3f, 0.9f), &byQuaternion);
    Mat4 byAxis;
    Mat4::createRotation(Vec3(0, 0, 2), 0.25f, &byAxis);
    const float singularValues[16] = {1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1};
    const Mat4 singular(singularValues);
    float v4[4];
    MathUtil::transformVec4(m_a.m, 1, 2, 3, 1, v4);
    float v3[4];
    MathUtil::transformVec4(m_a.m, 1, 2, 3, 0, v3);
    Vec3 scale;
    Quaternion rotation;
    Vec3 shift;
    m_a.decompose(&scale, &rotation, &shift);
    const std::string rotationText = vec4(rotation.x, rotation.y, rotation.z, rotation.w);

    const struct
    {
        const char* call;
        std::string expected;
    } rows[] = {
        {"mat4_multiply(A, B)", "1 " + mat(product)},
        {"mat4_multiply(ID, A)", "1 " + mat(m_a)},
        {"mat4_getInversed(A)", "1 " + mat(m_a.getInversed())},
        {"mat4_getInversed(SINGULAR)", "1 " + mat(singular)},
        {"mat4_transformVector(A, {x = 1, y = 2, z = 3, w = 1})", "1 " + vec4(v4[0], v4[1], v4[2], v4[3])},
        {"mat4_transformVector(A, {x = 1, y = 2, z = 3, w = 1}, 'extra')", "1 " + vec4(v4[0], v4[1], v4[2], v4[3])},
        {"mat4_transformVector(A, 1, 2, 3, 0)", "1 " + vec3(Vec3(v3[0], v3[1], v3[2]))},
        {"mat4_transformVector(A, 1, 2, 3, 0, 'extra')", "1 " + vec3(Vec3(v3[0], v3[1], v3[2]))},
        {"mat4_decompose(A, {}, nil, nil)", "1 {scale=" + vec3(scale) + "}"},
        {"mat4_decompose(A, nil, {}, nil)", "1 {rotation=" + rotationText + "}"},
        {"mat4_decompose(A, nil, nil, {})", "1 {translation=" + vec3(shift) + "}"},
        {"mat4_decompose(A, {}, {x = 9}, {})",
         "1 {rotation=" + rotationText + ",scale=" + vec3(scale) + ",translation=" + vec3(shift) + "}"},
        {"mat4_translate(A, {x = 1, y = 2, z = 3})", "1 " + mat(translated)},
        {"mat4_createRotationZ(A, 0.5)", "1 " + mat(rotationZ)},
        {"mat4_setIdentity(A)", "1 " + mat(Mat4::IDENTITY)},
        {"mat4_createTranslation(1, 2, 3)", "1 " + mat(translation)},
        {"mat4_createTranslation({x = 1, y = 2, z = 3})", "1 " + mat(translation)},
        {"mat4_createRotation({x = 0.1, y = 0.2, z = 0.3, w = 0.9})", "1 " + mat(byQuaternion)},
        {"mat4_createRotation({z = 2}, 0.25)", "1 " + mat(byAxis)},
        {"vec3_cross({x = 1}, {y = 1})", "1 " + vec3(Vec3(0, 0, 1))},
        {"vec3_cross({x = 1, y = 2, z = 3}, {x = 4, y = 5, z = 6}, {})", "1 " + vec3(Vec3(-3, 6, -3))},
        {"vec2_isLineIntersect({x = 0, y = 0}, {x = 2, y = 2}, {x = 0, y = 2}, {x = 2, y = 0})",
         "3 true 0.5000 0.5000"},
        {"vec2_isLineIntersect({x = 0, y = 0}, {x = 1, y = 0}, {x = 0, y = 1}, {x = 1, y = 1})",
         "3 false 0.0000 0.0000"},
        // Counts the functions do not take return nothing.
        {"mat4_decompose(A, nil, nil, nil)", "0"},
        {"mat4_translate(A)", "0"},
        {"mat4_translate(A, {x = 1}, {})", "0"},
        {"mat4_transformVector(A)", "0"},
        {"mat4_transformVector(A, 1, 2, 3)", "0"},
        {"mat4_createRotationZ(A)", "0"},
        {"mat4_setIdentity()", "0"},
        {"mat4_createTranslation(1, 2)", "0"},
        {"mat4_createRotation()", "0"},
        {"vec3_cross({})", "0"},
        {"vec2_isLineIntersect()", "3 false 0.0000 0.0000"},
        {"vec2_isLineIntersect({}, {}, {})", "3 false 0.0000 0.0000"},
        // A matrix array not of 16 entries converts to nothing.
        {"mat4_getInversed(SHORT)", "0"},
        {"mat4_multiply(A, SHORT)", "0"},
        {"mat4_transformVector(SHORT, {})", "0"},
        {"mat4_transformVector(SHORT, 1, 2, 3, 4)", "0"},
        {"mat4_decompose(SHORT, {}, {}, {})", "0"},
        {"mat4_translate(SHORT, {})", "0"},
        {"mat4_createRotationZ(SHORT, 1)", "0"},
        {"mat4_setIdentity(SHORT)", "0"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(std::string("return show(") + row.call + ")"), row.expected) << row.call;
    // Argument tables are left as they were.
    EXPECT_EQ(outcome("local m = {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1} mat4_translate(m, {x = 5}) "
                      "mat4_multiply(m, B) return show(m)"),
              "1 " + mat(Mat4::IDENTITY));
}

TEST_F(LuaMathGlobalsTest, WrongTypesRaiseTheFunctionsTextAndRandomStaysInRange)
{
    const struct
    {
        const char* call;
        const char* name;
    } rows[] = {
        {"mat4_getInversed(1)", "'mat4_getInversed'"},
        {"mat4_multiply(A, 'b')", "'mat4_multiply'"},
        {"mat4_transformVector(A, 1)", "'mat4_transformVector'"},
        {"mat4_transformVector(A, 1, 2, {}, 4)", "'mat4_transformVector'"},
        // An absent argument is neither nil nor a table.
        {"mat4_decompose(A)", "'mat4_decompose'"},
        {"mat4_decompose(A, 1, nil, nil)", "'mat4_decompose'"},
        {"mat4_translate(A, 1)", "'tolua_gx_Mat4_translate'"},
        {"mat4_createRotationZ(A, {})", "'tolua_gx_Mat4_createRotationZ'"},
        {"mat4_setIdentity(1)", "'tolua_gx_Mat4_setIdentity'"},
        {"mat4_createTranslation(1, {}, 3)", "'tolua_gx_Mat4_createTranslation'"},
        {"mat4_createRotation({}, {})", "'tolua_gx_Mat4_createRotation'"},
        {"vec3_cross({}, {}, 1)", "'MathUtil_gcrossVec3'"},
        {"vec2_isLineIntersect({}, {}, {}, 4)", "'vec2_isLineIntersect'"},
    };
    for (const auto& row : rows)
        EXPECT_THAT(outcome(std::string("return show(") + row.call + ")"),
                    HasSubstr(std::string("error in function ") + row.name))
            << row.call;
    EXPECT_EQ(outcome("for i = 1, 1000 do local r = gx_mathutils_random(1, 2) "
                      "if type(r) ~= 'number' or r < 0 or r > 1 then return r end end return 'ok'"),
              "ok");
}

} // namespace
} // namespace gx
