#pragma once
// Point tables of scripts turned into native arrays: whole tables for splines, and the first `count` entries of a
// table for the drawing calls that take a count.

#include "gx/actions/point_array.h"
#include "gx/base/math/vec2.h"

#include <memory>

struct lua_State;

namespace gx::detail {

/** A point table converted: a new[] array, freed also when a Lua error unwinds the binding. */
struct LuaPoints
{
    std::unique_ptr<Vec2[]> data;
    int count = 0;
};

/** Every entry of the table at index, as luaval_to_array_of_vec2 reads it; false when it does not convert. */
bool luaWholePointTable(lua_State* L, int index, const char* luaName, LuaPoints* outPoints);

/**
 * Entries 1 .. count of the table at index, each an {x, y} table (missing fields read 0). The count is compared
 * with the table's length before anything is allocated: a list that is not a table raises cName's type-check text
 * naming it, and an entry past the table, or one that is not a table, the same text naming that entry. False
 * (nothing raised) when the array cannot be allocated.
 */
bool luaCountedPointTable(lua_State* L, int index, unsigned int count, const char* cName, const char* luaName,
                          LuaPoints* outPoints);

/** A point array holding the points in order (capacity: their count); null when none can be made. */
PointArray* pointArrayOf(const LuaPoints& points);

} // namespace gx::detail
