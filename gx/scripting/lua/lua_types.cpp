#include "gx/scripting/lua/lua_types.h"

#include <lua.hpp>
#include <tolua++.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace gx {

std::unordered_map<std::string, std::string> luaTypeNameByTypeId;
std::unordered_map<std::string, std::string> luaTypeNameByClassName;

namespace {

// tolua++'s own index events; they take no upvalues, so they can be called directly with our stack.
LuaCFunction s_stockIndex = nullptr;
LuaCFunction s_stockNewIndex = nullptr;

// Guards the walk up a class chain against a cycle made by a script's setmetatable.
constexpr int kMaxClassDepth = 64;

// Calls the static-variable accessor named key in the ".get" or ".set" table of the class at index 1, with
// the given number of arguments above it on the stack; false (stack unchanged) when there is none.
bool callClassVariable(lua_State* L, const char* accessors, int numArgs, int numResults)
{
    lua_pushstring(L, accessors);
    lua_rawget(L, 1); // stack: t, k, [v,] accessors
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2); // stack: t, k, [v,] accessors, accessor
        if (lua_iscfunction(L, -1)) {
            for (int i = 0; i < numArgs; ++i)
                lua_pushvalue(L, i == 0 ? 1 : 3); // a setter gets (class, value)
            lua_call(L, numArgs, numResults);
            return true;
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return false;
}

// An instance's method by name, found as tolua++ finds it: no peer table (the store of a script's own fields), a
// name that reads as no number, and a class chain whose ".get" tables hold no variable of that name. Anything else
// is left to tolua++'s own event, which looks again from the start. Half the cost of a script's `sprite:method()`
// was this lookup; the interned ".get" comes as upvalue 1 instead of being hashed twice a level.
int instanceIndex(lua_State* L)
{
    lua_getfenv(L, 1); // stack: u, k, peers (the index event passes exactly u and k)
    const bool noPeers = lua_rawequal(L, 3, LUA_REGISTRYINDEX) != 0;
    lua_settop(L, 2);
    if (!noPeers || lua_type(L, 2) != LUA_TSTRING || lua_isnumber(L, 2))
        return s_stockIndex(L);
    if (!lua_getmetatable(L, 1)) { // stack: u, k, class
        lua_pushnil(L);
        return 1;
    }
    for (int depth = 0; depth < kMaxClassDepth; ++depth) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 3); // stack: u, k, class, value
        if (!lua_isnil(L, 4))
            return 1;
        lua_settop(L, 3);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_rawget(L, 3); // stack: u, k, class, getters
        if (lua_istable(L, 4)) {
            lua_pushvalue(L, 2);
            lua_rawget(L, 4); // stack: u, k, class, getters, getter
            if (!lua_isnil(L, 5)) {
                lua_settop(L, 2);
                return s_stockIndex(L);
            }
        }
        lua_settop(L, 3);
        if (!lua_getmetatable(L, 3))
            break;
        lua_replace(L, 3); // stack: u, k, base class
    }
    lua_pushnil(L);
    return 1;
}

// __index of every class metatable. Instances keep tolua++'s lookup; a class table (a subclass reading through
// its metatable) finds its own static variables, then the entries of its base classes.
int classIndex(lua_State* L)
{
    const int type = lua_type(L, 1);
    if (type == LUA_TUSERDATA)
        return instanceIndex(L);
    if (type != LUA_TTABLE)
        return s_stockIndex(L);
    lua_settop(L, 2); // stack: t, k
    if (callClassVariable(L, ".get", 0, 1))
        return 1;
    // The raw lookup in t itself already failed, or this event would not run.
    if (!lua_getmetatable(L, 1)) { // stack: t, k, base
        lua_pushnil(L);
        return 1;
    }
    for (int depth = 0; depth < kMaxClassDepth && lua_istable(L, 3); ++depth) {
        lua_pushvalue(L, 2);
        lua_rawget(L, 3); // stack: t, k, base, value
        if (!lua_isnil(L, -1))
            return 1;
        lua_pop(L, 1);
        if (!lua_getmetatable(L, 3))
            break;
        lua_replace(L, 3); // stack: t, k, base's base
    }
    lua_pushnil(L);
    return 1;
}

// __newindex of every class metatable. Instances keep tolua++'s store (variables, else the peer table). On a
// class table the value goes into that class alone, so a script method reaches the class and its subclasses;
// the stock event recursed up the chain until the stack overflowed.
int classNewIndex(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TTABLE)
        return s_stockNewIndex(L);
    lua_settop(L, 3); // stack: t, k, v
    if (callClassVariable(L, ".set", 2, 0))
        return 0;
    lua_rawset(L, 1);
    return 0;
}

