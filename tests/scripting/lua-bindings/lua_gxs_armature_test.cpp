// The armature classes of module gxs from scripts: records made and filled, tweens and display managers driven, the
// hero file loaded, played and listened to, asynchronous loading with its progress, overload and default choices
// with their count texts, and nil records, bones, tracks and indexes refused or answered with nil.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/base/scheduler.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/studio/armature_fixture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/scheduler_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace gx {
namespace {

using namespace std::chrono_literals;

// Reads only the manifest, so it needs neither a Lua state nor a screen and does not use the
// fixture below.
TEST(LuaGxsArmatureManifest, OverloadsDefaultsAndCountTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXS_MANIFEST);
    test::ManifestIndex index = test::indexManifest(manifest);
    // The comparison is of whole vectors, so the order of the keys counts as well as their names.
    // No retain is among them, which TweensAndDisplayManagers checks again from a script.
    EXPECT_EQ(index.keysOf["gxs.Tween"], (std::vector<std::string>{"new", "getAnimation", "gotoAndPause", "play",
                                                                    "gotoAndPlay", "init", "setAnimation", "create"}));
    // Each entry gives the script name, the C function, the name shown in count errors, the count
    // those errors state, how they end, and the argument counts of the overloads in order.
    // "SpaceNewline" ends in a space and a newline, "NewlineSpace" the other way round, and "Bare"
    // has nothing after the number. The stated count need not cover all that is accepted:
    // gxs.Armature:create says 2 but also takes 0 or 1. Repeated counts, as in {2, 2}, are
    // overloads told apart by type.
    test::expectStatedEntries(index, {
        {"gxs.ArmatureAnimation:play", "lua_gx_studio_ArmatureAnimation_play", "gxs.ArmatureAnimation:play", 1,
         "SpaceNewline", {1, 2, 3}},
        {"gxs.ArmatureAnimation:playWithNames", "lua_gx_studio_ArmatureAnimation_playWithNames",
         "gxs.ArmatureAnimation:playWithNames", 1, "SpaceNewline", {1, 2, 3}},
        {"gxs.ArmatureAnimation:create", "lua_gx_studio_ArmatureAnimation_create", "gxs.ArmatureAnimation:create", 1,
         "NewlineSpace", {1}},
        {"gxs.ArmatureDataManager:addArmatureFileInfo", "lua_gx_studio_ArmatureDataManager_addArmatureFileInfo",
         "gxs.ArmatureDataManager:addArmatureFileInfo", 1, "SpaceNewline", {3, 1}},
        {"gxs.ArmatureDataManager:addArmatureData", "lua_gx_studio_ArmatureDataManager_addArmatureData",
         "gxs.ArmatureDataManager:addArmatureData", 2, "SpaceNewline", {2, 3}},
        {"gxs.ArmatureDataManager:getInstance", "lua_gx_studio_ArmatureDataManager_getInstance",
         "gxs.ArmatureDataManager:getInstance", 0, "NewlineSpace", {0}},
        {"gxs.Armature:create", "lua_gx_studio_Armature_create", "gxs.Armature:create", 2, "Bare", {1, 0, 2}},
        {"gxs.Armature:init", "lua_gx_studio_Armature_init", "gxs.Armature:init", 1, "SpaceNewline", {2, 1}},
        {"gxs.Armature:new", "lua_gx_studio_Armature_constructor", "gxs.Armature:Armature", 0, "SpaceNewline", {0}},
        {"gxs.Bone:addDisplay", "lua_gx_studio_Bone_addDisplay", "gxs.Bone:addDisplay", 2, "SpaceNewline", {2, 2}},
        {"gxs.Bone:create", "lua_gx_studio_Bone_create", "gxs.Bone:create", 0, "Bare", {1, 0}},
        {"gxs.Skin:create", "lua_gx_studio_Skin_create", "gxs.Skin:create", 0, "Bare", {1, 0}},
        {"gxs.DisplayManager:containPoint", "lua_gx_studio_DisplayManager_containPoint",
         "gxs.DisplayManager:containPoint", 1, "SpaceNewline", {2, 1}},
        {"gxs.DisplayData:changeDisplayToTexture", "lua_gx_studio_DisplayData_changeDisplayToTexture",
         "gxs.DisplayData:changeDisplayToTexture", 1, "NewlineSpace", {1}},
    });
}

class LuaGxsArmatureTest : public test::LuaScreenTest
{
protected:
    void SetUp() override
    {
        LuaScreenTest::SetUp();
        GX_REQUIRE_GL(openScreen(64, 64));
        // One description, one frame list and one 8 by 8 white image make up the whole hero; the
        // tests load them by bare file name.
        m_files.write("hero.json", test::heroJson("1.2"));
        m_files.write("hero.plist", test::heroPlist());
        m_files.write("hero.png", test::rgbaPng(8, 8, [](int, int) { return Color4B::WHITE; }));
        // Lets 'hero.json' and 'b/hero.json' be found in the temporary folder without full paths
        // in the scripts.
        FileUtils::getInstance()->setSearchPaths({m_files.path()});
        // The global m names the current manager. A script that destroys that manager must fetch
        // the new one itself.
        run("m = gxs.ArmatureDataManager:getInstance()");
    }

