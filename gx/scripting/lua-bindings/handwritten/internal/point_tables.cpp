#include "gx/scripting/lua-bindings/handwritten/internal/point_tables.h"

#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"

#include <lua.hpp>
#include <tolua++.h>

#include <new>

namespace gx::detail {

namespace {

// The entry on top of the stack is what the type-check text reports, as tolua++ does for a looked-up value.
int raiseTableError(lua_State* L, int index, const char* cName)
{
    tolua_Error error{};
    luaFillError(&error, index, "table");
    return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
}

int raiseEntryError(lua_State* L, const char* cName)
{
    return raiseTableError(L, -1, cName);
}

} // namespace

bool luaWholePointTable(lua_State* L, int index, const char* luaName, LuaPoints* outPoints)
{
    Vec2* data = nullptr;
    int count = 0;
    if (!luaval_to_array_of_vec2(L, index, &data, &count, luaName))
        return false;
    outPoints->data.reset(data);
    outPoints->count = count;
    return true;
}

bool luaCountedPointTable(lua_State* L, int index, unsigned int count, const char* cName, const char* luaName,
                          LuaPoints* outPoints)
{
    // The raw reads below take a table only; a string or userdata there would be read as one.
    if (!lua_istable(L, index))
        return raiseTableError(L, index, cName) != 0;
    // A count past the table fails at its first missing entry; checked first, so a script's count never sizes an
    // allocation larger than its table.
    const size_t length = lua_objlen(L, index);
    if (count > length) {
        lua_rawgeti(L, index, static_cast<int>(length + 1)); // stack: ... missing
        return raiseEntryError(L, cName) != 0;
    }
    std::unique_ptr<Vec2[]> data(new (std::nothrow) Vec2[count]);
    if (!data)
        return false;
    for (unsigned int i = 0; i < count; ++i) {
        lua_rawgeti(L, index, static_cast<int>(i + 1)); // stack: ... entry
        if (!lua_istable(L, -1))
            return raiseEntryError(L, cName) != 0;
        luaval_to_vec2(L, -1, &data[i], luaName);
        lua_pop(L, 1);
    }
    outPoints->data = std::move(data);
    outPoints->count = static_cast<int>(count);
    return true;
}

PointArray* pointArrayOf(const LuaPoints& points)
{
    PointArray* array = PointArray::create(points.count);
    if (!array)
        return nullptr;
    for (int i = 0; i < points.count; ++i)
        array->addControlPoint(points.data[i]);
    return array;
}

} // namespace gx::detail
