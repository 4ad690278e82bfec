// The older scene reader of module gxs from scripts: the singleton handle cut off by destroyInstance, the attach
// type as a number with its default, a tree read from a JSON scene file, and nil for a file of another kind.
#include "gx/studio/loader/scene_reader.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace gx {
namespace {

// Checks the scene reader of module gxs against its manifest entries and from Lua, where rows load
// small scene files and compare the text they return. The rows share the global r, so a later row
// sees the reader as the earlier loads left it.
class LuaGxsSceneReaderTest : public test::LuaBindingTest
{
protected:
    void TearDown() override
    {
        run("r = nil collectgarbage()");
        // Comes after the script has dropped r, and gives the next test a new reader without this
        // one's nodes.
        studio::SceneReader::destroyInstance();
        LuaBindingTest::TearDown();
    }
};

TEST(LuaGxsSceneReaderManifest, EntriesAndCountTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXS_MANIFEST);
    test::ManifestIndex index = test::indexManifest(manifest);
    EXPECT_EQ(index.keysOf["gxs.SceneReader"],
              (std::vector<std::string>{"setTarget", "createNodeWithSceneFile", "getAttachComponentType",
                                        "getNodeByTag", "destroyInstance", "sceneReaderVersion", "getInstance"}));
    // createNodeWithSceneFile accepts 1 or 2 arguments because the attach type may be left out;
    // its count text states 1.
    test::expectStatedEntries(index, {
        {"gxs.SceneReader:createNodeWithSceneFile", "lua_gx_studio_SceneReader_createNodeWithSceneFile",
         "gxs.SceneReader:createNodeWithSceneFile", 1, "SpaceNewline", {1, 2}},
        {"gxs.SceneReader:getInstance", "lua_gx_studio_SceneReader_getInstance", "gxs.SceneReader:getInstance", 0,
         "NewlineSpace", {0}},
    });
}

TEST_F(LuaGxsSceneReaderTest, ReaderEntries)
{
    const std::string folder = ::testing::TempDir() + "gxs_scene_reader/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    // The root has tag 1 and its child tag 4; different tags let the rows tell which node a lookup
    // found.
    std::ofstream(folder + "scene.json") << R"({"classname": "GXNode", "objecttag": 1, "gameobjects": [
        {"classname": "GXNode", "name": "child", "objecttag": 4}]})";
    // The content is valid JSON, so the nil expected for this file comes from its extension.
    std::ofstream(folder + "scene.txt") << "{}";
    run("dir = '" + folder + "' r = gxs.SceneReader:getInstance()");
    // After the failed load of scene.txt, tag 1 gives nil although the earlier scenes had a root
    // with that tag: a refused file also ends lookups in the previous tree. The last row keeps the
    // old handle across destroyInstance to show that it reports an error once its reader is gone.
    expectRows({
        {"return rawequal(r, gxs.SceneReader:getInstance()) and tolua.type(r)", "gxs.SceneReader"},
        {"return gxs.SceneReader:sceneReaderVersion()", "1.0.0.0"},
        {"local n = r:createNodeWithSceneFile(dir .. 'scene.json') "
         "return tolua.type(n) .. ' ' .. n:getTag() .. ' ' .. r:getNodeByTag(4):getName()",
         "gx.Node 1 child"},
        {"return tostring(r:createNodeWithSceneFile(dir .. 'scene.json', 1) ~= nil) .. ' ' .. "
         "r:getAttachComponentType()",
         "true 0"},
        {"return tostring(r:createNodeWithSceneFile(dir .. 'scene.txt')) .. ' ' .. tostring(r:getNodeByTag(1))",
         "nil nil"},
        {"local old = r gxs.SceneReader:destroyInstance() r = gxs.SceneReader:getInstance() "
         "return select(2, pcall(old.getAttachComponentType, old))",
         "invalid 'cobj' in function 'lua_gx_studio_SceneReader_getAttachComponentType'"},
    });
}

} // namespace
} // namespace gx
