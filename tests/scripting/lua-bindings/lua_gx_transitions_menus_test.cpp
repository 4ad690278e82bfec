// gx.Transition* and gx.MenuItem* for scripts: every transition kind's create forms and texts, stored orientations,
// the derived class's own action, the ease interface's receiver check, nil scenes refused, and menu item state.
#include "gx/actions/transition_scene.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using LuaGxTransitionsTest = test::LuaScreenTest;
using LuaGxMenuItemsTest = test::LuaScreenTest;

// Class names without the Transition prefix, for kinds whose create takes just a duration and a
// scene. A kind that gains an optional third argument belongs in the list below instead, because
// its error texts differ.
const char* const kSingleForm[] = {
    "RotoZoom",   "JumpZoom",     "MoveInL",   "MoveInR",   "MoveInT",   "MoveInB",           "SlideInL",
    "SlideInR",   "SlideInB",     "SlideInT",  "ShrinkGrow", "CrossFade", "TurnOffTiles",      "SplitCols",
    "SplitRows",  "FadeTR",       "FadeBL",    "FadeUp",    "FadeDown",  "Progress",          "ProgressRadialCCW",
    "ProgressRadialCW", "ProgressHorizontal", "ProgressVertical", "ProgressInOut", "ProgressOutIn"};
// Kinds whose create also takes a third argument: a colour for Fade, an orientation for the
// others.
const char* const kTwoForm[] = {"FlipX",     "FlipY",     "FlipAngular", "ZoomFlipX",
                                "ZoomFlipY", "ZoomFlipAngular", "Fade"};

TEST_F(LuaGxTransitionsTest, EveryKindCreatesItsOwnClassAndReportsItsCounts)
{
    run("s = gx.Scene:create()");
    // Runs one create call and compares its result or error text. args is pasted in as Lua source,
    // so a string brings its own quotes: kind TransitionFlipX with "1, 'x'" runs
    // gx.TransitionFlipX:create(1, 'x').
    auto check = [&](const std::string& kind, const std::string& args, const std::string& expected) {
        EXPECT_EQ(outcome("return gx." + kind + ":create(" + args + ")"), expected) << kind << "(" << args << ")";
    };
    for (const char* shortName : kSingleForm) {
        const std::string kind = std::string("Transition") + shortName;
        // The type has to be the kind itself and not a base class, both from create and from new,
        // which takes neither duration nor scene.
        EXPECT_EQ(outcome("return tolua.type(gx." + kind + ":create(1, s))"), "gx." + kind);
        EXPECT_EQ(outcome("return tolua.type(gx." + kind + ":new())"), "gx." + kind);
        check(kind, "1", "gx." + kind + ":create has wrong number of arguments: 1, was expecting 2\n ");
        // With a single form, a value that is no scene and a nil scene end in the same text. The
        // kinds with two forms tell them apart.
        check(kind, "1, 'x'", "invalid arguments in function 'lua_gx_" + kind + "_create'");
        check(kind, "1, nil", "invalid arguments in function 'lua_gx_" + kind + "_create'");
    }
    // Two forms: a conversion that fails ends in the count error naming the given count and 3.
    for (const char* shortName : kTwoForm) {
        const std::string kind = std::string("Transition") + shortName;
        EXPECT_EQ(outcome("return tolua.type(gx." + kind + ":create(1, s))"), "gx." + kind);
        check(kind, "1", "gx." + kind + ":create has wrong number of arguments: 1, was expecting 3");
        // 'x' does not convert to a scene, so no form accepts the call and the count error
        // follows, although two is a valid count. nil does convert, so the two-argument form is
        // entered and then refuses it with the other text.
        check(kind, "1, 'x'", "gx." + kind + ":create has wrong number of arguments: 2, was expecting 3");
        check(kind, "1, nil", "invalid arguments in function 'lua_gx_" + kind + "_create'");
        // The third argument has to convert, or the call would end in the count error before the
        // nil scene is looked at. That is why Fade gets a colour table and the other kinds a
        // number.
        const std::string third = kind == "TransitionFade" ? "{r = 0, g = 0, b = 0}" : "1";
        check(kind, "1, nil, " + third, "invalid arguments in function 'lua_gx_" + kind + "_create'");
    }
    // The text with 3 given and 3 expected comes from 'red', which is no colour: the count was
    // right, the conversion failed. A transition made with new has a nil scene and duration 0
    // until initWithDuration fills them in. hideOutShowIn gives back its receiver, so calls can be
    // chained.
    expectRows({
        {"return tolua.type(gx.TransitionPageTurn:create(1, s, true))", "gx.TransitionPageTurn"},
        {"return gx.TransitionPageTurn:create(1, s)",
         "gx.TransitionPageTurn:create has wrong number of arguments: 2, was expecting 3\n "},
        {"return gx.TransitionPageTurn:create(1, nil, false)",
         "invalid arguments in function 'lua_gx_TransitionPageTurn_create'"},
        {"return gx.TransitionSceneOriented:create(1, s)",
         "gx.TransitionSceneOriented:create has wrong number of arguments: 2, was expecting 3\n "},
        {"return tolua.type(gx.TransitionSceneOriented:create(1, s, 0))", "gx.TransitionSceneOriented"},
        {"return gx.TransitionScene:create(1)",
         "gx.TransitionScene:create has wrong number of arguments: 1, was expecting 2\n "},
        {"return tolua.type(gx.TransitionFade:create(1, s, {r = 0, g = 0, b = 0}))", "gx.TransitionFade"},
        {"return gx.TransitionFade:create(1, s, 'red')",
         "gx.TransitionFade:create has wrong number of arguments: 3, was expecting 3"},
        // Uninitialised transitions, and initialisation refusing a nil scene.
        {"local t = gx.TransitionScene:new() return tostring(t:getInScene()) .. ' ' .. t:getDuration()", "nil 0"},
        {"return gx.TransitionScene:new():initWithDuration(1, nil)",
         "invalid arguments in function 'lua_gx_TransitionScene_initWithDuration'"},
        {"return gx.TransitionFade:new():initWithDuration(1, nil)",
         "invalid arguments in function 'lua_gx_TransitionFade_initWithDuration'"},
        {"local t = gx.TransitionFade:new() return tostring(t:initWithDuration(2, s)) .. ' ' .. t:getDuration() .. "
         "' ' .. tostring(rawequal(t:getInScene(), s))",
         "true 2 true"},
        {"local t = gx.TransitionPageTurn:new() return tostring(t:initWithDuration(1, s, true))", "true"},
        {"local t = gx.TransitionCrossFade:create(1, s) return rawequal(t:hideOutShowIn(), t)", "true"},
    });
    run("s = nil");
}

