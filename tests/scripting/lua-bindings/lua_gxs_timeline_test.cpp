// The timeline classes of module gxs from scripts: the module's order, the manifest's names and counts, the
// texts every entry raises, a table of what the entries do, the hand-written cache and frame-event entries, and the
// cache cut off by destroyInstance.
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxs_auto.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/studio/timeline/action_timeline.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// Tests in this fixture share the script globals a, t, f, n and c, which stay in the fixture's Lua
// state after a snippet ends. The fixture adds nothing but the cleanup of those names; running
// snippets and reading their outcome come from the base class.
class LuaGxsTimelineTest : public test::LuaBindingTest
{
protected:
    // The cleanup has to come before the base teardown, because run still needs the Lua state that
    // the base class manages.
    void TearDown() override
    {
        // Clearing the names makes their userdata unreachable, and collectgarbage without an
        // argument then runs a full cycle, so their finalizers run here and not at some later
        // point. A test that introduces another global has to clear it itself, as the frame-event
        // test does with got.
        run("a = nil t = nil f = nil n = nil c = nil collectgarbage()");
        LuaBindingTest::TearDown();
    }
};

// A plain TEST is enough here: the checks read the manifest file and never touch a Lua state.
TEST(LuaGxsManifest, NamesOrderAndCounts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXS_MANIFEST);
    EXPECT_STREQ(manifest["table"].GetString(), "gxs");
    EXPECT_STREQ(manifest["register"].GetString(), "register_studio_bindings");
    test::ManifestIndex index = test::indexManifest(manifest);
    // The vectors are compared element by element, so a changed order fails just as an added or
    // dropped key does. The list holds 15 keys, the same number the module table below states for
    // gxs.Timeline; new and create both count as entries.
    EXPECT_EQ(index.keysOf["gxs.Timeline"],
              (std::vector<std::string>{"new", "clone", "gotoFrame", "setNode", "getActionTimeline", "insertFrame",
                                        "setActionTag", "addFrame", "getFrames", "getActionTag", "getNode",
                                        "removeFrame", "setActionTimeline", "stepToFrame", "create"}));
    // The stated fields are those that shape the error texts. For gotoFrameAndPlay the number 4
    // and SpaceNewline give "was expecting 4 \n", whatever count was passed, while NewlineSpace
    // stands for the reversed ending that static entries use. The braced list holds the argument
    // counts of the overloads in the order they are tried: 2, 1, 3, then 4.
    test::expectStatedEntries(index, {
        {"gxs.ActionTimeline:gotoFrameAndPlay", "lua_gx_studio_ActionTimeline_gotoFrameAndPlay",
         "gxs.ActionTimeline:gotoFrameAndPlay", 4, "SpaceNewline", {2, 1, 3, 4}},
        {"gxs.ActionTimelineCache:createAction", "lua_gx_studio_ActionTimelineCache_createAction",
         "gxs.ActionTimelineCache:createAction", 1, "NewlineSpace", {1}},
        {"gxs.AlphaFrame:new", "lua_gx_studio_AlphaFrame_constructor", "gxs.AlphaFrame:AlphaFrame", 0,
         "SpaceNewline", {0}},
    });
}

