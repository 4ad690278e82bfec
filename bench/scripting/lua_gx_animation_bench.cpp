// What the class test of each list element costs: gx.Animation:createWithSpriteFrames over 1,000 sprite frames
// through the generated entry (every element tested against gx.SpriteFrame, others skipped) beside a hand-written
// entry that takes every userdata's pointer unchecked, as a plain tolua++ list conversion would. Both build the
// same animation; the pool drain after each call is not timed.

#include "gx/base/autorelease_pool.h"
#include "gx/base/vector.h"
#include "gx/director/director.h"
#include "gx/scene/animation.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>

namespace {

constexpr int kFrames = 1000;

// The baseline: argument 2's userdata taken as sprite frames without looking at their class.
int uncheckedCreateWithSpriteFrames(lua_State* L)
{
    gx::Vector<gx::SpriteFrame*> frames;
    const int count = static_cast<int>(lua_objlen(L, 2));
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, 2, i); // stack: ..., element
        if (lua_isuserdata(L, -1))
            frames.pushBack(static_cast<gx::SpriteFrame*>(tolua_tousertype(L, -1, nullptr)));
        lua_pop(L, 1);
    }
    const auto delay = static_cast<float>(lua_tonumber(L, 3));
    gx::object_to_luaval<gx::Animation>(L, "gx.Animation", gx::Animation::createWithSpriteFrames(frames, delay));
    return 1;
}

// A state with the gx module and a table of 1,000 frames (each already pushed, so no push happens in the loop).
struct Frames
{
    Frames()
    {
        gx::Director::getInstance();
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        lua_createtable(L, kFrames, 0); // stack: frames
        for (int i = 1; i <= kFrames; ++i) {
            gx::SpriteFrame* frame = gx::SpriteFrame::createWithTexture(nullptr, gx::Rect(0, 0, 2, 2));
            held.pushBack(frame);
            stack->pushObject(frame, "gx.SpriteFrame"); // stack: frames, frame
            lua_rawseti(L, -2, i);
        }
        table = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_getglobal(L, "gx");              // stack: gx
        lua_getfield(L, -1, "Animation");    // stack: gx, class
        animationClass = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_settop(L, 0);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    void call(lua_CFunction entry) const
    {
        lua_pushcfunction(L, entry);
        lua_rawgeti(L, LUA_REGISTRYINDEX, animationClass);
        lua_rawgeti(L, LUA_REGISTRYINDEX, table);
        lua_pushnumber(L, 0.1);
        lua_call(L, 3, 1); // stack: animation
        lua_settop(L, 0);
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::Vector<gx::SpriteFrame*> held;
    int table = LUA_NOREF;
    int animationClass = LUA_NOREF;
};

Frames& frames()
{
    static Frames instance;
    return instance;
}

void run(benchmark::State& state, lua_CFunction entry)
{
    const Frames& f = frames();
    for (auto _ : state) {
        f.call(entry);
        state.PauseTiming();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}

void BM_CreateWithSpriteFramesChecked(benchmark::State& state)
{
    run(state, lua_gx_Animation_createWithSpriteFrames);
}
BENCHMARK(BM_CreateWithSpriteFramesChecked)->Unit(benchmark::kMicrosecond);

void BM_CreateWithSpriteFramesUnchecked(benchmark::State& state)
{
    run(state, uncheckedCreateWithSpriteFrames);
}
BENCHMARK(BM_CreateWithSpriteFramesUnchecked)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
