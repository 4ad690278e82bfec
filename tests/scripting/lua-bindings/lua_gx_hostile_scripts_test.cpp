// Scripts that tie the engine's objects in knots or reach them after they died: a removed default camera, a
// toggle holding itself, transitions showing themselves, uninitialised grid transitions drawn, a touch handler
// freeing its node, actions stepped after their node died and a scroll view as its own container. Each ends in a
// Lua error or a safe result, and the client goes on drawing.
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include "gx/events/event_dispatcher.h"
#include "gx/events/event_touch.h"
#include "gx/events/touch.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using LuaGxHostileScriptsTest = test::LuaScreenTest;

TEST_F(LuaGxHostileScriptsTest, ARemovedDefaultCameraIsNeverUsedFreed)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    runSceneGlobal();
    // The only reference the tree held goes; projection changes and a new view still reach the scene's camera.
    EXPECT_EQ(outcome("local camera = scene:getDefaultCamera() camera:removeFromParent() camera = nil "
                      "collectgarbage() collectgarbage() "
                      "d:setGLDefaultValues() d:setProjection(0) d:setOpenGLView(d:getOpenGLView()) "
                      "return tolua.type(scene:getDefaultCamera()) .. ' ' .. scene:getChildrenCount()"),
              "gx.Camera 0");
    m_screen->drawFrame();
    // Removing every child puts it back, as for a camera that never left.
    EXPECT_EQ(outcome("scene:removeAllChildren() d:setGLDefaultValues() "
                      "return scene:getChildrenCount() .. ' ' .. "
                      "tostring(scene:getChildren()[1] == scene:getDefaultCamera())"),
              "1 true");
    m_screen->drawFrame();
    run("scene = nil");
}

TEST_F(LuaGxHostileScriptsTest, AToggleRefusesItselfItsAncestorsAndItemsHoldingIt)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    run("function toggle() return gx.MenuItemToggle:create(gx.MenuItem:new()) end "
        "t = toggle() parent = toggle() parent:addChild(t) holder = toggle() holder:addSubItem(t) "
        "outer = toggle() inner = toggle() outer:addChild(inner) inner:addSubItem(t)");
    const auto refused = [](const std::string& function) {
        return "ASSERT FAILED ON LUA EXECUTE: MenuItemToggle::" + function +
               ": the toggle, an ancestor of it or an item holding it cannot be its sub-item";
    };
    expectRows({
        {"t:addSubItem(t)", refused("addSubItem")},
        {"t:addSubItem(parent)", refused("addSubItem")},
        {"t:addSubItem(holder)", refused("addSubItem")},
        {"t:addSubItem(outer)", refused("addSubItem")},
        {"t:setSubItems({toggle(), t})", refused("setSubItems")},
        {"t:initWithItem(t)", refused("initWithItem")},
    });
    // None was kept (a second item is index 1, and there is no index 2); the toggle and its holders clean up and go
    // on working.
    EXPECT_EQ(outcome("t:addSubItem(toggle()) t:setSelectedIndex(1) t:setSelectedIndex(2) "
                      "t:cleanup() parent:cleanup() holder:cleanup() outer:cleanup() t:activate() "
                      "return t:getSelectedIndex()"),
              "0");
    run("t, parent, holder, outer, inner, toggle = nil");
}

TEST_F(LuaGxHostileScriptsTest, ATransitionRefusesAnInSceneThatHoldsIt)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    runSceneGlobal();
    const char* const kClasses[] = {
        "TransitionScene", "TransitionSceneOriented", "TransitionFade", "TransitionCrossFade",
        "TransitionRotoZoom", "TransitionJumpZoom", "TransitionMoveInL", "TransitionSlideInR",
        "TransitionShrinkGrow", "TransitionFlipX", "TransitionZoomFlipY", "TransitionTurnOffTiles",
        "TransitionSplitCols", "TransitionFadeTR", "TransitionFadeUp", "TransitionPageTurn",
        "TransitionProgressRadialCW", "TransitionProgressInOut",
    };
    const std::string kHeld =
        "ASSERT FAILED ON LUA EXECUTE: TransitionScene: the incoming scene is the transition, an ancestor of it or "
        "holds it";
    for (const char* name : kClasses) {
        const std::string make = std::string("tr = gx.") + name + ":new() ";
        const std::string initFunction = "gx.TransitionScene.initWithDuration";
        const std::string init = "return " + initFunction + "(tr, 1, ";
        expectRows({
            {make + init + "tr)", kHeld},
            // An ancestor of the transition as its in-scene.
            {make + "local s = gx.Scene:create() s:addChild(tr) " + init + "s)", kHeld},
            // A transition already showing this one.
            {make + "local other = gx.TransitionScene:new() gx.TransitionScene.initWithDuration(other, 1, tr) " +
                 init + "other)",
             kHeld},
            // Inside the running scene: the outgoing scene would hold it.
            {make + "scene:addChild(tr) local ok = pcall(" + initFunction + ", tr, 1, gx.Scene:create()) " +
                 "tr:removeFromParent() return tostring(ok) .. ' ' .. tostring(tr:getInScene())",
             "false nil"},
            // Refused, it stays uninitialised and shows nothing.
            {make + "pcall(" + initFunction + ", tr, 1, tr) tr:draw() tr:visit() return tostring(tr:getInScene())",
             "nil"},
        });
    }
    // A plain transition still hands over.
    EXPECT_EQ(outcome("local next = gx.Scene:create() d:replaceScene(gx.TransitionFade:create(0.01, next)) "
                      "return 'ok'"),
              "ok");
    for (int frame = 0; frame < 5; ++frame)
        m_screen->drawFrame();
    run("tr = nil scene = nil");
}

