/*
 * Checks how a component finds a Lua script, loads the table it returns and forwards node events
 * to that table's functions. Scripts are written into a temporary folder that serves as the
 * resource root, and they report through note, whose entries calls() hands back joined with bars
 * and then clears. The same events are sent from C++, through a node in the scene and from Lua,
 * because these routes look functions up in different places. The last tests follow the registry
 * entry of a component through its destruction and through a change of engine.
 */
#include "gx/scripting/lua/component_lua.h"

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/scene/node.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua/lua_engine_classes.h"
#include "tests/support/base/game_folder.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

// Components run scripts from a temporary resource root.
class ComponentLuaTest : public test::LuaEngineClassTest
{
protected:
    void SetUp() override
    {
        // The folder opens before the engine starts and closes after it has ended, so scripts can
        // be found for as long as the engine runs.
        test::openGameFolder(m_root.path());
        test::LuaEngineClassTest::SetUp();
    }
    void TearDown() override
    {
        test::LuaEngineClassTest::TearDown();
        test::closeGameFolder();
    }

    // Writes the script before creating the component, because the file is looked for and run
    // during create. The caller does not own the result: it lives until the pool is cleared unless
    // a node or a retain holds it.
    ComponentLua* component(const std::string& file, const std::string& script, const char* name = "script")
    {
        m_root.write(file, script);
        ComponentLua* made = ComponentLua::create(file);
        EXPECT_NE(made, nullptr);
        made->setName(name);
        return made;
    }

    // What the component's registry entry holds, through getScriptObject.
    std::string scriptObjectType(ComponentLua* made)
    {
        // The call leaves two values on the stack whether or not the script loaded; without a
        // loaded script the upper one is nil. Both are popped.
        made->getScriptObject(); // stack: component table, script table
        std::string type = luaL_typename(L, -1);
        lua_pop(L, 2);
        return type;
    }

    test::TempDir m_root;
};

TEST_F(ComponentLuaTest, NamesAreAdjustedToTheFileThatExists)
{
    m_root.write("here.lua", "");
    m_root.write("compiled.luac", "");
    // A name whose file exists stays as it is. Otherwise .lua and .luac are swapped without
    // checking that the other file exists. For 'hero.txt' the last five characters go, leaving
    // 'her', and '.lua' is added; 'abcd' is shorter than five and stays.
    const struct
    {
        const char* name;
        const char* adjusted;
    } rows[] = {
        {"here.lua", "here.lua"},
        {"compiled.luac", "compiled.luac"},
        {"missing.lua", "missing.luac"},
        {"missing.luac", "missing.lua"},
        // Any other name has its last five characters replaced.
        {"hero.txt", "her.lua"},
        {"abcd", "abcd"},
    };
    for (const auto& row : rows) {
        std::string name = row.name;
        ComponentLua::adjustScriptFileName(name);
        EXPECT_EQ(name, row.adjusted) << row.name;
    }
    // Create stores the adjusted name, and it returns a component even though neither file exists.
    EXPECT_EQ(ComponentLua::create("missing.luac")->getScriptFileName(), "missing.lua");
}

TEST_F(ComponentLuaTest, CreateRefusesNamesThatCannotNameAScript)
{
    m_root.write("a.lu", "return {}");
    // Length alone does not decide: 'b.lu' is refused and 'a.lu' is accepted, and the difference
    // between them is that a.lu exists.
    for (const char* name : {"", "b.lu", "x"}) {
        EXPECT_FALSE(ComponentLua::isScriptName(name)) << name;
        EXPECT_EQ(ComponentLua::create(name), nullptr) << name;
    }
    EXPECT_TRUE(ComponentLua::isScriptName("a.lu"));
    ComponentLua* shortName = ComponentLua::create("a.lu");
    ASSERT_NE(shortName, nullptr);
    EXPECT_TRUE(shortName->isLoaded());
}

