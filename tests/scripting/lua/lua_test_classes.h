#pragma once
// Minimal engine classes with Lua classes gx.Ref, gx.Node, gx.Sprite, gx.Layer and gx.Scene, registered the way
// generated code does, and a fixture running them in an installed Lua engine.

#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_types.h"
#include "tests/support/base/counting_ref.h"
#include "tests/support/lua_engine_host.h"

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
// classes registered; given registerLuaModules, its states also get every start-up module.
class LuaClassTest : public ::testing::Test, public LuaEngineHost
{
protected:
    explicit LuaClassTest(void (*registerModules)() = nullptr) : m_registerModules(registerModules) {}

    void SetUp() override
    {
        CountingRef::deaths().clear();
        installEngine();
    }
    void TearDown() override
    {
        removeLuaEngine();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Installs a new engine with a new state, as the launch does after the content update.
    void installEngine()
    {
        installLuaEngine(m_registerModules);
        if (!::testing::Test::HasFatalFailure())
            registerLuaTestClasses(L);
    }

    // Runs a chunk; its first result as text (a type name for others), or the error message.
    std::string run(const std::string& code) { return chunkResult(code); }

private:
    void (*m_registerModules)();
};

} // namespace gx::test
