#pragma once
// LuaBindingTest: the director, and a Lua engine with every start-up module installed as the script engine (so
// dying objects and failed engine assertions reach it); outcome() runs a snippet and answers its result or its
// error text without the position prefix.

#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx::test {

class LuaBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        registerLuaModules();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        LuaEngine* engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        m_stack = engine->getLuaStack();
        L = m_stack->getLuaState();
    }

    void TearDown() override
    {
        EXPECT_EQ(lua_gettop(L), 0) << "the stack must be balanced";
        ScriptEngineManager::getInstance()->removeScriptEngine();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** Runs the snippet as the body of a function inside a script call (engine assertions raise there) and
     *  answers tostring of its result, or its error text without "snippet:<line>: ". */
    std::string outcome(const std::string& snippet)
    {
        const std::string code = "local ok, result = pcall(function()\n" + snippet + "\nend)\n__outcome = tostring(result)";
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

    /** Checks each snippet's outcome against the text beside it. */
    void expectRows(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        for (const auto& [snippet, expected] : rows)
            EXPECT_EQ(outcome(snippet), expected) << snippet;
    }

    /** Runs code that must not fail. */
    void run(const std::string& code)
    {
        ASSERT_EQ(luaL_dostring(L, code.c_str()), 0) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    /** The engine object behind a script global (null for nil or a value of no class). */
    template <class T>
    T* global(const char* name)
    {
        lua_getglobal(L, name); // stack: object
        void** block = lua_isuserdata(L, -1) ? static_cast<void**>(lua_touserdata(L, -1)) : nullptr;
        T* object = block ? gxb::held<T>(*block) : nullptr;
        lua_pop(L, 1);
        return object;
    }

    LuaStack* m_stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace gx::test
