#pragma once
// Minimal engine classes with Lua classes gx.Ref, gx.Node, gx.Sprite, gx.Layer and gx.Scene, registered the way
// generated code does, and a fixture running them in an installed Lua engine.

#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "tests/support/base/counting_ref.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>

namespace gx::test {

/** Registered as gx.Node. */
class LuaTestNode : public CountingRef
{
public:
    using CountingRef::CountingRef;
};

/** Registered as gx.Sprite, below gx.Node. */
class LuaTestSprite : public LuaTestNode
{
public:
    using LuaTestNode::LuaTestNode;
};

/** Registered as gx.Layer, below gx.Node, with nothing of its own. */
class LuaTestLayer : public LuaTestNode
{
public:
    using LuaTestNode::LuaTestNode;
};

/** Registered as gx.Scene, below gx.Node, with nothing of its own. */
class LuaTestScene : public LuaTestNode
{
public:
    using LuaTestNode::LuaTestNode;
};

/** Never registered: pushes arrive as the nearest registered class. */
class LuaTestLabel : public LuaTestNode
{
public:
    using LuaTestNode::LuaTestNode;
};

/** Not reference-counted: Lua may own one, and its collector must run the destructor. */
struct LuaTestPlain
{
    static int& destroyed()
    {
        static int count = 0;
        return count;
    }
    ~LuaTestPlain() { ++destroyed(); }
};

namespace detail {

inline int nodeGetName(lua_State* L)
{
    auto* self = luaBindingSelf<LuaTestNode>(L, "gx.Node", "lua_gx_Node_getName");
    lua_pushstring(L, self->name().c_str());
    return 1;
}

inline int spriteGetName(lua_State* L)
{
    // Read as a node: some tests push an unregistered node class under gx.Sprite on purpose.
    auto* self = luaBindingSelf<LuaTestNode>(L, "gx.Sprite", "lua_gx_Sprite_getName");
    lua_pushstring(L, ("sprite " + self->name()).c_str());
    return 1;
}

inline int& nodeLiveCount()
{
    static int count = 0;
    return count;
}

inline int getLiveCount(lua_State* L)
{
    lua_pushinteger(L, nodeLiveCount());
    return 1;
}

inline int setLiveCount(lua_State* L)
{
    nodeLiveCount() = static_cast<int>(lua_tointeger(L, 2));
    return 0;
}

} // namespace detail

/** Registers gx.Ref, gx.Node (getName, static variable liveCount), gx.Sprite (its own getName), gx.Layer and
 *  gx.Scene (nothing of their own) and the plain class gx.Plain into the state; stack balanced. */
inline void registerLuaTestClasses(lua_State* L)
{
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr);
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx");
    registerLuaClass<Ref>(L, "gx.Ref", "Ref", "");
    registerLuaClass<LuaTestNode>(L, "gx.Node", "Node", "gx.Ref");
    tolua_beginmodule(L, "Node");
    tolua_function(L, "getName", detail::nodeGetName);
    tolua_variable(L, "liveCount", detail::getLiveCount, detail::setLiveCount);
    tolua_endmodule(L);
    registerLuaClass<LuaTestSprite>(L, "gx.Sprite", "Sprite", "gx.Node");
    tolua_beginmodule(L, "Sprite");
    tolua_function(L, "getName", detail::spriteGetName);
    tolua_endmodule(L);
    registerLuaClass<LuaTestLayer>(L, "gx.Layer", "Layer", "gx.Node");
    registerLuaClass<LuaTestScene>(L, "gx.Scene", "Scene", "gx.Node");
    registerLuaClass<LuaTestPlain>(L, "gx.Plain", "Plain", "");
    tolua_endmodule(L);
    tolua_endmodule(L);
}

// The Lua engine installed as the process's script engine, so that dying objects reach it, with the test
// classes registered.
class LuaClassTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CountingRef::deaths().clear();
        installEngine();
    }
    void TearDown() override
    {
        EXPECT_EQ(lua_gettop(L), 0) << "the stack must be balanced";
        ScriptEngineManager::getInstance()->removeScriptEngine();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Installs a new engine with a new state, as the launch does after the content update.
    void installEngine()
    {
        ScriptEngineManager::getInstance()->removeScriptEngine();
        LuaEngine* engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        m_stack = engine->getLuaStack();
        L = m_stack->getLuaState();
        registerLuaTestClasses(L);
    }

    // Pushes the object and stores it in a global.
    void pushAs(const char* global, Ref* object, const char* type)
    {
        m_stack->pushObject(object, type);
        lua_setglobal(L, global);
    }

    // Runs a chunk; its first result as text, or the error message.
    std::string run(const char* code)
    {
        std::string text;
        if (luaL_loadstring(L, code) == 0 && lua_pcall(L, 0, 1, 0) == 0)
            text = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        else
            text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    LuaStack* m_stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace gx::test
