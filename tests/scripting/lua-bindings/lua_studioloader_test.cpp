// gx.StudioLoader from scripts: the manifest's names and counts, the texts every generated entry raises, the shared
// loader against one made by new (which Lua frees), and the hand-written createNode, whose function sees every node
// the load makes and whose id the root then owns, and createTimeline.
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_studioloader_auto.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/studio/loader/studio_loader.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/studio/scene_writer.h"
#include "tests/studio/timeline_writer.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

test::Common named(const std::string& name)
{
    test::Common c;
    c.name = name;
    return c;
}

class LuaStudioLoaderTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        StudioLoader::destroyInstance();
        // root holds a (which holds a1) and b; the file's action lasts 30 frames.
        test::ActionPlan plan;
        plan.duration = 30;
        m_folder.write("scene.gsb",
                       test::actionSceneBytes(plan, test::nodeEntry(named("root"),
                                                                    {test::nodeEntry(named("a"), {test::nodeEntry(named("a1"))}),
                                                                     test::nodeEntry(named("b"))})));
        m_folder.write("broken.gsb", "not a scene file");
        run("dir = '" + m_folder.path() + "' " +
            "function handlers() local n = 0 for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) "
            "do n = n + 1 end return n end");
    }

    void TearDown() override
    {
        run("dir = nil handlers = nil seen = nil root = nil old = nil collectgarbage()");
        StudioLoader::destroyInstance();
        LuaBindingTest::TearDown();
    }

    test::TempDir m_folder;
};

TEST(LuaStudioLoaderManifest, NamesOrderAndCounts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_STUDIOLOADER_MANIFEST);
    EXPECT_STREQ(manifest["table"].GetString(), "gx");
    EXPECT_STREQ(manifest["register"].GetString(), "register_studioloader_bindings");
    test::ManifestIndex index = test::indexManifest(manifest);
    EXPECT_EQ(index.keysOf["gx.StudioLoader"],
              (std::vector<std::string>{"new", "createNodeFromJson", "createNodeWithFlatBuffersFile", "loadNodeWithFile",
                                        "bindCallback", "setJsonPath", "init", "loadNodeWithContent",
                                        "isRecordJsonPath", "getJsonPath", "setRecordJsonPath",
                                        "createNodeWithFlatBuffersForSimulator", "destroyInstance",
                                        "createNodeWithVisibleSize", "getInstance"}));
    test::expectStatedEntries(index, {
        {"gx.StudioLoader:new", "lua_gx_studioloader_StudioLoader_constructor", "gx.StudioLoader:StudioLoader", 0,
         "SpaceNewline", {0}},
        {"gx.StudioLoader:bindCallback", "lua_gx_studioloader_StudioLoader_bindCallback",
         "gx.StudioLoader:bindCallback", 4, "SpaceNewline", {4}},
        {"gx.StudioLoader:createNodeWithVisibleSize", "lua_gx_studioloader_StudioLoader_createNodeWithVisibleSize",
         "gx.StudioLoader:createNodeWithVisibleSize", 1, "Bare", {2, 1}},
        {"gx.StudioLoader:getInstance", "lua_gx_studioloader_StudioLoader_getInstance",
         "gx.StudioLoader:getInstance", 0, "NewlineSpace", {0}},
    });
}

TEST_F(LuaStudioLoaderTest, EveryEntryRaisesItsOwnTexts)
{
    const auto registerModules = [](lua_State* state) {
        register_core_bindings(state);
        register_ui_bindings(state);
        register_studioloader_bindings(state);
    };
    test::expectEveryEntryRaisesItsOwnTexts(
        L, GX_LUA_STUDIOLOADER_MANIFEST, registerModules, [this](const std::string& s) { return outcome(s); },
        {{"gx.StudioLoader", "gx.StudioLoader:new()"}});
}

