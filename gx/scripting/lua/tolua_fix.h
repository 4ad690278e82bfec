#pragma once
// Lua functions kept by native code under handler ids: the registry table and the process-wide id counter.

struct lua_State;

/** Creates the registry tables for object and function references in a new Lua state. */
void toluafix_open(lua_State* L);
/** Stores the function at the index under a fresh handler id (id 0) or under the given id; 0 when not a function. */
int toluafix_ref_function(lua_State* L, int index, int id);
/** Pushes the function stored under the handler id, or nil. */
void toluafix_get_function_by_refid(lua_State* L, int id);
/** Forgets the function stored under the handler id. */
void toluafix_remove_function_by_refid(lua_State* L, int id);
