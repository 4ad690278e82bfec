// A skeleton's animation event reaching a script: executeSinewEvent (the event as a native dictionary, then pushed
// as a Lua table and the handler called by id) beside the baseline that builds the same table straight on the Lua
// stack with lua_createtable and calls the same handler, in one run.

#include "bench/scripting/bench_lua_engine.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_sinew_manual.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/sinew/animation.h"
#include "gx/sinew/animation_state.h"

#include <benchmark/benchmark.h>

namespace {

struct Fixture
{
    Fixture()
    {
        luaL_dostring(lua.L, "n = 0 function onEvent(e) n = n + e.loopCount + e.trackIndex end");
        lua_getglobal(lua.L, "onEvent");
        handler = toluafix_ref_function(lua.L, -1, 0);
        lua_pop(lua.L, 1);
        animation = snAnimation_create("walk", 0);
        entry.animation = animation;
        entry.trackIndex = 1;
        entry.trackTime = 2.5f;
        entry.animationEnd = 1.0f;
    }
    ~Fixture() { node->release(); }

    gx::bench::BenchLuaEngine lua;
    sinew::SkeletonAnimation* node = new sinew::SkeletonAnimation();
    snAnimation* animation = nullptr;
    snTrackEntry entry{};
    int handler = 0;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void BM_SinewEvent_Direct(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        gx::executeSinewEvent(f.node, f.handler, 3, &f.entry, nullptr);
    state.SetItemsProcessed(state.iterations());
}

void BM_SinewEvent_CreateTableBaseline(benchmark::State& state)
{
    Fixture& f = fixture();
    lua_State* L = f.lua.L;
    for (auto _ : state) {
        lua_createtable(L, 0, 4);
        lua_pushstring(L, "complete");
        lua_setfield(L, -2, "type");
        lua_pushinteger(L, f.entry.trackIndex);
        lua_setfield(L, -2, "trackIndex");
        lua_pushstring(L, f.animation->name);
        lua_setfield(L, -2, "animation");
        lua_pushinteger(L, static_cast<int>(f.entry.trackTime / f.entry.animationEnd));
        lua_setfield(L, -2, "loopCount");
        f.lua.stack->executeFunctionByHandler(f.handler, 1);
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_SinewEvent_CreateTableBaseline);
BENCHMARK(BM_SinewEvent_Direct);

} // namespace

BENCHMARK_MAIN();
