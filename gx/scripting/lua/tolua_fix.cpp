#include "gx/scripting/lua/tolua_fix.h"

#include "gx/runtime/base/log.h"
#include "gx/runtime/base/ref.h"
#include "gx/scripting/lua/lua_types.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstdlib>

namespace {

constexpr const char* kRefidPtrMapping = "toluafix_refid_ptr_mapping";
constexpr const char* kRefidTypeMapping = "toluafix_refid_type_mapping";
constexpr const char* kRefidFunctionMapping = "toluafix_refid_function_mapping";
// tolua++'s userdata caches are weak: this table keeps a pushed object's userdata (and so its peer fields)
// alive until the object dies.
constexpr const char* kValueRoot = "tolua_value_root";
constexpr const char* kUbox = "tolua_ubox";

// Process-wide and never reset: when the Lua engine is replaced, ids held by engine objects and script timers of
// the old state must not name functions of the new one.
int s_functionRefId = 0;

void createRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name); // stack: name
    lua_newtable(L);         // stack: name, table
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table; false (nothing pushed) in a state that was opened without it.
bool pushRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name);
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: ... table
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

// Pushes the class table registered under the name; false (nothing pushed) when there is none.
bool pushClass(lua_State* L, const char* luaName)
{
    if (!luaName)
        return false;
    return pushRegistryTable(L, luaName);
}

// Records the object under its id in the reference tables when this state has no record of it yet; true when
// it did. The id survives an engine replacement, the records do not, and without them the object's death could
// not reach its new userdata.
bool recordObject(lua_State* L, gx::Ref* object, int refid, const char* luaName)
{
    if (!pushRegistryTable(L, kRefidPtrMapping))
        return false;
    lua_pushinteger(L, refid);
    lua_rawget(L, -2); // stack: ... ptrs, ptrs[refid]
    const bool recorded = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (recorded) {
        lua_pop(L, 1);
        return true;
    }
    lua_pushinteger(L, refid);
    lua_pushlightuserdata(L, object);
    lua_rawset(L, -3); // stack: ... ptrs
    lua_pop(L, 1);
    if (pushRegistryTable(L, kRefidTypeMapping)) {
        lua_pushinteger(L, refid);
        lua_pushstring(L, luaName);
        lua_rawset(L, -3); // stack: ... types
        lua_pop(L, 1);
    }
    return false;
}

// Cuts off the userdata that the cache of class luaName holds for ptr: null pointer, peer fields dropped, cache
// entry cleared; the stack is left as it was. 0 done; -1 a userdata without a block; -3 no userdata for ptr.
int cutOffUserdata(lua_State* L, const void* ptr, const char* luaName)
{
    const int top = lua_gettop(L);
    // The class's userdata cache, else the registry's (tolua++ keeps one per class hierarchy).
    lua_pushstring(L, luaName);
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: class
    if (lua_istable(L, -1)) {
        lua_pushstring(L, kUbox);
        lua_rawget(L, -2); // stack: class, ubox
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_pushstring(L, kUbox);
        lua_rawget(L, LUA_REGISTRYINDEX); // stack: class, ubox
    }
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    lua_pushlightuserdata(L, const_cast<void*>(ptr));
    lua_rawget(L, -2); // stack: class, ubox, userdata
    if (!lua_isuserdata(L, -1)) {
        lua_settop(L, top);
        return -3;
    }
    void** block = static_cast<void**>(lua_touserdata(L, -1));
    if (!block) {
        gx::log("[LUA ERROR] remove GXObject with NULL userdata, ptr: %p, type: %s", ptr, luaName);
        lua_settop(L, top);
        return -1;
    }
    // The registry as environment is tolua++'s "no peer": fields the script stored on the object go with it.
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    lua_setfenv(L, -2);
    *block = nullptr;
    lua_pop(L, 1); // stack: class, ubox
    lua_pushlightuserdata(L, const_cast<void*>(ptr));
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_settop(L, top);
    return 0;
}

} // namespace

void toluafix_open(lua_State* L)
{
    tolua_open(L);
    createRegistryTable(L, kRefidPtrMapping);
    createRegistryTable(L, kRefidTypeMapping);
    createRegistryTable(L, kRefidFunctionMapping);
    createRegistryTable(L, kValueRoot);
}

