#include "gx/scripting/lua/lua_types.h"

#include "gx/base/log.h"
#include "gx/base/turn.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <typeinfo>

namespace gx {

std::unordered_map<std::string, std::string> luaTypeNameByTypeId;
std::unordered_map<std::string, std::string> luaTypeNameByClassName;

namespace {

// What the engine knows of a Lua class, kept in C++ where no script reaches it: scripts can read and replace any
// field of a class table (it is the metatable of its userdata), so neither the collector nor the class an object
// really has may live there. Kept for the whole process, like the plain-name map; a node map keeps addresses.
struct ClassRecord
{
    std::string luaName;
    std::string baseLuaName;
    bool holdsRef = false;
    detail::RefCheck isRef = nullptr;
    LuaCollector collector = nullptr;
};

std::unordered_map<std::string, ClassRecord> s_classes;

const ClassRecord* findClass(const char* luaName)
{
    if (!luaName)
        return nullptr;
    const auto found = s_classes.find(luaName);
    return found != s_classes.end() ? &found->second : nullptr;
}

// Guards the walk up a class chain against a cycle made by a script's setmetatable.
constexpr int kMaxClassDepth = 64;

bool isSubclassOf(const ClassRecord* record, const char* luaName)
{
    for (int depth = 0; record && depth < kMaxClassDepth; ++depth) {
        if (record->luaName == luaName)
            return true;
        record = record->baseLuaName.empty() ? nullptr : findClass(record->baseLuaName.c_str());
    }
    return false;
}

} // namespace

namespace {

// tolua++'s own index events; they take no upvalues, so they can be called directly with our stack.
LuaCFunction s_stockIndex = nullptr;
LuaCFunction s_stockNewIndex = nullptr;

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

// Upvalues of classIndex: the interned ".get" and the state's known method names. classNewIndex has one, the
// state's table of userdata with peers.
constexpr int kGettersUpvalue = 1;
constexpr int kNamesUpvalue = 2;

// An instance's method by name, found as tolua++ finds it: no peer table (the store of a script's own fields), a
// name that reads as no number, and a class chain whose ".get" tables hold no variable of that name. Anything else
// is left to tolua++'s own event, which looks again from the start. A name found here joins the state's known
// names, which the Lua form of this lookup (below) takes without asking again whether it reads as a number.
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
        if (!lua_isnil(L, 4)) {
            // debug.setupvalue can put anything there: only a table is written.
            if (lua_istable(L, lua_upvalueindex(kNamesUpvalue))) {
                lua_pushvalue(L, 2);
                lua_pushboolean(L, 1);
                lua_rawset(L, lua_upvalueindex(kNamesUpvalue)); // names[k] = true
            }
            return 1;
        }
        lua_settop(L, 3);
        lua_pushvalue(L, lua_upvalueindex(kGettersUpvalue));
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

// The C form of __index of every class metatable. Instances keep tolua++'s lookup; a class table (a subclass
// reading through its metatable) finds its own static variables, then the entries of its base classes.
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

// Marks the userdata at index 1 in the peers table (upvalue) when it has a peer table, unmarks it when not.
void notePeer(lua_State* L, int peersIndex)
{
    // An upvalue a script replaced through debug.setupvalue is no table to write.
    if (!lua_istable(L, peersIndex))
        return;
    lua_getfenv(L, 1); // stack: ..., env
    const bool hasPeer = lua_istable(L, -1) && !lua_rawequal(L, -1, LUA_REGISTRYINDEX);
    lua_pop(L, 1);
    lua_pushvalue(L, 1);
    if (hasPeer)
        lua_pushboolean(L, 1);
    else
        lua_pushnil(L);
    lua_rawset(L, peersIndex); // peers[u] = true or nil
}

// __newindex of every class metatable. Instances keep tolua++'s store (variables, else the peer table), and one that
// gets its first peer table this way is noted for the Lua lookup. On a class table the value goes into that class
// alone, so a script method reaches the class and its subclasses; the stock event recursed up the chain until the
// stack overflowed.
int classNewIndex(lua_State* L)
{
    if (lua_type(L, 1) == LUA_TUSERDATA) {
        lua_settop(L, 3); // stack: u, k, v
        lua_getfenv(L, 1);
        const bool hadPeer = !lua_rawequal(L, 4, LUA_REGISTRYINDEX);
        lua_pop(L, 1);
        if (hadPeer)
            return s_stockNewIndex(L);
        lua_pushcfunction(L, s_stockNewIndex);
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 2);
        lua_pushvalue(L, 3);
        lua_call(L, 3, 0); // stack: u, k, v
        notePeer(L, lua_upvalueindex(1));
        return 0;
    }
    if (lua_type(L, 1) != LUA_TTABLE)
        return s_stockNewIndex(L);
    lua_settop(L, 3); // stack: t, k, v
    if (callClassVariable(L, ".set", 2, 0))
        return 0;
    lua_rawset(L, 1);
    return 0;
}

// tolua.setpeer, then the peers table follows: upvalue 1 is tolua++'s own function, upvalue 2 the peers table.
int setPeer(lua_State* L)
{
    lua_settop(L, 2); // stack: u, peer
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushvalue(L, 1);
    lua_pushvalue(L, 2);
    lua_call(L, 2, 0);
    if (lua_type(L, 1) == LUA_TUSERDATA)
        notePeer(L, lua_upvalueindex(2));
    return 0;
}

// ---- Section: the Lua form of the instance lookup
//
// LuaJIT compiles a loop through a Lua function or a plain table, never through a C function: with the C event a
// script's `sprite:setPosition(x, y)` left every loop it stood in to the interpreter. So each class metatable's
// __index is a Lua closure that does what instanceIndex does, unrolled over the class chain as registered:
//   - only userdata without a peer table (the peers table lists those with one) and names that instanceIndex has
//     already found in a class table (so they read as no number);
//   - at each level the class's own raw entry, then its ".get" table: a variable of the name goes to the C event;
//   - each step up checks that the class's metatable is still the base it was registered with.
// Anything else (class tables, peers, variables, numbers, unknown names, a changed chain) calls the C event, which
// gives tolua++'s answer. Chains deeper than kMostUnrolledLevels keep the C event alone.

// Registry key (its address) of the state's lookup record: {peers, names, factories by chain length}.
const char s_lookupKey = 0;
constexpr int kPeersSlot = 1;
constexpr int kNamesSlot = 2;
constexpr int kFactoriesSlot = 3;
constexpr int kMostUnrolledLevels = 16;

// The source of a factory taking (peers, names, slow, c1 .. cN) and making the lookup for a chain of N classes.
std::string lookupSource(int levels)
{
    std::string params;
    for (int i = 1; i <= levels; ++i)
        params += ", c" + std::to_string(i);
    std::string source = "local rawget, getmetatable, type = rawget, getmetatable, type\n"
                         "return function(peers, names, slow" +
                         params +
                         ")\n"
                         "return function(u, k)\n"
                         "if type(u) == 'userdata' and names[k] and peers[u] == nil then\n";
    for (int i = 1; i <= levels; ++i) {
        const std::string c = "c" + std::to_string(i);
        source += "local v" + std::to_string(i) + " = rawget(" + c + ", k) if v" + std::to_string(i) +
                  " ~= nil then return v" + std::to_string(i) + " end\n";
        source += "local g" + std::to_string(i) + " = rawget(" + c + ", '.get')\n";
        const std::string next = i < levels ? "c" + std::to_string(i + 1) : "nil";
        source += "if (g" + std::to_string(i) + " == nil or rawget(g" + std::to_string(i) + ", k) == nil) and " +
                  "getmetatable(" + c + ") == " + next + " then\n";
        if (i == levels)
            source += "return nil\n";
    }
    for (int i = 1; i <= levels; ++i)
        source += "end\n";
    source += "end\nreturn slow(u, k)\nend\nend\n";
    return source;
}

// Pushes the state's lookup record, made on first use together with the tolua.setpeer that keeps it current.
void pushLookup(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&s_lookupKey));
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: ..., lookup
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_createtable(L, 3, 0); // stack: ..., lookup
    lua_newtable(L);          // stack: ..., lookup, peers
    lua_createtable(L, 0, 1); // stack: ..., lookup, peers, mode
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_rawseti(L, -2, kPeersSlot);
    lua_newtable(L);
    lua_rawseti(L, -2, kNamesSlot);
    lua_newtable(L);
    lua_rawseti(L, -2, kFactoriesSlot);
    lua_pushlightuserdata(L, const_cast<char*>(&s_lookupKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX); // stack: ..., lookup

    lua_getglobal(L, "tolua"); // stack: ..., lookup, tolua
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "setpeer"); // stack: ..., lookup, tolua, setpeer
        if (lua_iscfunction(L, -1)) {
            lua_rawgeti(L, -3, kPeersSlot);
            lua_pushcclosure(L, setPeer, 2);
            lua_setfield(L, -2, "setpeer");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1); // stack: ..., lookup
}

