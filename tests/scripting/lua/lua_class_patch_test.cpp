#include "gx/scripting/lua/lua_class_patch.h"

#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

namespace gx {
namespace {

using test::LuaTestLayer;
using test::LuaTestNode;
using test::LuaTestPlain;
using test::LuaTestSprite;

int firstName(lua_State* L)
{
    lua_pushliteral(L, "first hand-written");
    return 1;
}

int secondName(lua_State* L)
{
    lua_pushliteral(L, "second hand-written");
    return 1;
}

int s_depth = 0;

int getDepth(lua_State* L)
{
    lua_pushinteger(L, s_depth);
    return 1;
}

int setDepth(lua_State* L)
{
    s_depth = static_cast<int>(lua_tointeger(L, 2));
    return 0;
}

int s_collected = 0;

void countingCollector(void* object)
{
    ++s_collected;
    luaCollectorDelete<LuaTestPlain>(object);
}

using LuaClassPatchTest = test::LuaClassTest;

TEST_F(LuaClassPatchTest, LaterFunctionsWinAndSubclassesSeeThem)
{
    auto* node = new LuaTestNode("node");
    auto* layer = new LuaTestLayer("layer");
    auto* sprite = new LuaTestSprite("sprite");
    pushAs("node", node, "gx.Node");
    pushAs("layer", layer, "gx.Layer");
    pushAs("sprite", sprite, "gx.Sprite");
    ASSERT_EQ(run("return layer:getName()"), "layer") << "the registered function, before patching";

    luaPatchClasses(L, {
                           {"gx.Missing", {{"getName", firstName}}},
                           {"gx.Node", {{"getName", firstName}, {"getName", secondName}}},
                       });
    EXPECT_EQ(lua_gettop(L), 0);
    EXPECT_EQ(run("return node:getName()"), "second hand-written");
    EXPECT_EQ(run("return layer:getName()"), "second hand-written");
    EXPECT_EQ(run("return sprite:getName()"), "sprite sprite") << "a subclass's own function stays";
    EXPECT_EQ(run("return tostring(debug.getregistry()['gx.Missing'])"), "nil") << "absent classes are not made";

    node->release();
    layer->release();
    sprite->release();
}

TEST_F(LuaClassPatchTest, VariablesAndCollectorsGoWhereTolua_ReadsThem)
{
    auto* layer = new LuaTestLayer("layer");
    pushAs("layer", layer, "gx.Layer");
    ASSERT_EQ(run("return type(rawget(gx.Layer, '.get'))"), "nil");

    LuaClassPatch patch{"gx.Layer", {}, {{"depth", getDepth, setDepth}, {"readOnly", getDepth, nullptr}}};
    EXPECT_TRUE(luaPatchClass(L, patch));
    EXPECT_EQ(run("return type(rawget(gx.Layer, '.get')) .. type(rawget(gx.Layer, '.set'))"), "tabletable");
    EXPECT_EQ(run("layer.depth = 12 return layer.depth + layer.readOnly"), "24");
    EXPECT_EQ(s_depth, 12);
    EXPECT_EQ(run("return tostring(rawget(rawget(gx.Layer, '.set'), 'readOnly'))"), "nil");

    s_collected = 0;
    LuaTestPlain::destroyed() = 0;
    EXPECT_TRUE(luaPatchClass(L, {"gx.Plain", {}, {}, countingCollector}));
    luaPushOwned(L, new LuaTestPlain(), "gx.Plain");
    lua_pop(L, 1);
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(s_collected, 1);
    EXPECT_EQ(LuaTestPlain::destroyed(), 1);

    EXPECT_FALSE(luaPatchClass(L, {"gx.Missing", {}, {{"depth", getDepth, setDepth}}}));
    EXPECT_FALSE(luaPatchClass(nullptr, patch));
    layer->release();
}

} // namespace
} // namespace gx