TEST_F(ComponentLuaTest, OnlyAScriptReturningATableLoads)
{
    // A script that is missing, does not compile, raises an error or returns something other than
    // a table still gives a component, just not a loaded one. Its index key is empty and its
    // events do nothing.
    const struct
    {
        const char* script; // null: no file
        bool loaded;
    } rows[] = {
        {"return {onEnter = function(self) note('enter') end}", true},
        {"return 5", false},
        {"", false},
        {"return {", false},
        {"error('boom')", false},
        {nullptr, false},
    };
    for (const auto& row : rows) {
        const std::string script = row.script ? row.script : "";
        if (row.script)
            m_root.write("c.lua", script);
        ComponentLua* made = ComponentLua::create(row.script ? "c.lua" : "absent.lua");
        ASSERT_NE(made, nullptr) << script;
        EXPECT_EQ(made->isLoaded(), row.loaded) << script;
        EXPECT_EQ(made->getIndexKey().empty(), !row.loaded) << script;
        made->onEnter();
        made->update(1);
        // The loaded script has no update function, so the update call adds nothing to the record.
        EXPECT_EQ(calls(), row.loaded ? "enter" : "") << script;
        EXPECT_EQ(scriptObjectType(made), row.loaded ? "table" : "nil") << script;
    }
}

TEST_F(ComponentLuaTest, ANodeDrivesTheScriptWithTheComponentItself)
{
    ComponentLua* made = component("mover.lua", "return {"
                                                "onEnter = function(self) note('enter', tolua.type(self)) end,"
                                                "update = function(self, dt) note('update', dt, self == mine) end,"
                                                "onExit = function(self) note('exit') end }");
    // The global lets the script compare its self with the C++ object: self is the component, not
    // the bare table from the file.
    pushAs("mine", made, "gx.ComponentLua");
    Node* node = Node::create();
    node->addComponent(made);
    m_scene->addChild(node);
    // The node is updated directly with 0.5, which is exact in binary and therefore prints as 0.5.
    node->update(0.5f);
    node->removeFromParent();
    EXPECT_EQ(calls(), "enter gx.ComponentLua|update 0.5 true|exit");

    // A script without an update costs a lookup and leaves the stack as it was.
    ComponentLua* still = component("still.lua", "return {}", "still");
    // A marker value on an otherwise empty stack: the count must still be 1 after the update, so a
    // leftover or an extra pop would show.
    lua_pushinteger(L, 7);
    still->update(1);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_pop(L, 1);
}

TEST_F(ComponentLuaTest, ScriptsShareTheClassTableButCallTheirOwnFunctions)
{
    ComponentLua* first = component("first.lua", "return {onEnter = function(self) note('first') end}", "first");
    ComponentLua* second = component("second.lua", "return {onEnter = function(self) note('second') end}", "second");
    pushAs("first", first, "gx.ComponentLua");
    // Called from Lua, onEnter is looked up in the class table that both scripts wrote to, so the
    // later script answers even for the first component. The C++ calls below go through each
    // component's own table.
    run("first:onEnter()");
    EXPECT_EQ(calls(), "second") << "the later script's entry replaced the earlier one in the shared class table";
    first->onEnter();
    second->onEnter();
    EXPECT_EQ(calls(), "first|second");

    // Its registry entry goes with the component.
    lua_getfield(L, LUA_REGISTRYINDEX, ComponentLua::kRegistryTable); // stack: component
    // The key is copied because clearing the pool destroys the component that holds it.
    const std::string key = first->getIndexKey();
    m_pool->clear();
    lua_getfield(L, -1, key.c_str()); // stack: component, entry
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 2);
}

TEST_F(ComponentLuaTest, ComponentsOfAReplacedEngineCallNothing)
{
    ComponentLua* made = component("old.lua", "return {onEnter = function(self) note('old') end}");
    // Keeps the component alive past the change of engine, so that it can be called when its own
    // state is no longer the current one.
    made->retain();
    installEngine();
    made->onEnter();
    EXPECT_EQ(calls(), "");
    // The new state gets its own registry table with the first component made in it.
    ComponentLua* fresh = component("new.lua", "return {onEnter = function(self) note('new') end}");
    fresh->onEnter();
    EXPECT_EQ(calls(), "new");
    // Keys are not reused across states; with equal keys the old component could reach the new
    // one's entry.
    EXPECT_NE(fresh->getIndexKey(), made->getIndexKey());
    made->release();
}

} // namespace
} // namespace gx