TEST_F(LuaGxTransitionsTest, AFadeHandsOverToTheNextSceneAfterItsDuration)
{
    // This test steps the director's main loop instead of only creating transitions, so it opens a
    // screen first.
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    // b is held: the frame's pool drain would free a scene nothing keeps.
    run("a = gx.Scene:create() b = gx.Scene:create() b:retain() d:runWithScene(a) d:mainLoop(1 / 60)");
    // Each step has a fixed length of 1/60 second, so the result does not hang on the clock.
    // frames runs n steps and answers the class of the scene then running, which is the transition
    // itself while the fade lasts.
    run("d:replaceScene(gx.TransitionFade:create(0.5, b)) "
        "function frames(n) for i = 1, n do d:mainLoop(1 / 60) end return tolua.type(d:getRunningScene()) end");
    // Ten steps make about 0.167 seconds and twenty about 0.333, both short of the fade's 0.5, so
    // b has not taken over yet.
    EXPECT_EQ(outcome("return frames(10)"), "gx.TransitionFade");
    EXPECT_EQ(outcome("return frames(10)"), "gx.TransitionFade");
    // With these fifteen the total is 35 steps, about 0.583 seconds. The fade takes 30, which
    // leaves five for the hand-over to b.
    EXPECT_EQ(outcome("frames(15) return tostring(rawequal(d:getRunningScene(), b))"), "true");
    // The release balances the retain above. Lua fills the missing values with nil, so all three
    // names are cleared.
    run("b:release() a, b, frames = nil");
}

