/*
 * Keeps older script calls working by registering the global classes GXPoint, GXRect and GXSize
 * and then the generated deprecated bindings. The three constructors share readNumbers, which
 * checks and reads the arguments, and then push the result through the current conversion
 * functions. Separately, arrays of boxed engine objects can be turned into a ValueVector, element
 * by element through the bounds-checked getObjectAtIndex.
 */
#include "gx/scripting/lua-bindings/manual/lua_gx_deprecated.h"

#include "gx/runtime/base/boxed_array.h"
#include "gx/runtime/base/boxed_number.h"
#include "gx/runtime/base/boxed_string.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/base/math/geometry.h"
#include "gx/runtime/base/math/vec2.h"
#include "gx/scripting/lua-bindings/auto/deprecated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/auto/lua_deprecated_auto.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

Ref* getObjectAtIndex(const __Array* array, ssize_t index)
{
    // A null array takes the same path as a bad index. For three elements, 0 to 2 pass and 3 does
    // not.
    if (array == nullptr || index < 0 || index >= array->count()) {
        GX_ASSERT(false, "index out of range in getObjectAtIndex()");
        return nullptr;
    }
    return array->getObjectAtIndex(index);
}

bool array_to_valuevector_deprecated(const __Array* array, ValueVector& out)
{
    // A null array counts as empty. The test comes before the clear, so on false the caller keeps
    // what out held.
    if (array == nullptr || array->count() == 0)
        return false;
    out.clear();
    // A null element matches none of the casts and ends in the assertion like an unsupported type.
    // Where execution goes on after it, nothing is added for that element, so out can be shorter
    // than the array.
    for (int64_t i = 0; i < array->count(); ++i) {
        Ref* element = getObjectAtIndex(array, i);
        if (const auto* text = dynamic_cast<const __String*>(element))
            out.emplace_back(text->getCString());
        else if (const auto* number = dynamic_cast<const __Double*>(element))
            out.emplace_back(number->getValue());
        else if (const auto* single = dynamic_cast<const __Float*>(element))
            out.emplace_back(single->getValue());
        else if (const auto* integer = dynamic_cast<const __Integer*>(element))
            out.emplace_back(integer->getValue());
        else if (const auto* flag = dynamic_cast<const __Bool*>(element))
            out.emplace_back(flag->getValue());
        else
            GX_ASSERT(false, "the type isn't supported.");
    }
    return true;
}

namespace {

// ---- Section: GXPoint, GXRect and GXSize build the plain tables of the current interface.

// The constructor of a value class: its numbers after the class table, or none (all zero). Each form is one
// chain of checks; when both fail the second form's record is reported.
template <int N>
bool readNumbers(lua_State* L, const char* luaClass, float (&values)[N])
{
    tolua_Error error{};
    // Slot 1 is the class table and the numbers follow it. For GXPoint(3, 4), N is 2: slots 2 and
    // 3 must be numbers and slot 4 must be empty. The loop stops at the first failure.
    bool numbers = tolua_isusertable(L, 1, luaClass, 0, &error) != 0;
    for (int i = 0; numbers && i < N; ++i)
        numbers = tolua_isnumber(L, i + 2, 0, &error) != 0;
    if (numbers && tolua_isnoobj(L, N + 2, &error)) {
        for (int i = 0; i < N; ++i)
            values[i] = static_cast<float>(lua_tonumber(L, i + 2));
        return true;
    }
    // The form without arguments. GXPoint(3) fails above for want of a second number and here
    // because slot 2 is filled, so the error describes slot 2.
    if (tolua_isusertable(L, 1, luaClass, 0, &error) && tolua_isnoobj(L, 2, &error)) {
        for (float& value : values)
            value = 0.0f;
        return true;
    }
    // The constructors below ignore the result and use their arrays at once, so they rely on this
    // error not returning.
    luaBindingError(L, LuaErrorText::TypeMismatch, "new", &error);
    return false;
}

int newPoint(lua_State* L)
{
    float v[2];
    readNumbers(L, "GXPoint", v);
    vec2_to_luaval(L, Vec2(v[0], v[1]));
    return 1;
}

// Takes four numbers in slots 2 to 5, or none, and passes them to Rect in argument order.
int newRect(lua_State* L)
{
    float v[4];
    readNumbers(L, "GXRect", v);
    rect_to_luaval(L, Rect(v[0], v[1], v[2], v[3]));
    return 1;
}

int newSize(lua_State* L)
{
    float v[2];
    readNumbers(L, "GXSize", v);
    size_to_luaval(L, Size(v[0], v[1]));
    return 1;
}

// A class with no objects of its own: its table carries the constructor as new, new_local and .call (which makes
// the table callable: GXPoint(3, 4)).
void registerValueClass(lua_State* L, const char* name, lua_CFunction constructor)
{
    // The type has to be known to tolua before tolua_cclass builds a class on it. The empty base
    // and null collector fit a class whose constructor returns plain tables.
    tolua_usertype(L, name);
    tolua_cclass(L, name, name, "", nullptr);
    tolua_beginmodule(L, name);
    tolua_function(L, "new", constructor);
    tolua_function(L, "new_local", constructor);
    // GXPoint(3, 4) and GXPoint:new(3, 4) both put the class table in slot 1, which is why one
    // constructor can serve all three names.
    tolua_function(L, ".call", constructor);
    tolua_endmodule(L);
}

} // namespace

int register_deprecated_bindings(lua_State* L)
{
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr); // stack: globals
    registerValueClass(L, "GXPoint", newPoint);
    registerValueClass(L, "GXRect", newRect);
    registerValueClass(L, "GXSize", newSize);
    tolua_endmodule(L);
    // Brings the stack back to its height on entry before the generated registrations run.
    lua_settop(L, top);
    register_deprecated_auto_bindings(L);
    register_deprecated_label_bindings(L);
    return 0;
}

} // namespace gx