TEST_F(LuaGxHostileScriptsTest, UninitialisedGridTransitionsDrawNothing)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    runSceneGlobal();
    const char* const kClasses[] = {
        "TransitionTurnOffTiles", "TransitionFadeTR", "TransitionFadeBL", "TransitionFadeUp",
        "TransitionFadeDown", "TransitionSplitCols", "TransitionSplitRows",
    };
    for (const char* name : kClasses) {
        EXPECT_EQ(outcome(std::string("local tr = gx.") + name + ":new() tr:draw() tr:visit() return 'drawn'"),
                  "drawn")
            << name;
    }
    run("scene = nil");
}

TEST_F(LuaGxHostileScriptsTest, ATouchHandlerFreeingItsNodeStillReadsItsTarget)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    runSceneGlobal();
    run("n = gx.Node:create() scene:addChild(n) l = gx.EventListenerTouchOneByOne:create() "
        "l:registerScriptHandler(function(touch, event) "
        "  n:removeFromParent() n = nil collectgarbage() collectgarbage() "
        "  seen = tolua.type(event:getCurrentTarget()) return true end, 40) "
        "d:getEventDispatcher():addEventListenerWithSceneGraphPriority(l, n)");
    m_screen->drawFrame();
    auto* finger = new Touch();
    finger->setTouchInfo(1, 8, 8);
    EventTouch event;
    event.setEventCode(EventTouch::EventCode::BEGAN);
    event.setTouches({finger});
    Director::getInstance()->getEventDispatcher()->dispatchEvent(&event);
    finger->release();
    EXPECT_EQ(outcome("return seen"), "gx.Node");
    EXPECT_EQ(nullptr, event.getCurrentTarget());
    m_screen->drawFrame();
    run("l = nil seen = nil scene = nil");
}

TEST_F(LuaGxHostileScriptsTest, ActionsForgetANodeThatDied)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    runSceneGlobal();
    // One started by hand and never run by its node; one run by its node, with inner actions a script kept; a grid
    // effect on a node grid. Every one is kept by the script.
    run("n1 = gx.Node:create() scene:addChild(n1) a1 = gx.MoveBy:create(1, {x = 4, y = 0}) a1:retain() "
        "a1:startWithTarget(n1) "
        "n2 = gx.Node:create() scene:addChild(n2) inner = gx.MoveBy:create(1, {x = 4, y = 0}) inner:retain() "
        "a2 = gx.Speed:create(gx.Sequence:create(inner, gx.RotateBy:create(1, 90)), 1) a2:retain() n2:runAction(a2) "
        "g = gx.NodeGrid:create() scene:addChild(g) a3 = gx.Waves3D:create(1, {width = 4, height = 4}, 2, 4) "
        "a3:retain() g:runAction(a3)");
    m_screen->drawFrame();
    // The nodes die: only the tree held them.
    run("n1:removeFromParent() n2:removeFromParent() g:removeFromParent() n1, n2, g = nil");
    expectRows({
        {"a1:step(0.5) a1:update(0.5) return tostring(a1:getTarget()) .. ' ' .. tostring(a1:getOriginalTarget())",
         "nil nil"},
        {"a2:step(0.5) a2:update(0.75) inner:step(0.5) inner:update(0.5) "
         "return tostring(a2:getOriginalTarget()) .. ' ' .. tostring(inner:getOriginalTarget())",
         "nil nil"},
        {"a3:step(0.5) a3:update(0.5) return tostring(a3:getOriginalTarget())", "nil"},
    });
    // Started again on a live node, they run as before.
    EXPECT_EQ(outcome("local n = gx.Node:create() scene:addChild(n) a1:startWithTarget(n) a1:update(0.5) "
                      "return n:getPositionX()"),
              "2");
    m_screen->drawFrame();
    run("a1:release() a2:release() a3:release() inner:release() a1, a2, a3, inner, scene = nil");
}

TEST_F(LuaGxHostileScriptsTest, AScrollViewRefusesItselfOrAnAncestorAsContainer)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    runSceneGlobal();
    run("v = gx.ScrollView:create({width = 8, height = 8}) scene:addChild(v) "
        "tv = gx.TableView:create({width = 8, height = 8}) scene:addChild(tv) "
        "box = gx.Node:create() scene:addChild(box) fresh = gx.ScrollView:new() box:addChild(fresh)");
    const auto refused = [](const std::string& function) {
        return "ASSERT FAILED ON LUA EXECUTE: ScrollView::" + function +
               ": the view or an ancestor of it cannot be its container";
    };
    expectRows({
        {"v:setContainer(v)", refused("setContainer")},
        {"v:setContainer(scene)", refused("setContainer")},
        {"tv:setContainer(tv)", refused("setContainer")},
        {"return fresh:initWithViewSize({width = 8, height = 8}, box)", refused("initWithViewSize")},
        {"return fresh:initWithViewSize({width = 8, height = 8}, fresh)", refused("initWithViewSize")},
        // Nothing changed: the views keep their containers and measure through them.
        {"v:setContentSize({width = 20, height = 30}) local s = v:getContentSize() "
         "return tostring(v:getContainer() ~= v and tv:getContainer() ~= tv) .. ' ' .. s.width .. ' ' .. s.height",
         "true 20 30"},
    });
    m_screen->drawFrame();
    run("v, tv, box, fresh, scene = nil");
}

} // namespace
} // namespace gx
