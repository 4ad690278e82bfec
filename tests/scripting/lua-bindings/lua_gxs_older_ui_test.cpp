// The older UI actions and the older UI file reader of module gxs from scripts: overloads and their count texts,
// each frame kind's action reaching its value, easing kinds, the action registry by file and action name with a
// script function run at the end, and singletons cut off by destroyInstance.
#include "gx/studio/legacy_ui/action_manager_ex.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/ui/widget.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// Runs short Lua chunks against the frame, action object, action registry and UI reader classes of
// module gxs and compares the text each gives back; a refused call gives its error message as that
// text. The rows of one test share a Lua state, so globals such as o, m and r carry objects and
// settings from one row to the next and the order of rows matters. The registry test also works
// from C++: it fills the same singleton the script holds and steps the scheduler by hand. The
// manifest test compares entry lists and needs no script.
class LuaGxsOlderUiTest : public test::LuaBindingTest
{
protected:
    // The order matters: the script lets go of its objects while the Lua state still exists, then
    // the registry goes, and the base class ends its own set-up last. The UI reader singleton is
    // not destroyed here, so a test that changes it has to put it back itself.
    void TearDown() override
    {
        // Setting the globals to nil only makes the userdata unreachable; the explicit collection
        // makes Lua finalize them now rather than at some later point.
        run("f = nil o = nil m = nil r = nil ended = nil collectgarbage()");
        studio::ActionManagerEx::destroyInstance();
        LuaBindingTest::TearDown();
    }
};

// A plain TEST without the Lua fixture, since it only compares the manifest's contents. It pins
// the key lists of two classes and the stated details of selected entries.
TEST(LuaGxsOlderUiManifest, OverloadsAndCountTexts)
{
    const rapidjson::Document manifest = test::readManifest(GX_LUA_GXS_MANIFEST);
    test::ManifestIndex index = test::indexManifest(manifest);
    // Vectors compare element by element, so this fixes the order of the keys as well as the set:
    // an entry added, removed or moved in the manifest has to be changed here too.
    EXPECT_EQ(index.keysOf["gxs.ActionFrame"],
              (std::vector<std::string>{"new", "getAction", "getFrameType", "setFrameTime", "setEasingType",
                                        "getFrameTime", "getFrameIndex", "setFrameType", "setFrameIndex",
                                        "setEasingParameter", "getEasingType"}));
    EXPECT_EQ(index.keysOf["gxs.ActionManagerEx"],
              (std::vector<std::string>{"stopActionByName", "getActionByName", "getStudioVersionNumber",
                                        "playActionByName", "releaseActions", "destroyInstance", "getInstance"}));
    // Each row gives the script key, the C function, the name and the number used in the
    // wrong-count text, the whitespace that ends that text, and the accepted argument counts. An
    // entry may accept several counts but state one: ActionFrame:getAction takes 2 or 1 and says
    // 1. SpaceNewline matches messages ending in a space and a newline, while NewlineSpace is the
    // reverse, as getInstance(1) shows in the registry test with "was expecting 0", a newline and
    // a space.
    test::expectStatedEntries(index, {
        {"gxs.ActionFrame:new", "lua_gx_studio_ActionFrame_constructor", "gxs.ActionFrame:ActionFrame", 0,
         "SpaceNewline", {0}},
        {"gxs.ActionFrame:getAction", "lua_gx_studio_ActionFrame_getAction", "gxs.ActionFrame:getAction", 1,
         "SpaceNewline", {2, 1}},
        {"gxs.ActionRotationFrame:getAction", "lua_gx_studio_ActionRotationFrame_getAction",
         "gxs.ActionRotationFrame:getAction", 1, "SpaceNewline", {2, 1}},
        {"gxs.ActionMoveFrame:getAction", "lua_gx_studio_ActionMoveFrame_getAction",
         "gxs.ActionMoveFrame:getAction", 1, "SpaceNewline", {1}},
        {"gxs.ActionObject:play", "lua_gx_studio_ActionObject_play", "gxs.ActionObject:play", 0, "SpaceNewline",
         {1, 0}},
        {"gxs.ActionManagerEx:playActionByName", "lua_gx_studio_ActionManagerEx_playActionByName",
         "gxs.ActionManagerEx:playActionByName", 2, "SpaceNewline", {3, 2}},
        {"gxs.ActionManagerEx:getInstance", "lua_gx_studio_ActionManagerEx_getInstance",
         "gxs.ActionManagerEx:getInstance", 0, "NewlineSpace", {0}},
        {"gxs.GUIReader:getVersionInteger", "lua_gx_studio_GUIReader_getVersionInteger",
         "gxs.GUIReader:getVersionInteger", 1, "SpaceNewline", {1}},
    });
}

