#pragma once
// The start-up registration tree: every script module, in the fixed order in which each new Lua state gets them.

#include <vector>

struct lua_State;

namespace gx {

/** One row of the tree. A function not built yet is null and skipped; a group row lists its members. */
struct LuaRegistration
{
    const char* name;
    int (*function)(lua_State*);
    /** The rows a group function runs, for listing the tree; null for a plain registration. */
    const std::vector<LuaRegistration>* members = nullptr;
};

/** The rows LuaStack::init runs, in order; register_all_modules last, with the module groups as its members. */
const std::vector<LuaRegistration>& luaStartupRegistrations();

/** Calls each present function of the rows, in order. */
void runLuaRegistrations(lua_State* L, const std::vector<LuaRegistration>& rows);
/** A module group: runs the rows only when the global _G is a table; the stack is left as it was. 1. */
int runLuaRegistrationGroup(lua_State* L, const std::vector<LuaRegistration>& rows);

/** Hands the start-up tree to LuaStack::addModuleRegistration; call before the first Lua state is opened (calling
 *  it again changes nothing). */
void registerLuaModules();

} // namespace gx

/** Runs luaStartupRegistrations() into the state. 1. */
int register_lua_bindings(lua_State* L);
/** Runs the module groups in order. 1. */
int register_all_modules(lua_State* L);
/** The module groups (members in luaStartupRegistrations()). 1. */
int register_gxsound_group(lua_State* L);
int register_network_group(lua_State* L);
int register_studio_group(lua_State* L);
int register_ui_group(lua_State* L);
int register_extension_group(lua_State* L);
int register_sinew_group(lua_State* L);
int register_audioengine_group(lua_State* L);