// Pushes the factory for chains of the given length (compiled once per state); nothing and false when it fails.
bool pushFactory(lua_State* L, int lookup, int levels)
{
    lua_rawgeti(L, lookup, kFactoriesSlot);
    lua_rawgeti(L, -1, levels); // stack: ..., factories, factory
    if (lua_isfunction(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 1);
    const std::string source = lookupSource(levels);
    if (luaL_loadbuffer(L, source.data(), source.size(), "=gx class lookup") != 0 || lua_pcall(L, 0, 1, 0) != 0) {
        lua_pop(L, 2);
        return false;
    }
    lua_pushvalue(L, -1);
    lua_rawseti(L, -3, levels); // stack: ..., factories, factory
    lua_remove(L, -2);
    return true;
}

// Puts classIndex and classNewIndex in the class metatable on top of the stack, the first behind the Lua lookup.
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
    const int mt = lua_gettop(L);
    pushLookup(L); // stack: class, lookup
    const int lookup = lua_gettop(L);

    lua_pushliteral(L, "__newindex");
    lua_rawgeti(L, lookup, kPeersSlot);
    lua_pushcclosure(L, classNewIndex, 1);
    lua_rawset(L, mt);

    // The chain as registered, pushed: the class, its base, the base's base, ...
    lua_checkstack(L, kMostUnrolledLevels + 8);
    int levels = 1;
    lua_pushvalue(L, mt); // stack: class, lookup, c1
    while (levels <= kMostUnrolledLevels && lua_getmetatable(L, -1))
        ++levels; // stack: class, lookup, c1 .. cN

    lua_pushliteral(L, "__index"); // stack: class, lookup, c1 .. cN, "__index"
    lua_pushliteral(L, ".get");
    lua_rawgeti(L, lookup, kNamesSlot);
    lua_pushcclosure(L, classIndex, 2); // stack: ..., "__index", slow
    if (levels <= kMostUnrolledLevels && pushFactory(L, lookup, levels)) {
        lua_rawgeti(L, lookup, kPeersSlot);
        lua_rawgeti(L, lookup, kNamesSlot);
        lua_pushvalue(L, -4); // stack: ..., "__index", slow, factory, peers, names, slow
        for (int i = 1; i <= levels; ++i)
            lua_pushvalue(L, lookup + i);
        if (lua_pcall(L, levels + 3, 1, 0) == 0)
            lua_replace(L, -2); // stack: ..., "__index", lookup function
        else
            lua_pop(L, 1);
    }
    lua_rawset(L, mt);
    lua_settop(L, mt);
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

namespace {

// luaIsUsertype by the metatable alone: what a script can change, so never the whole answer.
bool classMatches(lua_State* L, int index, const char* luaName)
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

} // namespace

bool luaIsUsertype(lua_State* L, int index, const char* luaName)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    return classMatches(L, index, luaName) && luaHoldsObjectOf(L, index, luaName);
}

