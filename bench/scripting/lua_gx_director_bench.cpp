// What scripts pay every frame for the running scene: the generated gx.Director entries (the object push on the
// cache-hit path) beside a bare tolua_pushusertype of the same pointer, once as entry calls and once as whole script
// calls (`gx.Director:getInstance():getRunningScene()` against a global doing the bare push), and the object
// conversion alone; with heap allocations.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "bench/counting_new.h"

namespace {

// The baseline: no receiver test, no count, the same pointer into the same userdata cache.
int barePush(lua_State* L)
{
    gx::Ref* scene = gx::Director::getInstance()->getRunningScene();
    tolua_pushusertype(L, scene, "gx.Scene");
    return 1;
}

// The conversion every object result goes through (dynamic class, script reference id), without the entry.
int conversionPush(lua_State* L)
{
    gx::object_to_luaval<gx::Scene>(L, "gx.Scene", gx::Director::getInstance()->getRunningScene());
    return 1;
}

// A state with the gx module, a running scene already pushed once (so every push finds its userdata) and the
// director's userdata; the script functions under test are compiled once.
struct Running
{
    Running()
    {
        gx::Director* director = gx::Director::getInstance();
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        director->runWithScene(gx::Scene::create());
        director->mainLoop(1.0f / 60.0f);
        stack->pushObject(director->getRunningScene(), "gx.Scene");
        scene = luaL_ref(L, LUA_REGISTRYINDEX);
        stack->pushObject(director, "gx.Director");
        self = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_register(L, "barePush", barePush);
        luaL_dostring(L, "return function() return gx.Director:getInstance():getRunningScene() end");
        chain = luaL_ref(L, LUA_REGISTRYINDEX);
        luaL_dostring(L, "return function() return barePush() end");
        bare = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~Running()
    {
        stack->release();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    int scene = 0;
    int self = 0;
    int chain = 0;
    int bare = 0;
};

Running& running()
{
    static Running state;
    return state;
}

void report(benchmark::State& state, long before)
{
    state.counters["allocs/call"] = benchmark::Counter(static_cast<double>(gx::bench::allocations.load() - before) /
                                                       static_cast<double>(state.iterations()));
}

// The entry as Lua calls it: the director's userdata on a fresh stack.
void callEntry(benchmark::State& state, int (*entry)(lua_State*))
{
    lua_State* L = running().L;
    const long before = gx::bench::allocations.load();
    for (auto _ : state) {
        lua_settop(L, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, running().self);
        benchmark::DoNotOptimize(entry(L));
    }
    lua_settop(L, 0);
    report(state, before);
}

// A compiled script function, called from C.
void callScript(benchmark::State& state, int function)
{
    lua_State* L = running().L;
    const long before = gx::bench::allocations.load();
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, function);
        lua_call(L, 0, 1);
        benchmark::DoNotOptimize(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    report(state, before);
}

void BM_GetRunningScene_Generated(benchmark::State& s) { callEntry(s, lua_gx_Director_getRunningScene); }
void BM_GetRunningScene_ConversionOnly(benchmark::State& s) { callEntry(s, conversionPush); }
void BM_GetRunningScene_BarePush(benchmark::State& s) { callEntry(s, barePush); }
void BM_ScriptGetInstanceGetRunningScene_Generated(benchmark::State& s) { callScript(s, running().chain); }
void BM_ScriptGetInstanceGetRunningScene_BarePush(benchmark::State& s) { callScript(s, running().bare); }

BENCHMARK(BM_GetRunningScene_Generated);
BENCHMARK(BM_GetRunningScene_ConversionOnly);
BENCHMARK(BM_GetRunningScene_BarePush);
BENCHMARK(BM_ScriptGetInstanceGetRunningScene_Generated);
BENCHMARK(BM_ScriptGetInstanceGetRunningScene_BarePush);

} // namespace

BENCHMARK_MAIN();