    void TearDown() override
    {
        // A skipped test has made none of these globals. When they exist, they are dropped and
        // collected before the managers go, so no script value is left over from a destroyed
        // manager.
        if (!IsSkipped())
            run("m = nil hero = nil events = nil progress = nil collectgarbage()");
        // Both are shared by all tests in the process. Destroying them keeps armatures and sprite
        // frames loaded by one test from being found by the next.
        studio::ArmatureDataManager::destroyInstance();
        SpriteFrameCache::destroyInstance();
        LuaScreenTest::TearDown();
    }

    // Steps the script's armature "hero" frame by frame.
    void stepHero(int frames)
    {
        // The script must have retained hero, since this pointer adds no reference of its own.
        auto* hero = global<studio::Armature>("hero");
        // A fatal check in a helper returns from the helper only; the calling test goes on to its
        // next line.
        ASSERT_NE(nullptr, hero);
        // Updates the armature directly by a sixtieth of a second each time, so the number of
        // steps, and not the speed of the machine, decides which events fire.
        for (int i = 0; i < frames; ++i)
            hero->update(1.0f / 60);
    }

    test::TempDir m_files;
};

// Covers the records without loading a file. Each row builds its own objects, so no row depends on
// another.
TEST_F(LuaGxsArmatureTest, RecordsAreMadeFilledAndLookedUp)
{
    // A colour table with only r set gets 0 for g and b but 255 for a, hence "10 0 0 255". New
    // records have an empty name, which is why they are found under ''. Lookups past the end, at
    // -1 or under an unknown name answer nil instead of raising an error. Only the last extension
    // is cut from a display name: a.b.png becomes a.b.
    expectRows({
        {"local c = gxs.BaseData:create():getColor() local d = gxs.BaseData:new():getColor() "
         "return c.r .. c.g .. c.b .. c.a .. ' ' .. d.r .. d.g .. d.b .. d.a",
         "255255255255 255255255255"},
        {"local b = gxs.BaseData:new() b:setColor({r = 10}) local c = b:getColor() "
         "return c.r .. ' ' .. c.g .. ' ' .. c.b .. ' ' .. c.a",
         "10 0 0 255"},
        {"local a = gxs.ArmatureData:create() local before = a:getBoneData('') local b = gxs.BoneData:new() "
         "a:addBoneData(b) return tostring(before) .. ' ' .. tostring(rawequal(a:getBoneData(''), b))",
         "nil true"},
        {"local b = gxs.BoneData:create() b:addDisplayData(gxs.SpriteDisplayData:create()) "
         "return tolua.type(b:getDisplayData(0)) .. ' ' .. tostring(b:getDisplayData(1)) .. ' ' .. "
         "tostring(b:getDisplayData(-1))",
         "gxs.SpriteDisplayData nil nil"},
        {"local t = gxs.MovementBoneData:create() t:addFrameData(gxs.FrameData:new()) "
         "return tolua.type(t:getFrameData(0)) .. ' ' .. tostring(t:getFrameData(99))",
         "gxs.FrameData nil"},
        {"local t = gxs.TextureData:create() t:addContourData(gxs.ContourData:create():addVertex({})) "
         "return tolua.type(t:getContourData(0)) .. ' ' .. tostring(t:getContourData(1))",
         "gxs.ContourData nil"},
        {"local a = gxs.AnimationData:new() local before = a:getMovementCount() a:addMovement(gxs.MovementData:new()) "
         "return before .. ' ' .. a:getMovementCount() .. ' ' .. tostring(a:getMovement('x'))",
         "0 1 nil"},
        {"local mv = gxs.MovementData:create() mv:addMovementBoneData(gxs.MovementBoneData:create()) "
         "return tolua.type(mv:getMovementBoneData('')) .. ' ' .. tostring(mv:getMovementBoneData('arm'))",
         "gxs.MovementBoneData nil"},
        {"return gxs.DisplayData:changeDisplayToTexture('a.b.png') .. ' ' .. "
         "gxs.DisplayData:changeDisplayToTexture('hand.png')",
         "a.b hand"},
        {"return tostring(gxs.BoneData:new():init()) .. ' ' .. tostring(gxs.TextureData:new():init())", "true true"},
        // A frame copies the transform and colour of any record.
        {"local b = gxs.BoneData:create() b:setColor({r = 1, g = 2, b = 3, a = 4}) local f = gxs.FrameData:create() "
         "f:copy(b) return f:getColor().g",
         "2"},
    });
}

