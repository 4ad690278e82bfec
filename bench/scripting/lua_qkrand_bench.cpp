// qkrand: 10^7 draws of the module's generator beside the standard library's MT19937, and the same number drawn by a
// script through qkrand.random.

#include "gx/scripting/lua/lua_qkrand.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>

namespace {

// The script in BM_ScriptQkrandRandom repeats this count as the literal 10000000; the two must
// change together, or its items per second would be worked out from the wrong number of draws.
constexpr int kDraws = 10000000;

// Baseline.
void BM_Baseline_StdMt19937(benchmark::State& state)
{
    std::mt19937 generator(4357u);
    for (auto _ : state) {
        // Unsigned arithmetic wraps modulo 2^32, so ten million 32-bit draws can overflow the sum
        // without undefined behaviour.
        uint32_t sum = 0;
        for (int i = 0; i < kDraws; ++i)
            sum += generator();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}
BENCHMARK(BM_Baseline_StdMt19937)->Unit(benchmark::kMillisecond);

void BM_QkrandGenerator(benchmark::State& state)
{
    gx::QkrandGenerator generator;
    // Same seed as the baseline, set once outside the timed loop: later iterations carry on the
    // sequence instead of repeating it.
    generator.seed(4357u);
    for (auto _ : state) {
        uint32_t sum = 0;
        for (int i = 0; i < kDraws; ++i)
            sum += generator.next();
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
}
BENCHMARK(BM_QkrandGenerator)->Unit(benchmark::kMillisecond);

void BM_ScriptQkrandRandom(benchmark::State& state)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    luaopen_qkrand(L);
    lua_settop(L, 0);
    luaL_loadstring(L, "local random = qkrand.random local s = 0 for i = 1, 10000000 do s = s + random(100) end "
                       "return s");
    // luaL_ref pops the compiled chunk and keeps it in the registry, so the loop times running it
    // and not parsing it.
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_pcall(L, 0, 1, 0);
        benchmark::DoNotOptimize(lua_tonumber(L, -1));
        lua_settop(L, 0);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kDraws);
    lua_close(L);
}
BENCHMARK(BM_ScriptQkrandRandom)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