// Puts classIndex and classNewIndex in the class metatable on top of the stack.
void installClassEvents(lua_State* L)
{
    if (!s_stockIndex) {
        lua_pushliteral(L, "__index");
        lua_rawget(L, -2);
        s_stockIndex = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        lua_pushliteral(L, "__newindex");
        lua_rawget(L, -2);
        s_stockNewIndex = lua_tocfunction(L, -1);
        lua_pop(L, 1);
        if (!s_stockIndex || !s_stockNewIndex) {
            s_stockIndex = nullptr;
            return;
        }
    }
    lua_pushliteral(L, "__index");
    lua_pushliteral(L, ".get");
    lua_pushcclosure(L, classIndex, 1);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__newindex");
    lua_pushcfunction(L, classNewIndex);
    lua_rawset(L, -3);
}

} // namespace

const char* lua_type_name_of(const Ref* object, const char* defaultName)
{
    if (!object)
        return nullptr;
    const auto found = luaTypeNameByTypeId.find(typeid(*object).name());
    return found != luaTypeNameByTypeId.end() ? found->second.c_str() : defaultName;
}

namespace {

// Answers of tolua_isusertype by (metatable, class name text): a class's place in the tree is fixed when it is
// registered, so the answer for one metatable holds until a state closes or a class registers. Generated entries
// ask this once per call for their receiver; the full test walks the registry and hashes the name each time.
struct TypeAnswer
{
    const void* metatable = nullptr;
    std::uint32_t epoch = 0;
    bool matches = false;
    // The name's text, not its address: a caller's buffer may later hold another name.
    char luaName[51] = {};
};

constexpr std::size_t kTypeAnswerSlots = 256;
std::atomic<std::uint32_t> s_typeEpoch{1};
thread_local TypeAnswer t_typeAnswers[kTypeAnswerSlots];

TypeAnswer& typeAnswerSlot(const void* metatable, const char* luaName)
{
    const auto key = reinterpret_cast<std::uintptr_t>(metatable) ^ (reinterpret_cast<std::uintptr_t>(luaName) * 31u);
    return t_typeAnswers[(key >> 4) % kTypeAnswerSlots];
}

bool answers(const TypeAnswer& answer, const void* metatable, const char* luaName)
{
    return answer.metatable == metatable && answer.epoch == s_typeEpoch.load(std::memory_order_relaxed) &&
           std::strncmp(answer.luaName, luaName, sizeof(answer.luaName)) == 0;
}

} // namespace

bool luaIsUsertype(lua_State* L, int index, const char* luaName)
{
    const int top = lua_gettop(L);
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = top + index + 1;
    if (index <= 0 || index > top || !lua_isuserdata(L, index) || !luaName)
        return false;
    if (!lua_getmetatable(L, index)) // stack: ..., metatable
        return false;
    const void* metatable = lua_topointer(L, -1);
    lua_settop(L, top);
    TypeAnswer& answer = typeAnswerSlot(metatable, luaName);
    if (answers(answer, metatable, luaName))
        return answer.matches;
    tolua_Error error{};
    const bool matches = tolua_isusertype(L, index, luaName, 0, &error) != 0;
    lua_settop(L, top);
    // Longer names are not remembered: a cut copy could answer for another name.
    if (std::strlen(luaName) < sizeof(answer.luaName)) {
        answer.metatable = metatable;
        answer.epoch = s_typeEpoch.load(std::memory_order_relaxed);
        answer.matches = matches;
        std::strcpy(answer.luaName, luaName);
    }
    return matches;
}

int luaCollectorKeep(lua_State*)
{
    return 0;
}

namespace detail {

void* collectedObject(lua_State* L)
{
    void** block = static_cast<void**>(lua_touserdata(L, 1));
    return block ? *block : nullptr;
}

void forgetLuaTypeAnswers()
{
    s_typeEpoch.fetch_add(1, std::memory_order_relaxed);
}

void registerLuaClass(lua_State* L, const char* luaName, const char* name, const char* baseLuaName,
                      const char* typeName, LuaCFunction collector)
{
    forgetLuaTypeAnswers();
    tolua_usertype(L, luaName);
    tolua_cclass(L, name, luaName, baseLuaName ? baseLuaName : "", collector ? collector : luaCollectorKeep);
    luaL_getmetatable(L, luaName); // stack: module, class
    installClassEvents(L);
    lua_pop(L, 1); // stack: module
    luaTypeNameByTypeId[typeName] = luaName;
    luaTypeNameByClassName[name] = luaName;
}

} // namespace detail

} // namespace gx
