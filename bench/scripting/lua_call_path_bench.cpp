// The road from a script to the engine, measured from Lua loops: a generated entry called as a method beside a bare
// C function (the same engine call without the entry's checks) stored in the class table and held in a local; a
// generated getter beside a bare one; and pushing an object Lua already holds beside a lua_rawgeti of a value kept in
// the registry. Each Lua row runs 1,000 calls per iteration; `per_call` is the time of one.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr int kCalls = 1000;

gx::Node* receiver(lua_State* L)
{
    return static_cast<gx::Node*>(static_cast<gx::Ref*>(*static_cast<void**>(lua_touserdata(L, 1))));
}

// The floor of a call: what the entry does once its checks have passed.
int bareSetPosition(lua_State* L)
{
    receiver(L)->setPosition(static_cast<float>(lua_tonumber(L, 2)), static_cast<float>(lua_tonumber(L, 3)));
    lua_settop(L, 1);
    return 1;
}

int bareGetPositionX(lua_State* L)
{
    lua_pushnumber(L, receiver(L)->getPositionX());
    return 1;
}

// A state with the gx module, a sprite (its methods come from gx.Node, one class up) with 100 children, and the
// bare functions in gx.Node's table.
struct Scene
{
    Scene()
    {
        gx::Director::getInstance();
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        lua_getglobal(L, "gx");
        lua_getfield(L, -1, "Node"); // stack: gx, Node
        lua_pushcfunction(L, bareSetPosition);
        lua_setfield(L, -2, "benchBareSetPosition");
        lua_pushcfunction(L, bareGetPositionX);
        lua_setfield(L, -2, "benchBareGetPositionX");
        lua_pop(L, 2);
        sprite = gx::Sprite::create();
        sprite->retain();
        for (int tag = 0; tag < 100; ++tag)
            sprite->addChild(gx::Node::create(), 0, tag);
        stack->pushObject(sprite, "gx.Sprite");
        lua_setglobal(L, "sprite");
        lua_pushcfunction(L, bareSetPosition);
        lua_setglobal(L, "bareSetPosition");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ~Scene()
    {
        stack->release();
        sprite->release();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Compiles the loop once; each iteration calls it.
    int chunk(const char* code)
    {
        if (luaL_loadstring(L, code) != 0) {
            std::fprintf(stderr, "lua_call_path_bench: %s\n", lua_tostring(L, -1));
            lua_pop(L, 1);
            return LUA_NOREF;
        }
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::Sprite* sprite = nullptr;
};

void runLoop(benchmark::State& state, const char* code)
{
    Scene scene;
    lua_State* L = scene.L;
    const int loop = scene.chunk(code);
    if (loop == LUA_NOREF) {
        state.SkipWithError("the loop does not compile");
        return;
    }
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        if (lua_pcall(L, 0, 0, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            lua_settop(L, 0);
            return;
        }
    }
    state.counters["per_call"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_SetPosition_Entry(benchmark::State& s)
{
    runLoop(s, "local n = sprite for i = 1, 1000 do n:setPosition(i, 2) end");
}
void BM_SetPosition_BareInClassTable(benchmark::State& s)
{
    runLoop(s, "local n = sprite for i = 1, 1000 do n:benchBareSetPosition(i, 2) end");
}
void BM_SetPosition_BareInLocal(benchmark::State& s)
{
    runLoop(s, "local n, f = sprite, bareSetPosition for i = 1, 1000 do f(n, i, 2) end");
}
void BM_GetPositionX_Entry(benchmark::State& s)
{
    runLoop(s, "local n, sum = sprite, 0 for i = 1, 1000 do sum = sum + n:getPositionX() end");
}
void BM_GetPositionX_BareInClassTable(benchmark::State& s)
{
    runLoop(s, "local n, sum = sprite, 0 for i = 1, 1000 do sum = sum + n:benchBareGetPositionX() end");
}

BENCHMARK(BM_SetPosition_Entry);
BENCHMARK(BM_SetPosition_BareInClassTable);
BENCHMARK(BM_SetPosition_BareInLocal);
BENCHMARK(BM_GetPositionX_Entry);
BENCHMARK(BM_GetPositionX_BareInClassTable);

// ---- Pushes of an object Lua already holds, from C.

void BM_Push_Baseline_RawGetI(benchmark::State& state)
{
    Scene scene;
    lua_State* L = scene.L;
    lua_getglobal(L, "sprite");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_Push_Baseline_RawGetI);

void BM_Push_PushedObject(benchmark::State& state)
{
    Scene scene;
    lua_State* L = scene.L;
    for (auto _ : state) {
        gx::object_to_luaval<gx::Node>(L, "gx.Node", scene.sprite);
        lua_pop(L, 1);
    }
}
BENCHMARK(BM_Push_PushedObject);

// getChildren on 100 children that Lua holds already: one new table and 100 pushes.
void BM_Push_GetChildren100(benchmark::State& state)
{
    Scene scene;
    lua_State* L = scene.L;
    const int loop = scene.chunk("local n = sprite for i = 1, 10 do n:getChildren() end");
    lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
    lua_pcall(L, 0, 0, 0);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        lua_pcall(L, 0, 0, 0);
    }
    state.counters["per_child"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1000,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Push_GetChildren100);

} // namespace

BENCHMARK_MAIN();
