// Sprite and label entries called from a Lua loop: each generated entry beside the floor, a hand-written
// lua_CFunction making the same engine call with no receiver test, no count dispatch and no argument checks.
// Time per call is the loop's time over its calls; both sides run the same loop.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/renderer/texture_2d.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Every benchmark hands loop() a receiver's global name, the text of the extra arguments and a C
// function; loop() has Bench::run time that function inside a generated Lua loop. A generated
// entry and its floor get identical arguments, so the difference between them is the cost of the
// entry's own checks. The engine state is one static Bench shared by all, which means that changes
// made to the sprite or label by one benchmark are still there for the next. kCalls is written
// into the loop text, so changing it here is enough.
constexpr int kCalls = 100000;

// T has to match the object really passed, as the casts test nothing: "s" goes with the Sprite
// functions and "l" with the Label one.
template <class T>
T* receiver(lua_State* L)
{
    return static_cast<T*>(static_cast<gx::Ref*>(tolua_tousertype(L, 1, nullptr)));
}

int floorIsFlippedX(lua_State* L)
{
    // Getters push their result on top of the arguments; returning 1 tells Lua to take just that
    // top value.
    lua_pushboolean(L, receiver<gx::Sprite>(L)->isFlippedX());
    return 1;
}

int floorSetFlippedX(lua_State* L)
{
    receiver<gx::Sprite>(L)->setFlippedX(lua_toboolean(L, 2) != 0);
    // Setters return their receiver, which is all that is left after the cut to slot 1.
    lua_settop(L, 1);
    return 1;
}

int floorGetTextureRect(lua_State* L)
{
    gx::rect_to_luaval(L, receiver<gx::Sprite>(L)->getTextureRect());
    return 1;
}

int floorSetSpriteFrame(lua_State* L)
{
    // Slot 2 must be a string or a number: for other types lua_tostring gives null, from which
    // std::string cannot be built.
    receiver<gx::Sprite>(L)->setSpriteFrame(std::string(lua_tostring(L, 2)));
    lua_settop(L, 1);
    return 1;
}

int floorSetString(lua_State* L)
{
    size_t length = 0;
    // Taking the length along keeps text with zero bytes whole.
    const char* text = lua_tolstring(L, 2, &length);
    receiver<gx::Label>(L)->setString(std::string(text, length));
    lua_settop(L, 1);
    return 1;
}

// A state with the gx module, a sprite `s`, a label `l` and a frame named "frame".
struct Bench
{
    Bench()
    {
        gx::Director::getInstance();
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        sprite = gx::Sprite::create();
        sprite->retain();
        label = gx::Label::create();
        label->retain();
        frame = gx::SpriteFrame::createWithTexture(nullptr, gx::Rect(0, 0, 2, 2));
        // The frame is not retained here; the cache's hold on it carries it past the pool clear
        // below. It must be entered under this name before a benchmark passes 'frame'.
        gx::SpriteFrameCache::getInstance()->addSpriteFrame(frame, "frame");
        stack->pushObject(sprite, "gx.Sprite");
        lua_setglobal(L, "s");
        stack->pushObject(label, "gx.Label");
        lua_setglobal(L, "l");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs f(receiver, arguments...) kCalls times in a Lua loop; false with the message on the stack on an error.
    bool run(const char* receiverName, const char* arguments, lua_CFunction entry)
    {
        // Arguments are pasted in after r, so they are empty or start with a comma: ", true" gives
        // "do f(r, true) end". They may also use the loop variable i.
        const std::string code = std::string("local f, r = ...\nfor i = 1, ") + std::to_string(kCalls) +
                                 " do f(r" + arguments + ") end";
        // Compiled anew on each run and so part of the timed pass, but only once per 100,000 calls
        // and equally for both sides.
        luaL_loadstring(L, code.c_str()); // stack: loop
        lua_pushcfunction(L, entry);      // stack: loop, f
        lua_getglobal(L, receiverName);   // stack: loop, f, receiver
        // Function and arguments are popped either way; success leaves nothing behind, failure
        // leaves the message for loop() to read.
        return lua_pcall(L, 2, 0, 0) == 0;
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::Sprite* sprite = nullptr;
    gx::Label* label = nullptr;
    gx::SpriteFrame* frame = nullptr;
};

Bench& bench()
{
    // Built when the first benchmark asks for it, before that benchmark's timed loop starts.
    static Bench instance;
    return instance;
}

void loop(benchmark::State& state, const char* receiverName, const char* arguments, lua_CFunction entry)
{
    Bench& b = bench();
    for (auto _ : state) {
        if (!b.run(receiverName, arguments, entry)) {
            state.SkipWithError(lua_tostring(b.L, -1));
            lua_settop(b.L, 0);
            break;
        }
    }
    // Rate divides the calls by the elapsed time and invert turns that into seconds per call: 10
    // passes in 0.1 s are 1,000,000 calls, or 100 ns each.
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCalls,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IsFlippedX_Generated(benchmark::State& s) { loop(s, "s", "", lua_gx_Sprite_isFlippedX); }
void BM_IsFlippedX_Floor(benchmark::State& s) { loop(s, "s", "", floorIsFlippedX); }
// The flag is already true after the first call, so nearly all of the calls set an unchanged
// value.
void BM_SetFlippedX_Generated(benchmark::State& s) { loop(s, "s", ", true", lua_gx_Sprite_setFlippedX); }
void BM_SetFlippedX_Floor(benchmark::State& s) { loop(s, "s", ", true", floorSetFlippedX); }
void BM_GetTextureRect_Generated(benchmark::State& s) { loop(s, "s", "", lua_gx_Sprite_getTextureRect); }
void BM_GetTextureRect_Floor(benchmark::State& s) { loop(s, "s", "", floorGetTextureRect); }
void BM_SetSpriteFrameByName_Generated(benchmark::State& s)
{
    loop(s, "s", ", 'frame'", lua_gx_Sprite_setSpriteFrame);
}
void BM_SetSpriteFrameByName_Floor(benchmark::State& s) { loop(s, "s", ", 'frame'", floorSetSpriteFrame); }
void BM_LabelSetString_Generated(benchmark::State& s)
{
    // The text alternates so that no call repeats the one before: i = 1 gives 'odd', i = 2 'even',
    // and the last, i = 100000, 'even', after which the next pass starts with 'odd' again.
    loop(s, "l", ", i % 2 == 0 and 'even' or 'odd'", lua_gx_Label_setString);
}
void BM_LabelSetString_Floor(benchmark::State& s) { loop(s, "l", ", i % 2 == 0 and 'even' or 'odd'", floorSetString); }

BENCHMARK(BM_IsFlippedX_Generated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsFlippedX_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFlippedX_Generated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetFlippedX_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetTextureRect_Generated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetTextureRect_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetSpriteFrameByName_Generated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetSpriteFrameByName_Floor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelSetString_Generated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelSetString_Floor)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