// Each call here has the right number of arguments, so the refusal comes from the argument's value
// and not from a count check.
TEST_F(LuaGxsArmatureTest, NilRecordsAreRefused)
{
    // A record of the wrong class is refused with the same text as nil: a BoneData passed to
    // addMovementBoneData is an example. In the Tween:play row only the first of the five
    // arguments is bad, and that is enough.
    expectRows({
        {"return gxs.ArmatureData:create():addBoneData(nil)",
         "invalid arguments in function 'lua_gx_studio_ArmatureData_addBoneData'"},
        {"return gxs.BoneData:create():addDisplayData(nil)",
         "invalid arguments in function 'lua_gx_studio_BoneData_addDisplayData'"},
        {"return gxs.MovementBoneData:create():addFrameData(nil)",
         "invalid arguments in function 'lua_gx_studio_MovementBoneData_addFrameData'"},
        {"return gxs.MovementData:create():addMovementBoneData(nil)",
         "invalid arguments in function 'lua_gx_studio_MovementData_addMovementBoneData'"},
        {"return gxs.AnimationData:create():addMovement(nil)",
         "invalid arguments in function 'lua_gx_studio_AnimationData_addMovement'"},
        {"return gxs.TextureData:create():addContourData(nil)",
         "invalid arguments in function 'lua_gx_studio_TextureData_addContourData'"},
        {"return gxs.FrameData:create():copy(nil)", "invalid arguments in function 'lua_gx_studio_FrameData_copy'"},
        {"return gxs.SpriteDisplayData:create():copy(nil)",
         "invalid arguments in function 'lua_gx_studio_SpriteDisplayData_copy'"},
        {"return gxs.MovementData:create():addMovementBoneData(gxs.BoneData:create())",
         "invalid arguments in function 'lua_gx_studio_MovementData_addMovementBoneData'"},
        {"return gxs.Tween:create(nil)", "invalid arguments in function 'lua_gx_studio_Tween_create'"},
        {"return gxs.Tween:new():init(nil)", "invalid arguments in function 'lua_gx_studio_Tween_init'"},
        {"return gxs.Tween:new():play(nil, 1, 2, 3, 4)", "invalid arguments in function 'lua_gx_studio_Tween_play'"},
        {"return gxs.DisplayManager:create(nil)", "invalid arguments in function 'lua_gx_studio_DisplayManager_create'"},
        {"return gxs.DisplayManager:new():init(nil)",
         "invalid arguments in function 'lua_gx_studio_DisplayManager_init'"},
    });
}

// Mixes objects made by new, which belong to no bone, with ones made for a bone, since both can be
// reached from scripts.
TEST_F(LuaGxsArmatureTest, TweensAndDisplayManagers)
{
    // The second row asks for hero before the file is loaded and again afterwards; only the second
    // armature is used. Its arm's tween shares the armature's animation until nil is set. Tween
    // and ArmatureAnimation offer no retain, so calling it is a call on nil. containPoint takes
    // two numbers or one point table; a single number has an accepted count but fits no overload,
    // so the text says 1 while expecting 1. Three displays are added, yet the list reaches the
    // script as a table of length 0.
    expectRows({
        {"local t = gxs.Tween:create(gxs.Bone:create('b')) return tolua.type(t) .. ' ' .. tostring(t:getAnimation())",
         "gxs.Tween nil"},
        {"local a = gxs.Armature:create('hero') m:addArmatureFileInfo('hero.json') a = gxs.Armature:create('hero') "
         "local t = a:getBone('arm'):getTween() local before = rawequal(t:getAnimation(), a:getAnimation()) "
         "t:setAnimation(nil) return tostring(before) .. ' ' .. tostring(t:getAnimation())",
         "true nil"},
        {"return gxs.Tween:new():play(gxs.MovementBoneData:create(), 1, 2, 3)",
         "gxs.Tween:play has wrong number of arguments: 4, was expecting 5 \n"},
        {"local t = gxs.Tween:new() return tostring(t.retain) .. ' ' .. tostring(gxs.ArmatureAnimation:new().retain)",
         "nil nil"},
        {"return gxs.Tween:new():retain()", "attempt to call method 'retain' (a nil value)"},
        {"local d = gxs.Bone:create('b'):getDisplayManager() for i = 0, 2 do d:addDisplay(gxs.SpriteDisplayData:create(), i) "
         "end return #d:getDecorativeDisplayList() .. ' ' .. type(d:getDecorativeDisplayList())",
         "0 table"},
        {"local d = gxs.Bone:create('b'):getDisplayManager() "
         "return tostring(d:containPoint(10, 20) == d:containPoint({x = 10, y = 20}))",
         "true"},
        {"return gxs.Bone:create('b'):getDisplayManager():containPoint(1)",
         "gxs.DisplayManager:containPoint has wrong number of arguments: 1, was expecting 1 \n"},
        {"return gxs.DisplayManager:new():addDisplay(1, 0)",
         "gxs.DisplayManager:addDisplay has wrong number of arguments: 2, was expecting 2 \n"},
        {"local d = gxs.DisplayManager:create(gxs.Bone:create('b')) d:addDisplay(gxs.Skin:create(), 0) "
         "d:changeDisplayWithIndex(0, true) return tolua.type(d:getDisplayRenderNode()) .. ' ' .. "
         "d:getCurrentDisplayIndex()",
         "gxs.Skin 0"},
        {"local s = gxs.DisplayManager:new():getContentSize() return s.width .. ' ' .. s.height", "0 0"},
    });
}