// Runs a frame's action to its end on a fresh node: "class value...", the value read by the given expression of n.
constexpr const char* kReached =
    "local function reached(a, read) local n = gx.Node:create() a:startWithTarget(n) a:update(1) "
    "return tolua.type(a) .. ' ' .. read(n) end ";

// Needs no scheduler: the helper starts the action on a node and calls update(1), which is the end
// of the action whatever duration getAction was given. Every row therefore reads the final value
// together with the action's class.
TEST_F(LuaGxsOlderUiTest, EachKindReachesItsValue)
{
    const std::string reached = kReached;
    // The two frames are 60 degrees apart, so the rows can tell the forms apart: turning to 90
    // ignores the source frame, while turning by 90 - 30 = 60 uses it. A fresh node starts at 0,
    // so the relative turn also reads back as 60.
    const std::string rotation = reached + "f = gxs.ActionRotationFrame:new() f:setRotation(90) "
                                           "local from = gxs.ActionRotationFrame:new() from:setRotation(30) ";
    // For the overloaded getAction a wrong type ends in the count message, not in a type message.
    // That is why getAction('x') reports 1 argument where 1 was expected: the count fits, but no
    // overload takes a string.
    expectRows({
        {reached + "f = gxs.ActionMoveFrame:new() f:setPosition({x = 10, y = 20}) "
                   "return reached(f:getAction(2), function(n) return n:getPositionX() .. ' ' .. n:getPositionY() end)",
         "gx.MoveTo 10 20"},
        {reached + "f = gxs.ActionScaleFrame:new() f:setScaleX(2):setScaleY(3) "
                   "return reached(f:getAction(2), function(n) return n:getScaleX() .. ' ' .. n:getScaleY() end)",
         "gx.ScaleTo 2 3"},
        {rotation + "return reached(f:getAction(2), function(n) return n:getRotation() end)", "gx.RotateTo 90"},
        // With a source frame the rotation turns by the difference; nil takes the same form without one.
        {rotation + "return reached(f:getAction(2, from), function(n) return n:getRotation() end)", "gx.RotateBy 60"},
        {rotation + "return reached(f:getAction(2, nil), function(n) return n:getRotation() end)", "gx.RotateTo 90"},
        {reached + "f = gxs.ActionFadeFrame:new() f:setOpacity(128) "
                   "return reached(f:getAction(2), function(n) return n:getOpacity() end)",
         "gx.FadeTo 128"},
        {reached + "f = gxs.ActionTintFrame:new() f:setColor({r = 1, g = 2, b = 3}) "
                   "return reached(f:getAction(2), function(n) local c = n:getColor() "
                   "return c.r .. ' ' .. c.g .. ' ' .. c.b end)",
         "gx.TintTo 1 2 3"},
        // The two-argument form of the base is hidden on the kinds with one form; a plain frame has no action.
        {"local f = gxs.ActionMoveFrame:new() return f:getAction(1, f)",
         "gxs.ActionMoveFrame:getAction has wrong number of arguments: 2, was expecting 1 \n"},
        {"return gxs.ActionFrame.getAction(gxs.ActionMoveFrame:new(), 1, nil):getDuration()", "1"},
        {"return gxs.ActionFrame:new():getAction(1)", "nil"},
        {"return gxs.ActionFrame:new():getAction(1, 'x')",
         "gxs.ActionFrame:getAction has wrong number of arguments: 2, was expecting 1 \n"},
        {"return gxs.ActionRotationFrame:new():getAction('x')",
         "gxs.ActionRotationFrame:getAction has wrong number of arguments: 1, was expecting 1 \n"},
    });
}

