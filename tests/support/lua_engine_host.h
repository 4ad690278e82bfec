#pragma once
// gx::test::LuaEngineHost: a fresh Lua engine installed as the process's script engine (so dying objects and failed
// engine assertions reach it), and the ways the Lua fixtures run code in it and read the answer.

#include "gx/base/script_engine_manager.h"
#include "gx/base/turn.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

namespace gx {
class Ref;
}

namespace gx::test {

/** What a snippet's outcome holds when it returns values: tostring of the first, or every one joined by spaces. */
enum class SnippetResults
{
    first,
    all,
};

class LuaEngineHost
{
public:
    /** Installs a new engine with a new state, as the launch does after the content update, and points m_stack and L
     *  at it; a fatal failure when no engine can be made. registerModules, when given, runs first: registerLuaModules
     *  gives the state every start-up module (passed in, so hosts without the bindings link without them). */
    void installLuaEngine(void (*registerModules)() = nullptr)
    {
        if (registerModules)
            registerModules();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        LuaEngine* engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        m_stack = engine->getLuaStack();
        L = m_stack->getLuaState();
    }

    /** Checks that the test left the stack balanced and removes the engine (its state closes with it). */
    void removeLuaEngine()
    {
        EXPECT_EQ(lua_gettop(L), 0) << "the stack must be balanced";
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    /** Runs a chunk as a turn; its first result as text, or the error message. A result that is not text answers
     *  its type name, or nothing when typeNames is false. The stack is emptied. */
    std::string chunkResult(const std::string& code, bool typeNames = true)
    {
        // A chunk the host runs is a turn, as the engine's own script calls are: what it lets go goes as it ends.
        const Turn turn;
        std::string text;
        if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0)
            text = lua_isstring(L, -1) ? lua_tostring(L, -1) : typeNames ? luaL_typename(L, -1) : "";
        else
            text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    /** Runs the snippet as a function body inside a script call (as the game's scripts run, so engine assertions
     *  raise there) and answers its results as `results` says, or its error text without "snippet:<line>: ". */
    std::string snippetOutcome(const std::string& snippet, SnippetResults results)
    {
        const std::string code =
            results == SnippetResults::first
                ? "local ok, result = pcall(function()\n" + snippet + "\nend)\n__outcome = tostring(result)"
                : "local r = {pcall(function()\n" + snippet +
                      "\nend)} local t = {} for i = 2, table.maxn(r) do t[#t + 1] = tostring(r[i]) end "
                      "__outcome = table.concat(t, ' ')";
        EXPECT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=snippet"), 0) << lua_tostring(L, -1);
        m_stack->executeFunction(0);
        lua_getglobal(L, "__outcome"); // stack: outcome
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(no outcome)";
        lua_pop(L, 1);
        lua_pushnil(L);
        lua_setglobal(L, "__outcome");
        const std::string prefix = "snippet:";
        if (text.compare(0, prefix.size(), prefix) == 0) {
            const size_t end = text.find(": ", prefix.size());
            if (end != std::string::npos)
                text.erase(0, end + 2);
        }
        return text;
    }

    /** Pushes the object as the type and stores it in a global. */
    void pushAs(const char* global, Ref* object, const char* type)
    {
        m_stack->pushObject(object, type);
        lua_setglobal(L, global);
    }

    /** Whether a function is stored under the handler id. */
    bool holdsFunction(int handler)
    {
        toluafix_get_function_by_refid(L, handler);
        const bool held = lua_isfunction(L, -1);
        lua_pop(L, 1);
        return held;
    }

    LuaStack* m_stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace gx::test
