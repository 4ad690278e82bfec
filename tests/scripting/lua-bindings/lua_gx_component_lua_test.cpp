// gx.ComponentLua from scripts: the script table reached through the component, its onEnter/onExit/update run by
// the node it is added to and by update, the ".lua"/".luac" swap of create, and the names create refuses.
#include "gx/files/file_utils.h"
#include "gx/scene/scene.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Records each call in the global list "calls".
const char kScript[] = "return {\n"
                       "  onEnter = function(self) calls[#calls + 1] = 'enter' end,\n"
                       "  onExit = function(self) calls[#calls + 1] = 'exit' end,\n"
                       "  update = function(self, dt) calls[#calls + 1] = 'update ' .. dt .. ' ' .."
                       " tostring(self:getScriptObject().mark) end,\n"
                       "}\n";

class LuaGxComponentLuaTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        m_dir.write("mover.lua", kScript);
        m_dir.write("packed.luac", "return {name = 'packed'}");
        m_dir.write("plain.lua", "return {name = 'plain'}");
        FileUtils::getInstance()->setSearchPaths({m_dir.path()});
        run("calls = {}");
    }

    void TearDown() override
    {
        run("calls = nil c = nil n = nil scene = nil collectgarbage()");
        LuaScreenTest::TearDown();
    }

    test::TempDir m_dir;
};

TEST_F(LuaGxComponentLuaTest, TheScriptTableRunsWithTheComponent)
{
    // The script's entries join the shared class table (its update replaces the entry there): keep the entry.
    run("update = gx.ComponentLua.update c = gx.ComponentLua:create('mover.lua') c:setName('mover') "
        "scene = gx.Scene:create() n = gx.Node:create() n:addComponent(c)");
    expectRows({
        {"return tolua.type(c)", "gx.ComponentLua"},
        {"return rawequal(c:getScriptObject(), c:getScriptObject()) and type(c:getScriptObject())", "table"},
        // A field the script reads back through the same table; update forwards the step and returns c.
        {"c:getScriptObject().mark = 'm' return rawequal(update(c, 0.5), c) and calls[#calls]", "update 0.5 m"},
        {"return update(c, 'fast')", "invalid arguments in function 'lua_gx_ComponentLua_update'"},
        {"return update(c)", "gx.ComponentLua:update has wrong number of arguments: 0, was expecting 1 \n"},
    });
    run("calls = {} scene:addChild(n)");
    Node* scene = nullptr;
    lua_getglobal(L, "scene"); // stack: scene
    scene = static_cast<Node*>(tolua_tousertype(L, -1, nullptr));
    lua_pop(L, 1);
    ASSERT_NE(scene, nullptr);
    scene->onEnter();
    scene->onExit();
    EXPECT_EQ(outcome("return table.concat(calls, ',')"), "enter,exit");
    run("update = nil");
}

TEST_F(LuaGxComponentLuaTest, CreateSwapsTheSuffixAndRefusesNamesItCannotRun)
{
    test::LogCapture log;
    expectRows({
        {"return gx.ComponentLua:create('packed.lua'):getScriptObject().name", "packed"},
        {"return gx.ComponentLua:create('plain.luac'):getScriptObject().name", "plain"},
        // A missing script leaves the component without a table.
        {"return tolua.type(gx.ComponentLua:create('absent.lua')) .. ' ' .. "
         "tostring(gx.ComponentLua:create('absent.lua'):getScriptObject())",
         "gx.ComponentLua nil"},
        {"return gx.ComponentLua:create('')", "invalid arguments in function 'lua_gx_ComponentLua_create'"},
        {"return gx.ComponentLua:create('a.lu')", "invalid arguments in function 'lua_gx_ComponentLua_create'"},
        {"return gx.ComponentLua:create()",
         "gx.ComponentLua:create has wrong number of arguments: 0, was expecting 1\n "},
    });
    EXPECT_NE(log.text().find("lua_gx_ComponentLua_create"), std::string::npos) << log.text();
    // A short name of a file that exists runs.
    m_dir.write("a.lu", "return {name = 'short'}");
    EXPECT_EQ(outcome("return gx.ComponentLua:create('a.lu'):getScriptObject().name"), "short");
}

TEST_F(LuaGxComponentLuaTest, NewRunsTheNameAsGivenEvenBeforeAnyCreate)
{
    // A state where no create ran: no registry table "component" yet.
    lua_pushnil(L);
    lua_setfield(L, LUA_REGISTRYINDEX, "component");
    expectRows({
        {"c = gx.ComponentLua:new('plain.lua') return c:getScriptObject().name", "plain"},
        {"return rawequal(c:getScriptObject(), c:getScriptObject())", "true"},
        // No suffix swap for new.
        {"return tostring(gx.ComponentLua:new('packed.lua'):getScriptObject())", "nil"},
        // The string conversion takes a number's text.
        {"return tolua.type(gx.ComponentLua:new(12345))", "gx.ComponentLua"},
        {"return gx.ComponentLua:new()",
         "gx.ComponentLua:ComponentLua has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gx.ComponentLua:new({})", "invalid arguments in function 'lua_gx_ComponentLua_constructor'"},
    });
    lua_getfield(L, LUA_REGISTRYINDEX, "component"); // stack: component
    EXPECT_TRUE(lua_istable(L, -1));
    lua_pop(L, 1);
}

} // namespace
} // namespace gx
