// What scripts pay for draw node shapes, beside baselines in the same run: 10,000 drawDot (two tables and a number)
// and 10,000 drawSegment (three tables and a number) from a script through the generated entries, through a
// hand-written entry that converts the same tables with no receiver, count or trial checks, and from C++.

#include "bench/scripting/bench_lua_engine.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/scene/draw_node.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>
#include <tolua++.h>

#include <benchmark/benchmark.h>

namespace {

// Each timed pass makes kCalls draw calls on one shared node and then clears it: runScript does so
// through a named Lua function, the native benchmarks call the node directly. The Lua engine, the
// node and the script functions are set up once, on first use and ahead of the timed loops. The
// script loops spell out 10000 themselves, so kCalls and those literals have to change together or
// the reported item rate is wrong.
constexpr int kCalls = 10000;

gx::DrawNode* receiver(lua_State* L)
{
    // The userdata yields an untyped pointer, read as the gx::Ref base before the downcast.
    // Neither cast tests the class, so slot 1 must hold a DrawNode.
    return static_cast<gx::DrawNode*>(static_cast<gx::Ref*>(tolua_tousertype(L, 1, nullptr)));
}

// Baselines: the same conversions, unchecked.
int handWrittenDrawDot(lua_State* L)
{
    gx::Vec2 pos;
    gx::Color4F color;
    // Slots follow the call handWrittenDrawDot(node, p, 3, c): the node is 1, the position 2, the
    // number 3 and the colour 4.
    gx::luaval_to_vec2(L, 2, &pos);
    gx::luaval_to_color4f(L, 4, &color);
    receiver(L)->drawDot(pos, static_cast<float>(lua_tonumber(L, 3)), color);
    // Cutting the stack back to slot 1 leaves the node itself as the single result.
    lua_settop(L, 1);
    return 1;
}

int handWrittenDrawSegment(lua_State* L)
{
    gx::Vec2 from;
    gx::Vec2 to;
    gx::Color4F color;
    gx::luaval_to_vec2(L, 2, &from);
    gx::luaval_to_vec2(L, 3, &to);
    gx::luaval_to_color4f(L, 5, &color);
    receiver(L)->drawSegment(from, to, static_cast<float>(lua_tonumber(L, 4)), color);
    lua_settop(L, 1);
    return 1;
}

struct Scripted : gx::bench::BenchLuaEngine
{
    Scripted()
    {
        lua_register(L, "handWrittenDrawDot", handWrittenDrawDot);
        lua_register(L, "handWrittenDrawSegment", handWrittenDrawSegment);
        node = gx::DrawNode::create();
        // This reference keeps the node alive through the pool clear at the end of the
        // constructor; the destructor gives it back.
        node->retain();
        stack->pushObject(node, "gx.DrawNode");
        lua_setglobal(L, "node");
        // p, q and c are locals captured by the four functions, so the tables are built once and
        // the loops pay for reading them, not for creating them.
        stack->executeString(
            "local p, q, c = {x = 1, y = 2}, {x = 30, y = 40}, {r = 1, g = 0.5, b = 0.25, a = 1} "
            "function dots() for i = 1, 10000 do node:drawDot(p, 3, c) end end "
            "function segments() for i = 1, 10000 do node:drawSegment(p, q, 2, c) end end "
            "function dotsHandWritten() for i = 1, 10000 do handWrittenDrawDot(node, p, 3, c) end end "
            "function segmentsHandWritten() for i = 1, 10000 do handWrittenDrawSegment(node, p, q, 2, c) end end");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The base class is destroyed after this body, so the node's reference is dropped while the
    // engine base still exists.
    ~Scripted() { node->release(); }

    gx::DrawNode* node = nullptr;
};

Scripted& scripted()
{
    static Scripted s;
    return s;
}

void runScript(benchmark::State& state, const char* function)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        s.call(function);
        // Timed here as in the native benchmarks, so the cost of clearing falls on both sides of
        // the comparison.
        s.node->clear();
    }
    // Three passes, for example, count as 30,000 items, which turns the pass time into a rate per
    // draw call.
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_DrawDot_Script(benchmark::State& state)
{
    runScript(state, "dots");
}
BENCHMARK(BM_DrawDot_Script)->Unit(benchmark::kMicrosecond);

void BM_DrawDot_HandWrittenBaseline(benchmark::State& state)
{
    runScript(state, "dotsHandWritten");
}
BENCHMARK(BM_DrawDot_HandWrittenBaseline)->Unit(benchmark::kMicrosecond);

void BM_DrawDot_NativeBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    const gx::Vec2 p(1, 2);
    const gx::Color4F c(1, 0.5f, 0.25f, 1);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            s.node->drawDot(p, 3, c);
        s.node->clear();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DrawDot_NativeBaseline)->Unit(benchmark::kMicrosecond);

void BM_DrawSegment_Script(benchmark::State& state)
{
    runScript(state, "segments");
}
BENCHMARK(BM_DrawSegment_Script)->Unit(benchmark::kMicrosecond);

void BM_DrawSegment_HandWrittenBaseline(benchmark::State& state)
{
    runScript(state, "segmentsHandWritten");
}
BENCHMARK(BM_DrawSegment_HandWrittenBaseline)->Unit(benchmark::kMicrosecond);

void BM_DrawSegment_NativeBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    const gx::Vec2 p(1, 2);
    const gx::Vec2 q(30, 40);
    const gx::Color4F c(1, 0.5f, 0.25f, 1);
    for (auto _ : state) {
        for (int i = 0; i < kCalls; ++i)
            s.node->drawSegment(p, q, 2, c);
        s.node->clear();
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_DrawSegment_NativeBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
