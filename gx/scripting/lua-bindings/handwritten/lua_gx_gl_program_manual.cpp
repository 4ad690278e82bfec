// GL programs for scripts: creation from shader files, the program's GL name, uniforms by value and from number
// tables, uniform and attribute lookups as tables; a texture's parameters from four numbers.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/renderer/gl_program.h"
#include "gx/renderer/texture_2d.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace gx {

namespace {

using Count = LuaArgCountText;

constexpr const char kGLProgram[] = "gx.GLProgram";
constexpr const char kTexture2D[] = "gx.Texture2D";

// A uniform array holds at most this many numbers: a script's count never sizes a larger allocation, nor tells GL
// to read past the array (64-bit product, so 0x10000000 units of 16 cannot wrap to 0).
constexpr uint64_t kMaxUniformNumbers = 65536;

constexpr const char kSetTexParametersType[] = "setTexParameters";
constexpr const char kSetTexParametersSelf[] = "tolua_gx_Texture2D_setTexParameters";

// ---- Section: uniform arrays from number tables

/** One array setter: its texts, the numbers of one unit and the engine call. */
template <typename Element>
struct UniformArray
{
    // Held by value, so the constexpr tables below carry their texts with them. luaName goes into
    // the conversion helpers and cName into the texts raised here.
    LuaBindingNames names;
    // Script numbers consumed per unit of count: 16 for a 4x4 matrix, 2 for an integer pair. It
    // must match the engine call in set, which receives the count of units and not of numbers.
    unsigned int perUnit;
    void (GLProgram::*set)(int32_t, const Element*, unsigned int);
};

// The integer part of a number, held inside int32 (a script's 1e300 must not be undefined behaviour).
int32_t truncatedInt32(double value)
{
    // Written as a negated test so that NaN, which fails every comparison, lands here too and
    // becomes 0. The bound is one below INT32_MIN because the cast drops fractions: -2147483648.5
    // still fits and becomes -2147483648.
    if (!(value > -2147483649.0))
        return value != value ? 0 : INT32_MIN;
    // 2147483647.9 passes this test and truncates to 2147483647; 2147483648.0 is the first value
    // the cast could not hold.
    if (value >= 2147483648.0)
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

// Shared body of the six array bindings. The script calls with a location, a number table and a
// unit count; the table is copied into a temporary array, handed to the engine call, and the
// program itself is returned. Element is deduced from the descriptor and decides the conversion
// and the error text.
template <typename Element>
int setUniformArray(lua_State* L, const UniformArray<Element>& setter)
{
    const LuaBindingNames& names = setter.names;
    auto* self = luaBindingSelf<GLProgram>(L, kGLProgram, names);
    const int argc = luaArgumentCount(L);
    // The receiver at stack index 1 is not counted, so three arguments sit at indices 2 to 4.
    if (argc != 3)
        return luaArgCountError(L, names, argc);
    int location = 0;
    unsigned int count = 0;
    if (!luaval_to_int32(L, 2, &location, names.luaName) || !luaval_to_uint32(L, 4, &count, names.luaName))
        return luaL_error(L, "Parse params error in the %s", names.cName);
    tolua_Error error{};
    if (!tolua_istable(L, 3, 0, &error))
        return luaBindingTypeError(L, names, &error);
    constexpr bool kFloats = std::is_same_v<Element, float>;
    // Two 4x4 matrices give 16 * 2 = 32, read from table entries 1 to 32. With 16 numbers a unit
    // the limit is 4096 units; 4097 gives 65552 and is turned down.
    const uint64_t total = static_cast<uint64_t>(setter.perUnit) * count;
    // A total over the limit and a failed allocation both leave a null pointer and so raise the
    // same error. A count of 0 yields a valid empty array, and the engine call is still made with
    // 0 units.
    std::unique_ptr<Element[]> values(total <= kMaxUniformNumbers ? new (std::nothrow) Element[total] : nullptr);
    if (!values)
        return luaL_error(L, kFloats ? "Allocate matrixArry in the %s failed!" : "Allocate intArray in the %s failed!",
                          names.cName);
    // Entries past the table (or not numbers) read 0.
    for (uint64_t i = 0; i < total; ++i) {
        // Lua tables count from 1, the array from 0. The raw read bypasses metamethods, so a table
        // that computes its entries through __index yields none of them here.
        lua_rawgeti(L, 3, static_cast<int>(i + 1)); // stack: ... value
        // lua_isnumber also accepts strings that convert, so "3" reads as 3.
        const double number = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : 0.0;
        // Popped on each pass; otherwise a large table would pile up thousands of values and
        // overrun the Lua stack.
        lua_pop(L, 1);
        if constexpr (kFloats)
            values[i] = static_cast<float>(number);
        else
            values[i] = truncatedInt32(number);
    }
    (self->*setter.set)(location, values.get(), count);
    // Cuts the stack back to the receiver, which makes the program the return value and lets a
    // script chain calls.
    lua_settop(L, 1);
    return 1;
}

constexpr UniformArray<float> kMatrix2fv{hand::names::gx_GLProgram_setUniformLocationWithMatrix2fv, 4,
                                         &GLProgram::setUniformLocationWithMatrix2fv};
constexpr UniformArray<float> kMatrix3fv{hand::names::gx_GLProgram_setUniformLocationWithMatrix3fv, 9,
                                         &GLProgram::setUniformLocationWithMatrix3fv};
constexpr UniformArray<float> kMatrix4fv{hand::names::gx_GLProgram_setUniformLocationWithMatrix4fv, 16,
                                         &GLProgram::setUniformLocationWithMatrix4fv};
constexpr UniformArray<int32_t> k2iv{hand::names::gx_GLProgram_setUniformLocationWith2iv, 2,
                                     &GLProgram::setUniformLocationWith2iv};
constexpr UniformArray<int32_t> k3iv{hand::names::gx_GLProgram_setUniformLocationWith3iv, 3,
                                     &GLProgram::setUniformLocationWith3iv};
constexpr UniformArray<int32_t> k4iv{hand::names::gx_GLProgram_setUniformLocationWith4iv, 4,
                                     &GLProgram::setUniformLocationWith4iv};

} // namespace

namespace hand {

// Called on the class and not on an object: index 1 holds the class table, and the vertex and
// fragment file names follow at 2 and 3.
int gx_GLProgram_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_GLProgram_create;
    luaBindingClassTable(L, kGLProgram, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names, argc);
    // Not tested: a name that does not convert stays empty and the program is made all the same.
    std::string vertexFile;
    std::string fragmentFile;
    luaval_to_std_string(L, 2, &vertexFile, names.luaName);
    luaval_to_std_string(L, 3, &fragmentFile, names.luaName);
    auto* program = new (std::nothrow) GLProgram();
    if (!program)
        return 0;
    // Handed to the autorelease pool before loading, so this function holds no reference it must
    // give back on return. The program is pushed whatever initWithFilenames makes of the two
    // files.
    program->autorelease();
    program->initWithFilenames(vertexFile, fragmentFile);
    toluafix_push_object(L, program, kGLProgram);
    return 1;
}

int gx_GLProgram_getProgram(lua_State* L)
{
    const LuaBindingNames& names = names::gx_GLProgram_getProgram;
    auto* self = luaBindingSelf<GLProgram>(L, kGLProgram, names);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    lua_pushnumber(L, self->getProgram());
    return 1;
}

// Takes a location and one to four floats, and the argument count picks the overload. All
// arguments are type-checked first, so a wrong one raises an error before any uniform is touched.
int gx_GLProgram_setUniformLocationF32(lua_State* L)
{
    const LuaBindingNames& names = names::gx_GLProgram_setUniformLocationF32;
    auto* self = luaBindingSelf<GLProgram>(L, kGLProgram, names);
    const int argc = luaArgumentCount(L);
    if (argc < 2 || argc > 5)
        return luaArgCountError(L, names, argc);
    tolua_Error error{};
    // The last argument sits at argc + 1 because index 1 is the receiver: argc 3 checks indices 2,
    // 3 and 4.
    for (int index = 2; index <= argc + 1; ++index) {
        if (!tolua_isnumber(L, index, 0, &error))
            return luaBindingTypeError(L, names, &error);
    }
    const auto location = static_cast<int32_t>(lua_tointeger(L, 2));
    auto f = [L](int index) { return static_cast<float>(lua_tonumber(L, index)); };
    switch (argc) {
    case 2: self->setUniformLocationF32(location, f(3)); break;
    case 3: self->setUniformLocationF32(location, f(3), f(4)); break;
    case 4: self->setUniformLocationF32(location, f(3), f(4), f(5)); break;
    // Reached with argc 5 alone, since the range test above has ruled out other counts.
    default: self->setUniformLocationF32(location, f(3), f(4), f(5), f(6)); break;
    }
    return 0;
}

int gx_GLProgram_getUniform(lua_State* L)
{
    const LuaBindingNames& names = names::gx_GLProgram_getUniform;
    auto* self = luaBindingSelf<GLProgram>(L, kGLProgram, names);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    std::string name;
    // A name that does not convert returns no value at all, whereas a name the program does not
    // know returns an explicit nil below.
    if (!luaval_to_std_string(L, 2, &name, "gx.GLProgram:getUniform"))
        return 0;
    if (const UniformInfo* uniform = self->getUniform(name))
        uniform_to_luaval(L, *uniform);
    else
        lua_pushnil(L);
    return 1;
}

int gx_GLProgram_getVertexAttrib(lua_State* L)
{
    const LuaBindingNames& names = names::gx_GLProgram_getVertexAttrib;
    auto* self = luaBindingSelf<GLProgram>(L, kGLProgram, names);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names, argc);
    std::string name;
    if (!luaval_to_std_string(L, 2, &name, names.luaName))
        return 0;
    if (const VertexAttribInfo* attribute = self->getVertexAttrib(name))
        vertexattrib_to_luaval(L, *attribute);
    else
        lua_pushnil(L);
    return 1;
}

