// Opening a Lua state with every built module registered (LuaStack::init: libraries, tolua++, the registration
// tree with the preload table and LuaSocket's compiled modules) beside a bare luaL_newstate + luaL_openlibs. Run
// again as generated classes join the tree.

#include "gx/runtime/base/autorelease_pool.h"
#include "gx/scripting/lua-bindings/manual/lua_module_register.h"
#include "gx/scripting/lua/lua_preload_modules.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

namespace {

// Baseline: a state with the standard libraries and nothing else.
void BM_Baseline_BareOpenLibs(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        benchmark::DoNotOptimize(L);
        lua_close(L);
    }
}
BENCHMARK(BM_Baseline_BareOpenLibs);

// The share of the preload table (compiling LuaSocket's ten modules) in the above.
void BM_BareOpenLibsPlusPreload(benchmark::State& state)
{
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        register_preload_modules(L);
        lua_close(L);
    }
}
BENCHMARK(BM_BareOpenLibsPlusPreload);

void BM_LuaStackInitWithModules(benchmark::State& state)
{
    gx::registerLuaModules();
    for (auto _ : state) {
        gx::LuaStack* stack = gx::LuaStack::create();
        benchmark::DoNotOptimize(stack);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}
BENCHMARK(BM_LuaStackInitWithModules);

} // namespace

BENCHMARK_MAIN();
