/*
 * Holds the ordered lists of registration functions for a new Lua state and runs them.
 * registerLuaModules hands register_lua_bindings to LuaStack; that function walks the start-up
 * list, whose last row, register_all_modules, walks the module groups, and each group function
 * runs its own list through runLuaRegistrationGroup. The lists are function-local statics, built
 * on first use and then shared by the code that runs them and by the members pointers that
 * describe the tree. Running never follows a members pointer: a group's rows run only because its
 * function is called. Order within and between the lists is part of the behaviour.
 */
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"

#include "gx/scripting/lua-bindings/generated/lua_audioengine_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_experimental_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_extension_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxs_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxsound_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_sn_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_studioloader_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_video_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_webview_auto.h"
#include "gx/scripting/lua-bindings/handwritten/lua_downloader.h"
#include "gx/scripting/lua-bindings/handwritten/lua_event_listeners.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_audioengine_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_deprecated.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_experimental_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_extension_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_sinew_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_studio_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_studioloader_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_utils.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gxui_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_math_globals.h"
#include "gx/scripting/lua-bindings/handwritten/lua_network_entries.h"
#include "gx/scripting/lua-bindings/handwritten/lua_opengl_manual.h"
#include "gx/scripting/lua-bindings/handwritten/lua_web_video_manual.h"
#include "gx/scripting/lua/lua_objc_bridge.h"
#include "gx/scripting/lua/lua_preload_modules.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

// Rows whose function is null join the tree when their module is built: fill the pointer in place.

namespace gx {

namespace {

// Has to return a reference to the static list: moduleGroups keeps its address as a members
// pointer for the rest of the program. The same holds for the other group lists.
const std::vector<LuaRegistration>& gxsoundGroup()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_gxsound_bindings", register_gxsound_bindings},
    };
    return rows;
}

// register_websocket stays ahead of register_websocket_handlers, which adds its functions only to
// a gx.WebSocket that is already registered. Swapped, scripts would have no registerScriptHandler
// on the class.
const std::vector<LuaRegistration>& networkGroup()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_preload_modules", register_preload_modules},
        {"register_websocket", register_websocket},
        {"register_websocket_handlers", register_websocket_handlers},
        {"register_xmlhttprequest", register_xmlhttprequest},
        {"register_downloader", register_downloader},
    };
    return rows;
}

// Both bindings rows come before the manual rows, so hand-written functions land on classes that
// exist and are not overwritten by generated ones.
const std::vector<LuaRegistration>& studioGroup()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_studio_bindings", register_studio_bindings},
        {"register_studioloader_bindings", register_studioloader_bindings},
        {"register_studio_manual_extensions", register_studio_manual_extensions},
        {"register_studioloader_manual", register_studioloader_manual},
        {"register_custom_gui_reader", register_custom_gui_reader},
    };
    return rows;
}

// The manual rows for video and web view patch class tables, so each must stay below the bindings
// row of the same module. A new pair can go anywhere in the list as long as it keeps that order.
const std::vector<LuaRegistration>& uiGroup()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_ui_bindings", register_ui_bindings},
        {"register_ui_manual_extensions", register_ui_manual_extensions},
        {"register_video_bindings", register_video_bindings},
        {"register_videoplayer_manual", register_videoplayer_manual},
        {"register_webview_bindings", register_webview_bindings},
        {"register_webview_manual", register_webview_manual},
        {"register_eventlistenerfocus_manual", register_eventlistenerfocus_manual},
        {"register_richtext_manual", register_richtext_manual},
    };
    return rows;
}

const std::vector<LuaRegistration>& extensionGroup()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_extension_bindings", register_extension_bindings},
        {"register_extension_manual", register_extension_manual},
    };
    return rows;
}

// A third row here needs no other change, because the group function and the members pointer both
// read this list.
const std::vector<LuaRegistration>& sinewGroup()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_sinew_bindings", register_sinew_bindings},
        {"register_sinew_manual", register_sinew_manual},
    };
    return rows;
}

const std::vector<LuaRegistration>& audioengineGroup()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_audioengine_bindings", register_audioengine_bindings},
        // gxexp.AudioEngine:setFinishCallback and gxexp.AudioProfile's variables.
        {"register_audioengine_manual", register_audioengine_manual},
    };
    return rows;
}