// The whole module in registration order: Lua class, Lua base (empty: none), engine class and entry count; each
// class known by its engine type and its plain name, so an object pushed under a base arrives under its own class.
TEST_F(LuaGxsTimelineTest, ModuleOrderBasesAndTypeNames)
{
    // The position of a row is part of the expectation, because the loop below compares row i with
    // class i of both the manifest and the compiled module. A base that has its own row stands
    // above the classes derived from it. gxs.ProcessBase is named as a base by gxs.Tween and
    // gxs.ArmatureAnimation without having a row here.
    const struct
    {
        const char* cls;
        // This is the full Lua name with its table prefix, since a base may live in another
        // module: gxs.Frame derives from gx.Ref. An empty string, not a null pointer, marks a
        // class without a base, as for gxs.SceneReader.
        const char* base;
        // The engine name is written without the leading gx namespace, exactly as the manifest
        // spells it.
        const char* cpp;
        // The count covers the class's own entries, not those inherited: gxs.RotationSkewFrame
        // states 2 although scripts can also call setSkewX on it through gxs.SkewFrame.
        int entries;
    } rows[] = {
        {"gxs.Frame", "gx.Ref", "studio::timeline::Frame", 15},
        {"gxs.PlayableFrame", "gxs.Frame", "studio::timeline::PlayableFrame", 4},
        {"gxs.ActionTimelineNode", "gx.Node", "studio::timeline::ActionTimelineNode", 7},
        {"gxs.ActionFrame", "gx.Ref", "studio::ActionFrame", 11},
        {"gxs.ActionRotationFrame", "gxs.ActionFrame", "studio::ActionRotationFrame", 4},
        {"gxs.BlendFuncFrame", "gxs.Frame", "studio::timeline::BlendFuncFrame", 4},
        {"gxs.BoneNode", "gx.Node", "studio::timeline::BoneNode", 21},
        {"gxs.SkeletonNode", "gxs.BoneNode", "studio::timeline::SkeletonNode", 6},
        {"gxs.ScaleFrame", "gxs.Frame", "studio::timeline::ScaleFrame", 7},
        {"gxs.Tween", "gxs.ProcessBase", "studio::Tween", 8},
        {"gxs.ContourData", "gx.Ref", "studio::ContourData", 4},
        {"gxs.ActionTimeline", "gx.Action", "studio::timeline::ActionTimeline", 33},
        {"gxs.InnerActionFrame", "gxs.Frame", "studio::timeline::InnerActionFrame", 12},
        {"gxs.ActionTimelineData", "gx.Ref", "studio::timeline::ActionTimelineData", 5},
        {"gxs.DisplayData", "gx.Ref", "studio::DisplayData", 4},
        {"gxs.ArmatureDisplayData", "gxs.DisplayData", "studio::ArmatureDisplayData", 2},
        {"gxs.MovementData", "gx.Ref", "studio::MovementData", 4},
        {"gxs.ArmatureDataManager", "gx.Ref", "studio::ArmatureDataManager", 19},
        {"gxs.ColorFrame", "gxs.Frame", "studio::timeline::ColorFrame", 4},
        {"gxs.BatchNode", "gx.Node", "studio::BatchNode", 1},
        {"gxs.BaseData", "gx.Ref", "studio::BaseData", 4},
        {"gxs.FrameData", "gxs.BaseData", "studio::FrameData", 3},
        {"gxs.Timeline", "gx.Ref", "studio::timeline::Timeline", 15},
        {"gxs.ComController", "gx.Component", "studio::ComController", 3},
        {"gxs.BoneData", "gxs.BaseData", "studio::BoneData", 5},
        {"gxs.ComRender", "gx.Component", "studio::ComRender", 4},
        {"gxs.SkewFrame", "gxs.Frame", "studio::timeline::SkewFrame", 6},
        {"gxs.RotationSkewFrame", "gxs.SkewFrame", "studio::timeline::RotationSkewFrame", 2},
        {"gxs.ParticleDisplayData", "gxs.DisplayData", "studio::ParticleDisplayData", 2},
        {"gxs.ActionFadeFrame", "gxs.ActionFrame", "studio::ActionFadeFrame", 4},
        {"gxs.VisibleFrame", "gxs.Frame", "studio::timeline::VisibleFrame", 4},
        {"gxs.PositionFrame", "gxs.Frame", "studio::timeline::PositionFrame", 8},
        {"gxs.RotationFrame", "gxs.Frame", "studio::timeline::RotationFrame", 4},
        {"gxs.ArmatureData", "gx.Ref", "studio::ArmatureData", 5},
        {"gxs.ActionObject", "gx.Ref", "studio::ActionObject", 18},
        {"gxs.Skin", "gx.Sprite", "studio::Skin", 8},
        {"gxs.MovementBoneData", "gx.Ref", "studio::MovementBoneData", 5},
        {"gxs.EventFrame", "gxs.Frame", "studio::timeline::EventFrame", 5},
        {"gxs.DisplayManager", "gx.Ref", "studio::DisplayManager", 20},
        {"gxs.GUIReader", "gx.Ref", "studio::GUIReader", 7},
        {"gxs.ArmatureAnimation", "gxs.ProcessBase", "studio::ArmatureAnimation", 15},
        {"gxs.Armature", "gx.Node", "studio::Armature", 24},
        {"gxs.SpriteDisplayData", "gxs.DisplayData", "studio::SpriteDisplayData", 3},
        {"gxs.ActionManagerEx", "gx.Ref", "studio::ActionManagerEx", 7},
        {"gxs.Bone", "gx.Node", "studio::Bone", 35},
        {"gxs.ZOrderFrame", "gxs.Frame", "studio::timeline::ZOrderFrame", 4},
        {"gxs.ActionTintFrame", "gxs.ActionFrame", "studio::ActionTintFrame", 4},
        {"gxs.TextureData", "gx.Ref", "studio::TextureData", 5},
        {"gxs.ActionMoveFrame", "gxs.ActionFrame", "studio::ActionMoveFrame", 4},
        {"gxs.SceneReader", "", "studio::SceneReader", 7},
        {"gxs.ActionTimelineCache", "", "studio::timeline::ActionTimelineCache", 12},
        {"gxs.AlphaFrame", "gxs.Frame", "studio::timeline::AlphaFrame", 4},
        {"gxs.ComAudio", "gx.Component", "studio::ComAudio", 30},
        {"gxs.ComExtensionData", "gx.Component", "studio::ComExtensionData", 7},
        {"gxs.AnimationData", "gx.Ref", "studio::AnimationData", 5},
        {"gxs.AnchorPointFrame", "gxs.Frame", "studio::timeline::AnchorPointFrame", 4},
        {"gxs.ActionScaleFrame", "gxs.ActionFrame", "studio::ActionScaleFrame", 6},
        {"gxs.TextureFrame", "gxs.Frame", "studio::timeline::TextureFrame", 4},
        {"gxs.ComAttribute", "gx.Component", "studio::ComAttribute", 11},
    };
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXS_MANIFEST);
    // GetArray returns a small view by value, which the reference keeps alive; the view points
    // into manifest, so the document has to outlive it.
    const auto& classes = manifest["classes"].GetArray();
    // Both sizes are asserted, not merely expected, because the loop uses one index for the rows,
    // the manifest array and the module's class array. A shorter array would otherwise be read
    // past its end.
    ASSERT_EQ(classes.Size(), std::size(rows));
    ASSERT_EQ(lua_gxs_module.classCount, std::size(rows));
    int total = 0;
    // One index walks the three lists together. A class inserted in the middle therefore shifts
    // the later ones, but the size assertions above stop the test before it reports a mismatch for
    // each of them.
    for (size_t i = 0; i < std::size(rows); ++i) {
        const gxb::ClassInfo& info = *lua_gxs_module.classes[i];
        // This check prints the index, because the name itself is in doubt here; the following
        // ones print the class name.
        EXPECT_STREQ(info.luaName, rows[i].cls) << i;
        EXPECT_STREQ(info.baseLuaName, rows[i].base) << rows[i].cls;
        EXPECT_STREQ(classes[i]["cpp"].GetString(), rows[i].cpp) << rows[i].cls;
        // The entry count is checked in the manifest and again in the compiled class table, so a
        // manifest that was regenerated without its binding source, or the reverse, shows up as
        // one of the two failing.
        EXPECT_EQ(classes[i]["entries"].GetInt(), rows[i].entries) << rows[i].cls;
        EXPECT_EQ(info.entryCount, rows[i].entries) << rows[i].cls;
        // This lookup goes from the C++ type name to the Lua name. It is what lets an object
        // returned through a base pointer arrive under its own class, so it must lead back to the
        // same row.
        EXPECT_EQ(luaTypeNameByTypeId[info.typeName()], rows[i].cls);
        // The second lookup uses the plain class name without namespace. Two registered classes
        // with the same plain name would compete for one slot, as happens with ScrollView in the
        // gxui tests, so this also shows that no other class has taken these names.
        EXPECT_EQ(luaTypeNameByClassName[info.name], rows[i].cls);
        // The sum is taken from the table above, not from the manifest, so it guards the
        // expectations themselves.
        total += rows[i].entries;
    }
    // Adding an entry to a class means changing its row and this total. For example, a sixteenth
    // gxs.Timeline entry turns 15 into 16 and 498 into 499.
    EXPECT_EQ(total, 498);
}