TEST_F(LuaGxTransitionsTest, AFirstSceneOfAColourLayerAndAMenuFadesIntoTheNext)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    // Here the scene to be replaced has children of its own, unlike the empty one in the test
    // above. The menu stays in m so that its items can be counted, and b is retained for the same
    // reason as before.
    run("a = gx.Scene:create() b = gx.Scene:create() b:retain() "
        "a:addChild(gx.LayerColor:create({r = 255, g = 0, b = 0, a = 255})) "
        "m = gx.Menu:new() m:initWithArray({gx.MenuItem:new(), gx.MenuItem:new()}) m:alignItemsVertically() "
        "a:addChild(m) d:runWithScene(a) d:mainLoop(1 / 60) "
        "function frames(n) for i = 1, n do d:mainLoop(1 / 60) end return tolua.type(d:getRunningScene()) end");
    // The scene's default camera, the layer and the menu; the menu's two items.
    EXPECT_EQ(outcome("return #a:getChildren() .. ' ' .. #m:getChildren()"), "3 2");
    run("d:replaceScene(gx.TransitionFade:create(0.5, b))");
    EXPECT_EQ(outcome("return frames(10)"), "gx.TransitionFade");
    // 10 + 25 steps make 35 again, past the 30 that half a second takes.
    EXPECT_EQ(outcome("frames(25) return tostring(rawequal(d:getRunningScene(), b))"), "true");
    run("b:release() a, b, m, frames = nil");
}

TEST_F(LuaGxTransitionsTest, OrientedKindsStoreTheirDefaultOrTheGivenOrientation)
{
    run("s = gx.Scene:create()");
    struct Case
    {
        const char* create;
        // Kept as a plain int, so that a number such as 7 can be compared just as the script gave
        // it.
        int orientation;
    };
    // The first six rows leave the orientation out and show each kind's default: 0 for the two Y
    // kinds, 1 for the X and angular ones. The others pass one. FlipY with 1 shows that a given
    // value replaces the default 0, and 7 shows that the number is stored as it comes.
    const Case cases[] = {
        {"gx.TransitionFlipX:create(1, s)", 1},         {"gx.TransitionFlipY:create(1, s)", 0},
        {"gx.TransitionZoomFlipY:create(1, s)", 0},     {"gx.TransitionFlipAngular:create(1, s)", 1},
        {"gx.TransitionZoomFlipX:create(1, s)", 1},     {"gx.TransitionZoomFlipAngular:create(1, s)", 1},
        {"gx.TransitionFlipX:create(1, s, 7)", 7},      {"gx.TransitionFlipY:create(1, s, 1)", 1},
        {"gx.TransitionSceneOriented:create(1, s, 3)", 3},
    };
    for (const Case& row : cases) {
        // The global t keeps a reference to the object while C++ uses its pointer. Popping the
        // stack value does not drop that reference, and the next pass replaces t only after this
        // row's checks.
        run(std::string("t = ") + row.create);
        lua_getglobal(L, "t");
        // tolua_tousertype hands back a bare pointer without checking the class. The cast is valid
        // only if the create call in the row makes a kind derived from TransitionSceneOriented, so
        // keep other kinds out of the table.
        auto* transition = static_cast<TransitionSceneOriented*>(tolua_tousertype(L, -1, nullptr));
        lua_pop(L, 1);
        ASSERT_NE(transition, nullptr) << row.create;
        EXPECT_EQ(static_cast<int>(transition->getOrientation()), row.orientation) << row.create;
    }
    run("t = nil s = nil");
}

TEST_F(LuaGxTransitionsTest, InheritedEntriesRunTheReceiversOwnActionAndTheInterfaceRefusesKinds)
{
    run("s = gx.Scene:create()");
    // Each slide moves its scenes its own way: the end position after a full step tells them apart.
    const std::string endX = "local a = gx.%s:create(1, s):action() local n = gx.Node:create() a:startWithTarget(n) "
                             "a:update(1) return n:getPositionX()";
    // endX stays a template: each call changes a copy, with kind in place of the two characters
    // "%s". The new node starts at x 0, so its x after update(1) is the whole distance the action
    // moves it. The answer is compared as text.
    auto endOf = [&](const std::string& kind) {
        std::string code = endX;
        code.replace(code.find("%s"), 2, kind);
        return outcome(code);
    };
    // Only a difference is asked for; the distances themselves are not fixed here.
    EXPECT_NE(endOf("TransitionSlideInL"), endOf("TransitionSlideInR"));
    // Both kinds answer with the same action class, so the class alone could not tell their
    // actions apart. The end positions above do that.
    EXPECT_EQ(outcome("local l = gx.TransitionSlideInL:create(1, s):action() "
                      "local r = gx.TransitionSlideInR:create(1, s):action() "
                      "return tolua.type(l) .. ' ' .. tolua.type(r)"),
              "gx.MoveBy gx.MoveBy");
    // gx.TransitionSlideInR has no action entry of its own: the call goes through gx.TransitionSlideInL's.
    EXPECT_EQ(outcome("return rawget(gx.TransitionSlideInR, 'action') == nil"), "true");
    // The dot call hands the transition over as argument #1, and the interface's entry refuses it
    // by class, naming both the given and the expected one. The same method called with a colon on
    // the same kind works and wraps the action in a gx.EaseOut.
    expectRows({
        {"return gx.TransitionEaseScene.easeActionWithAction(gx.TransitionMoveInL:create(1, s), gx.DelayTime:create(1))",
         "error in function 'lua_gx_TransitionEaseScene_easeActionWithAction'.\n     argument #1 is "
         "'gx.TransitionMoveInL'; 'gx.TransitionEaseScene' expected.\n"},
        {"local d = gx.DelayTime:create(1) "
         "return tolua.type(gx.TransitionMoveInL:create(1, s):easeActionWithAction(d))",
         "gx.EaseOut"},
        {"return gx.TransitionFadeTR:create(1, s):actionWithSize()",
         "gx.TransitionFadeTR:actionWithSize has wrong number of arguments: 0, was expecting 1 \n"},
    });
    run("s = nil");
}

