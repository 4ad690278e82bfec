// Pushing a bridge function by id with 1,000 ids retained: the reverse table id → function beside a walk of the
// function → id table until the id turns up.

#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_objc_bridge.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kRetained = 1000;

// 1,000 distinct functions retained on the engine's state; their ids.
std::vector<int> retainFunctions(lua_State* L)
{
    std::vector<int> ids;
    luaL_loadstring(L, "local t = {} for i = 1, 1000 do t[i] = function() return i end end return t");
    lua_pcall(L, 0, 1, 0); // stack: functions
    for (int i = 1; i <= kRetained; ++i) {
        lua_rawgeti(L, -1, i);
        ids.push_back(gx::LuaObjcBridge::retainLuaFunction(L, -1, nullptr));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return ids;
}

// Baseline: the walk over "lua_bridge_function_id" (function → id) until an entry's id matches.
int pushByWalk(lua_State* L, int id)
{
    const int top = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "lua_bridge_function_id"); // stack: ids
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 0;
    }
    lua_pushnil(L);
    while (lua_next(L, -2)) { // stack: ids, function, id
        if (lua_tointeger(L, -1) == id) {
            lua_pop(L, 1); // stack: ids, function
            return -1;
        }
        lua_pop(L, 1);
    }
    lua_settop(L, top);
    return 0;
}

void BM_Baseline_PushByIdWalk(benchmark::State& state)
{
    lua_State* L = gx::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    const std::vector<int> ids = retainFunctions(L);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(pushByWalk(L, ids[next]));
        lua_settop(L, 0);
        next = (next + 397) % ids.size();
    }
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_Baseline_PushByIdWalk);

void BM_PushLuaFunctionById(benchmark::State& state)
{
    lua_State* L = gx::LuaEngine::getInstance()->getLuaStack()->getLuaState();
    const std::vector<int> ids = retainFunctions(L);
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(gx::LuaObjcBridge::pushLuaFunctionById(ids[next]));
        lua_settop(L, 0);
        next = (next + 397) % ids.size();
    }
    gx::ScriptEngineManager::getInstance()->removeScriptEngine();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_PushLuaFunctionById);

} // namespace

BENCHMARK_MAIN();