// Wraps the same move action under different easing kinds and tells the results apart by class
// name. The period is added only for classes that have getPeriod, and is rounded to one decimal so
// that single-precision noise in 0.3 does not reach the text.
TEST_F(LuaGxsOlderUiTest, EasingKindsWrapTheAction)
{
    // Each row: easing kind, parameters, the class of the action and the period of an elastic ease.
    const std::string eased = "local function eased(kind, params) local f = gxs.ActionMoveFrame:new() "
                              "f:setEasingType(kind) if params then f:setEasingParameter(params) end "
                              "local a = f:getAction(1) local out = tolua.type(a) "
                              "if a.getPeriod then out = out .. string.format(' %.1f', a:getPeriod()) end "
                              "return out end ";
    // The rows probe the edges of the range: 1 and 30 are wrapped, while 0 and 31 give the bare
    // action, as does -2. Kind -1 is the curve built from the parameters. Kind 22 is given no
    // parameters here, so its 0.3 is the default period.
    expectRows({
        {eased + "return eased(-2)", "gx.MoveTo"},
        {eased + "return eased(0)", "gx.MoveTo"},
        {eased + "return eased(1)", "gx.EaseSineIn"},
        {eased + "return eased(22)", "gx.EaseElasticIn 0.3"},
        {eased + "return eased(30)", "gx.EaseBounceInOut"},
        {eased + "return eased(31)", "gx.MoveTo"},
        {eased + "return eased(-1, {0, 0.2, 0.8, 1})", "gx.EaseBezierAction"},
        // A curve needs four parameters: fewer leave the action bare.
        {eased + "return eased(-1, {0, 0.2, 0.8})", "gx.MoveTo"},
        {eased + "return eased(-1, {})", "gx.MoveTo"},
    });
}

TEST_F(LuaGxsOlderUiTest, FrameFieldsAndRefusedArguments)
{
    // Setters hand back the frame, which lets the first row chain them. The defaults row joins
    // values without separators: "11" is scale 1 by 1, and "01234" is the frame types of move,
    // scale, rotation, tint and fade in that order. A table with a wrong element passes the
    // argument check and fails later with the assertion text, unlike a plain number. Calling new
    // with a dot passes no class, and since the count leaves out that first argument it comes out
    // as -1.
    expectRows({
        {"local f = gxs.ActionFrame:new() f:setFrameTime(1.5):setFrameIndex(7):setFrameType(3):setEasingType(22) "
         "return f:getFrameTime() .. ' ' .. f:getFrameIndex() .. ' ' .. f:getFrameType() .. ' ' .. f:getEasingType()",
         "1.5 7 3 22"},
        {"local s, r = gxs.ActionScaleFrame:new(), gxs.ActionRotationFrame:new() "
         "local a, t = gxs.ActionFadeFrame:new(), gxs.ActionTintFrame:new() local p = gxs.ActionMoveFrame:new() "
         "local c = t:getColor() return s:getScaleX() .. s:getScaleY() .. ' ' .. r:getRotation() .. ' ' .. "
         "a:getOpacity() .. ' ' .. c.r .. ',' .. c.g .. ',' .. c.b .. ' ' .. p:getPosition().x .. ' ' .. "
         "p:getFrameType() .. s:getFrameType() .. r:getFrameType() .. t:getFrameType() .. a:getFrameType()",
         "11 0 255 255,255,255 0 01234"},
        {"return gxs.ActionFrame:new():setEasingParameter(5)",
         "invalid arguments in function 'lua_gx_studio_ActionFrame_setEasingParameter'"},
        {"return gxs.ActionFrame:new():setEasingParameter({1, 'x'})",
         "ASSERT FAILED ON LUA EXECUTE: float type is needed"},
        {"return gxs.ActionFrame:new():setFrameTime()",
         "gxs.ActionFrame:setFrameTime has wrong number of arguments: 0, was expecting 1 \n"},
        {"return gxs.ActionFrame:new():setFrameTime('x')",
         "invalid arguments in function 'lua_gx_studio_ActionFrame_setFrameTime'"},
        {"return gxs.ActionFrame.getFrameType(gxs.ActionTintFrame:new())", "3"},
        {"return gxs.ActionFrame.new()", "gxs.ActionFrame:ActionFrame has wrong number of arguments: -1, was expecting 0 \n"},
    });
}