// The shared check needs three things besides the manifest: how to register the modules, how to
// run a snippet, and a Lua expression that yields a receiver for a class. The expected texts come
// from the manifest, so this test mostly builds the table of receivers.
TEST_F(LuaGxsTimelineTest, EveryEntryRaisesItsOwnTexts)
{
    // The core module is registered first because gxs classes name bases from it, such as gx.Ref,
    // gx.Node and gx.Component.
    const auto registerModules = [](lua_State* state) {
        register_core_bindings(state);
        register_studio_bindings(state);
    };
    // outcome belongs to the fixture, so the lambda captures this and must not be used after the
    // test body ends.
    const auto snippetOutcome = [this](const std::string& snippet) { return outcome(snippet); };
    // The key is the Lua class and the value is the expression evaluated for a receiver. gxs.Frame
    // offers neither new nor create, so an AlphaFrame stands in for it. Classes reached through a
    // shared instance use getInstance.
    std::map<std::string, std::string> samples = {
        {"gxs.Frame", "gxs.AlphaFrame:create()"},
        {"gxs.Timeline", "gxs.Timeline:create()"},
        {"gxs.ActionTimelineData", "gxs.ActionTimelineData:create(1)"},
        {"gxs.ActionTimeline", "gxs.ActionTimeline:create()"},
        {"gxs.ActionTimelineNode", "gxs.ActionTimelineNode:new()"},
        {"gxs.ActionTimelineCache", "gxs.ActionTimelineCache:getInstance()"},
        {"gxs.BoneNode", "gxs.BoneNode:create()"},
        {"gxs.SkeletonNode", "gxs.SkeletonNode:create()"},
        {"gxs.ComExtensionData", "gxs.ComExtensionData:create()"},
        {"gxs.ActionObject", "gxs.ActionObject:new()"},
        {"gxs.ActionManagerEx", "gxs.ActionManagerEx:getInstance()"},
        {"gxs.GUIReader", "gxs.GUIReader:getInstance()"},
        {"gxs.SceneReader", "gxs.SceneReader:getInstance()"},
    };
    // The loop builds name and expression from one word: ComAudio gives the key gxs.ComAudio and
    // the value gxs.ComAudio:create().
    for (const char* component : {"ComAttribute", "ComAudio", "ComController", "ComRender"})
        samples[std::string("gxs.") + component] = std::string("gxs.") + component + ":create()";
    // The empty kind yields the base class itself, gxs.ActionFrame:new(), while Move yields
    // gxs.ActionMoveFrame:new(). These action frames are made by new, unlike the timeline frames
    // in the next loop.
    for (const char* kind : {"", "Move", "Scale", "Rotation", "Fade", "Tint"})
        samples[std::string("gxs.Action") + kind + "Frame"] = std::string("gxs.Action") + kind + "Frame:new()";
    // The kind goes in front of Frame, so Skew gives gxs.SkewFrame:create() and RotationSkew gives
    // gxs.RotationSkewFrame:create(). gxs.Frame keeps the value set in the initial table, since no
    // kind here is empty.
    for (const char* kind : {"Visible", "Texture", "Rotation", "Skew", "RotationSkew", "Position", "Scale",
                             "AnchorPoint", "InnerAction", "Color", "Alpha", "Event", "ZOrder", "BlendFunc",
                             "Playable"})
        samples[std::string("gxs.") + kind + "Frame"] = std::string("gxs.") + kind + "Frame:create()";
    for (const char* record : {"BaseData", "DisplayData", "SpriteDisplayData", "ArmatureDisplayData",
                               "ParticleDisplayData", "BoneData", "ArmatureData", "FrameData", "MovementBoneData",
                               "MovementData", "AnimationData", "ContourData", "TextureData"})
        samples[std::string("gxs.") + record] = std::string("gxs.") + record + ":create()";
    // Made by new: no GL program is built without a screen.
    for (const char* made : {"Bone", "Skin", "Armature", "Tween", "DisplayManager", "ArmatureAnimation"})
        samples[std::string("gxs.") + made] = std::string("gxs.") + made + ":new()";
    samples["gxs.ArmatureDataManager"] = "gxs.ArmatureDataManager:getInstance()";
    // The manifest decides which entries are tried, so an entry added to it is covered without a
    // new row here, provided its class has a receiver in samples where one is needed.
    test::expectEveryEntryRaisesItsOwnTexts(L, GX_LUA_GXS_MANIFEST, registerModules, snippetOutcome, samples);
}