// The shared loader, its settings and its end; a loader made by new keeps settings of its own and is Lua's to free.
TEST_F(LuaStudioLoaderTest, SharedAndOwnLoaders)
{
    expectRows({
        {"return rawequal(gx.StudioLoader:getInstance(), gx.StudioLoader:getInstance())", "true"},
        {"local l = gx.StudioLoader:getInstance() return rawequal(l:setJsonPath('ui/'), l) and l:getJsonPath()", "ui/"},
        {"local l = gx.StudioLoader:getInstance() l:setRecordJsonPath(false) return l:isRecordJsonPath()", "false"},
        {"old = gx.StudioLoader:getInstance() local r = gx.StudioLoader:destroyInstance() "
         "local l = gx.StudioLoader:getInstance() "
         "return tostring(rawequal(r, gx.StudioLoader)) .. ' ' .. tostring(l:isRecordJsonPath()) .. ' [' .. "
         "l:getJsonPath() .. ']'",
         "true true []"},
        {"return old:getJsonPath()", "invalid 'cobj' in function 'lua_gx_studioloader_StudioLoader_getJsonPath'"},
        {"local n = gx.StudioLoader:new() n:setJsonPath('mine/') n:setRecordJsonPath(false) "
         "local s = gx.StudioLoader:getInstance() return tolua.type(n) .. ' ' .. tostring(rawequal(n, s)) .. ' ' .. "
         "n:getJsonPath() .. ' [' .. s:getJsonPath() .. '] ' .. tostring(s:isRecordJsonPath())",
         "gx.StudioLoader false mine/ [] true"},
        {"local weak = setmetatable({}, {__mode = 'k'}) weak[gx.StudioLoader:new()] = true collectgarbage() "
         "collectgarbage() return next(weak) == nil",
         "true"},
        // Still held when the state closes (TearDown leaves it): the close frees it.
        {"kept = gx.StudioLoader:new() kept:setJsonPath('k/') return kept:getJsonPath()", "k/"},
        // The form with a function cannot take one: it loads nothing and names the one-argument form.
        {"return gx.StudioLoader:createNodeWithVisibleSize(dir .. 'scene.gsb', function() end)",
         "gx.StudioLoader:createNodeWithVisibleSize has wrong number of arguments: 2, was expecting 1"},
        {"local n = gx.StudioLoader:createNodeWithVisibleSize(dir .. 'scene.gsb') "
         "return tolua.type(n) .. ' ' .. n:getName() .. ' ' .. n:getChildrenCount()",
         "gx.Node root 2"},
        {"return gx.StudioLoader:new():createNodeWithFlatBuffersFile(dir .. 'scene.gsb'):getName()", "root"},
        {"return tostring(gx.StudioLoader:new():createNodeWithFlatBuffersFile(dir .. 'broken.gsb'))", "nil"},
        // A project file that does not convert.
        {"return tostring(gx.StudioLoader:new():createNodeWithFlatBuffersForSimulator(dir .. 'broken.gsb'))", "nil"},
        {"local l = gx.StudioLoader:new() l:init() "
         "return l:loadNodeWithContent('{\"nodeTree\": {\"classname\": \"Node\", \"options\": {\"x\": 7}}}')"
         ":getPositionX()",
         "7"},
    });
}

TEST_F(LuaStudioLoaderTest, BindCallbackRefusals)
{
    run("w = gxui.Widget:create() w:retain() h = gx.Node:create() h:retain()");
    expectRows({
        {"return gx.StudioLoader:getInstance():bindCallback('onTap', 'Click', w, nil)", "false"},
        {"return gx.StudioLoader:getInstance():bindCallback('', 'Click', w, h)", "false"},
        // A node that offers no callbacks.
        {"return gx.StudioLoader:getInstance():bindCallback('onTap', 'Click', w, h)", "false"},
        {"return gx.StudioLoader:getInstance():bindCallback('onTap', 'Click', nil, h)",
         "invalid arguments in function 'lua_gx_studioloader_StudioLoader_bindCallback'"},
    });
    run("w:release() h:release() w = nil h = nil");
}