TEST_F(LuaGxsOlderUiTest, ActionObjectEntries)
{
    // One global object serves all rows, so each starts from the state the last one left; looping,
    // turned on by the second row, has to be turned off again in the last.
    run("o = gxs.ActionObject:new()");
    // rawequal shows that a call returns the very userdata it was called on, not a second one for
    // the same object. A nil is accepted for the optional function of play and for an action node,
    // while a value of another type is refused.
    expectRows({
        {"return '[' .. o:getName() .. '] ' .. tostring(o:getLoop()) .. ' ' .. tostring(o:isPlaying()) .. ' ' .. "
         "o:getTotalTime()",
         "[] false false 0"},
        {"o:setName('walk'):setLoop(true):setUnitTime(0.5):setCurrentTime(0.25) "
         "return o:getName() .. ' ' .. tostring(o:getLoop()) .. ' ' .. o:getUnitTime() .. ' ' .. o:getCurrentTime()",
         "walk true 0.5 0.25"},
        {"return rawequal(o:play(nil), o) and tostring(o:isPlaying())", "true"},
        {"return rawequal(o:stop(), o) and tostring(o:isPlaying())", "false"},
        {"return rawequal(o:play(), o) and rawequal(o:pause(), o) and tostring(o:isPlaying())", "false"},
        {"return o:play('x')", "gxs.ActionObject:play has wrong number of arguments: 1, was expecting 0 \n"},
        {"return rawequal(o:addActionNode(nil), o) and rawequal(o:removeActionNode(nil), o)", "true"},
        {"return o:addActionNode(o)", "invalid arguments in function 'lua_gx_studio_ActionObject_addActionNode'"},
        {"return o:removeActionNode(1)",
         "invalid arguments in function 'lua_gx_studio_ActionObject_removeActionNode'"},
        // A list without tracks has played through at once; not looping, it keeps its time.
        {"o:setLoop(false):updateToFrameByTime(0.75):simulationActionUpdate(0.1) "
         "return o:getCurrentTime() .. ' ' .. tostring(o:isPlaying())",
         "0.75 false"},
    });
}

// One file's list holds "walk" (a widget tagged 5 moves over 0.2 s) and "miss" (no widget has its tag).
const char* const kActions = R"({"actionlist": [
    {"name": "walk", "loop": false, "unittime": 0.1, "actionnodelist": [
        {"ActionTag": 5, "actionframelist": [
            {"frameid": 0, "positionx": 0, "positiony": 0}, {"frameid": 2, "positionx": 50, "positiony": 60}]}]},
    {"name": "miss", "loop": false, "unittime": 0.1, "actionnodelist": []}
]})";

TEST_F(LuaGxsOlderUiTest, RegistryByFileAndActionName)
{
    ui::Widget* root = ui::Widget::create();
    ui::Widget* mover = ui::Widget::create();
    // Has to equal the ActionTag of "walk" in kActions, which is how the track finds the widget it
    // moves.
    mover->setActionTag(5);
    root->addChild(mover);
    // Actions run on nodes of a running tree.
    root->onEnter();
    rapidjson::Document document;
    document.Parse(kActions);
    // Stops the test here if the text does not parse, so the registry is not filled from a broken
    // document.
    ASSERT_FALSE(document.HasParseError());

    // Taken before any file is registered, so the next rows see an empty registry: version 0, and
    // nil for unknown files and names instead of an error.
    run("m = gxs.ActionManagerEx:getInstance()");
    expectRows({
        {"return rawequal(m, gxs.ActionManagerEx:getInstance())", "true"},
        {"return m:getStudioVersionNumber()", "0"},
        {"return tostring(m:getActionByName('ui/a.json', 'walk')) .. ' ' .. "
         "tostring(m:playActionByName('ui/a.json', 'walk')) .. ' ' .. tostring(m:stopActionByName('x', 'walk'))",
         "nil nil nil"},
    });
    // Fills the registry from C++ under the file name the scripts ask for. The script's handle m
    // sees the new entries without being fetched again, because both sides use one singleton.
    studio::ActionManagerEx::getInstance()->initWithDictionary("ui/a.json", document, root);
    // The document has no version member, yet the version now reads 1600. The last row leaves
    // "walk" playing with the script function attached, and the scheduler steps below depend on
    // that.
    expectRows({
        {"return m:getStudioVersionNumber()", "1600"},
        {"return tolua.type(m:getActionByName('ui/a.json', 'walk')) .. ' ' .. "
         "tostring(m:getActionByName('ui/a.json', 'run'))",
         "gxs.ActionObject nil"},
        {"return tostring(m:playActionByName('ui/a.json', 'walk'):isPlaying()) .. ' ' .. "
         "tostring(m:stopActionByName('ui/a.json', 'walk'):isPlaying())",
         "true false"},
        {"return m:playActionByName('ui/a.json', 'walk', 5)",
         "gxs.ActionManagerEx:playActionByName has wrong number of arguments: 3, was expecting 2 \n"},
        {"return m:playActionByName('ui/a.json')",
         "gxs.ActionManagerEx:playActionByName has wrong number of arguments: 1, was expecting 2 \n"},
        {"return tostring(m:playActionByName('ui/a.json', 'walk', "
         "gx.CallFunc:create(function() ended = (ended or 0) + 1 end)):isPlaying())",
         "true"},
    });
    // The script function runs once, when the action has played through.
    for (int i = 0; i < 5; ++i)
        Director::getInstance()->getScheduler()->update(0.1f);
    // Five steps of 0.1 s make 0.5 s, well past the 0.2 s of "walk". The function counts its
    // calls, so a second run would give 2 here.
    EXPECT_EQ(outcome("return ended"), "1");
    // The position of the last frame, frameid 2, read from the C++ widget itself.
    EXPECT_EQ(mover->getPosition(), Vec2(50, 60));
    root->onExit();

    // releaseActions empties the registry; destroyInstance cuts the old userdata off and the next getInstance
    // makes a new registry.
    expectRows({
        {"return tostring(m:releaseActions():getActionByName('ui/a.json', 'walk'))", "nil"},
        {"oldRegistry = m gxs.ActionManagerEx:destroyInstance() m = gxs.ActionManagerEx:getInstance() "
         "return tostring(rawequal(oldRegistry, m))",
         "false"},
        // The old registry went when the script's turn ended.
        {"local r = select(2, pcall(oldRegistry.releaseActions, oldRegistry)) oldRegistry = nil return r",
         "invalid 'cobj' in function 'lua_gx_studio_ActionManagerEx_releaseActions'"},
        {"return gxs.ActionManagerEx:getInstance(1)",
         "gxs.ActionManagerEx:getInstance has wrong number of arguments: 1, was expecting 0\n "},
    });
}