namespace {

// Answers of luaIsUsertypeStatic by (metatable, name address).
struct StaticTypeAnswer
{
    const void* metatable = nullptr;
    const char* luaName = nullptr;
    std::uint32_t epoch = 0;
    bool matches = false;
};

constexpr std::size_t kStaticTypeAnswerSlots = 64;
thread_local StaticTypeAnswer t_staticTypeAnswers[kStaticTypeAnswerSlots];

} // namespace

bool luaIsUsertypeStatic(lua_State* L, int index, const void* metatable, const char* luaName)
{
    if (!luaName || !metatable)
        return false;
    const auto key = reinterpret_cast<std::uintptr_t>(metatable) ^ reinterpret_cast<std::uintptr_t>(luaName);
    StaticTypeAnswer& answer = t_staticTypeAnswers[(key >> 4) % kStaticTypeAnswerSlots];
    const std::uint32_t epoch = s_typeEpoch.load(std::memory_order_relaxed);
    if (answer.metatable != metatable || answer.luaName != luaName || answer.epoch != epoch)
        answer = StaticTypeAnswer{metatable, luaName, epoch, classMatches(L, index, luaName)};
    return answer.matches && luaHoldsObjectOf(L, index, luaName);
}

bool luaClassHoldsRef(const char* luaName)
{
    const ClassRecord* record = findClass(luaName);
    return record && record->holdsRef;
}

void luaCollectorKeep(void*)
{
}

void luaCollectorRelease(void* object)
{
    static_cast<Ref*>(object)->release();
}

