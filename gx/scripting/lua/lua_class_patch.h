#pragma once
// Hand-written additions to Lua class tables that a module registered earlier: functions, variables and the
// collector, as data, applied in order.

#include <vector>

struct lua_State;

namespace gx {

/** A function set under its name; it replaces an earlier function of the same name. */
struct LuaPatchFunction
{
    const char* name;
    int (*function)(lua_State*);
};

/** A variable read and written through the class's ".get" and ".set" tables (setter null: read-only). */
struct LuaPatchVariable
{
    const char* name;
    int (*getter)(lua_State*);
    int (*setter)(lua_State*);
};

/** What one class receives. */
struct LuaClassPatch
{
    /** The class's Lua name, as registered ("gx.Node"). */
    const char* luaName;
    std::vector<LuaPatchFunction> functions = {};
    std::vector<LuaPatchVariable> variables = {};
    /** When set: what runs when Lua collects an object of the class that it owns (kept out of scripts' reach). */
    void (*collector)(void* object) = nullptr;
};

/**
 * Applies the patch to the class table found raw in the registry under patch.luaName: functions by raw set in
 * their order (of two with one name, the later stays), variables through tolua_variable, then the collector.
 * A class that is not registered is skipped without a message; false then. The stack is left as it was.
 */
bool luaPatchClass(lua_State* L, const LuaClassPatch& patch);

/** Applies the patches in order; absent classes are skipped. */
void luaPatchClasses(lua_State* L, const std::vector<LuaClassPatch>& patches);

} // namespace gx