TEST_F(LuaGxsOlderUiTest, GuiReaderEntries)
{
    // The trailing slash is needed: file names are appended directly, and the rows compare the
    // reader's path with this exact text.
    const std::string folder = ::testing::TempDir() + "gxs_older_ui/";
    ASSERT_EQ(std::system(("mkdir -p '" + folder + "'").c_str()), 0);
    // The stream is a temporary, so the file is written out and closed at the end of the
    // statement, before the reader opens it. The text breaks off after "widgetTree" and cannot be
    // parsed.
    std::ofstream(folder + "broken.json") << R"({"version": "1.6.0.0", "widgetTree": )";
    // The root has no size of its own in its options; the 20x10 expected below is the design size
    // given here.
    std::ofstream(folder + "panel.json") << R"({"version": "1.6.0.0", "designWidth": 20, "designHeight": 10,
        "widgetTree": {"classname": "Layout", "options": {"name": "root"},
                       "children": [{"classname": "Layout", "options": {"name": "inner"}}]}})";
    run("dir = '" + folder + "' r = gxs.GUIReader:getInstance()");
    expectRows({
        {"return rawequal(r, gxs.GUIReader:getInstance())", "true"},
        {"return r:getVersionInteger('1.2.3.4') .. ' ' .. r:getVersionInteger('2.1.0.0') .. ' ' .. "
         "r:getVersionInteger('1.2.3')",
         "1234 2100 0"},
        {"return gxs.GUIReader:getVersionInteger('1.2.3.4')",
         "error in function 'lua_gx_studio_GUIReader_getVersionInteger'.\n     argument #1 is 'class gxs.GUIReader'; "
         "'gxs.GUIReader' expected.\n"},
        {"return r:setFilePath('ui/'):getFilePath()", "ui/"},
        // The root arrives under its own class.
        {"local w = r:widgetFromJsonFile(dir .. 'panel.json') local size = w:getContentSize() "
         "return tolua.type(w) .. ' ' .. tolua.type(w:getChildren()[1]) .. ' ' .. size.width .. 'x' .. "
         "size.height .. ' ' .. tostring(r:getFilePath() == dir)",
         "gxui.Layout gxui.Layout 20x10 true"},
        // A file that is missing or broken gives nil; the path becomes the file's folder all the same.
        {"return tostring(r:widgetFromJsonFile(dir .. 'missing.json')) .. ' ' .. "
         "tostring(r:getFilePath() == dir)",
         "nil true"},
        {"return tostring(r:widgetFromJsonFile(dir .. 'broken.json')) .. ' ' .. "
         "tostring(r:widgetFromBinaryFile('other/none.gsb')) .. ' ' .. r:getFilePath()",
         "nil nil other/"},
        {"local old = r gxs.GUIReader:destroyInstance() r = gxs.GUIReader:getInstance() "
         "return tostring(rawequal(old, r)) .. ' ' .. select(2, pcall(old.getFilePath, old))",
         "false invalid 'cobj' in function 'lua_gx_studio_GUIReader_getFilePath'"},
    });
    // The reader outlives this test, so its path is cleared to keep it from affecting later ones.
    run("r:setFilePath('')");
}

} // namespace
} // namespace gx