// ---- Section: the real class of userdata, collection and ownership

namespace {

// Registry key (its address) of the state's marks: a table with weak keys, userdata -> its mark. The marks live
// where scripts cannot write, so a userdata given another class's metatable keeps its real class.
const char s_marksKey = 0;

// A mark, held as a light userdata: the record of the class the object was pushed as (for a reference-counted one
// only that it is one: its dynamic type tells the rest), and in the low bit whether a constructor made it for Lua.
struct Mark
{
    const ClassRecord* record = nullptr;
    bool madeByScript = false;
};

static_assert(alignof(ClassRecord) >= 2, "the low bit of a record's address is free");

Mark readMark(const void* bits)
{
    const auto value = reinterpret_cast<std::uintptr_t>(bits);
    return Mark{reinterpret_cast<const ClassRecord*>(value & ~std::uintptr_t{1}), (value & 1u) != 0};
}

void* writeMark(const Mark& mark)
{
    return reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(mark.record) | (mark.madeByScript ? 1u : 0u));
}

void pushMarks(lua_State* L)
{
    lua_pushlightuserdata(L, const_cast<char*>(&s_marksKey));
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: ..., marks
    if (lua_istable(L, -1))
        return;
    lua_pop(L, 1);
    lua_newtable(L);          // stack: ..., marks
    lua_createtable(L, 0, 1); // stack: ..., marks, mode
    lua_pushliteral(L, "k");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, const_cast<char*>(&s_marksKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX); // stack: ..., marks
}

// The mark of the userdata at the absolute index; an empty one for a value no gx push made.
Mark markOf(lua_State* L, int at)
{
    pushMarks(L);
    lua_pushvalue(L, at);
    lua_rawget(L, -2); // stack: ..., marks, mark
    const Mark mark = readMark(lua_touserdata(L, -1));
    lua_pop(L, 2);
    return mark;
}

// Answers of luaHoldsObjectOf by (dynamic type or value class, class name): one per pair until a class registers.
struct ObjectAnswer
{
    const void* key = nullptr;
    const char* luaName = nullptr;
    std::uint32_t epoch = 0;
    bool matches = false;
    char text[51] = {};
};

constexpr std::size_t kObjectAnswerSlots = 128;
thread_local ObjectAnswer t_objectAnswers[kObjectAnswerSlots];

bool objectMatches(const Mark& mark, const void* object, const char* luaName)
{
    // The key of a reference-counted object is its dynamic type; a value's is the class it was pushed as.
    const void* key = mark.record->holdsRef ? static_cast<const void*>(&typeid(*static_cast<const Ref*>(object)))
                                            : static_cast<const void*>(mark.record);
    const auto hash = reinterpret_cast<std::uintptr_t>(key) ^ (reinterpret_cast<std::uintptr_t>(luaName) * 31u);
    ObjectAnswer& answer = t_objectAnswers[(hash >> 4) % kObjectAnswerSlots];
    const std::uint32_t epoch = s_typeEpoch.load(std::memory_order_relaxed);
    if (answer.key == key && answer.luaName == luaName && answer.epoch == epoch &&
        std::strncmp(answer.text, luaName, sizeof(answer.text)) == 0)
        return answer.matches;
    bool matches = false;
    if (mark.record->holdsRef) {
        const ClassRecord* expected = findClass(luaName);
        matches = expected && expected->isRef && expected->isRef(static_cast<const Ref*>(object));
    } else {
        matches = isSubclassOf(mark.record, luaName);
    }
    if (std::strlen(luaName) < sizeof(answer.text)) {
        answer.key = key;
        answer.luaName = luaName;
        answer.epoch = epoch;
        answer.matches = matches;
        std::strcpy(answer.text, luaName);
    }
    return matches;
}