// Covers entries of Bone together with a few creation errors of BatchNode and Skin, which need no
// loaded hero.
TEST_F(LuaGxsArmatureTest, BoneEntries)
{
    // addDisplay takes nil, and the empty display still fills index 0, so the skin sits at 1 and
    // is the one shown. A blend table without dst gives 0 for it. setBlendFunc answers two
    // arguments with the count text but one of the wrong type with "invalid arguments". The
    // IgnoreMovementBoneData entries word their errors differently: the function name comes first,
    // and self counts as argument #1, so the first real argument is reported as #2.
    expectRows({
        {"return gxs.Bone:create('b'):addDisplay(5, 0)",
         "gxs.Bone:addDisplay has wrong number of arguments: 2, was expecting 2 \n"},
        {"local b = gxs.Bone:create('b') b:addDisplay(nil, 0) b:addDisplay(gxs.Skin:create(), 1) "
         "b:addDisplay(gxs.SpriteDisplayData:create(), 2) b:changeDisplayWithIndex(1, true) "
         "return tolua.type(b:getDisplayRenderNode())",
         "gxs.Skin"},
        {"return gxs.Bone:create('b'):removeFromParent()",
         "gxs.Bone:removeFromParent has wrong number of arguments: 0, was expecting 1 \n"},
        {"local p = gxs.Bone:create('p') local b = gxs.Bone:create('b') p:addChildBone(b) "
         "return tostring(rawequal(b:removeFromParent(true), b)) .. ' ' .. tostring(b:getParentBone())",
         "true nil"},
        {"local b = gxs.Bone:create('b') b:setBlendFunc({src = 770}) local f = b:getBlendFunc() "
         "return f.src .. ' ' .. f.dst",
         "770 0"},
        {"return gxs.Bone:create('b'):setBlendFunc(770, 771)",
         "gxs.Bone:setBlendFunc has wrong number of arguments: 2, was expecting 1 \n"},
        {"return gxs.Bone:create('b'):setBlendFunc(770)",
         "invalid arguments in function 'lua_gx_studio_Bone_setBlendFunc'"},
        {"return table.concat(gxs.Bone:create('b'):getNodeToArmatureTransform(), ',')",
         "1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1"},
        {"return tostring(gxs.Bone:create('b'):getColliderDetector())", "nil"},
        {"return gxs.Bone:create('a', 'b')", "gxs.Bone:create has wrong number of arguments: 2, was expecting 0"},
        {"return gxs.BatchNode:create(1)", "gxs.BatchNode:create has wrong number of arguments: 1, was expecting 0\n "},
        {"return gxs.Skin:createWithSpriteFrameName()",
         "gxs.Skin:createWithSpriteFrameName has wrong number of arguments: 0, was expecting 1\n "},
        {"local p = gxs.Bone:create('p') return rawequal(p:addChildBone(gxs.Bone:create('c')):updateColor(), p)",
         "true"},
        {"local b = gxs.Bone:new() b:init('late') return b:getName() .. ' ' .. tostring(b:getIgnoreMovementBoneData())",
         "late false"},
        {"local b = gxs.Bone:create('b') b:setIgnoreMovementBoneData(true) "
         "return tostring(b:getIgnoreMovementBoneData()) .. ' ' .. tostring(b:isIgnoreMovementBoneData())",
         "true true"},
        {"return gxs.Bone:create('b'):setIgnoreMovementBoneData()",
         "'setIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 0, was expecting 1\n"},
        {"return gxs.Bone:create('b'):setIgnoreMovementBoneData('yes')",
         "error in function 'setIgnoreMovementBoneData'.\n     argument #2 is 'string'; 'boolean' expected.\n"},
        {"return gxs.Bone:create('b'):getIgnoreMovementBoneData(1)",
         "'getIgnoreMovementBoneData' function of Bone  has wrong number of arguments: 1, was expecting 0\n"},
    });
}