int gx_Texture2D_setTexParameters(lua_State* L)
{
    // A nil receiver passes this test and is left to luaBindingSelf, which reports it with the
    // invalid-self text instead of a type mismatch.
    if (!lua_isnil(L, 1) && !luaIsUsertype(L, 1, kTexture2D)) {
        tolua_Error error{};
        luaFillError(&error, 1, kTexture2D);
        return luaBindingError(L, LuaErrorText::TypeMismatch, kSetTexParametersType, &error);
    }
    auto* self = luaBindingSelf<Texture2D>(L, kTexture2D, kSetTexParametersSelf, LuaErrorText::InvalidSelfNewline);
    const int argc = luaArgumentCount(L);
    if (argc != 4)
        return luaArgCountError(L, Count::FunctionOfClassNoHas, "setTexParameters", argc, 4, "Texture2D");
    tolua_Error error{};
    for (int index = 2; index <= 5; ++index) {
        if (!tolua_isnumber(L, index, 0, &error))
            return luaBindingError(L, LuaErrorText::TypeMismatch, kSetTexParametersType, &error);
    }
    // GL enums are handed on unchecked: GL refuses invalid ones with an error and keeps its state. A number outside
    // the enum range reads 0, itself no valid enum.
    auto glEnum = [L](int index) {
        // The range is tested on the double before the cast, as converting an out-of-range double
        // is undefined. 9729.0 becomes 9729; -1 becomes 0, and NaN fails both comparisons and
        // becomes 0 as well.
        const double number = lua_tonumber(L, index);
        return number >= 0 && number < 4294967296.0 ? static_cast<uint32_t>(number) : 0u;
    };
    self->setTexParameters({glEnum(2), glEnum(3), glEnum(4), glEnum(5)});
    return 0;
}

int gx_GLProgram_setUniformLocationWithMatrix2fv(lua_State* L)
{
    return setUniformArray(L, kMatrix2fv);
}

int gx_GLProgram_setUniformLocationWithMatrix3fv(lua_State* L)
{
    return setUniformArray(L, kMatrix3fv);
}

int gx_GLProgram_setUniformLocationWithMatrix4fv(lua_State* L)
{
    return setUniformArray(L, kMatrix4fv);
}

int gx_GLProgram_setUniformLocationWith2iv(lua_State* L)
{
    return setUniformArray(L, k2iv);
}

int gx_GLProgram_setUniformLocationWith3iv(lua_State* L)
{
    return setUniformArray(L, k3iv);
}

int gx_GLProgram_setUniformLocationWith4iv(lua_State* L)
{
    return setUniformArray(L, k4iv);
}

} // namespace hand

} // namespace gx