// __gc of every class. Lua frees only what it owns: an object a constructor made for it that tolua++ still lists
// as Lua's (tolua.releaseownership takes it off), by the collector of the class the object really is. Called by hand
// it frees the object once. The userdata is cut off at once, so every later use is a Lua error, also in an entry
// running on the object whose conversion or engine call ran this finalizer (the entry reads its objects again after
// its conversions). A plain object is deleted when the turn ends, as a counted one is: until then that entry, or
// one below it, may still read it.
int collectEvent(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return 0;
    void** block = static_cast<void**>(lua_touserdata(L, 1));
    void* object = *block;
    if (!object)
        return 0;
    const Mark mark = markOf(L, 1);
    if (!mark.record || !mark.madeByScript)
        return 0;
    lua_pushliteral(L, "tolua_gc");
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: u, owned
    if (!lua_istable(L, -1))
        return 0;
    lua_pushlightuserdata(L, object);
    lua_rawget(L, -2); // stack: u, owned, entry
    const bool owned = !lua_isnil(L, -1);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, object);
    lua_pushnil(L);
    lua_rawset(L, -3); // stack: u, owned
    lua_settop(L, 1);
    if (!owned || !mark.record->collector)
        return 0;
    // Out of the userdata cache too, as a dying object's userdata is: an object made later at the same address
    // gets a userdata of its own, not this dead one. The cut runs no script.
    *block = nullptr;
    toluafix_remove_plain_object(L, object, mark.record->luaName.c_str());
    if (mark.record->holdsRef)
        mark.record->collector(object);
    else
        freeAfterTurn(object, mark.record->collector);
    return 0;
}

// tolua++'s own collector field, which hideCollector takes away again.
int collectNothing(lua_State*)
{
    return 0;
}

// The class table on top of the stack collects through collectEvent, and keeps no collector of its own.
void hideCollector(lua_State* L)
{
    lua_pushliteral(L, ".collector");
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pushliteral(L, "__gc");
    lua_pushcfunction(L, collectEvent);
    lua_rawset(L, -3);
}

// The class the object of a marked userdata really is: a reference-counted one's dynamic type (when a class was
// registered for it), else the class it was pushed as.
const char* classNameOf(const Mark& mark, const void* object)
{
    if (!mark.record)
        return "userdata";
    const char* pushedAs = mark.record->luaName.c_str();
    return mark.record->holdsRef && object ? lua_type_name_of(static_cast<const Ref*>(object), pushedAs) : pushedAs;
}

const void* objectAt(lua_State* L, int index)
{
    return lua_type(L, index) == LUA_TUSERDATA ? *static_cast<void**>(lua_touserdata(L, index)) : nullptr;
}

// tolua.takeownership: Lua may only free what a script's constructor made for it (and gave away with
// tolua.releaseownership). A singleton, an object another object holds, or one of a class scripts never create
// belongs to the engine.
int takeOwnership(lua_State* L)
{
    if (lua_type(L, 1) != LUA_TUSERDATA)
        return luaL_error(L, "tolua.takeownership: argument #1 is '%s'; engine object expected", luaL_typename(L, 1));
    const Mark mark = markOf(L, 1);
    if (!mark.madeByScript)
        return luaL_error(L, "tolua.takeownership: this %s belongs to the engine; Lua cannot free it",
                          classNameOf(mark, objectAt(L, 1)));
    lua_pushboolean(L, tolua_register_gc(L, 1) != 0);
    return 1;
}

// tolua.cast, nil for a class the object is not (the cast userdata would hand the object to that class's entries),
// as the deprecated cast answers. Upvalue 1 is the cast it checks for.
int checkedCast(lua_State* L)
{
    if (objectAt(L, 1) && lua_isstring(L, 2)) {
        const char* target = lua_tostring(L, 2);
        const Mark mark = markOf(L, 1);
        if (!findClass(target) || !luaHoldsObjectOf(L, 1, target)) {
            log("tolua.cast: this %s is not a %s", classNameOf(mark, objectAt(L, 1)), target);
            lua_pushnil(L);
            return 1;
        }
        lua_settop(L, 2);
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1); // stack: cast, object, class name
        lua_call(L, 2, 1);
        // A class of another tree gets a new userdata: it is the same object.
        if (lua_type(L, -1) == LUA_TUSERDATA && mark.record)
            detail::markUserdata(L, -1, target);
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

} // namespace

const char* luaPushRealTypeName(lua_State* L, int index)
{
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(L) + index + 1;
    const void* object = objectAt(L, index);
    const Mark mark = object ? markOf(L, index) : Mark{};
    if (!mark.record)
        return tolua_typename(L, index);
    lua_pushstring(L, classNameOf(mark, object));
    return lua_tostring(L, -1);
}

bool luaHoldsObjectOf(lua_State* L, int index, const char* luaName)
{
    if (!luaName || lua_type(L, index) != LUA_TUSERDATA)
        return false;
    const void* object = *static_cast<void**>(lua_touserdata(L, index));
    if (!object)
        return true;
    const Mark mark = markOf(L, index < 0 && index > LUA_REGISTRYINDEX ? lua_gettop(L) + index + 1 : index);
    return mark.record && objectMatches(mark, object, luaName);
}