int toluafix_push_object(lua_State* L, gx::Ref* object, const char* defaultType)
{
    if (!object) {
        lua_pushnil(L);
        return -1;
    }
    // tolua++ reads the class's metatable without checking it: an unregistered name must never reach it.
    const char* luaName = gx::lua_type_name_of(object, defaultType);
    if (!pushClass(L, luaName)) {
        luaName = defaultType;
        if (!pushClass(L, luaName)) {
            lua_pushnil(L);
            return -1;
        }
    }
    lua_pop(L, 1);

    if (object->getLuaId() == 0)
        object->setLuaId(static_cast<int>(object->getObjectId()));
    const bool recorded = recordObject(L, object, object->getLuaId(), luaName);

    tolua_pushusertype(L, object, luaName); // stack: ... userdata
    // The records and the root entry come and go together: a recorded object is held already.
    if (!recorded && pushRegistryTable(L, kValueRoot)) {
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3); // stack: ... userdata, root
        lua_pop(L, 1);
    }
    return 0;
}

int toluafix_remove_object_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    const int top = lua_gettop(L);

    if (!pushRegistryTable(L, kRefidPtrMapping))
        return -2;
    lua_pushinteger(L, refid);
    lua_rawget(L, -2); // stack: ptrs, ptr
    void* ptr = lua_touserdata(L, -1);
    lua_pop(L, 1);
    if (!ptr) {
        lua_settop(L, top);
        return -2;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -3); // stack: ptrs
    lua_pop(L, 1);

    if (!pushRegistryTable(L, kRefidTypeMapping))
        return -1;
    lua_pushinteger(L, refid);
    lua_rawget(L, -2); // stack: types, type
    if (!lua_isstring(L, -1)) {
        gx::log("[LUA ERROR] remove GXObject with NULL type, refid: %d, ptr: %p", refid, ptr);
        lua_settop(L, top);
        return -1;
    }
    lua_pushinteger(L, refid);
    lua_pushnil(L);
    lua_rawset(L, -4); // stack: types, type
    const int typeIndex = lua_gettop(L);

    if (pushRegistryTable(L, kValueRoot)) {
        lua_pushlightuserdata(L, ptr);
        lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }

    const int result = cutOffUserdata(L, ptr, lua_tostring(L, typeIndex));
    lua_settop(L, top);
    return result;
}

int toluafix_remove_plain_object(lua_State* L, const void* object, const char* luaName)
{
    if (!L || !object || !luaName)
        return -1;
    return cutOffUserdata(L, object, luaName);
}

namespace {

// Stores the value at the index in the function table under a fresh id (id 0) or the given one.
int storeUnderId(lua_State* L, int index, int id)
{
    const int absolute = index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(L) + index + 1;
    if (!pushRegistryTable(L, kRefidFunctionMapping))
        return 0;
    if (id == 0)
        id = ++s_functionRefId;
    lua_pushinteger(L, id);     // stack: ... mapping, id
    lua_pushvalue(L, absolute); // stack: ... mapping, id, value
    lua_rawset(L, -3);          // stack: ... mapping
    lua_pop(L, 1);              // stack: ...
    return id;
}

} // namespace

int toluafix_ref_function(lua_State* L, int index, int id)
{
    if (!lua_isfunction(L, index))
        return 0;
    return storeUnderId(L, index, id);
}

int toluafix_ref_value(lua_State* L, int index, int id)
{
    if (lua_isnoneornil(L, index))
        return 0;
    return storeUnderId(L, index, id);
}

void toluafix_get_function_by_refid(lua_State* L, int id)
{
    if (!pushRegistryTable(L, kRefidFunctionMapping)) {
        lua_pushnil(L);
        return;
    }
    lua_pushinteger(L, id); // stack: ... mapping, id
    lua_rawget(L, -2);      // stack: ... mapping, function
    lua_remove(L, -2);      // stack: ... function
}

void toluafix_remove_function_by_refid(lua_State* L, int id)
{
    if (!pushRegistryTable(L, kRefidFunctionMapping))
        return;
    lua_pushinteger(L, id); // stack: ... mapping, id
    lua_pushnil(L);         // stack: ... mapping, id, nil
    lua_rawset(L, -3);      // stack: ... mapping
    lua_pop(L, 1);          // stack: ...
}

int toluafix_isfunction(lua_State* L, int index, const char*, int, tolua_Error* err)
{
    if (lua_gettop(L) >= std::abs(index) && lua_isfunction(L, index))
        return 1;
    if (err) {
        err->index = index;
        err->array = 0;
        err->type = "[not function]";
    }
    return 0;
}