TEST_F(LuaStudioLoaderTest, CreateNodeShowsEveryLoadedNodeToTheFunction)
{
    run("before = handlers() seen = {} "
        "root = gx.StudioLoader:createNode(dir .. 'scene.gsb', function(n) "
        "seen[#seen + 1] = tolua.type(n) .. ' ' .. n:getName() end)");
    expectRows({
        // Each node after its subtree, the root last and not shown: the loader calls during createNode.
        {"return root:getName() .. ': ' .. table.concat(seen, ',')", "root: gx.Node a1,gx.Node a,gx.Node b"},
        {"return handlers() - before", "1"},
        {"return tolua.type(gx.StudioLoader:createNode(dir .. 'scene.gsb'))", "gx.Node"},
    });
    auto* root = global<Node>("root");
    ASSERT_NE(root, nullptr);
    EXPECT_NE(ScriptHandlerMgr::getInstance()->getObjectHandler(
                  static_cast<Ref*>(root), ScriptHandlerMgr::HandlerType::EVENT_CUSTOM_BEGAN),
              0);
    // The root owns the function: it goes when the root dies.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(outcome("return handlers() - before"), "0");
    // No node: the id is released at once.
    EXPECT_EQ(outcome("local r1 = gx.StudioLoader:createNode(dir .. 'broken.gsb', print) "
                      "local r2 = gx.StudioLoader:createNode(dir .. 'missing.gsb', print) "
                      "return tostring(r1) .. ' ' .. tostring(r2) .. ' ' .. (handlers() - before)"),
              "nil nil 0");
    // A failing function is reported and the load goes on.
    test::LogCapture log;
    EXPECT_EQ(outcome("return gx.StudioLoader:createNode(dir .. 'scene.gsb', function(n) error('boom') end)"
                      ":getChildrenCount()"),
              "2");
    EXPECT_NE(log.text().find("boom"), std::string::npos) << log.text();
    // The function may destroy the shared loader: the load finishes on it, and the next call gets a new one.
    EXPECT_EQ(outcome("old = gx.StudioLoader:getInstance() local names = {} "
                      "local r = gx.StudioLoader:createNode(dir .. 'scene.gsb', function(n) "
                      "names[#names + 1] = n:getName() gx.StudioLoader:destroyInstance() end) "
                      "return r:getName() .. ' ' .. table.concat(names, ',') .. ' ' .. "
                      "tostring(rawequal(old, gx.StudioLoader:getInstance()))"),
              "root a1,a,b false");
    EXPECT_EQ(outcome("return old:getJsonPath()"),
              "invalid 'cobj' in function 'lua_gx_studioloader_StudioLoader_getJsonPath'");
    run("before = nil");
}

TEST_F(LuaStudioLoaderTest, CreateNodeAndCreateTimelineTexts)
{
    expectRows({
        {"return gx.StudioLoader:createNode()",
         "gx.StudioLoader:createNode has wrong number of arguments: 0, was expecting 1"},
        {"return gx.StudioLoader:createNode(dir .. 'scene.gsb', print, 3)",
         "gx.StudioLoader:createNode has wrong number of arguments: 3, was expecting 1"},
        {"return gx.StudioLoader:createNode({})",
         "gx.StudioLoader:createNode has wrong number of arguments: 1, was expecting 1"},
        {"return gx.StudioLoader:createNode({}, print)",
         "gx.StudioLoader:createNode has wrong number of arguments: 2, was expecting 1"},
        {"return gx.StudioLoader:createNode(dir .. 'scene.gsb', 5)",
         "error in function 'lua_gx_studioloader_StudioLoader_createNode'.\n     argument #3 is 'number'; "
         "'[not function]' expected.\n"},
        {"return gx.StudioLoader.createNode(dir .. 'scene.gsb')",
         "error in function 'lua_gx_studioloader_StudioLoader_createNode'.\n     argument #1 is 'string'; "
         "'gx.StudioLoader' expected.\n"},
        // A number names the file of its text.
        {"return tostring(gx.StudioLoader:createNode(5))", "nil"},
        {"local t = gx.StudioLoader:createTimeline(dir .. 'scene.gsb') return tolua.type(t) .. ' ' .. t:getDuration()",
         "gxs.ActionTimeline 30"},
        {"return tostring(gx.StudioLoader:createTimeline(dir .. 'missing.gsb'))", "nil"},
        {"return select('#', gx.StudioLoader:createTimeline({}))", "0"},
        {"return gx.StudioLoader:createTimeline()",
         "gx.StudioLoader:createTimeline has wrong number of arguments: 0, was expecting 1\n "},
        {"return gx.StudioLoader.createTimeline(5)",
         "error in function 'lua_gx_StudioLoader_createTimeline'.\n     argument #1 is 'number'; "
         "'gx.StudioLoader' expected.\n"},
    });
}

} // namespace
} // namespace gx
