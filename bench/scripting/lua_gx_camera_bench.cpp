// Object results: gx.Camera:getBackgroundBrush pushing its brush under the Lua class of the brush's dynamic type
// (a type-name map lookup per push) beside a hand-written entry pushing the same brush under a fixed class name.

#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"
#include "gx/scene/camera_background_brush.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <benchmark/benchmark.h>

namespace {

int handGetBackgroundBrush(lua_State* L)
{
    auto* self = gx::luaBindingSelf<gx::Camera>(L, "gx.Camera", "lua_gx_Camera_getBackgroundBrush");
    const int argc = lua_gettop(L) - 1;
    if (argc == 0) {
        toluafix_push_object(L, self->getBackgroundBrush(), "gx.CameraBackgroundColorBrush");
        return 1;
    }
    return gx::luaArgCountError(L, gx::LuaArgCountText::SpaceNewline, "gx.Camera:getBackgroundBrush", argc, 0);
}

// A state with the gx module and a camera holding a colour brush (made without GL: the push is what is measured).
struct CameraState
{
    CameraState()
    {
        gx::Director::getInstance();
        stack = gx::LuaStack::create();
        stack->retain();
        L = stack->getLuaState();
        register_core_bindings(L);
        camera = new gx::Camera();
        brush = new gx::CameraBackgroundColorBrush();
        camera->setBackgroundBrush(brush);
        stack->pushObject(camera, "gx.Camera");
        self = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    ~CameraState()
    {
        stack->release();
        camera->release();
        brush->release();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    gx::LuaStack* stack = nullptr;
    lua_State* L = nullptr;
    gx::Camera* camera = nullptr;
    gx::CameraBackgroundColorBrush* brush = nullptr;
    int self = 0;
};

void callEntry(benchmark::State& state, int (*entry)(lua_State*))
{
    CameraState scene;
    lua_State* L = scene.L;
    for (auto _ : state) {
        lua_settop(L, 0);
        lua_rawgeti(L, LUA_REGISTRYINDEX, scene.self);
        benchmark::DoNotOptimize(entry(L));
    }
    lua_settop(L, 0);
}

void BM_GetBackgroundBrush_DynamicType(benchmark::State& s) { callEntry(s, lua_gx_Camera_getBackgroundBrush); }
void BM_GetBackgroundBrush_FixedName(benchmark::State& s) { callEntry(s, handGetBackgroundBrush); }

BENCHMARK(BM_GetBackgroundBrush_DynamicType);
BENCHMARK(BM_GetBackgroundBrush_FixedName);

} // namespace

BENCHMARK_MAIN();