// Links kept uncounted take only nil or the object that already holds the receiver, and the end of a bone clears
// the links of children, skins and nested armatures that scripts keep.
TEST_F(LuaGxsArmatureTest, UncountedLinksNeverOutliveTheirTargets)
{
    // The rows that create 'hero' need this file loaded; the others work on bare objects.
    run("m:addArmatureFileInfo('hero.json')");
    // The rows show a stranger being refused and the real holder accepted. A parent bone is
    // accepted after addChildBone, a batch node after addChild, a bone after addDisplay put the
    // skin on it, and an animation once it was created for that very armature. Clearing a link
    // with nil does not undo the holding, so p and b can be linked again afterwards.
    expectRows({
        {"return gxs.Bone:create('b'):setParentBone(gxs.Bone:create('p'))",
         "invalid arguments in function 'lua_gx_studio_Bone_setParentBone'"},
        {"local p = gxs.Bone:create('p') local b = gxs.Bone:create('b') p:addChildBone(b) b:setParentBone(nil) "
         "b:setParentBone(p) return rawequal(b:getParentBone(), p)",
         "true"},
        {"return gxs.Bone:create('b'):setArmature(gxs.Armature:create())",
         "invalid arguments in function 'lua_gx_studio_Bone_setArmature'"},
        {"local a = gxs.Armature:create('hero') local arm = a:getBone('arm') arm:setArmature(a) "
         "return rawequal(arm:getArmature(), a)",
         "true"},
        {"return gxs.Armature:create():setParentBone(gxs.Bone:create('b'))",
         "invalid arguments in function 'lua_gx_studio_Armature_setParentBone'"},
        {"local a = gxs.Armature:create('hero') a:getBone('arm'):changeDisplayWithIndex(1, true) "
         "local sub = a:getBone('arm'):getChildArmature() sub:setParentBone(a:getBone('arm')) return rawequal(sub:getParentBone(), a:getBone('arm'))",
         "true"},
        {"return gxs.Armature:create():setBatchNode(gxs.BatchNode:create())",
         "invalid arguments in function 'lua_gx_studio_Armature_setBatchNode'"},
        {"local n = gxs.BatchNode:create() local a = gxs.Armature:create() n:addChild(a) a:setBatchNode(n) "
         "return rawequal(a:getBatchNode(), n)",
         "true"},
        {"return gxs.Skin:create():setBone(gxs.Bone:create('b'))",
         "invalid arguments in function 'lua_gx_studio_Skin_setBone'"},
        {"local b = gxs.Bone:create('b') local s = gxs.Skin:create() b:addDisplay(s, 0) s:setBone(nil) s:setBone(b) "
         "return rawequal(s:getBone(), b)",
         "true"},
        {"return gxs.Tween:create(gxs.Bone:create('b')):setAnimation(gxs.ArmatureAnimation:new())",
         "invalid arguments in function 'lua_gx_studio_Tween_setAnimation'"},
        {"return gxs.Armature:create('hero'):setAnimation(gxs.ArmatureAnimation:new())",
         "invalid arguments in function 'lua_gx_studio_Armature_setAnimation'"},
        {"local a = gxs.Armature:create('hero') local an = gxs.ArmatureAnimation:create(a) a:setAnimation(an) "
         "return rawequal(a:getAnimation(), an)",
         "true"},
    });
    // Retains the child bone, the skin and the nested armature, but neither p nor a. Once the
    // script sets those two to nil, just the autorelease pool still keeps them.
    run("p = gxs.Bone:create('p') c = gxs.Bone:create('c') c:retain() p:addChildBone(c) s = gxs.Skin:create() "
        "s:retain() p:addDisplay(s, 0) sub = gxs.Armature:create() sub:retain() p:setChildArmature(sub) "
        "sub:setParentBone(p) p = nil a = gxs.Armature:create('hero') an = a:getAnimation() a = nil");
    // Empties the pool as the end of a frame would. The bone and the armature lose their last
    // reference here, and the bone's end has to clear the three links read next.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The three objects are still alive through their retains, so a nil answer means the link was
    // cleared, not that the object asked is gone.
    EXPECT_EQ(outcome("return tostring(c:getParentBone()) .. ' ' .. tostring(s:getBone()) .. ' ' .. "
                      "tostring(sub:getParentBone())"),
              "nil nil nil");
    // Scripts cannot keep an animation (it has no retain): it ends with its armature.
    EXPECT_EQ(outcome("an:play('walk')"), "invalid 'cobj' in function 'lua_gx_studio_ArmatureAnimation_play'");
    // Gives back the three retains made above. The animation was not retained, so its global is
    // simply dropped.
    run("c:release() s:release() sub:release() c = nil s = nil sub = nil an = nil");
}