// Each row names a group twice: the function that runs it and the list that function runs. The two
// must agree, or a listing of the tree would differ from what is registered. A new group needs its
// list above, its function at the end of the file and a row here.
const std::vector<LuaRegistration>& moduleGroups()
{
    static const std::vector<LuaRegistration> rows = {
        {"register_gxsound_group", register_gxsound_group, &gxsoundGroup()},
        {"register_network_group", register_network_group, &networkGroup()},
        {"register_studio_group", register_studio_group, &studioGroup()},
        {"register_ui_group", register_ui_group, &uiGroup()},
        {"register_extension_group", register_extension_group, &extensionGroup()},
        {"register_sinew_group", register_sinew_group, &sinewGroup()},
        {"register_audioengine_group", register_audioengine_group, &audioengineGroup()},
    };
    return rows;
}

} // namespace

// register_glnode_manual depends on register_opengl_bindings, which registers gx.GLNode, so it may
// move but not above that row. register_all_modules closes the list, so the groups find the core
// classes in place.
const std::vector<LuaRegistration>& luaStartupRegistrations()
{
    // Later rows patch class tables of earlier ones: a hand-written function replaces the generated one because
    // it is registered after it.
    static const std::vector<LuaRegistration> rows = {
        {"register_core_bindings", register_core_bindings},
        {"register_opengl_bindings", register_opengl_bindings},
        {"register_core_manual_extensions", register_core_manual_extensions},
        {"register_utils_module", register_utils_module},
        {"register_math_globals", register_math_globals},
        {"register_tmx_experimental_bindings", register_tmx_experimental_bindings},
        {"register_experimental_manual", register_experimental_manual},
        {"register_glnode_manual", register_glnode_manual},
        {"register_objc_bridge", register_objc_bridge},
        {"register_deprecated_bindings", register_deprecated_bindings},
        {"register_deprecated_manual_bindings", register_deprecated_manual_bindings},
        {"register_script_handler_mgr", register_script_handler_mgr},
        {"register_all_modules", register_all_modules, &moduleGroups()},
    };
    return rows;
}

void runLuaRegistrations(lua_State* L, const std::vector<LuaRegistration>& rows)
{
    for (const LuaRegistration& row : rows) {
        // A null row keeps its place in the order without being called. Results are dropped, so
        // register_math_globals returning 0 and register_websocket returning 1 count alike.
        if (row.function)
            row.function(L);
    }
}

int runLuaRegistrationGroup(lua_State* L, const std::vector<LuaRegistration>& rows)
{
    // Remembered so that both resets below return to the caller's stack height, whatever was
    // pushed in between.
    const int top = lua_gettop(L);
    lua_getglobal(L, "_G"); // stack: _G
    const bool hasGlobals = lua_istable(L, -1);
    // Drops _G before the rows run, so they start from the caller's stack. The test result is
    // already saved in hasGlobals.
    lua_settop(L, top);
    if (hasGlobals)
        runLuaRegistrations(L, rows);
    // Removes whatever the rows left behind. A Lua error that leaves a row jumps past this line,
    // and the remaining rows do not run.
    lua_settop(L, top);
    return 1;
}

void registerLuaModules()
{
    // Only the function is handed over; no Lua state is touched at this point.
    LuaStack::addModuleRegistration(register_lua_bindings);
}

} // namespace gx

int register_lua_bindings(lua_State* L)
{
    gx::runLuaRegistrations(L, gx::luaStartupRegistrations());
    return 1;
}

// Uses the plain runner because every group function makes its own check of _G. If _G is no table,
// each group is skipped in turn and this still returns 1.
int register_all_modules(lua_State* L)
{
    gx::runLuaRegistrations(L, gx::moduleGroups());
    return 1;
}

// Rows hold a bare function pointer that takes only the state, so each group needs a function of
// its own to tie it to its list.
int register_gxsound_group(lua_State* L)
{
    return gx::runLuaRegistrationGroup(L, gx::gxsoundGroup());
}

int register_network_group(lua_State* L)
{
    return gx::runLuaRegistrationGroup(L, gx::networkGroup());
}

int register_studio_group(lua_State* L)
{
    return gx::runLuaRegistrationGroup(L, gx::studioGroup());
}

// Nothing in this chain catches a Lua error, so one that escapes a row here also keeps the later
// groups from running.
int register_ui_group(lua_State* L)
{
    return gx::runLuaRegistrationGroup(L, gx::uiGroup());
}

int register_extension_group(lua_State* L)
{
    return gx::runLuaRegistrationGroup(L, gx::extensionGroup());
}

int register_sinew_group(lua_State* L)
{
    return gx::runLuaRegistrationGroup(L, gx::sinewGroup());
}

// Passes the same list as the members pointer of its row in moduleGroups, as the other group
// functions do.
int register_audioengine_group(lua_State* L)
{
    return gx::runLuaRegistrationGroup(L, gx::audioengineGroup());
}
