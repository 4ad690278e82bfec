#include "gx/scripting/lua/tolua_fix.h"

#include "gx/base/log.h"
#include "gx/base/ref.h"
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
// Registry key (its address) of the push cache: script reference id -> the userdata of an object pushed under the
// class of its own dynamic type. A push found there is one table read; the full push below looks the class up by
// the object's type name, checks the records and asks tolua++, about twenty times as long.
const char s_pushCacheKey = 0;
// Registry key (its address) of the string "tolua_ubox", kept for raw reads of class tables that push no new string.
const char s_uboxNameKey = 0;

// Process-wide and never reset: when the Lua engine is replaced, ids held by engine objects and script timers of
// the old state must not name functions of the new one.
int s_functionRefId = 0;

void createRegistryTable(lua_State* L, const char* name)
{
    lua_pushstring(L, name); // stack: name
    lua_newtable(L);         // stack: name, table
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the registry table; false (nothing pushed) in a state that was opened without it. Read by name without
// pushing it: a push that makes a string may step the collector, whose finalizers may raise, and the removals below
// run from destructors, where nothing may be left half done.
bool pushRegistryTable(lua_State* L, const char* name)
{
    lua_getfield(L, LUA_REGISTRYINDEX, name); // stack: ... table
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
    lua_getfield(L, LUA_REGISTRYINDEX, luaName); // stack: class
    if (lua_istable(L, -1)) {
        lua_pushlightuserdata(L, const_cast<char*>(&s_uboxNameKey));
        lua_rawget(L, LUA_REGISTRYINDEX); // stack: class, "tolua_ubox"
        lua_rawget(L, -2);                // stack: class, ubox
    } else {
        lua_pushnil(L);
    }
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_getfield(L, LUA_REGISTRYINDEX, kUbox); // stack: class, ubox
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

// Pushes the push cache; false (nothing pushed) in a state opened without it.
bool pushPushCache(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&s_pushCacheKey));
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: ... cache
    if (lua_istable(L, -1))
        return true;
    lua_pop(L, 1);
    return false;
}

void setPushCacheEntry(lua_State* L, int refid, int valueIndex)
{
    if (!pushPushCache(L))
        return;
    lua_pushvalue(L, valueIndex);
    lua_rawseti(L, -2, refid); // stack: ... cache
    lua_pop(L, 1);
}

// tolua.cast, then the push cache is dropped when the cast hands out a userdata of a class other than the one its
// argument had: the cache's userdata would keep that class, where a full push puts the object's own class back.
// Upvalue 1 is tolua++'s own function.
int castKeepingPushes(lua_State* L)
{
    const void* before = nullptr;
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) { // stack: args..., metatable
        before = lua_topointer(L, -1);
        lua_pop(L, 1);
    }
    const int argc = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1); // stack: cast, args...
    lua_call(L, argc, LUA_MULTRET);
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) { // stack: results..., metatable
        const void* after = lua_topointer(L, -1);
        lua_pop(L, 1);
        if (after != before)
            toluafix_forget_pushes(L);
    }
    return lua_gettop(L);
}

} // namespace

void toluafix_open(lua_State* L)
{
    tolua_open(L);
    createRegistryTable(L, kRefidPtrMapping);
    createRegistryTable(L, kRefidTypeMapping);
    createRegistryTable(L, kRefidFunctionMapping);
    createRegistryTable(L, kValueRoot);
    lua_pushlightuserdata(L, const_cast<char*>(&s_uboxNameKey));
    lua_pushstring(L, kUbox);
    lua_rawset(L, LUA_REGISTRYINDEX);
    toluafix_forget_pushes(L);
    lua_getglobal(L, "tolua"); // stack: tolua
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "cast"); // stack: tolua, cast
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, castKeepingPushes, 1);
            lua_setfield(L, -2, "cast");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    gx::detail::guardToluaTable(L);
}

void toluafix_forget_pushes(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&s_pushCacheKey));
    lua_newtable(L);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

bool toluafix_push_pushed_object(lua_State* L, gx::Ref* object)
{
    const int refid = object && !object->isBeingDestroyed() ? object->getLuaId() : 0;
    if (refid == 0 || !pushPushCache(L))
        return false;
    lua_rawgeti(L, -1, refid); // stack: ... cache, userdata
    if (lua_type(L, -1) != LUA_TUSERDATA) {
        lua_pop(L, 2);
        return false;
    }
    lua_remove(L, -2); // stack: ... userdata
    return true;
}

int toluafix_push_object(lua_State* L, gx::Ref* object, const char* defaultType)
{
    // An object whose destruction has begun is out of the scripts' reach: they could keep it past its end.
    if (!object || object->isBeingDestroyed()) {
        lua_pushnil(L);
        return -1;
    }
    if (toluafix_push_pushed_object(L, object))
        return 0;
    // tolua++ reads the class's metatable without checking it: an unregistered name must never reach it.
    const char* ownName = gx::lua_type_name_of(object, nullptr);
    const char* luaName = ownName ? ownName : defaultType;
    if (!pushClass(L, luaName)) {
        luaName = defaultType;
        if (!pushClass(L, luaName)) {
            lua_pushnil(L);
            return -1;
        }
    }
    const int classIndex = lua_gettop(L); // stack: ... class

    if (object->getLuaId() == 0)
        object->setLuaId(static_cast<int>(object->getObjectId()));
    const bool recorded = recordObject(L, object, object->getLuaId(), luaName);

    tolua_pushusertype(L, object, luaName); // stack: ... class, userdata
    gx::detail::markUserdata(L, -1, luaName);
    // The records and the root entry come and go together: a recorded object is held already.
    if (!recorded && pushRegistryTable(L, kValueRoot)) {
        lua_pushlightuserdata(L, object);
        lua_pushvalue(L, -3);
        lua_rawset(L, -3); // stack: ... class, userdata, root
        lua_pop(L, 1);
    }
    // Remembered only under the class of the object's own type: a push under a default class may yet move it to a
    // nearer one. A userdata that a cast moved to another class is left to the full push, which puts it back.
    bool ownClass = false;
    if (luaName == ownName && lua_getmetatable(L, -1)) { // stack: ... class, userdata, metatable
        ownClass = lua_rawequal(L, -1, classIndex) != 0;
        lua_pop(L, 1);
    }
    if (ownClass)
        setPushCacheEntry(L, object->getLuaId(), lua_gettop(L));
    lua_remove(L, classIndex); // stack: ... userdata
    return 0;
}

int toluafix_remove_object_by_refid(lua_State* L, int refid)
{
    if (refid == 0)
        return -1;
    const int top = lua_gettop(L);
    // First: a record refused below must not leave a userdata that later pushes would hand out unrecorded.
    lua_pushnil(L);
    setPushCacheEntry(L, refid, lua_gettop(L));
    lua_pop(L, 1);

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