TEST_F(LuaGxsArmatureTest, LinksMadeAtCreationEndWithTheArmatureOrBoneTheyName)
{
    // Each link is made in one frame to an object only the holder keeps; in the next the holder drops it while the
    // linked object (autoreleased, or retained by the script) lives on and is used, once the turn that let the
    // holder's object go has ended.
    struct Case {
        const char* what;
        const char* made;
        // Null when the linked object cannot be kept past a turn, so that making the link and
        // letting the holder go both happen in the used script.
        const char* dropped; // run in a turn of its own, when not null: the holder lets go of the linked object
        const char* used;
        const char* expected;
    };
    // The first case does everything in one turn, because an animation has no retain and would not
    // last until the next. In the animation cases "[]" means play had no effect: the movement name
    // is still empty though 'walk' was asked for. The third case also makes an inner armature for
    // a living bone, to show that the link is lost only when its bone ends; the outer one answers
    // nil because p has gone.
    const Case cases[] = {
        {"an animation made for an armature", "a = gxs.Armature:create('hero') holder:addChild(a)", nullptr,
         "local an = gxs.ArmatureAnimation:create(a) holder:removeAllChildren() an:play('walk') an:gotoAndPlay(1) "
         "return '[' .. an:getCurrentMovementID() .. ']'",
         "[]"},
        {"an armature's own animation set to play another",
         "a = gxs.Armature:create('hero') a:retain() b = gxs.Armature:create('hero') holder:addChild(b)",
         "a:getAnimation():init(b) holder:removeAllChildren()",
         "local an = a:getAnimation() an:play('walk') a:update(0.1) "
         "local r = '[' .. an:getCurrentMovementID() .. ']' a:release() return r",
         "[]"},
        {"an armature made for a bone",
         "p = gxs.Bone:create('p') holder:addChild(p)",
         "sub = gxs.Armature:create('sub', p) sub:retain() holder:removeAllChildren()",
         "local inner = gxs.Armature:create('sub', sub:getBone('core')) "
         "local r = tostring(sub:getParentBone()) .. ' ' .. tolua.type(inner) .. ' ' .. "
         "tostring(inner:getParentBone() == sub:getBone('core')) sub:release() sub = nil return r",
         "nil gxs.Armature true"},
        {"an armature initialised for a bone",
         "p = gxs.Bone:create('p') holder:addChild(p) s = gxs.Armature:create() s:retain()",
         "s:init('sub', p) holder:removeAllChildren()",
         "local r = tostring(s:getParentBone()) s:release() return r",
         "nil"},
    };
    // The holder is a plain node that stands for a scene: being its child is what keeps a linked
    // object alive between turns. It is retained once for all the cases.
    run("m:addArmatureFileInfo('hero.json') holder = gx.Node:create() holder:retain()");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(c.made);
        // Drops the pool's share of what was just created, so from here on only the holder or a
        // script's own retain keeps an object.
        PoolManager::getInstance()->getCurrentPool()->clear();
        // Run by itself, so that the objects let go here have ended before the used script starts.
        if (c.dropped)
            run(c.dropped);
        EXPECT_EQ(outcome(c.used), c.expected);
        // The globals and the holder's children are cleared so the next case starts with nothing
        // left from this one; the pool is emptied after that for objects the script created and
        // did not retain.
        run("a = nil b = nil p = nil s = nil holder:removeAllChildren() collectgarbage()");
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    run("holder:release() holder = nil");
}

// Walks through the hero file from loading to playing. The first row loads it, and later rows
// create armatures from that data, so rows cannot be reordered freely.
TEST_F(LuaGxsArmatureTest, HeroLoadsPlaysAndAnswers)
{
    // pairs has no fixed order, so names are sorted before they are joined. The file is removed
    // before the three-name form loads it again, so finding hero afterwards shows that this form
    // works by itself. Movement 0 is walk and 1 is hit: playWithIndex(1) answers hit, and the list
    // {0, 1} starts with walk. The play overloads take one to three arguments, so 0 and 4 are both
    // refused. A list with one element of the wrong type fails as a whole, with a text that names
    // the type needed.
    expectRows({
        {"m:addArmatureFileInfo('hero.json') local names = {} for k, v in pairs(gxs.Armature:create('hero'):getBoneDic()) "
         "do names[#names + 1] = k .. ':' .. tolua.type(v) end table.sort(names) return table.concat(names, ' ')",
         "arm:gxs.Bone hand:gxs.Bone root:gxs.Bone"},
        {"local n = {} for k, v in pairs(m:getArmatureDatas()) do n[#n + 1] = k .. ':' .. tolua.type(v) end "
         "table.sort(n) return table.concat(n, ' ') .. ' ' .. tolua.type(m:getAnimationDatas().hero) .. ' ' .. "
         "tolua.type(m:getTextureDatas().root)",
         "hero:gxs.ArmatureData sub:gxs.ArmatureData gxs.AnimationData gxs.TextureData"},
        {"return m:addArmatureFileInfo('hero.png', 'hero.plist')",
         "gxs.ArmatureDataManager:addArmatureFileInfo has wrong number of arguments: 2, was expecting 1 \n"},
        {"m:removeArmatureFileInfo('hero.json') m:addArmatureFileInfo('hero.png', 'hero.plist', 'hero.json') "
         "return tolua.type(m:getArmatureData('hero'))",
         "gxs.ArmatureData"},
        {"m:addArmatureData('x', gxs.ArmatureData:create()) return tolua.type(m:getArmatureData('x'))",
         "gxs.ArmatureData"},
        {"return m:addArmatureData('x')",
         "gxs.ArmatureDataManager:addArmatureData has wrong number of arguments: 1, was expecting 2 \n"},
        {"local a = gxs.Armature:create('hero', nil) return tolua.type(a) .. ' ' .. tostring(a:getParentBone()) .. ' ' "
         ".. tolua.type(a:getBone('hand'))",
         "gxs.Armature nil gxs.Bone"},
        {"return gxs.Armature:create('hero', nil, 1)",
         "gxs.Armature:create has wrong number of arguments: 3, was expecting 2"},
        {"local a = gxs.Armature:create() return tolua.type(a) .. ' ' .. tostring(next(a:getBoneDic()))",
         "gxs.Armature nil"},
        {"return tostring(gxs.Armature:create('hero'):getBone('tail'))", "nil"},
        {"local p = gxs.Armature:create():getOffsetPoints() return p.x .. ' ' .. p.y", "0 0"},
        {"return gxs.Armature:create():init()", "gxs.Armature:init has wrong number of arguments: 0, was expecting 1 \n"},
        {"return tostring(gxs.Armature:create('hero'):getBone('root'):getColliderDetector())", "nil"},
        // The four play entries and their defaults.
        {"local an = gxs.Armature:create('hero'):getAnimation() an:play('walk') return an:getCurrentMovementID()",
         "walk"},
        {"return gxs.Armature:create('hero'):getAnimation():play()",
         "gxs.ArmatureAnimation:play has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gxs.Armature:create('hero'):getAnimation():play('walk', -1, -1, 1)",
         "gxs.ArmatureAnimation:play has wrong number of arguments: 4, was expecting 1 \n"},
        {"return gxs.Armature:create('hero'):getAnimation():play({})",
         "invalid arguments in function 'lua_gx_studio_ArmatureAnimation_play'"},
        {"local an = gxs.Armature:create('hero'):getAnimation() an:playWithIndex(1) return an:getCurrentMovementID()",
         "hit"},
        {"local an = gxs.Armature:create('hero'):getAnimation() an:playWithNames({'hit', 'walk'}) "
         "return an:getCurrentMovementID()",
         "hit"},
        {"local an = gxs.Armature:create('hero'):getAnimation() an:playWithIndexes({0, 1}, 5, false) "
         "return an:getCurrentMovementID() .. ' ' .. an:getMovementCount()",
         "walk 2"},
        {"return gxs.Armature:create('hero'):getAnimation():playWithNames({'walk', {}})",
         "ASSERT FAILED ON LUA EXECUTE: string type is needed"},
        {"return gxs.Armature:create('hero'):getAnimation():playWithIndexes({0, 'x'})",
         "ASSERT FAILED ON LUA EXECUTE: int type is needed"},
        {"return gxs.ArmatureAnimation:create()",
         "gxs.ArmatureAnimation:create has wrong number of arguments: 0, was expecting 1\n "},
    });
}