TEST_F(LuaGxMenuItemsTest, ItemStateRectFontsAndToggles)
{
    // rect follows from position, anchor and size: x is 100 - 0.5 * 40 = 80 and y is 50 - 0.5 * 20
    // = 40. The font size belongs to the class, not to one item, so the row that sets 40 puts 32
    // back; without that, later readers in this process could see 40. A new item is disabled until
    // setEnabled(true). setString works once the item has a real text label.
    expectRows({
        {"return tostring(gx.MenuItem:new():isEnabled())", "false"},
        {"local i = gx.MenuItem:new() i:setEnabled(true) i:selected() return tostring(i:isSelected())", "true"},
        // rect ignores scale.
        {"local i = gx.MenuItem:new() i:setPosition(100, 50) i:setContentSize({width = 40, height = 20}) "
         "i:setAnchorPoint({x = 0.5, y = 0.5}) i:setScale(2) local r = i:rect() "
         "return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height",
         "80 40 40 20"},
        {"return gx.MenuItemFont:getFontName() .. ' ' .. gx.MenuItemFont:getFontSize()", "Marker Felt 32"},
        {"gx.MenuItemFont:setFontSize(40) local v = gx.MenuItemFont:getFontSize() gx.MenuItemFont:setFontSize(32) "
         "return v",
         "40"},
        {"return gx.MenuItemFont:setFontName()",
         "gx.MenuItemFont:setFontName has wrong number of arguments: 0, was expecting 1\n "},
        // Text and font entries refuse an item without such a label.
        {"return gx.MenuItemLabel:new():getString()", "invalid arguments in function 'lua_gx_MenuItemLabel_getString'"},
        {"return gx.MenuItemLabel:new():setString('x')",
         "invalid arguments in function 'lua_gx_MenuItemLabel_setString'"},
        {"local i = gx.MenuItemFont:new() i:setLabel(gx.Sprite:new()) return i:setFontNameObj('x')",
         "invalid arguments in function 'lua_gx_MenuItemFont_setFontNameObj'"},
        {"local i = gx.MenuItemFont:new() i:setLabel(gx.Node:create()) return i:setFontSizeObj(3)",
         "invalid arguments in function 'lua_gx_MenuItemFont_setFontSizeObj'"},
        {"local i = gx.MenuItemLabel:new() i:setLabel(gx.Label:createWithSystemFont('hi', 'DejaVu Sans', 12)) "
         "i:setString('yo') return i:getString()",
         "yo"},
        {"local i = gx.MenuItemImage:new() return tostring(i:init()) .. ' ' .. tostring(i:getNormalImage())",
         "true nil"},
    });
}

TEST_F(LuaGxMenuItemsTest, AMenuTakesItsItemsInOrderAndAlignsThem)
{
    // The height is a parameter because vertical alignment depends on it. The items are globals,
    // since the rows below compare their order and positions after the menu has taken them.
    run("function item(h) local i = gx.MenuItem:new() i:setContentSize({width = 10, height = h}) return i end "
        "a = item(20) b = item(20) m = gx.Menu:new()");
    // The entries 1 and 'x' are skipped and take no number, so b gets z-order 1, not 3. For the
    // alignment, the centres end up 25 apart: 20 of item height and a gap of 5. The column is 20 +
    // 5 + 20 = 45 high and centred on 0, so the first centre is 22.5 - 10 = 12.5 and the second
    // 12.5 - 25 = -12.5.
    expectRows({
        {"return tostring(m:initWithArray({a, 1, 'x', b}))", "true"},
        {"return a:getLocalZOrder() .. ' ' .. b:getLocalZOrder() .. ' ' .. #m:getChildren()", "0 1 2"},
        {"return rawequal(m:alignItemsVertically(), m) and a:getPositionY() .. ' ' .. b:getPositionY() .. ' ' .. "
         "a:getPositionX()",
         "12.5 -12.5 0"},
        {"return m:initWithArray()", "gx.Menu:initWithArray has wrong number of arguments: 0, was expecting 1 \n"},
    });
    run("a, b, m, item = nil");
}

