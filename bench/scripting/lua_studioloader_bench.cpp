// gx.StudioLoader:createNode on a scene file of 1,000 plain nodes, from a script: with a function that sees every
// node the load makes, against the same load without one (the baseline), in one run. The difference is the cost of
// pushing each node and calling the function. Counter: nodes per second.

#include "bench/scripting/bench_lua_engine.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "tests/files/file_test_support.h"
#include "tests/studio/scene_writer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kGroups = 111;
constexpr int kPerGroup = 8;
constexpr int kNodes = 1 + kGroups * (1 + kPerGroup);

gx::test::Common named(const std::string& name, int tag)
{
    gx::test::Common c;
    c.name = name;
    c.tag = tag;
    return c;
}

std::string sceneOfNodes()
{
    std::vector<gx::test::Entry> groups;
    for (int g = 0; g < kGroups; ++g) {
        std::vector<gx::test::Entry> leaves;
        for (int n = 0; n < kPerGroup; ++n)
            leaves.push_back(gx::test::nodeEntry(named("leaf", n)));
        groups.push_back(gx::test::nodeEntry(named("group", g), std::move(leaves)));
    }
    return gx::test::sceneBytes(gx::test::nodeEntry(named("root", 0), std::move(groups)));
}

// Loads the file through the script function of that name, the loader's tables and the file cache warm.
void loadFromScript(benchmark::State& state, const char* function)
{
    gx::test::TempDir folder;
    folder.write("nodes.gsb", sceneOfNodes());
    gx::bench::BenchLuaEngine lua;
    const std::string script =
        "file = '" + folder.at("nodes.gsb") + "' seen = 0 "
        "function withHandler() return gx.StudioLoader:createNode(file, function(n) seen = seen + 1 end) end "
        "function withoutHandler() return gx.StudioLoader:createNode(file) end";
    luaL_dostring(lua.L, script.c_str());
    lua.call(function);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        lua.call(function);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    lua_getglobal(lua.L, "seen");
    const auto seen = static_cast<long>(lua_tonumber(lua.L, -1));
    lua_pop(lua.L, 1);
    if (function == std::string("withHandler") && seen != static_cast<long>(state.iterations() + 1) * (kNodes - 1))
        state.SkipWithError("the function did not see every node");
    gx::StudioLoader::destroyInstance();
    state.counters["nodes/s"] =
        benchmark::Counter(static_cast<double>(kNodes), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_CreateNodeWithHandler(benchmark::State& state)
{
    loadFromScript(state, "withHandler");
}
BENCHMARK(BM_CreateNodeWithHandler);

void BM_CreateNodeWithoutHandlerBaseline(benchmark::State& state)
{
    loadFromScript(state, "withoutHandler");
}
BENCHMARK(BM_CreateNodeWithoutHandlerBaseline);

} // namespace

BENCHMARK_MAIN();