TEST_F(LuaGxsArmatureTest, ListenersHearMovementAndFrameEvents)
{
    // The second setMovementEventCallFunc replaces the first, so 'first' must be missing from the
    // events. Both listeners write to the same table, which makes the order between frame and
    // movement events visible too.
    run("m:addArmatureFileInfo('hero.json') hero = gxs.Armature:create('hero') hero:retain() events = {} "
        "local an = hero:getAnimation() "
        "an:setMovementEventCallFunc(function() events[#events + 1] = 'first' end) "
        "an:setMovementEventCallFunc(function(a, t, id) events[#events + 1] = tolua.type(a) .. ' ' .. t .. ' ' .. id "
        "end) an:setFrameEventCallFunc(function(b, name, origin, current) "
        "events[#events + 1] = tolua.type(b) .. ' ' .. b:getName() .. ' ' .. name .. ' ' .. origin end) "
        "an:play('walk', 0)");
    // Seventeen steps are about 0.28 seconds of play, enough here for three frame events and three
    // movement events. In each pair the frame event is heard first.
    stepHero(17);
    EXPECT_EQ(outcome("return table.concat(events, ',')"),
              "gxs.Bone arm step 3,gxs.Armature 0 walk,gxs.Bone arm step 3,gxs.Armature 2 walk,"
              "gxs.Bone arm step 3,gxs.Armature 2 walk");
    // A listener that replaces itself while it runs, then is replaced by one that ends the armature's animation.
    run("events = {} local an = hero:getAnimation() an:setFrameEventCallFunc(function() end) "
        "an:setMovementEventCallFunc(function(a, t) events[#events + 1] = t "
        "an:setMovementEventCallFunc(function(a, t) events[#events + 1] = 'next ' .. t end) end)");
    // The events table was emptied first and the frame listener replaced by one that does nothing,
    // so only movement events can show up. The first is heard by the listener that replaces itself
    // and gives "2"; the second goes to its successor and gives "next 2".
    stepHero(16);
    EXPECT_EQ(outcome("return table.concat(events, ',')"), "2,next 2");
    // Self counts as argument #1, so the bad listener is reported as #2. The last row uses a dot
    // and passes nil for self, which is refused before the function argument is looked at.
    expectRows({
        {"return hero:getAnimation():setMovementEventCallFunc()",
         "'setMovementEventCallFunc' function of ArmatureAnimation has wrong number of arguments: 0, was expecting 1\n"},
        {"return hero:getAnimation():setFrameEventCallFunc(1)",
         "error in function 'setFrameEventCallFunc'.\n     argument #2 is 'number'; '[not function]' expected.\n"},
        {"return gxs.ArmatureAnimation.setMovementEventCallFunc(nil, print)",
         "invalid 'self' in function 'lua_gx_ArmatureAnimation_setMovementEventCallFunc'\n"},
    });
    // Matches the retain made when hero was created; stepHero relied on it up to here.
    run("hero:release()");
}

