// The math globals. Each checks its count (where it has counts), then the Lua types of its arguments (raising its
// "#ferror" text), then converts; a table that does not convert (a matrix not of 16 entries) returns nothing.
#include "gx/scripting/lua-bindings/handwritten/lua_math_globals.h"

#include "gx/base/math/mat4.h"
#include "gx/base/math/math_util.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdlib>
#include <initializer_list>

namespace gx {

namespace {

// The Lua types checkArgs can ask for, one per argument position.
enum class Arg
{
    Table,
    Number,
    // nil or a table; an absent argument is neither.
    TableOrNil,
};

// Short names keep the signature lists readable: {T, N, N, N, N} is a table followed by four
// numbers.
constexpr Arg T = Arg::Table;
constexpr Arg N = Arg::Number;

// Raises cName's type text unless the arguments from index 1 have the given types.
void checkArgs(lua_State* L, const char* cName, std::initializer_list<Arg> args)
{
    // Lua counts arguments from 1, so {T, N} tests index 1 for a table and index 2 for a number.
    // Arguments past the end of the list are not looked at.
    int index = 1;
    for (Arg arg : args) {
        // A fresh record for each argument, so the raised text describes the one that failed.
        tolua_Error error{};
        bool ok = false;
        switch (arg) {
        case Arg::Table:
            ok = tolua_istable(L, index, 0, &error) != 0;
            break;
        case Arg::Number:
            // A string that reads as a number passes too, as with lua_isnumber, and numberAt
            // converts it. The 0 means no default, so an absent argument fails.
            ok = tolua_isnumber(L, index, 0, &error) != 0;
            break;
        case Arg::TableOrNil:
            // An absent argument has type LUA_TNONE, not LUA_TNIL, so it goes on to the table test
            // and fails there, which also fills the error.
            ok = lua_type(L, index) == LUA_TNIL || tolua_istable(L, index, 0, &error) != 0;
            break;
        }
        if (!ok)
            luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
        ++index;
    }
}

float numberAt(lua_State* L, int index)
{
    // Scripts hold doubles and the math types hold floats, so precision is cut here. Callers run
    // checkArgs first, because lua_tonumber turns a value that is no number into 0 without
    // complaint.
    return static_cast<float>(lua_tonumber(L, index));
}

// Returns the count of pushed values, so that a binding can end with this call.
int pushMat4(lua_State* L, const Mat4& matrix)
{
    mat4_to_luaval(L, matrix);
    return 1;
}

} // namespace

namespace hand {

int G_mat4_getInversed(lua_State* L)
{
    checkArgs(L, "mat4_getInversed", {T});
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix))
        return 0;
    return pushMat4(L, matrix.getInversed());
}

int G_mat4_transformVector(lua_State* L)
{
    constexpr const char* cName = "mat4_transformVector";
    // The count picks the form before any type is tested. Four arguments fit neither form and
    // return nothing, without a type error.
    const int argc = lua_gettop(L);
    Mat4 matrix;
    float out[4] = {};
    // The argument after either form is accepted and ignored.
    if (argc == 2 || argc == 3) {
        checkArgs(L, cName, {T, T});
        Vec4 vector;
        if (!luaval_to_mat4(L, 1, &matrix) || !luaval_to_vec4(L, 2, &vector))
            return 0;
        MathUtil::transformVec4(matrix.m, vector.x, vector.y, vector.z, vector.w, out);
        vec4_to_luaval(L, Vec4(out[0], out[1], out[2], out[3]));
        return 1;
    }
    if (argc == 5 || argc == 6) {
        checkArgs(L, cName, {T, N, N, N, N});
        if (!luaval_to_mat4(L, 1, &matrix))
            return 0;
        MathUtil::transformVec4(matrix.m, numberAt(L, 2), numberAt(L, 3), numberAt(L, 4), numberAt(L, 5), out);
        // This form gives back x, y and z only: out[3] is dropped and nothing is divided by it.
        // The table form above returns all four.
        vec3_to_luaval(L, Vec3(out[0], out[1], out[2]));
        return 1;
    }
    return 0;
}