// Covers value conversion, cloning, inherited entries and receiver checks on the frame classes.
// Most rows build their own frame, so unlike the rows of the timeline test below they do not
// depend on one another.
TEST_F(LuaGxsTimelineTest, FrameEntries)
{
    // Opacity is cut to a byte: 300 becomes 300 - 256 = 44, 255.9 loses its fraction, and -3 gives
    // 0. An absent y in a position table reads as 0. InnerActionFrame ignores frame indexes while
    // it enters by name, so 7 is dropped and 9 is kept. Calling new with a dot passes no receiver,
    // and the count, which leaves the receiver out, becomes 0 - 1 = -1. A static call accepts its
    // own class table but not a derived one, so SkewFrame.create refuses RotationSkewFrame.
    expectRows({
        {"local f = gxs.ScaleFrame:create() f:setScale(2) return f:getScaleX() + f:getScaleY()", "4"},
        {"local f = gxs.AlphaFrame:create() f:setAlpha(300) local a = f:getAlpha() f:setAlpha(255.9) "
         "local b = f:getAlpha() f:setAlpha(-3) return a .. ' ' .. b .. ' ' .. f:getAlpha()",
         "44 255 0"},
        {"local f = gxs.PositionFrame:create() f:setPosition({x = 3}) local p = f:getPosition() return p.x .. ' ' .. p.y",
         "3 0"},
        {"return gxs.PositionFrame:create():setPosition(5)",
         "invalid arguments in function 'lua_gx_studio_PositionFrame_setPosition'"},
        {"local f = gxs.RotationFrame:create() f:setEasingParams({0.25, 0.5}) local e = f:getEasingParams() "
         "f:setEasingParams({}) return e[1] .. ' ' .. e[2] .. ' ' .. #f:getEasingParams()",
         "0.25 0.5 0"},
        {"return gxs.RotationFrame:create():setEasingParams({1, true})",
         "ASSERT FAILED ON LUA EXECUTE: float type is needed"},
        {"local f = gxs.AlphaFrame:create() f:setAlpha(9) f:setFrameIndex(4) local c = f:clone() "
         "return tolua.type(c) .. ' ' .. c:getAlpha() .. ' ' .. c:getFrameIndex() .. ' ' .. tostring(c:getNode())",
         "gxs.AlphaFrame 9 4 nil"},
        {"local f = gxs.RotationSkewFrame:create() f:setSkewX(10) return f:getSkewX()", "10"},
        {"local f = gxs.EventFrame:new() local a = f:isEnterWhenPassed() f:init() return tostring(a) .. ' ' .. "
         "tostring(f:isEnterWhenPassed()) .. ' ' .. tostring(gxs.EventFrame:create():isEnterWhenPassed())",
         "false true true"},
        {"local f = gxs.InnerActionFrame:create() f:setEnterWithName(true) f:setStartFrameIndex(7) "
         "f:setAnimationName('run') f:setEnterWithName(false) f:setEndFrameIndex(9) "
         "return f:getStartFrameIndex() .. ' ' .. f:getEndFrameIndex()",
         "0 9"},
        // A type outside the three is refused (logged): the one set before stays.
        {"local f = gxs.InnerActionFrame:create() f:setInnerActionType(1) f:setInnerActionType(252) "
         "local a = f:getInnerActionType() f:setInnerActionType(-1) return a .. ' ' .. f:getInnerActionType()",
         "1 1"},
        {"local f = gxs.BlendFuncFrame:create() f:setBlendFunc({src = 1, dst = 771}) local b = f:getBlendFunc() "
         "return b.src .. ' ' .. b.dst",
         "1 771"},
        {"return gxs.TextureFrame:create():getTextureName() == ''", "true"},
        {"return gxs.VisibleFrame:create():setVisible()",
         "gxs.VisibleFrame:setVisible has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gxs.TextureFrame:new(1)",
         "gxs.TextureFrame:TextureFrame has wrong number of arguments: 1, was expecting 0 \n"},
        {"return tostring(rawget(gxs.Frame, 'create')) .. ' ' .. tostring(gxs.Frame.new)", "nil nil"},
        {"return gxs.Frame.getAlpha", "nil"},
        {"return gxs.AlphaFrame.getFrameIndex(nil)", "invalid 'cobj' in function 'lua_gx_studio_Frame_getFrameIndex'"},
        {"return gxs.AlphaFrame.getAlpha(gxs.ScaleFrame:create())",
         "error in function 'lua_gx_studio_AlphaFrame_getAlpha'.\n     argument #1 is 'gxs.ScaleFrame'; "
         "'gxs.AlphaFrame' expected.\n"},
        {"return gxs.AlphaFrame.new()", "gxs.AlphaFrame:AlphaFrame has wrong number of arguments: -1, was expecting 0 \n"},
        {"return gxs.SkewFrame.create(gxs.RotationSkewFrame)",
         "error in function 'lua_gx_studio_SkewFrame_create'.\n     argument #1 is 'class gxs.RotationSkewFrame'; "
         "'gxs.SkewFrame' expected.\n"},
    });
}