namespace {
bool isRegistered(lua_State* L, const char* luaName)
{
    if (!luaName)
        return false;
    luaL_getmetatable(L, luaName); // stack: ..., class
    const bool registered = lua_istable(L, -1);
    lua_pop(L, 1);
    return registered;
}
} // namespace

void luaPushOwned(lua_State* L, void* object, const char* luaName)
{
    if (!object || !isRegistered(L, luaName)) {
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, object, luaName); // stack: ..., object
    detail::markUserdata(L, -1, luaName, true);
    tolua_register_gc(L, lua_gettop(L));
}

void luaPushBorrowed(lua_State* L, void* object, const char* luaName)
{
    if (!object || !isRegistered(L, luaName)) {
        lua_pushnil(L);
        return;
    }
    tolua_pushusertype(L, object, luaName); // stack: ..., object
    detail::markUserdata(L, -1, luaName);
}

void luaPushByteArray(lua_State* L, const unsigned char* bytes, std::size_t count)
{
    lua_createtable(L, static_cast<int>(count), 0); // stack: array
    for (std::size_t i = 0; i < count; ++i) {
        lua_pushinteger(L, bytes[i]);
        lua_rawseti(L, -2, static_cast<int>(i + 1));
    }
}

namespace detail {

void setLuaClassCollector(const char* luaName, LuaCollector collector)
{
    if (!luaName)
        return;
    auto found = s_classes.find(luaName);
    if (found != s_classes.end())
        found->second.collector = collector && collector != luaCollectorKeep ? collector : nullptr;
}

void markUserdata(lua_State* L, int index, const char* luaName, bool madeByScript)
{
    const ClassRecord* record = findClass(luaName);
    if (!record || lua_type(L, index) != LUA_TUSERDATA)
        return;
    const int at = index < 0 ? lua_gettop(L) + index + 1 : index;
    pushMarks(L); // stack: ..., marks
    lua_pushvalue(L, at);
    lua_rawget(L, -2); // stack: ..., marks, old mark
    const Mark old = readMark(lua_touserdata(L, -1));
    lua_pop(L, 1);
    // A userdata pushed again keeps what is known of it: its owner, and a nearer class a earlier push gave it.
    Mark mark{record, madeByScript || old.madeByScript};
    if (old.record && (record->holdsRef ? old.record->holdsRef : isSubclassOf(old.record, luaName)))
        mark.record = old.record;
    lua_pushvalue(L, at);
    lua_pushlightuserdata(L, writeMark(mark));
    lua_rawset(L, -3); // stack: ..., marks
    lua_pop(L, 1);
}

void guardToluaTable(lua_State* L)
{
    lua_getglobal(L, "tolua"); // stack: tolua
    if (lua_istable(L, -1)) {
        lua_pushcfunction(L, takeOwnership);
        lua_setfield(L, -2, "takeownership");
        lua_getfield(L, -1, "cast"); // stack: tolua, cast
        if (lua_iscfunction(L, -1)) {
            lua_pushcclosure(L, checkedCast, 1);
            lua_setfield(L, -2, "cast");
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
}

void forgetLuaTypeAnswers()
{
    s_typeEpoch.fetch_add(1, std::memory_order_relaxed);
}

void registerLuaClass(lua_State* L, const char* luaName, const char* name, const char* baseLuaName,
                      const char* typeName, LuaCollector collector, bool holdsRef, RefCheck isRef)
{
    ClassRecord& record = s_classes[luaName];
    record.luaName = luaName;
    record.baseLuaName = baseLuaName ? baseLuaName : "";
    record.holdsRef = holdsRef;
    record.isRef = holdsRef ? isRef : nullptr;
    record.collector = collector && collector != luaCollectorKeep ? collector : nullptr;
    forgetLuaTypeAnswers();
    toluafix_forget_pushes(L);
    tolua_usertype(L, luaName);
    tolua_cclass(L, name, luaName, baseLuaName ? baseLuaName : "", collectNothing);
    luaL_getmetatable(L, luaName); // stack: module, class
    installClassEvents(L);
    hideCollector(L);
    lua_pop(L, 1); // stack: module
    const std::string constName = std::string("const ") + luaName;
    luaL_getmetatable(L, constName.c_str()); // stack: module, const class
    if (lua_istable(L, -1))
        hideCollector(L);
    lua_pop(L, 1); // stack: module
    luaTypeNameByTypeId[typeName] = luaName;
    luaTypeNameByClassName[name] = luaName;
}

} // namespace detail

} // namespace gx
