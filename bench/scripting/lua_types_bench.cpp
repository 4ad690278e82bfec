// Class-table costs: a method call from Lua through the class events every registered class gets, beside the
// same call on a class registered with tolua++ alone; and an object push with its reference records beside
// tolua++'s bare push of a cached userdata.

#include "gx/base/autorelease_pool.h"
#include "gx/base/ref.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>

namespace {

class Counter : public gx::Ref
{
public:
    int value = 0;
};
class Subcounter : public Counter
{
};

int bump(lua_State* L)
{
    auto* self = static_cast<Counter*>(tolua_tousertype(L, 1, nullptr));
    lua_pushinteger(L, ++self->value);
    return 1;
}

// gx.Counter with the method bump and gx.Subcounter below it, registered through registerLuaClass or, for the
// baseline, with tolua++'s own calls.
void registerCounters(lua_State* L, bool stock)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx");
    if (stock) {
        tolua_usertype(L, "gx.Counter");
        tolua_cclass(L, "Counter", "gx.Counter", "", nullptr);
        tolua_usertype(L, "gx.Subcounter");
        tolua_cclass(L, "Subcounter", "gx.Subcounter", "gx.Counter", nullptr);
    } else {
        gx::registerLuaClass<Counter>(L, "gx.Counter", "Counter", "");
        gx::registerLuaClass<Subcounter>(L, "gx.Subcounter", "Subcounter", "gx.Counter");
    }
    tolua_beginmodule(L, "Counter");
    tolua_function(L, "bump", bump);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
}

// 1000 inherited method calls from a Lua loop per iteration.
void runMethodCalls(benchmark::State& state, bool stock)
{
    gx::LuaStack* stack = gx::LuaStack::create();
    stack->retain();
    lua_State* L = stack->getLuaState();
    registerCounters(L, stock);
    auto* counter = new Subcounter();
    // Pushed as gx.Subcounter either way, so both calls walk up to gx.Counter for the method.
    stack->pushObject(counter, "gx.Subcounter");
    lua_setglobal(L, "counter");
    luaL_loadstring(L, "local c = counter for i = 1, 1000 do c:bump() end");
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_pcall(L, 0, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    stack->release();
    counter->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_Baseline_StockClassMethodCalls(benchmark::State& state)
{
    runMethodCalls(state, true);
}
BENCHMARK(BM_Baseline_StockClassMethodCalls);

void BM_RegisteredClassMethodCalls(benchmark::State& state)
{
    runMethodCalls(state, false);
}
BENCHMARK(BM_RegisteredClassMethodCalls);

// Pushes of one object that Lua already holds.
void runPushes(benchmark::State& state, bool stock)
{
    gx::LuaStack* stack = gx::LuaStack::create();
    stack->retain();
    lua_State* L = stack->getLuaState();
    registerCounters(L, false);
    auto* counter = new Subcounter();
    stack->pushObject(counter, "gx.Counter");
    lua_pop(L, 1);
    for (auto _ : state) {
        if (stock)
            tolua_pushusertype(L, counter, "gx.Subcounter");
        else
            toluafix_push_object(L, counter, "gx.Counter");
        lua_pop(L, 1);
    }
    state.SetItemsProcessed(state.iterations());
    stack->release();
    counter->release();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_Baseline_ToluaPushCached(benchmark::State& state)
{
    runPushes(state, true);
}
BENCHMARK(BM_Baseline_ToluaPushCached);

void BM_PushObjectCached(benchmark::State& state)
{
    runPushes(state, false);
}
BENCHMARK(BM_PushObjectCached);

} // namespace

BENCHMARK_MAIN();
