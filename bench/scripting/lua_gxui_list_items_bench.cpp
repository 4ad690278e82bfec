// A list view's items fetched by script: getItems in one call beside a Lua loop of getItem over the same 1,000 items,
// both building the same array.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/ui/button.h"
#include "gx/ui/list_view.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

namespace {

constexpr int kItems = 1000;

// A state with both modules, a list `lv` of kItems buttons, and the two ways to read them.
struct Bench
{
    Bench()
    {
        gx::Director::getInstance();
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        register_ui_bindings(L);
        list = gx::ui::ListView::create();
        list->retain();
        for (int i = 0; i < kItems; ++i)
            list->pushBackCustomItem(gx::ui::Button::create());
        stack->pushObject(list, "gxui.ListView");
        lua_setglobal(L, "lv");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        luaL_dostring(L, "function whole() return #lv:getItems() end "
                         "function oneByOne() local t = {} for i = 0, lv:getItemsCount() - 1 do "
                         "t[#t + 1] = lv:getItem(i) end return #t end");
    }

    bool run(const char* function)
    {
        lua_getglobal(L, function);
        const bool ok = lua_pcall(L, 0, 1, 0) == 0 && lua_tointeger(L, -1) == kItems;
        if (ok)
            lua_pop(L, 1);
        return ok;
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::ui::ListView* list = nullptr;
};

Bench& bench()
{
    static Bench instance;
    return instance;
}

void fetch(benchmark::State& state, const char* function)
{
    Bench& b = bench();
    for (auto _ : state) {
        if (!b.run(function)) {
            state.SkipWithError(lua_isstring(b.L, -1) ? lua_tostring(b.L, -1) : "wrong item count");
            lua_settop(b.L, 0);
            break;
        }
    }
}

void BM_GetItems_OneCall(benchmark::State& s) { fetch(s, "whole"); }
void BM_GetItems_LuaLoopOfGetItem(benchmark::State& s) { fetch(s, "oneByOne"); }

BENCHMARK(BM_GetItems_OneCall)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetItems_LuaLoopOfGetItem)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
