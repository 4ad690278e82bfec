// Opening a Lua state with every built module registered (LuaStack::init: libraries, tolua++, the registration
// tree with the generated gx module, the hand-written additions, the preload table and LuaSocket's compiled
// modules) beside a bare luaL_newstate + luaL_openlibs and the generated gx module alone (register_core_bindings),
// which every state gets, at least twice per launch, and with the extension and experimental modules after it. "KiB" is the state's memory once open: the module's class
// tables are the difference between the bare state and the one with the module.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scripting/lua-bindings/generated/lua_experimental_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_extension_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_sn_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_video_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_webview_auto.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_preload_modules.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

namespace {

double stateKiB(lua_State* L)
{
    return lua_gc(L, LUA_GCCOUNT, 0) + lua_gc(L, LUA_GCCOUNTB, 0) / 1024.0;
}

// Baseline: a state with the standard libraries and nothing else.
void BM_Baseline_BareOpenLibs(benchmark::State& state)
{
    double kib = 0;
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        kib = stateKiB(L);
        lua_close(L);
    }
    state.counters["KiB"] = kib;
}
BENCHMARK(BM_Baseline_BareOpenLibs);

// A fresh state with the standard libraries, tolua++ and the modules that registerModules adds; KiB once open.
template <typename RegisterModules>
void benchmarkModules(benchmark::State& state, RegisterModules registerModules)
{
    gx::Director::getInstance();
    double kib = 0;
    for (auto _ : state) {
        lua_State* L = luaL_newstate();
        luaL_openlibs(L);
        toluafix_open(L);
        registerModules(L);
        kib = stateKiB(L);
        lua_close(L);
    }
    state.counters["KiB"] = kib;
}

// The generated module on a fresh state: 269 classes, 2,081 entries.
void BM_BareOpenLibsPlusCoreBindings(benchmark::State& state)
{
    benchmarkModules(state, [](lua_State* L) { register_core_bindings(L); });
}
BENCHMARK(BM_BareOpenLibsPlusCoreBindings);

// The core module and the extension module after it (the updater's 4 classes and the 9 controls, 196 entries):
// the difference to the core module alone is the extension group's registration.
void BM_BareOpenLibsPlusCoreAndExtensionBindings(benchmark::State& state)
{
    benchmarkModules(state, [](lua_State* L) {
        register_core_bindings(L);
        register_extension_bindings(L);
    });
}
BENCHMARK(BM_BareOpenLibsPlusCoreAndExtensionBindings);

// The same with the extension module's classes (into gx) and the experimental tile maps (gxexp) after it: the
// difference to the one above is their registration.
void BM_BareOpenLibsPlusCoreExtensionAndExperimentalBindings(benchmark::State& state)
{
    benchmarkModules(state, [](lua_State* L) {
        register_core_bindings(L);
        register_extension_bindings(L);
        register_tmx_experimental_bindings(L);
    });
}
BENCHMARK(BM_BareOpenLibsPlusCoreExtensionAndExperimentalBindings);

// The core module and the skeleton nodes' module sn (2 classes, 65 entries) after it.
void BM_BareOpenLibsPlusCoreAndSnBindings(benchmark::State& state)
{
    benchmarkModules(state, [](lua_State* L) {
        register_core_bindings(L);
        register_sinew_bindings(L);
    });
}
BENCHMARK(BM_BareOpenLibsPlusCoreAndSnBindings);

// The core module and the widget module gxui after it: the difference to the core module alone is gxui's share.
void BM_BareOpenLibsPlusCoreAndGxuiBindings(benchmark::State& state)
{
    benchmarkModules(state, [](lua_State* L) {
        register_core_bindings(L);
        register_ui_bindings(L);
    });
}
BENCHMARK(BM_BareOpenLibsPlusCoreAndGxuiBindings);

// gxui with the video player and the web view after it (both in gxexp): the difference to the one above is theirs.
void BM_BareOpenLibsPlusCoreGxuiVideoAndWebViewBindings(benchmark::State& state)
{
    benchmarkModules(state, [](lua_State* L) {
        register_core_bindings(L);
        register_ui_bindings(L);
        register_video_bindings(L);
        register_webview_bindings(L);
    });
}
BENCHMARK(BM_BareOpenLibsPlusCoreGxuiVideoAndWebViewBindings);

// The core module and the whole studio group after it (gxs, gx.StudioLoader and the hand-written entries): the
// difference to the core module alone is the group's share.
void BM_BareOpenLibsPlusCoreAndStudioGroup(benchmark::State& state)
{
    benchmarkModules(state, [](lua_State* L) {
        register_core_bindings(L);
        register_studio_group(L);
    });
}
BENCHMARK(BM_BareOpenLibsPlusCoreAndStudioGroup);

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
    gx::Director::getInstance();
    gx::registerLuaModules();
    double kib = 0;
    for (auto _ : state) {
        gx::LuaStack* stack = gx::LuaStack::create();
        kib = stateKiB(stack->getLuaState());
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["KiB"] = kib;
}
BENCHMARK(BM_LuaStackInitWithModules);

} // namespace

BENCHMARK_MAIN();