// The function stands in the callback's place, as the last argument of each call. The final row
// creates an ordinary item after all the errors, which shows that the Lua state still works.
TEST_F(LuaGxMenuItemsTest, CallbackEntriesRaiseAndTheProcessGoesOn)
{
    // No Lua value converts to a menu callback: each of these raises instead of reaching the engine.
    expectRows({
        {"return gx.MenuItemLabel:new():initWithLabel(gx.Node:create(), function() end)",
         "invalid arguments in function 'lua_gx_MenuItemLabel_initWithLabel'"},
        {"return gx.MenuItemFont:new():initWithString('go', function() end)",
         "invalid arguments in function 'lua_gx_MenuItemFont_initWithString'"},
        {"return gx.MenuItemAtlasFont:new():initWithString('go', 'digits.png', 8, 8, 48, function() end)",
         "invalid arguments in function 'lua_gx_MenuItemAtlasFont_initWithString'"},
        {"local n = gx.Node:create() return gx.MenuItemSprite:new():initWithNormalSprite(n, n, n, function() end)",
         "invalid arguments in function 'lua_gx_MenuItemSprite_initWithNormalSprite'"},
        {"return gx.MenuItemImage:new():initWithNormalImage('a.png', 'b.png', 'c.png', function() end)",
         "invalid arguments in function 'lua_gx_MenuItemImage_initWithNormalImage'"},
        {"return tolua.type(gx.MenuItem:new())", "gx.MenuItem"},
    });
}

// One toggle goes through all the rows, so each row starts from the index and the sub-items that
// the row before left behind. Moving or removing a row changes what the later ones see.
TEST_F(LuaGxMenuItemsTest, ToggleIndexesOutsideItsItemsAreSafe)
{
    run("a = gx.MenuItem:new() b = gx.MenuItem:new() c = gx.MenuItem:new() t = gx.MenuItemToggle:new()");
    // With no item the index reads 4294967295, the largest 32-bit unsigned value, and selecting or
    // activating leaves it there. With three items, activate on index 2 gives (2 + 1) % 3 = 0.
    // After the list shrinks to one item the index is still 2 and no item answers; activate then
    // gives (2 + 1) % 1 = 0, which is a. Setting 7 with one item leaves index 0. The
    // setEnabled(true) in the second row also holds for the later activate calls.
    expectRows({
        {"return tostring(t:initWithItem(nil)) .. ' ' .. t:getSelectedIndex() .. ' ' .. tostring(t:getSelectedItem())",
         "true 4294967295 nil"},
        {"t:setEnabled(true) t:selected() t:unselected() t:activate() return t:getSelectedIndex()", "4294967295"},
        {"t:addSubItem(a) t:addSubItem(b) t:addSubItem(c) t:setSelectedIndex(2) "
         "return tostring(rawequal(t:getSelectedItem(), c))",
         "true"},
        // activate wraps from the last sub-item to the first.
        {"t:activate() return t:getSelectedIndex() .. ' ' .. tostring(rawequal(t:getSelectedItem(), a))", "0 true"},
        // Non-objects in the list are skipped; a shorter list leaves the index pointing past it.
        {"t:setSelectedIndex(2) t:setSubItems({1, 'x', a}) t:selected() t:unselected() "
         "return t:getSelectedIndex() .. ' ' .. tostring(t:getSelectedItem())",
         "2 nil"},
        {"t:activate() return t:getSelectedIndex() .. ' ' .. tostring(rawequal(t:getSelectedItem(), a))", "0 true"},
        {"t:setSelectedIndex(7) return t:getSelectedIndex() .. ' ' .. tostring(rawequal(t:getSelectedItem(), a))",
         "0 true"},
    });
    // Clears the toggle together with its sub-items, so that no global of this test holds them
    // when the fixture tears down.
    run("a, b, c, t = nil");
}

} // namespace
} // namespace gx
