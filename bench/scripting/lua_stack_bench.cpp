// Lua stack costs: a handler call (registry lookup, traceback handler, call depth, stack restore) beside a bare
// lua_pcall of the same function, and require through a 4-entry package.path beside compiling the same bytes.

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kModules = 200;

// A fresh stack holding `function twice(x) return x * 2 end` under a handler id.
struct HandlerStack
{
    HandlerStack()
    {
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        stack->executeString("function __G__TRACKBACK__(message) return message end "
                             "function twice(x) return x * 2 end");
        lua_getglobal(L, "twice");
        handler = toluafix_ref_function(L, -1, 0);
        lua_pop(L, 1);
    }
    ~HandlerStack() { stack->release(); }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    int handler = 0;
};

// Baseline: the same function kept with luaL_ref and called with a bare lua_pcall.
void BM_Baseline_BarePcall(benchmark::State& state)
{
    HandlerStack fixture;
    lua_State* L = fixture.L;
    lua_getglobal(L, "twice");
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    long sum = 0;
    for (auto _ : state) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        lua_pushinteger(L, 21);
        lua_pcall(L, 1, 1, 0);
        sum += lua_tointeger(L, -1);
        lua_pop(L, 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Baseline_BarePcall);

void BM_ExecuteFunctionByHandler(benchmark::State& state)
{
    HandlerStack fixture;
    long sum = 0;
    for (auto _ : state) {
        fixture.stack->pushInt(21);
        sum += fixture.stack->executeFunctionByHandler(fixture.handler, 1);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExecuteFunctionByHandler);

// 200 small modules in the last of four path entries, in a temporary resource root.
struct ModuleTree
{
    ModuleTree()
    {
        char pattern[] = "/tmp/gx_require_bench_XXXXXX";
        root = mkdtemp(pattern);
        mkdir((root + "/src").c_str(), 0755);
        for (int i = 0; i < kModules; ++i) {
            const std::string name = "m" + std::to_string(i);
            const std::string text = "local t = {} for i = 1, 4 do t[i] = i * " + std::to_string(i) +
                                     " end return { name = '" + name + "', values = t }\n";
            names.push_back(name);
            sources.push_back(text);
            std::FILE* file = std::fopen((root + "/src/" + name + ".lua").c_str(), "wb");
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
        }
        gx::FileUtils::destroyInstance();
        gx::FileUtilsLinux::setResourceRoot(root);
    }
    ~ModuleTree()
    {
        gx::FileUtils::destroyInstance();
        gx::FileUtilsLinux::setResourceRoot("");
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string root;
    std::vector<std::string> names;
    std::vector<std::string> sources;
};

// Baseline: compile and run the same bytes from memory.
void BM_Baseline_LoadBuffer200(benchmark::State& state)
{
    ModuleTree tree;
    HandlerStack fixture;
    lua_State* L = fixture.L;
    for (auto _ : state) {
        for (int i = 0; i < kModules; ++i) {
            const std::string& text = tree.sources[static_cast<size_t>(i)];
            luaL_loadbuffer(L, text.data(), text.size(), tree.names[static_cast<size_t>(i)].c_str());
            lua_pcall(L, 0, 1, 0);
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_Baseline_LoadBuffer200)->Unit(benchmark::kMicrosecond);

void BM_Require200(benchmark::State& state)
{
    ModuleTree tree;
    HandlerStack fixture;
    lua_State* L = fixture.L;
    fixture.stack->addSearchPath("x64/gx");
    fixture.stack->addSearchPath("gx");
    fixture.stack->addSearchPath("src");
    for (auto _ : state) {
        state.PauseTiming();
        fixture.stack->executeString("for k in pairs(package.loaded) do if k:match('^m%d+$') then "
                                     "package.loaded[k] = nil end end");
        // The file layer would answer later probes from its full-path cache.
        gx::FileUtils::getInstance()->purgeCachedEntries();
        state.ResumeTiming();
        for (int i = 0; i < kModules; ++i) {
            lua_getglobal(L, "require");
            lua_pushstring(L, tree.names[static_cast<size_t>(i)].c_str());
            if (lua_pcall(L, 1, 1, 0) != 0)
                state.SkipWithError(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
    }
    state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_Require200)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
