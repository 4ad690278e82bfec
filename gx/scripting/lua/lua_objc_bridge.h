#pragma once
// The scripts' static-method bridge (the global "LuaObjcBridge") and the bridge function ids that let native code
// outside the bindings hold Lua functions across asynchronous work.

#include <string>

struct lua_State;

namespace gx {

class LuaStack;

/**
 * Bridge function ids: a Lua function keeps one id while it is retained; the id lives until its retain count drops
 * to zero. Ids come from a process-wide counter and live in the registry tables "lua_bridge_function_id" (function →
 * id) and "lua_bridge_function_id_retain" (id → count), beside a reverse table id → function for lookups. Every
 * operation but retainLuaFunction works on the current engine's stack, fetched at each call. Main thread only.
 */
class LuaObjcBridge
{
public:
    /** The current Lua engine's stack; null when no engine can be had. */
    static LuaStack* getStack();
    /** Gives the function at index (negative: from the top) its id, or the one it has, and counts one retain; the new
     *  count in outRetainCount. 0 (nothing retained) when no function stands there. */
    static int retainLuaFunction(lua_State* L, int functionIndex, int* outRetainCount);
    /** -1 when found: the table "lua_bridge_function_id" and, above it, the function are pushed (two values); 0 when
     *  not found, the stack as before. Callers that want one call should use callLuaFunctionById. */
    static int pushLuaFunctionById(int functionId);
    /** Counts one release; the remaining count, 0 when the id is released or unknown. */
    static int releaseLuaFunctionById(int functionId);
    /** Calls the global with the text, without message handler: its result cut to an integer (0 for a value that is
     *  not a number), the negative Lua status on error, -1 when the global is not a function. The stack top is
     *  restored. */
    static int callLuaGlobalFunctionWithString(const std::string& functionName, const std::string& text);
    /** Calls the function of the id with the text through the stack's protected call (errors go to
     *  "__G__TRACKBACK__") and restores the stack top; false (nothing called) when the id names no function. The id
     *  stays retained. */
    static bool callLuaFunctionById(int functionId, const std::string& text);
};

} // namespace gx

/** Stores the global table "LuaObjcBridge" with its function "callStaticMethod". 1. */
int register_objc_bridge(lua_State* L);
