// What a frame of 10,000 points costs a script through the draw node's point-list entries (drawPoints and
// drawPolygon read a table of {x, y} tables), beside the same native calls on a ready array in the same run: the
// difference is the table conversion.

#include "bench/scripting/bench_lua_engine.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/draw_node.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// The script text repeats this count as 10000 when it builds pts and in both draw calls, so the
// two must change together.
constexpr int kPoints = 10000;

struct Scripted : gx::bench::BenchLuaEngine
{
    Scripted()
    {
        node = gx::DrawNode::create();
        // The fixture's own reference: create() returns an autoreleased node, which the pool clear
        // at the end of this constructor would otherwise free.
        node->retain();
        stack->pushObject(node, "gx.DrawNode");
        // points() and polygon() look the node up through this global, while pts and c are locals
        // of the chunk that the two functions keep alive as upvalues.
        lua_setglobal(L, "node");
        // Points on a circle, so the polygon is convex.
        stack->executeString("local pts = {} for i = 1, 10000 do local a = i * 2 * math.pi / 10000 "
                             "pts[i] = {x = 100 + 90 * math.cos(a), y = 100 + 90 * math.sin(a)} end "
                             "local c = {r = 1, g = 0.5, b = 0.25, a = 1} "
                             "function points() node:drawPoints(pts, 10000, c) end "
                             "function polygon() node:drawPolygon(pts, 10000, c, 0, c) end");
        // Repeats the script's formula so both sides draw the same circle: i = 2500 gives a
        // quarter turn, about (100, 190), and i = 10000 closes it at about (190, 100).
        for (int i = 1; i <= kPoints; ++i) {
            const double a = i * 2 * M_PI / kPoints;
            native.emplace_back(static_cast<float>(100 + 90 * std::cos(a)), static_cast<float>(100 + 90 * std::sin(a)));
        }
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // Balances the constructor's retain. This body runs before the base class is destroyed, so the
    // engine still exists at that point.
    ~Scripted() { node->release(); }

    gx::DrawNode* node = nullptr;
    std::vector<gx::Vec2> native;
};

Scripted& scripted()
{
    static Scripted s;
    return s;
}

// Same components as the script's table c.
const gx::Color4F kColour(1, 0.5f, 0.25f, 1);

void runScript(benchmark::State& state, const char* function)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        s.call(function);
        // Timed here and in the native loops alike, so its cost does not count towards the
        // difference between them.
        s.node->clear();
    }
    // The rate is per point, not per draw call: 3 iterations report 30,000 items.
    state.SetItemsProcessed(state.iterations() * kPoints);
}

void BM_DrawPoints_Script(benchmark::State& state)
{
    runScript(state, "points");
}
BENCHMARK(BM_DrawPoints_Script)->Unit(benchmark::kMicrosecond);

void BM_DrawPoints_NativeBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        s.node->drawPoints(s.native.data(), kPoints, kColour);
        s.node->clear();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DrawPoints_NativeBaseline)->Unit(benchmark::kMicrosecond);

void BM_DrawPolygon_Script(benchmark::State& state)
{
    runScript(state, "polygon");
}
BENCHMARK(BM_DrawPolygon_Script)->Unit(benchmark::kMicrosecond);

void BM_DrawPolygon_NativeBaseline(benchmark::State& state)
{
    Scripted& s = scripted();
    for (auto _ : state) {
        // Passes the same 0 and repeated colour as the script's polygon(), so only the way the
        // arguments arrive differs.
        s.node->drawPolygon(s.native.data(), kPoints, kColour, 0, kColour);
        s.node->clear();
    }
    state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_DrawPolygon_NativeBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