int G_mat4_decompose(lua_State* L)
{
    // All three selectors must be present, if only as nil: (m, nil, {}, nil) asks for the
    // rotation, while (m, {}) raises because index 3 is absent.
    checkArgs(L, "mat4_decompose", {T, Arg::TableOrNil, Arg::TableOrNil, Arg::TableOrNil});
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix))
        return 0;
    // A table asks for that part; its contents are not read.
    const bool askScale = lua_istable(L, 2);
    const bool askRotation = lua_istable(L, 3);
    const bool askTranslation = lua_istable(L, 4);
    // With three nils the script gets no value at all, not an empty table.
    if (!askScale && !askRotation && !askTranslation)
        return 0;
    Vec3 scale;
    Quaternion rotation;
    Vec3 translation;
    // A null pointer marks a part as not wanted. The same flags guard the fields below, so a part
    // that was not asked for is never pushed.
    matrix.decompose(askScale ? &scale : nullptr, askRotation ? &rotation : nullptr,
                     askTranslation ? &translation : nullptr);
    lua_newtable(L); // stack: ..., result
    if (askScale) {
        // The value lands above the result table, hence -2 below. lua_setfield pops it, which
        // leaves the table on top for the next part.
        vec3_to_luaval(L, scale);
        lua_setfield(L, -2, "scale");
    }
    if (askRotation) {
        quaternion_to_luaval(L, rotation);
        lua_setfield(L, -2, "rotation");
    }
    if (askTranslation) {
        vec3_to_luaval(L, translation);
        lua_setfield(L, -2, "translation");
    }
    return 1;
}

int G_mat4_multiply(lua_State* L)
{
    checkArgs(L, "mat4_multiply", {T, T});
    Mat4 left;
    Mat4 right;
    if (!luaval_to_mat4(L, 1, &left) || !luaval_to_mat4(L, 2, &right))
        return 0;
    // The product replaces the local left matrix. Argument order matters, since matrix
    // multiplication does not commute.
    left.multiply(right);
    return pushMat4(L, left);
}

int G_mat4_translate(lua_State* L)
{
    // A wrong count returns nothing quietly, while a wrong type with the right count raises.
    if (lua_gettop(L) != 2)
        return 0;
    checkArgs(L, "tolua_gx_Mat4_translate", {T, T});
    Mat4 matrix;
    Vec3 translation;
    if (!luaval_to_mat4(L, 1, &matrix) || !luaval_to_vec3(L, 2, &translation))
        return 0;
    matrix.translate(translation);
    return pushMat4(L, matrix);
}

int G_mat4_createRotationZ(lua_State* L)
{
    if (lua_gettop(L) != 2)
        return 0;
    checkArgs(L, "tolua_gx_Mat4_createRotationZ", {T, N});
    // The matrix must convert but does not take part.
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix))
        return 0;
    // Overwrites the matrix read from the script. The angle goes through as given, with no change
    // of unit here.
    Mat4::createRotationZ(numberAt(L, 2), &matrix);
    return pushMat4(L, matrix);
}

int G_mat4_setIdentity(lua_State* L)
{
    if (lua_gettop(L) != 1)
        return 0;
    checkArgs(L, "tolua_gx_Mat4_setIdentity", {T});
    Mat4 matrix;
    if (!luaval_to_mat4(L, 1, &matrix))
        return 0;
    // The argument only decides whether there is a result: a table of 16 entries yields the
    // identity, one of 15 yields nothing.
    return pushMat4(L, Mat4::IDENTITY);
}

int G_mat4_createTranslation(lua_State* L)
{
    constexpr const char* cName = "tolua_gx_Mat4_createTranslation";
    const int argc = lua_gettop(L);
    Mat4 matrix;
    // Neither form takes a matrix: it is three numbers or one vector table, and other counts
    // return nothing.
    if (argc == 3) {
        checkArgs(L, cName, {N, N, N});
        Mat4::createTranslation(numberAt(L, 1), numberAt(L, 2), numberAt(L, 3), &matrix);
        return pushMat4(L, matrix);
    }
    if (argc == 1) {
        checkArgs(L, cName, {T});
        Vec3 translation;
        if (!luaval_to_vec3(L, 1, &translation, "gx.Mat4.createTranslation"))
            return 0;
        Mat4::createTranslation(translation, &matrix);
        return pushMat4(L, matrix);
    }
    return 0;
}

