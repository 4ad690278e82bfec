// Conversions on the per-frame path of generated setters (a point, a size, a colour) beside the bare lua_getfield
// + lua_tonumber reads a hand-written binding would make, and a 10,000-entry value map beside a bare traversal
// into a map of doubles.

#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/scripting/lua/lua_basic_conversions.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

namespace {

// A bare state holding the table the expression makes at index 1.
lua_State* stateWith(const char* expression)
{
    // The caller owns the returned state and closes it. Prefixing "return " turns the expression
    // into a chunk, so anything passed in must be a single expression and not a statement.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaL_loadstring(L, (std::string("return ") + expression).c_str());
    // Calling the chunk consumes it and leaves its one result, which is how the table ends up at
    // index 1.
    lua_pcall(L, 0, 1, 0);
    return L;
}

// Expects the table at index 1 and leaves the stack as high as it found it, so calls can follow
// one another. A field that is missing or not a number reads as 0.
float readField(lua_State* L, const char* key)
{
    lua_getfield(L, 1, key);
    const float value = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return value;
}

void BM_Vec2FromLua(benchmark::State& state)
{
    lua_State* L = stateWith("{x = 1.5, y = 2.5}");
    // Reused by all iterations, so the loop times only the conversion; the hand-written row does
    // the same.
    gx::Vec2 point;
    for (auto _ : state) {
        gx::luaval_to_vec2(L, 1, &point, "gx.Node:setPosition");
        benchmark::DoNotOptimize(point);
    }
    lua_close(L);
}
BENCHMARK(BM_Vec2FromLua);

void BM_Vec2FromLuaHandWritten(benchmark::State& state)
{
    lua_State* L = stateWith("{x = 1.5, y = 2.5}");
    gx::Vec2 point;
    for (auto _ : state) {
        point.x = readField(L, "x");
        point.y = readField(L, "y");
        benchmark::DoNotOptimize(point);
    }
    lua_close(L);
}
BENCHMARK(BM_Vec2FromLuaHandWritten);

void BM_SizeFromLua(benchmark::State& state)
{
    lua_State* L = stateWith("{width = 100, height = 50}");
    gx::Size size;
    for (auto _ : state) {
        gx::luaval_to_size(L, 1, &size, "gx.Node:setContentSize");
        benchmark::DoNotOptimize(size);
    }
    lua_close(L);
}
BENCHMARK(BM_SizeFromLua);

void BM_SizeFromLuaHandWritten(benchmark::State& state)
{
    lua_State* L = stateWith("{width = 100, height = 50}");
    gx::Size size;
    for (auto _ : state) {
        size.width = readField(L, "width");
        size.height = readField(L, "height");
        benchmark::DoNotOptimize(size);
    }
    lua_close(L);
}
BENCHMARK(BM_SizeFromLuaHandWritten);

void BM_Color3BFromLua(benchmark::State& state)
{
    lua_State* L = stateWith("{r = 255, g = 128, b = 0}");
    gx::Color3B color;
    for (auto _ : state) {
        gx::luaval_to_color3b(L, 1, &color, "gx.Node:setColor");
        benchmark::DoNotOptimize(color);
    }
    lua_close(L);
}
BENCHMARK(BM_Color3BFromLua);

void BM_Color3BFromLuaHandWritten(benchmark::State& state)
{
    lua_State* L = stateWith("{r = 255, g = 128, b = 0}");
    gx::Color3B color;
    for (auto _ : state) {
        // The cast from float is defined only while the whole part fits 0 to 255, which holds for
        // 255, 128 and 0.
        color.r = static_cast<uint8_t>(readField(L, "r"));
        color.g = static_cast<uint8_t>(readField(L, "g"));
        color.b = static_cast<uint8_t>(readField(L, "b"));
        benchmark::DoNotOptimize(color);
    }
    lua_close(L);
}
BENCHMARK(BM_Color3BFromLuaHandWritten);

void BM_Vec2ToLua(benchmark::State& state)
{
    // No libraries are opened, since this loop only makes tables and runs no script.
    lua_State* L = luaL_newstate();
    const gx::Vec2 point(1.5f, 2.5f);
    for (auto _ : state) {
        gx::vec2_to_luaval(L, point);
        // The dropped table becomes garbage, so the collector's share of the cost is timed in this
        // row and in the hand-written one alike.
        lua_settop(L, 0);
    }
    lua_close(L);
}
BENCHMARK(BM_Vec2ToLua);

void BM_Vec2ToLuaHandWritten(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    const gx::Vec2 point(1.5f, 2.5f);
    for (auto _ : state) {
        lua_newtable(L);
        lua_pushnumber(L, point.x);
        // The number is on top and the table just below it, hence -2; the call pops the number and
        // leaves the table ready for the next field.
        lua_setfield(L, -2, "x");
        lua_pushnumber(L, point.y);
        lua_setfield(L, -2, "y");
        lua_settop(L, 0);
    }
    lua_close(L);
}
BENCHMARK(BM_Vec2ToLuaHandWritten);

// A function called on the spot, because stateWith takes only an expression and filling a table
// needs statements. The result maps key1 to key10000 to the numbers 1 to 10000.
constexpr const char* kTenThousandEntries =
    "(function() local t = {} for i = 1, 10000 do t['key' .. i] = i end return t end)()";

void BM_ValueMapFromLua(benchmark::State& state)
{
    lua_State* L = stateWith(kTenThousandEntries);
    for (auto _ : state) {
        // Lives for one iteration, so allocating and freeing 10,000 entries counts towards the
        // time, as it does for the map of doubles below.
        gx::ValueMap map;
        gx::luaval_to_gxvaluemap(L, 1, &map, "test");
        benchmark::DoNotOptimize(map);
    }
    // Makes the reported rate one of entries per second rather than of whole tables.
    state.SetItemsProcessed(state.iterations() * 10000);
    lua_close(L);
}
BENCHMARK(BM_ValueMapFromLua)->Unit(benchmark::kMicrosecond);

void BM_ValueMapFromLuaHandWritten(benchmark::State& state)
{
    lua_State* L = stateWith(kTenThousandEntries);
    for (auto _ : state) {
        std::unordered_map<std::string, double> map;
        // A nil key starts the traversal. lua_next pops the key and pushes the next pair; at the
        // end it pushes nothing, which leaves only the table on the stack.
        lua_pushnil(L);
        while (lua_next(L, 1)) {
            size_t length = 0;
            // lua_tolstring turns a number key into a string in place, which would confuse the
            // next lua_next; the keys here are strings already.
            const char* key = lua_tolstring(L, -2, &length);
            map.insert_or_assign(std::string(key, length), lua_tonumber(L, -1));
            // Pops the value and keeps the key, from which lua_next goes on.
            lua_pop(L, 1);
        }
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    lua_close(L);
}
BENCHMARK(BM_ValueMapFromLuaHandWritten)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
