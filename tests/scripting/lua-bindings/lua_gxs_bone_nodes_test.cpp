// The bone nodes, skeletons and extension-data components of module gxs from scripts: overload choice, table
// arguments and results, refused and malformed arguments, and objects made by new.
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// Drives the bone and skeleton bindings with short Lua chunks and compares what each returns, or
// the error text it raises, with an expected string. The fixture builds one small skeleton in
// script globals, and the chunks of a test run in order on it, so a row often starts from the
// state the row above left behind. The manifest test stands apart: it needs no script state and
// checks the registered names and stated argument counts that the error rows later show at run
// time.
class LuaGxsBoneNodesTest : public test::LuaBindingTest
{
protected:
    // Leaves red shown and blue hidden, the starting point for the rows about skins. The names are
    // global because later chunks must reach the same objects.
    void SetUp() override
    {
        // The base fixture goes first, because run is used right after it.
        LuaBindingTest::SetUp();
        // A skeleton with an arm bone of two skins named "red" and "blue", held by the script.
        run("s = gxs.SkeletonNode:create() s:retain() arm = gxs.BoneNode:create() arm:setName('arm') s:addChild(arm) "
            "red = gx.Node:create() red:setName('red') blue = gx.Node:create() blue:setName('blue') "
            "arm:addSkin(red, true) arm:addSkin(blue, false)");
    }

    // Undoes the script side in the reverse order of SetUp, so the clean-up chunk runs before the
    // base fixture is torn down.
    void TearDown() override
    {
        // The release pairs with the retain in SetUp and has to come while s still refers to the
        // skeleton. Clearing the globals before collectgarbage lets the collector take their Lua
        // objects.
        run("s:release() s = nil arm = nil red = nil blue = nil collectgarbage()");
        LuaBindingTest::TearDown();
    }
};

TEST(LuaGxsBoneNodesManifest, OverloadsAndCountTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXS_MANIFEST);
    test::ManifestIndex index = test::indexManifest(manifest);
    // Vectors compare by order as well as content, so moving an entry fails this just as a missing
    // one does. The list holds the class's own entries: getRootSkeletonNode, which scripts also
    // call on a skeleton, is not among them.
    EXPECT_EQ(index.keysOf["gxs.SkeletonNode"],
              (std::vector<std::string>{"new", "getBoneNode", "changeSkins", "addSkinGroup", "getAllSubBonesMap",
                                        "create"}));
    // The stated number is what the error text reports, not the full set of accepted counts:
    // addSkin takes three or two arguments but reports 2. The shape word fixes how that text ends,
    // so displaySkin closes with a space and a newline, while BoneNode:create closes right after
    // the number.
    test::expectStatedEntries(index, {
        {"gxs.BoneNode:displaySkin", "lua_gx_studio_BoneNode_displaySkin", "gxs.BoneNode:displaySkin", 2,
         "SpaceNewline", {2, 2}},
        {"gxs.BoneNode:addSkin", "lua_gx_studio_BoneNode_addSkin", "gxs.BoneNode:addSkin", 2, "SpaceNewline",
         {3, 2}},
        {"gxs.BoneNode:create", "lua_gx_studio_BoneNode_create", "gxs.BoneNode:create", 0, "Bare", {1, 0}},
        {"gxs.SkeletonNode:changeSkins", "lua_gx_studio_SkeletonNode_changeSkins", "gxs.SkeletonNode:changeSkins",
         1, "SpaceNewline", {1, 1}},
        {"gxs.SkeletonNode:create", "lua_gx_studio_SkeletonNode_create", "gxs.SkeletonNode:create", 0,
         "NewlineSpace", {0}},
        {"gxs.ComExtensionData:createInstance", "lua_gx_studio_ComExtensionData_createInstance",
         "gxs.ComExtensionData:createInstance", 0, "NewlineSpace", {0}},
    });
}

// Which skins are shown, by name, in list order.
constexpr const char* kShown = "local function shown(b) local out = {} for _, n in ipairs(b:getVisibleSkins()) do "
                               "out[#out + 1] = n:getName() end return table.concat(out, ',') end ";

// The last flag decides whether other skins are hidden. With true, blue alone stays shown; the
// next row passes false for red, which joins it and gives red,blue. List order follows the adding
// of skins, not the order in which they were shown.
TEST_F(LuaGxsBoneNodesTest, SkinsSwitchThroughEveryOverload)
{
    // A Lua local ends with its chunk, so the helper is put in front of each chunk that needs it.
    // The std::string is what makes joining it to a literal with + possible.
    const std::string shown = kShown;
    // Row order matters here. The first 'warm' group maps arm to red, and adding 'warm' again with
    // blue does not replace it, so the last row still shows red. A map may name a bone the
    // skeleton lacks, as leg does, and the other pairs still apply.
    expectRows({
        {shown + "arm:displaySkin('blue', true) return shown(arm)", "blue"},
        {shown + "arm:displaySkin(red, false) return shown(arm)", "red,blue"},
        // nil reads as a name: the empty one, which no skin has.
        {shown + "arm:displaySkin(nil, true) return shown(arm)", ""},
        {"return arm:displaySkin(red)",
         "gxs.BoneNode:displaySkin has wrong number of arguments: 1, was expecting 2 \n"},
        {shown + "arm:displaySkin(red, true) arm:addSkin(gx.Node:create(), true) return #arm:getVisibleSkins()",
         "2"},
        {shown + "local n = gx.Node:create() n:setName('new') arm:addSkin(n, true, true) return shown(arm)", "new"},
        {"return arm:addSkin(red, true, true, 1)",
         "gxs.BoneNode:addSkin has wrong number of arguments: 4, was expecting 2 \n"},
        {"return arm:addSkin(nil, true)", "invalid arguments in function 'lua_gx_studio_BoneNode_addSkin'"},
        {"return arm:addSkin(nil, true, false)", "invalid arguments in function 'lua_gx_studio_BoneNode_addSkin'"},
        // Skin groups and maps of bone names to skin names.
        {shown + "s:addSkinGroup('warm', {arm = 'red'}) s:changeSkins('warm') return shown(arm)", "red"},
        {shown + "s:changeSkins({arm = 'blue', leg = 'red'}) return shown(arm)", "blue"},
        {"return s:changeSkins('warm', 1)",
         "gxs.SkeletonNode:changeSkins has wrong number of arguments: 2, was expecting 1 \n"},
        {shown + "s:addSkinGroup('warm', {arm = 'blue'}) s:changeSkins('warm') return shown(arm)", "red"},
    });
}

