#pragma once
// LuaBindingTest: the director, and a Lua engine with every start-up module installed as the script engine (so
// dying objects and failed engine assertions reach it); outcome() runs a snippet and answers its result or its
// error text without the position prefix.

#include "gx/base/autorelease_pool.h"
#include "gx/base/turn.h"
#include "gx/director/director.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "tests/support/lua_engine_host.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx::test {

class LuaBindingTest : public ::testing::Test, public LuaEngineHost
{
protected:
    void SetUp() override
    {
        Director::getInstance();
        installLuaEngine(registerLuaModules);
    }

    void TearDown() override
    {
        removeLuaEngine();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** Runs the snippet as the body of a function inside a script call (engine assertions raise there) and
     *  answers tostring of its result, or its error text without "snippet:<line>: ". */
    std::string outcome(const std::string& snippet) { return snippetOutcome(snippet, SnippetResults::first); }

    /** Checks each snippet's outcome against the text beside it. */
    void expectRows(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        for (const auto& [snippet, expected] : rows)
            EXPECT_EQ(outcome(snippet), expected) << snippet;
    }

    /** Runs code that must not fail, as a turn (the host's script calls are turns). */
    void run(const std::string& code)
    {
        const Turn turn;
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
};

} // namespace gx::test
