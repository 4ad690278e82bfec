/*
 * Checks how the binding registrations are arranged and run: the order of the startup tree, how
 * one group treats its rows and the Lua stack, what a newly created engine offers to scripts, and
 * how the core patches act on a state with few classes. The order test only reads the tree, while
 * the group test runs small recording functions in a bare Lua state. Those functions share one
 * list of calls, which has to be cleared before each run. The last two tests use an engine and a
 * fixture state.
 */
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"

#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// The tree as LuaStack::init runs it: group members follow their group, indented.
void listTree(const std::vector<LuaRegistration>& rows, const std::string& indent, std::vector<std::string>* out)
{
    for (const LuaRegistration& row : rows) {
        out->push_back(indent + row.name);
        // Only a row with members recurses, two spaces deeper each time: register_websocket sits
        // under register_network_group, itself under register_all_modules, so it is listed with
        // four spaces.
        if (row.members)
            listTree(*row.members, indent + "  ", out);
    }
}

TEST(LuaModuleRegister, TheTreeKeepsItsFixedOrder)
{
    std::vector<std::string> order;
    listTree(luaStartupRegistrations(), "", &order);
    // The indentation is part of each string, so moving a row to another group fails the
    // comparison even when the running order stays the same.
    const std::vector<std::string> expected = {
        "register_core_bindings",
        "register_opengl_bindings",
        "register_core_manual_extensions",
        "register_utils_module",
        "register_math_globals",
        "register_tmx_experimental_bindings",
        "register_experimental_manual",
        "register_glnode_manual",
        "register_objc_bridge",
        "register_deprecated_bindings",
        "register_deprecated_manual_bindings",
        "register_script_handler_mgr",
        "register_all_modules",
        "  register_gxsound_group",
        "    register_gxsound_bindings",
        "  register_network_group",
        "    register_preload_modules",
        "    register_websocket",
        "    register_websocket_handlers",
        "    register_xmlhttprequest",
        "    register_downloader",
        "  register_studio_group",
        "    register_studio_bindings",
        "    register_studioloader_bindings",
        "    register_studio_manual_extensions",
        "    register_studioloader_manual",
        "    register_custom_gui_reader",
        "  register_ui_group",
        "    register_ui_bindings",
        "    register_ui_manual_extensions",
        "    register_video_bindings",
        "    register_videoplayer_manual",
        "    register_webview_bindings",
        "    register_webview_manual",
        "    register_eventlistenerfocus_manual",
        "    register_richtext_manual",
        "  register_extension_group",
        "    register_extension_bindings",
        "    register_extension_manual",
        "  register_sinew_group",
        "    register_sinew_bindings",
        "    register_sinew_manual",
        "  register_audioengine_group",
        "    register_audioengine_bindings",
        "    register_audioengine_manual",
    };
    EXPECT_EQ(order, expected);
}

// A lua_CFunction carries no state of its own, so the recorders report through this static list,
// which outlives each test.
std::vector<int>& calls()
{
    static std::vector<int> recorded;
    return recorded;
}

// Each N yields a separate function with the plain lua_CFunction signature, so the number recorded
// tells which row ran.
template <int N>
int record(lua_State* L)
{
    calls().push_back(N);
    lua_pushinteger(L, N); // left behind on purpose: a group restores the stack
    return 1;
}

TEST(LuaModuleRegister, GroupsRunPresentRowsInOrderOnlyWithGlobals)
{
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    const std::vector<LuaRegistration> rows = {
        {"one", record<1>}, {"absent", nullptr}, {"two", record<2>}, {"three", record<3>}};

    calls().clear();
    // The row with a null function is skipped without stopping the group: four rows give the calls
    // 1, 2, 3.
    EXPECT_EQ(runLuaRegistrationGroup(L, rows), 1);
    EXPECT_EQ(calls(), (std::vector<int>{1, 2, 3}));
    // The three recorders each left a number on the stack, so a top of 0 shows that the group
    // removed them.
    EXPECT_EQ(lua_gettop(L), 0);

    calls().clear();
    // This replaces only the field named _G; the state's real globals table stays. The group then
    // runs no row, yet still returns 1.
    ASSERT_EQ(luaL_dostring(L, "_G = 5"), 0);
    EXPECT_EQ(runLuaRegistrationGroup(L, rows), 1);
    EXPECT_TRUE(calls().empty()) << "no global table, nothing registered";
    EXPECT_EQ(lua_gettop(L), 0);
    lua_close(L);
}

TEST(LuaModuleRegister, EveryNewStateGetsTheBuiltModules)
{
    // Called once, before the loop, so the second engine must get its modules without another
    // call.
    registerLuaModules();
    for (int round = 0; round < 2; ++round) {
        LuaEngine* engine = LuaEngine::getInstance();
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine->executeString("return type(ScriptHandlerMgr) == 'table' and "
                                        "type(gx.AssetsManagerEx.getInstance) == 'function' and "
                                        "type(package.preload['socket.http']) == 'function' and "
                                        "type(package.preload['socket.core']) == 'function'"),
                  1)
            << "round " << round;
        // Deleting the engine makes the next round's getInstance build a new one with a new state.
        delete engine;
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
}

using LuaCoreManualTest = test::LuaClassTest;

TEST_F(LuaCoreManualTest, CorePatchesSkipAbsentClassesAndLeaveSceneAlone)
{
    const char* countScene = "local n = 0 for _ in pairs(gx.Scene) do n = n + 1 end return n";
    const std::string before = run(countScene);
    EXPECT_EQ(register_core_manual_extensions(L), 0);
    EXPECT_EQ(lua_gettop(L), 0);
    // The count changes if the patches add a key to gx.Scene or remove one.
    EXPECT_EQ(run(countScene), before);
    EXPECT_EQ(register_core_manual_extensions(nullptr), 0);
}

} // namespace
} // namespace gx