// The rows act on one action and one timeline and build on each other, so their order matters: the
// duration is set before ranges are played, and the timeline is filled before it is attached.
TEST_F(LuaGxsTimelineTest, TimelineAndActionEntries)
{
    // Both objects are retained so that they outlive the autorelease pool; the release at the end
    // of the test balances this.
    run("a = gxs.ActionTimeline:create() a:retain() t = gxs.Timeline:create() t:retain()");
    // Four arguments mean start, end, current frame and loop: (3, 25, 5, false) starts at 5 and
    // ends at 25. When 'x' fails to convert, no later form takes two arguments, so the count text
    // appears with 4. An animation info table fills absent indexes with 0, turns the number 7 into
    // the name '7', but does not read the string '9' as a number. insertFrame accepts positions
    // from 0 up to the current frame count, so 1 is refused on an empty timeline and accepted once
    // position 0 is taken.
    expectRows({
        {"return a:getTimeSpeed() .. ' ' .. #a:getTimelines() .. ' ' .. #t:getFrames()", "1 0 0"},
        {"return rawequal(a:gotoFrameAndPlay(2), a) and a:getStartFrame()", "2"},
        {"a:setDuration(30) a:gotoFrameAndPlay(1, 20, true) return a:getStartFrame() .. ' ' .. a:getEndFrame()",
         "1 20"},
        {"a:gotoFrameAndPlay(3, 25, 5, false) return a:getCurrentFrame() .. ' ' .. a:getEndFrame()", "5 25"},
        {"return a:gotoFrameAndPlay(1, 'x')",
         "gxs.ActionTimeline:gotoFrameAndPlay has wrong number of arguments: 2, was expecting 4 \n"},
        {"return a:gotoFrameAndPlay()",
         "gxs.ActionTimeline:gotoFrameAndPlay has wrong number of arguments: 0, was expecting 4 \n"},
        {"return a:play('run')", "gxs.ActionTimeline:play has wrong number of arguments: 1, was expecting 2 \n"},
        {"a:addAnimationInfo({name = 'x'}) local i = a:getAnimationInfo('x') "
         "return tostring(a:IsAnimationInfoExists('x')) .. ' ' .. i.name .. ' ' .. i.startIndex .. ' ' .. i.endIndex",
         "true x 0 0"},
        {"a:addAnimationInfo({name = 7, startIndex = 2, endIndex = '9'}) local i = a:getAnimationInfo('7') "
         "return i.startIndex .. ' ' .. i.endIndex",
         "2 0"},
        {"return a:getAnimationInfo('never')", "nil"},
        {"return a:addAnimationInfo('x')", "invalid arguments in function 'lua_gx_studio_ActionTimeline_addAnimationInfo'"},
        {"a:addAnimationInfo({name = 'walk', startIndex = 4, endIndex = 8}) a:play('walk', nil) "
         "return a:getStartFrame() .. ' ' .. a:getEndFrame()",
         "4 8"},
        {"return a:setLastFrameCallFunc()",
         "gxs.ActionTimeline:setLastFrameCallFunc has wrong number of arguments: 0, was expecting 1 \n"},
        {"return a:addTimeline(nil)", "invalid arguments in function 'lua_gx_studio_ActionTimeline_addTimeline'"},
        {"return a:removeTimeline(nil)",
         "invalid arguments in function 'lua_gx_studio_ActionTimeline_removeTimeline'"},
        {"return t:insertFrame(gxs.AlphaFrame:create(), 1)",
         "invalid arguments in function 'lua_gx_studio_Timeline_insertFrame'"},
        {"return t:insertFrame(gxs.AlphaFrame:create(), -1)",
         "invalid arguments in function 'lua_gx_studio_Timeline_insertFrame'"},
        {"t:insertFrame(gxs.AlphaFrame:create(), 0) t:insertFrame(gxs.ScaleFrame:create(), 1) local fs = t:getFrames() "
         "return #fs .. ' ' .. tolua.type(fs[1]) .. ' ' .. tolua.type(fs[2])",
         "2 gxs.AlphaFrame gxs.ScaleFrame"},
        {"a:addTimeline(t) return #a:getTimelines() .. ' ' .. tostring(t:getActionTimeline() == a)", "1 true"},
        {"return gxs.Timeline:new(1)", "gxs.Timeline:Timeline has wrong number of arguments: 1, was expecting 0 \n"},
        {"return tostring(gxs.Timeline:new():getNode()) .. ' ' .. tostring(gxs.ActionTimelineNode:new():getRoot())",
         "nil nil"},
        {"local n = gx.Node:create() local tn = gxs.ActionTimelineNode:create(n, a) "
         "return tostring(tn:getRoot() == n) .. ' ' .. tostring(tn:getActionTimeline() == a)",
         "true true"},
        {"return gxs.ActionTimelineData:create(5):getActionTag()", "5"},
    });
    // The userdata still sit in the globals after this; the fixture's teardown clears them.
    run("a:release() t:release()");
}

