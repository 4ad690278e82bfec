#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

namespace {

constexpr const char* kRefidPtrMapping = "toluafix_refid_ptr_mapping";
constexpr const char* kRefidTypeMapping = "toluafix_refid_type_mapping";
constexpr const char* kRefidFunctionMapping = "toluafix_refid_function_mapping";

// Process-wide and never reset: when the Lua engine is replaced, ids held by engine objects and script timers of
// the old state must not name functions of the new one.
int s_functionRefId = 0;

void createRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name); // stack: name
    lua_newtable(L);         // stack: name, table
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the function mapping table; false (nothing pushed) in a state that was opened without it.
bool pushFunctionMapping(lua_State* L)
{
    lua_pushstring(L, kRefidFunctionMapping);
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: ... mapping
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

} // namespace

void toluafix_open(lua_State* L)
{
    createRegistryTable(L, kRefidPtrMapping);
    createRegistryTable(L, kRefidTypeMapping);
    createRegistryTable(L, kRefidFunctionMapping);
}

int toluafix_ref_function(lua_State* L, int index, int id)
{
    if (!lua_isfunction(L, index))
        return 0;
    const int absolute = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    if (!pushFunctionMapping(L))
        return 0;
    if (id == 0)
        id = ++s_functionRefId;
    lua_pushinteger(L, id);     // stack: ... mapping, id
    lua_pushvalue(L, absolute); // stack: ... mapping, id, function
    lua_rawset(L, -3);          // stack: ... mapping
    lua_pop(L, 1);              // stack: ...
    return id;
}

void toluafix_get_function_by_refid(lua_State* L, int id)
{
    if (!pushFunctionMapping(L)) {
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, id);   // stack: ... mapping, id
    lua_rawget(L, -2);        // stack: ... mapping, function
    lua_remove(L, -2);        // stack: ... function
}

void toluafix_remove_function_by_refid(lua_State* L, int id)
{
    if (!pushFunctionMapping(L))
        return;
    lua_pushinteger(L, id);   // stack: ... mapping, id
    lua_pushnil(L);           // stack: ... mapping, id, nil
    lua_rawset(L, -3);        // stack: ... mapping
    lua_pop(L, 1);            // stack: ...
}
