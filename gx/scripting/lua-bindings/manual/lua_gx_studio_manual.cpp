// gxs.ActionTimelineCache:getInstance, the scripts' way to the cache, and gxs.ActionTimeline:setFrameEventCallFunc(f),
// which calls f(frame) for every event frame the action passes.
#include "gx/scripting/lua-bindings/manual/lua_gx_studio_manual.h"

#include "gx/editor-support/studio/action_timeline.h"
#include "gx/editor-support/studio/action_timeline_cache.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {

using studio::timeline::ActionTimeline;
using studio::timeline::ActionTimelineCache;
using studio::timeline::Frame;

constexpr const char kCacheClass[] = "gxs.ActionTimelineCache";
constexpr const char kActionClass[] = "gxs.ActionTimeline";

constexpr LuaBindingNames kGetInstance{"lua_gx_studio_ActionTimelineCache_getInstance",
                                       "gxs.ActionTimelineCache:getInstance", LuaArgCountText::NewlineSpace, 0};
// Its type text quotes the bare name, its receiver text the C name.
constexpr LuaBindingNames kSetFrameEvent{"setFrameEventCallFunc", "setFrameEventCallFunc",
                                         LuaArgCountText::FunctionOfClass, 1};
constexpr const char kSetFrameEventCName[] = "lua_gx_ActionTimeline_setFrameEventCallFunc";

int getInstance(lua_State* L)
{
    luaBindingClassTable(L, kCacheClass, kGetInstance.cName);
    const int argc = lua_gettop(L) - 1;
    if (argc != 0)
        return luaArgCountError(L, kGetInstance, argc);
    // Borrowed, not tracked: the cache's destructor cuts this userdata off.
    object_to_luaval<ActionTimelineCache>(L, kCacheClass, ActionTimelineCache::getInstance());
    return 1;
}

int setFrameEventCallFunc(lua_State* L)
{
    tolua_Error error{};
    if (!tolua_isusertype(L, 1, kActionClass, 0, &error))
        return luaBindingTypeError(L, kSetFrameEvent, &error);
    auto* action = luaBindingSelf<ActionTimeline>(L, kActionClass, kSetFrameEventCName,
                                                  LuaErrorText::InvalidSelfNewline);
    const int argc = lua_gettop(L) - 1;
    if (argc != 1)
        return luaArgCountError(L, LuaArgCountText::FunctionOfClass, kSetFrameEvent.luaName, argc, 1,
                                "ActionTimeline");
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, kSetFrameEvent, &error);
    // The action owns the function: it is released when the action dies, and the callback fetches the engine's
    // stack when it runs (the state may have been replaced since).
    const int handler = luaCaptureCustomHandler(L, 2, kSetFrameEvent.cName, static_cast<Ref*>(action));
    if (handler == 0)
        return 0;
    action->setFrameEventCallFunc([handler](Frame* frame) {
        luaCallHandler(handler, [frame](LuaStack& stack) {
            stack.pushObject(frame, "gxs.Frame");
            return 1;
        });
    });
    return 0;
}

} // namespace

} // namespace gx

int register_studio_manual_extensions(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, {
                               {gx::kCacheClass, {{"getInstance", gx::getInstance}}},
                               {gx::kActionClass, {{"setFrameEventCallFunc", gx::setFrameEventCallFunc}}},
                           });
    return 1;
}