// The three setters whose engine callbacks scripts cannot make: right count or not, nothing changes.
TEST_F(LuaGxsTimelineTest, CallablePlaceholdersChangeNothing)
{
    // The clip x must exist beforehand, so that a refused end callback has a real target and the
    // check on clipEndCallBack below reads an actual entry.
    run("a = gxs.ActionTimeline:create() a:retain() a:addAnimationInfo({name = 'x', startIndex = 1, endIndex = 2})");
    // With the right count the callable cannot be converted, which gives the text about invalid
    // arguments. With a wrong count the conversion is not reached and the count text appears.
    expectRows({
        {"return a:setAnimationEndCallFunc('x', function() end)",
         "invalid arguments in function 'lua_gx_studio_ActionTimeline_setAnimationEndCallFunc'"},
        {"return a:setLastFrameCallFunc(function() end)",
         "invalid arguments in function 'lua_gx_studio_ActionTimeline_setLastFrameCallFunc'"},
        {"return a:addFrameEndCallFunc(1, 'k', function() end)",
         "invalid arguments in function 'lua_gx_studio_ActionTimeline_addFrameEndCallFunc'"},
        {"return a:addFrameEndCallFunc(1)",
         "gxs.ActionTimeline:addFrameEndCallFunc has wrong number of arguments: 1, was expecting 3 \n"},
    });
    // The C++ pointer is read back from the script global, so the engine object itself can be
    // inspected.
    auto* action = global<studio::timeline::ActionTimeline>("a");
    // Asserted because the next line dereferences the pointer.
    ASSERT_NE(action, nullptr);
    // An empty callback converts to false, which shows that the refused call did not store
    // anything in the clip.
    EXPECT_FALSE(static_cast<bool>(action->getAnimationInfo("x").clipEndCallBack));
    run("a:release()");
}