int G_mat4_createRotation(lua_State* L)
{
    constexpr const char* cName = "tolua_gx_Mat4_createRotation";
    constexpr const char* context = "gx.Mat4.createRotation";
    const int argc = lua_gettop(L);
    Mat4 matrix;
    // The count alone decides how the first table is read: alone it is a quaternion, with a number
    // after it an axis. An axis passed without its angle is therefore read as a quaternion.
    if (argc == 1) {
        checkArgs(L, cName, {T});
        Quaternion rotation;
        if (!luaval_to_quaternion(L, 1, &rotation, context))
            return 0;
        Mat4::createRotation(rotation, &matrix);
        return pushMat4(L, matrix);
    }
    if (argc == 2) {
        checkArgs(L, cName, {T, N});
        Vec3 axis;
        if (!luaval_to_vec3(L, 1, &axis, context))
            return 0;
        Mat4::createRotation(axis, numberAt(L, 2), &matrix);
        return pushMat4(L, matrix);
    }
    return 0;
}

int G_vec3_cross(lua_State* L)
{
    constexpr const char* cName = "MathUtil_gcrossVec3";
    const int argc = lua_gettop(L);
    // A third argument must be a table but is not read, so (a, b, {}) equals (a, b) and (a, b, 1)
    // raises.
    if (argc == 2)
        checkArgs(L, cName, {T, T});
    else if (argc == 3)
        checkArgs(L, cName, {T, T, T});
    else
        return 0;
    Vec3 a;
    Vec3 b;
    if (!luaval_to_vec3(L, 1, &a) || !luaval_to_vec3(L, 2, &b))
        return 0;
    // Order sets the sign: (1,0,0) with (0,1,0) gives (0,0,1), and swapped it gives (0,0,-1).
    vec3_to_luaval(L, a.cross(b));
    return 1;
}

int G_vec2_isLineIntersect(lua_State* L)
{
    // A wrong count still yields three values, so a script that unpacks them gets false, 0, 0
    // instead of nils. A point that does not convert returns none.
    if (lua_gettop(L) != 4) {
        lua_pushboolean(L, 0);
        lua_pushnumber(L, 0);
        lua_pushnumber(L, 0);
        return 3;
    }
    checkArgs(L, "vec2_isLineIntersect", {T, T, T, T});
    Vec2 points[4];
    for (int i = 0; i < 4; ++i) {
        if (!luaval_to_vec2(L, i + 1, &points[i]))
            return 0;
    }
    float s = 0.0f;
    float t = 0.0f;
    const bool crosses = Vec2::isLineIntersect(points[0], points[1], points[2], points[3], &s, &t);
    lua_pushboolean(L, crosses ? 1 : 0);
    // Both numbers are pushed even when the first result is false.
    lua_pushnumber(L, s);
    lua_pushnumber(L, t);
    return 3;
}

// Draws from the process-wide std::rand sequence: 1073741824 gives 0.5. Since 1.0 can occur, a
// script that computes floor(value * n) can get n itself.
int G_gx_mathutils_random(lua_State* L)
{
    // In single precision, as scripts have always seen it: the largest values round up to 1.0.
    const float value = static_cast<float>(std::rand()) / 2147483648.0f;
    lua_pushnumber(L, value);
    return 1;
}

} // namespace hand

} // namespace gx

int register_math_globals(lua_State* L)
{
    if (!L)
        return 0;
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    // A null name opens the globals table, so the functions below become plain globals.
    // tolua_endmodule pops it again and must stay paired with this call.
    tolua_beginmodule(L, nullptr); // stack: globals
    for (const gx::LuaPatchFunction& function : gx::hand::mathGlobalFunctions())
        tolua_function(L, function.name, function.function);
    tolua_endmodule(L);
    return 0;
}