// Fields left out of a colour table read as 0, alpha included, so {r = 0.5} comes back as 0.5 0 0
// 0. Whole-number setters cut toward zero: 12.9 becomes 12 and -3.7 becomes -3.
TEST_F(LuaGxsBoneNodesTest, TablesInAndOut)
{
    // The rawequal check shows that a bone in a result table is the very object the script already
    // holds. The bone added under arm raises getAllSubBones to 2, since that call also counts
    // bones below the direct children.
    expectRows({
        {"local m = s:getAllSubBonesMap() return tolua.type(m.arm) .. ' ' .. tostring(rawequal(m.arm, arm))",
         "gxs.BoneNode true"},
        {"return tolua.type(s:getBoneNode('arm')) .. ' ' .. tostring(s:getBoneNode('leg'))", "gxs.BoneNode nil"},
        {"return tolua.type(arm:getRootSkeletonNode()) .. ' ' .. #s:getChildBones() .. ' ' .. #arm:getSkins()",
         "gxs.SkeletonNode 1 2"},
        {"local b = gxs.BoneNode:create() arm:addChild(b) return #s:getAllSubBones() .. ' ' .. #s:getAllSubSkins()",
         "2 2"},
        {"arm:setDebugDrawColor({r = 0.5}) local c = arm:getDebugDrawColor() "
         "return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a",
         "0.5 0 0 0"},
        {"arm:setBlendFunc({src = 1, dst = 771}) local b = arm:getBlendFunc() "
         "return b.src .. ' ' .. b.dst",
         "1 771"},
        {"arm:setDebugDrawLength(12.9) arm:setDebugDrawWidth(-3.7) "
         "return arm:getDebugDrawLength() .. ' ' .. arm:getDebugDrawWidth()",
         "12 -3"},
        {"arm:setDebugDrawEnabled(true) return tostring(arm:isDebugDrawEnabled())", "true"},
        {"local r = arm:getVisibleSkinsRect() return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height",
         "0 0 0 0"},
        {"return tolua.type(gxs.BoneNode:create(30)) .. ' ' .. gxs.BoneNode:create(30):getDebugDrawLength()",
         "gxs.BoneNode 30"},
        {"return gxs.BoneNode:create('x')", "gxs.BoneNode:create has wrong number of arguments: 1, was expecting 0"},
    });
}

// A map with a key or value of the wrong type raises an error instead of being taken in part.
// Changing to the refused group 'g' afterwards leaves red shown.
TEST_F(LuaGxsBoneNodesTest, BadNameMapsStoreNothing)
{
    const std::string shown = kShown;
    expectRows({
        {"return s:changeSkins({[1] = true})", "ASSERT FAILED ON LUA EXECUTE: string type is needed"},
        {"return s:addSkinGroup('g', {arm = {}})", "ASSERT FAILED ON LUA EXECUTE: string type is needed"},
        {shown + "arm:displaySkin('red', true) s:changeSkins('g') return shown(arm)", "red"},
        {"return s:addSkinGroup('g')", "gxs.SkeletonNode:addSkinGroup has wrong number of arguments: 1, was expecting 2 \n"},
    });
}

// Objects from new start in a usable state: a skeleton is its own root, while a bone outside any
// skeleton has none. The custom property keeps its embedded zero byte, so its length is 3, not the
// 1 a C string would give. Count errors from new carry the class name twice instead of the word
// new.
TEST_F(LuaGxsBoneNodesTest, ObjectsMadeByNew)
{
    expectRows({
        {"local m = gxs.SkeletonNode:new():getAllSubBonesMap() return type(m) .. ' ' .. tostring(next(m))",
         "table nil"},
        {"local b = gxs.BoneNode:new() local f = b:getBlendFunc() return #b:getSkins() .. ' ' .. #b:getChildBones() "
         ".. ' ' .. tostring(b:getRootSkeletonNode()) .. ' ' .. f.src .. ' ' .. f.dst",
         "0 0 nil 770 771"},
        {"local k = gxs.SkeletonNode:new() return rawequal(k:getRootSkeletonNode(), k)", "true"},
        {"local c = gxs.ComExtensionData:new() c:setActionTag(7) return c:getActionTag() .. ' ' .. c:getName()",
         "7 ComExtensionData"},
        {"local c = gxs.ComExtensionData:createInstance() return tolua.type(c) .. ' ' .. c:getActionTag()",
         "gxs.ComExtensionData 0"},
        {"local c = gxs.ComExtensionData:create() local before = c:getCustomProperty() "
         "c:setCustomProperty('a\\0b') local p = c:getCustomProperty() return #before .. ' ' .. #p",
         "0 3"},
        {"return gxs.BoneNode:new(1)", "gxs.BoneNode:BoneNode has wrong number of arguments: 1, was expecting 0 \n"},
    });
}

} // namespace
} // namespace gx
