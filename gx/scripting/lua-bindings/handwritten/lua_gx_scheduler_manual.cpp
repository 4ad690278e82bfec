// gx.Scheduler's Lua timers: a function called every interval under an entry id, until the entry is unscheduled.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/scheduler.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {

using Count = LuaArgCountText;

constexpr const char kScheduler[] = "gx.Scheduler";


} // namespace

namespace hand {

int gx_Scheduler_scheduleScriptFunc(lua_State* L)
{
    auto* self = luaBindingSelf<Scheduler>(L, kScheduler, names::gx_Scheduler_scheduleScriptFunc);
    const int argc = luaArgumentCount(L);
    if (argc != 3)
        return luaArgCountError(L, names::gx_Scheduler_scheduleScriptFunc, argc);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) || !tolua_isnumber(L, 3, 0, &error) ||
        !tolua_isboolean(L, 4, 0, &error))
        return luaBindingTypeError(L, names::gx_Scheduler_scheduleScriptFunc, &error);
    const auto interval = static_cast<float>(tolua_tonumber(L, 3, 0));
    const bool paused = lua_toboolean(L, 4) != 0;
    // The entry owns the id from here and releases it when it is destroyed.
    lua_pushinteger(L, self->scheduleScriptFunc(toluafix_ref_function(L, 2, 0), interval, paused));
    return 1;
}

int gx_Scheduler_unscheduleScriptEntry(lua_State* L)
{
    auto* self = luaBindingSelf<Scheduler>(L, kScheduler, names::gx_Scheduler_unscheduleScriptEntry);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gx_Scheduler_unscheduleScriptEntry, argc);
    tolua_Error error{};
    if (!tolua_isnumber(L, 2, 0, &error))
        return luaBindingTypeError(L, names::gx_Scheduler_unscheduleScriptEntry, &error);
    unsigned int entryId = 0;
    luaval_to_uint32(L, 2, &entryId, names::gx_Scheduler_unscheduleScriptEntry.luaName);
    // Removed at the scheduler's next update; an id that names no entry changes nothing.
    self->unscheduleScriptEntry(static_cast<int>(entryId));
    return 0;
}

} // namespace hand

} // namespace gx