// Follows one event from a keyframe through the action's playback to a Lua function, after first
// trying the ways in which registering that function can fail.
TEST_F(LuaGxsTimelineTest, FrameEventsReachTheScriptFunction)
{
    // The event sits at frame 2 of a 10 frame action. The callback appends the class and event
    // name to got, so the result shows both that it was called and that the frame arrived as
    // gxs.EventFrame and not as its base.
    run("n = gx.Node:create() n:retain() a = gxs.ActionTimeline:create() a:retain() a:setDuration(10) "
        "t = gxs.Timeline:create() local f = gxs.EventFrame:create() f:setEvent('hit') f:setFrameIndex(2) "
        "t:addFrame(f) a:addTimeline(t) t:setNode(n) got = {} "
        "a:setFrameEventCallFunc(function(frame) got[#got + 1] = tolua.type(frame) .. ':' .. frame:getEvent() end)");
    // This hand-written entry words its errors in its own way, and the receiver counts as argument
    // #1, so the function is #2. The refused calls leave the earlier callback in place, because
    // the last row still reaches it. That row starts at frame 0 without looping and steps four
    // times by a sixtieth of a second, which passes frame 2 and records the event exactly once.
    expectRows({
        {"return a:setFrameEventCallFunc()",
         "'setFrameEventCallFunc' function of ActionTimeline has wrong number of arguments: 0, was expecting 1\n"},
        {"return a:setFrameEventCallFunc(1)",
         "error in function 'setFrameEventCallFunc'.\n     argument #2 is 'number'; '[not function]' expected.\n"},
        {"return gxs.ActionTimeline.setFrameEventCallFunc(gx.Node:create(), print)",
         "error in function 'setFrameEventCallFunc'.\n     argument #1 is 'gx.Node'; 'gxs.ActionTimeline' expected.\n"},
        {"return gxs.ActionTimeline.setFrameEventCallFunc(nil, print)",
         "invalid 'self' in function 'lua_gx_ActionTimeline_setFrameEventCallFunc'\n"},
        {"n:runAction(a) a:gotoFrameAndPlay(0, false) for i = 1, 4 do a:step(1 / 60) end return table.concat(got, ',')",
         "gxs.EventFrame:hit"},
    });
    // The node stops its actions before the objects are released. got is cleared here because the
    // fixture's teardown does not know it.
    run("n:stopAllActions() n:release() a:release() got = nil");
}

