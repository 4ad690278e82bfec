#pragma once
// Engine objects and Lua functions across the boundary: the reference tables in the registry, the object push
// that cuts a dead object off from scripts, and handler ids from a process-wide counter.

struct lua_State;
struct tolua_Error;

namespace gx {
class Ref;
}

/** Opens tolua++ and creates the registry tables for object and function references in a new Lua state. */
void toluafix_open(lua_State* L);

/**
 * Pushes an engine object as userdata of the Lua class of its dynamic type (defaultType when that is not
 * registered), the same userdata every time, held alive until the object dies. Records the object under its
 * script reference id whenever this state has no record of it. 0; -1 with nil pushed for a null object, one whose
 * destruction has begun or an unregistered class.
 */
int toluafix_push_object(lua_State* L, gx::Ref* object, const char* defaultType);
/** Pushes the userdata of an object that toluafix_push_object pushed under the class of its own dynamic type in
 *  this state and that is still alive and recorded, with no other work; false (nothing pushed) otherwise. */
bool toluafix_push_pushed_object(lua_State* L, gx::Ref* object);
/** Forgets what toluafix_push_pushed_object knows, so each next push takes the full road; class registrations call
 *  it (an object's class may change). */
void toluafix_forget_pushes(lua_State* L);
/** Cuts the dead object's userdata off: null pointer, peer fields dropped, caches cleared. 0 done; -1 id 0 or no
 *  type record; -2 not pushed in this state; -3 its userdata was already collected. */
int toluafix_remove_object_by_refid(lua_State* L, int refid);
/** Cuts off the userdata of an object that is not reference-counted (it is being deleted), found in the cache of
 *  Lua class luaName: null pointer, peer fields dropped, cache cleared. 0 done; -1 bad arguments; -3 not pushed. */
int toluafix_remove_plain_object(lua_State* L, const void* object, const char* luaName);

/** Stores the function at the index under a fresh handler id (id 0) or under the given id; 0 when not a function. */
int toluafix_ref_function(lua_State* L, int index, int id);
/** As toluafix_ref_function for any value but nil (0 for nil or nothing): the id comes from the same counter, so
 *  it names nothing in a state that replaces this one, where a luaL_ref number would name another value. */
int toluafix_ref_value(lua_State* L, int index, int id);
/** Pushes the function (or value) stored under the handler id, or nil. */
void toluafix_get_function_by_refid(lua_State* L, int id);
/** Forgets the function (or value) stored under the handler id. */
void toluafix_remove_function_by_refid(lua_State* L, int id);
/** Type check in tolua++'s form: 1 when a function stands at the index; else 0 and err says "[not function]". */
int toluafix_isfunction(lua_State* L, int index, const char* type, int def, tolua_Error* err);