TEST_F(LuaGxsArmatureTest, AsynchronousLoadingReportsProgress)
{
    // The call returns before the load is done; the function is called later from the scheduler,
    // with the share of the batch that is finished.
    run("progress = {} m:addArmatureFileInfoAsync('hero.json', function(p) progress[#progress + 1] = p end)");
    auto* helper = studio::DataReaderHelper::getInstance();
    const auto reported = [&] { return outcome("return #progress") != "0"; };
    // Looks once before pumping, then steps the scheduler at 60 frames a second for up to ten
    // seconds. If no report comes in that time, the checks below fail.
    if (!reported())
        test::pumpUntil(test::schedulerPump(1.0f / 60, 10s), reported);
    // By the time the report is heard, the helper must have no load left waiting, or the next
    // batch would not start from zero.
    EXPECT_EQ(0u, helper->getPendingCount());
    // A single load is its own batch, so its one report is 1 and the armature is already
    // registered. The three refusals come from the argument checks and start no load, which keeps
    // them out of the shares counted further down.
    expectRows({
        {"return table.concat(progress, ',') .. ' ' .. tolua.type(m:getArmatureData('hero'))", "1 gxs.ArmatureData"},
        {"return m:addArmatureFileInfoAsync('hero.json')",
         "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 1, was expecting 2\n"},
        {"return m:addArmatureFileInfoAsync('a', 'b', print)",
         "'addArmatureFileInfoAsync' function of ArmatureDataManager has wrong number of arguments: 3, was expecting 2\n"},
        {"return m:addArmatureFileInfoAsync('hero.json', 'f')",
         "error in function 'addArmatureFileInfoAsync'.\n     argument #3 is 'string'; '[not function]' expected.\n"},
    });

    // Two loads started together: each function once, the first with half the batch done.
    for (const char* folder : {"b/", "c/"}) {
        // The same hero is written under two more folders, so the manager sees two paths that it
        // has not loaded yet.
        m_files.write(std::string(folder) + "hero.json", test::heroJson("1.2"));
        m_files.write(std::string(folder) + "hero.plist", test::heroPlist());
    }
    // Both calls are made in one script, so they count as one batch: the first finished load
    // reports 1/2 = 0.5 and the second 2/2 = 1.
    run("progress = {} m:addArmatureFileInfoAsync('b/hero.json', function(p) progress[#progress + 1] = 'b ' .. p end) "
        "m:addArmatureFileInfoAsync('c/hero.json', function(p) progress[#progress + 1] = 'c ' .. p end)");
    EXPECT_EQ(outcome("return #progress"), "0") << "reports arrive on a later frame";
    // Waits for exactly two reports. If a function were called twice for one load, the joined text
    // below would not match.
    const auto bothReported = [&] { return outcome("return #progress") == "2"; };
    if (!bothReported())
        test::pumpUntil(test::schedulerPump(1.0f / 60, 10s), bothReported);
    // Also fixes the order: the loads finish in the order they were asked for, b before c.
    EXPECT_EQ(outcome("return table.concat(progress, ',')"), "b 0.5,c 1");
}

TEST_F(LuaGxsArmatureTest, DestroyedManagerAndBareArmatures)
{
    // Provides the global scene that the next script adds to.
    runSceneGlobal();
    // An armature made by new has no bones, data or animation; a running scene draws and steps it.
    run("scene:addChild(gxs.Armature:new()) scene:addChild(gxs.Bone:new())");
    // Passes if nothing fails while the empty armature and bone are stepped and drawn; there is no
    // expectation on the picture.
    for (int frame = 0; frame < 3; ++frame)
        m_screen->drawFrame();
    // oldManager is a global so that it lasts from the second row to the third. In the row that
    // destroys the manager the old object can still be called, so pcall gives true, although
    // getInstance already returns a different one. In the next row, a new turn, the same call
    // fails; select(2, ...) picks the message out of what pcall returns.
    expectRows({
        {"local a = gxs.Armature:new() return tostring(a:getAnimation()) .. ' ' .. tostring(next(a:getBoneDic()))",
         "nil nil"},
        {"oldManager = gxs.ArmatureDataManager:getInstance() local r = gxs.ArmatureDataManager:destroyInstance() "
         "local new = gxs.ArmatureDataManager:getInstance() "
         "return tostring(rawequal(r, gxs.ArmatureDataManager)) .. ' ' .. tostring(rawequal(oldManager, new)) .. ' ' "
         ".. tostring(pcall(oldManager.isAutoLoadSpriteFile, oldManager))",
         "true false true"},
        // The old manager went when the script's turn ended.
        {"local r = select(2, pcall(oldManager.isAutoLoadSpriteFile, oldManager)) oldManager = nil return r",
         "invalid 'cobj' in function 'lua_gx_studio_ArmatureDataManager_isAutoLoadSpriteFile'"},
    });
}

} // namespace
} // namespace gx