// The cache is reached only through getInstance; after destroyInstance an old userdata is cut off.
TEST_F(LuaGxsTimelineTest, CacheEntriesAndDestroyedInstance)
{
    // The wrong count for this static entry ends in a newline and then a space, the reverse of a
    // method's ending. The row that stores c keeps an old userdata across destroyInstance, so
    // purge finds no object behind it and raises. The next row shows that getInstance works again
    // afterwards. An unsuitable or absent file gives nil, not an error.
    expectRows({
        {"return tolua.type(gxs.ActionTimelineCache:getInstance())", "gxs.ActionTimelineCache"},
        {"return gxs.ActionTimelineCache:getInstance(1)",
         "gxs.ActionTimelineCache:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        {"return gxs.ActionTimelineCache.getInstance({})",
         "error in function 'lua_gx_studio_ActionTimelineCache_getInstance'.\n     argument #1 is 'table'; "
         "'gxs.ActionTimelineCache' expected.\n"},
        {"return gxs.ActionTimelineCache:createAction('x.png')", "nil"},
        {"return gxs.ActionTimelineCache.createAction('a.gsb')",
         "error in function 'lua_gx_studio_ActionTimelineCache_createAction'.\n     argument #1 is 'string'; "
         "'gxs.ActionTimelineCache' expected.\n"},
        {"c = gxs.ActionTimelineCache:getInstance() gxs.ActionTimelineCache:destroyInstance() return c:purge()",
         "invalid 'cobj' in function 'lua_gx_studio_ActionTimelineCache_purge'"},
        {"return rawequal(gxs.ActionTimelineCache:getInstance():purge(), nil)", "false"},
        {"return gxs.ActionTimelineCache:getInstance():createActionWithFlatBuffersForSimulator('absent.xml')", "nil"},
    });

    // A project file converted in memory gives its action.
    test::TempDir dir;
    // The raw string keeps the XML quotes unescaped. The file has to be on disk before the snippet
    // below asks for it.
    dir.write("p.xml", R"(<GameFile><Content><Animation Duration="25"/><ObjectData Name="r"/></Content></GameFile>)");
    // The path is pasted unescaped into a single-quoted Lua string, so it must contain neither a
    // quote nor a backslash. The 25 returned is the Duration attribute of the file written above.
    expectRows({{"return gxs.ActionTimelineCache:getInstance():createActionWithFlatBuffersForSimulator('" +
                     dir.at("p.xml") + "'):getDuration()",
                 "25"}});
}

// A frame made by new and never retained dies with its pool; its userdata then raises.
TEST_F(LuaGxsTimelineTest, UnretainedFrameIsCutOffWhenItsPoolClears)
{
    // The frame is stored in a global so that its userdata outlives the snippet, while the object
    // itself belongs to the pool alone.
    run("f = gxs.ZOrderFrame:new()");
    // Clearing the pool by hand does what the end of a frame would do, without running the main
    // loop.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The userdata is still reachable through f, but its link to the object is gone, so the getter
    // raises and does not read freed memory.
    EXPECT_EQ(outcome("return f:getZOrder()"), "invalid 'cobj' in function 'lua_gx_studio_ZOrderFrame_getZOrder'");
}

} // namespace
} // namespace gx
