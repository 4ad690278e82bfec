// gx.DrawNode, gx.ProgressTimer, gx.ProtectedNode and gx.ActionManager for scripts: overload choice and count
// texts, refusals of missing objects and of nodes without a program state, a script stepping its own action
// manager, and a draw node's pixels.
#include "gx/scene/draw_node.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace gx {
namespace {

using LuaGxDrawNodeTest = test::LuaScreenTest;

TEST_F(LuaGxDrawNodeTest, DrawNodeFormsCountsAndLineWidths)
{
    // o, p, q and r are corners of one 4 by 4 square, so drawRect can be given the same rectangle
    // as four corners or as the diagonal o and p.
    run("red = {r = 1, g = 0, b = 0, a = 1} o = {x = 0, y = 0} p = {x = 4, y = 4} q = {x = 4, y = 0} "
        "r = {x = 0, y = 4} n = gx.DrawNode:create()");
    // When a method has several forms, a call that fits none of them ends in the count text.
    // drawCircle therefore complains about 6 arguments although a six-argument form exists; nil
    // passes as its boolean, 1 does not. The rawequal rows show that drawing calls return the node
    // for chaining. The onDraw table has 15 numbers, one short of a 4 by 4 matrix, so the
    // conversion fails before the node is asked to draw.
    expectRows({
        {"return gx.DrawNode:create():getLineWidth() .. ' ' .. gx.DrawNode:create(3):getLineWidth()", "2 3"},
        {"return tolua.type(gx.DrawNode:create())", "gx.DrawNode"},
        {"return gx.DrawNode:create(1, 2)", "gx.DrawNode:create has wrong number of arguments: 2, was expecting 0\n "},
        {"return gx.DrawNode:new(1, 2)", "gx.DrawNode:DrawNode has wrong number of arguments: 2, was expecting 0 \n"},
        {"return gx.DrawNode:new('x')", "invalid arguments in function 'lua_gx_DrawNode_constructor'"},
        // clear restores the width given at construction, not the last one set.
        {"local m = gx.DrawNode:new(4) m:setLineWidth(7) local before = m:getLineWidth() m:clear() "
         "return before .. ' ' .. m:getLineWidth()",
         "7 4"},
        {"return rawequal(n:drawRect(o, q, p, r, red), n) and rawequal(n:drawRect(o, p, red), n)", "true"},
        {"return n:drawRect(o, p, q, red)",
         "gx.DrawNode:drawRect has wrong number of arguments: 4, was expecting 3 \n"},
        // The six-argument form fails on its fifth (a number is no boolean): the count error names the last form.
        {"return n:drawCircle(o, 2, 0, 8, 1, red)",
         "gx.DrawNode:drawCircle has wrong number of arguments: 6, was expecting 8 \n"},
        {"return rawequal(n:drawCircle(o, 2, 0, 8, nil, red), n) and "
         "rawequal(n:drawCircle(o, 2, 0, 8, true, 2, 1, red), n)",
         "true"},
        {"return rawequal(n:drawSolidCircle(o, 2, 0, 8, red), n) and "
         "rawequal(n:drawSolidCircle(o, 2, 0, 8, 2, 1, red), n)",
         "true"},
        {"return n:drawSolidCircle(o, 2, 0, 8, 2, red)",
         "gx.DrawNode:drawSolidCircle has wrong number of arguments: 6, was expecting 7 \n"},
        {"return n:onDraw({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0}, 0)",
         "invalid arguments in function 'lua_gx_DrawNode_onDraw'"},
        {"return tostring(n:isIsolated()) .. ' ' .. tostring(n:setIsolated(true):isIsolated())", "false true"},
        {"local b = n:setBlendFunc({src = 1, dst = 0}):getBlendFunc() return b.src .. ' ' .. b.dst", "1 0"},
        {"return n:setBlendFunc(1, 0, 1)",
         "gx.DrawNode:setBlendFunc has wrong number of arguments: 3, was expecting 1 \n"},
        {"return n:drawDot(o, 'x', red)", "invalid arguments in function 'lua_gx_DrawNode_drawDot'"},
    });
    run("red, o, p, q, r, n = nil");
}

TEST_F(LuaGxDrawNodeTest, SegmentCountsPastTheCapDrawNothingAndAnUninitialisedNodeRefusesToDraw)
{
    run("red = {r = 1, g = 0, b = 0, a = 1} o = {x = 0, y = 0} p = {x = 4, y = 4} n = gx.DrawNode:create()");
    // A count of zero is refused just like one past the cap, and 4097 is the smallest refused
    // count above zero tried here. The two values around 2^32 matter because a 32-bit conversion
    // would turn 4294967297 into 1, a valid count.
    const char* refused[] = {
        "n:drawCircle(o, 2, 0, 0, false, red)",
        "n:drawCircle(o, 2, 0, 4294967295, false, red)",
        "n:drawSolidCircle(o, 2, 0, 4097, red)",
        "n:drawQuadBezier(o, p, o, 4294967297, red)", // saturates, never wraps to 1
        "n:drawCubicBezier(o, p, p, o, 0, red)",
        "n:drawSolidSector(o, {x = 0, y = 90}, 1, 2, 3.14, 100000, red)",
    };
    for (const char* call : refused) {
        // A fresh capture for each call, so the message of an earlier one cannot satisfy this
        // check.
        test::LogCapture log;
        // A refused count is no script error: the call still returns its node, and only the log
        // tells that nothing was drawn.
        EXPECT_EQ(outcome("return rawequal(" + std::string(call) + ", n)"), "true") << call;
        EXPECT_NE(log.text().find("nothing drawn"), std::string::npos) << call << ": " << log.text();
    }
    // A node made by new has no program state until init.
    for (const char* entry : {"onDraw", "onDrawGLLine", "onDrawGLPoint"}) {
        // The matrix is complete this time, with 16 numbers, so the refusal comes from the missing
        // program state and not from the conversion.
        test::LogCapture log;
        EXPECT_EQ(outcome(std::string("return gx.DrawNode:new():") + entry +
                          "({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 0)"),
                  std::string("invalid arguments in function 'lua_gx_DrawNode_") + entry + "'");
        EXPECT_FALSE(log.text().empty()) << entry;
    }
    // The same kind of node gets its program state from init, which is what the three calls above
    // were lacking.
    EXPECT_EQ(outcome("local m = gx.DrawNode:new() m:init() return m:getGLProgramState() ~= nil"), "true");
    run("red, o, p, n = nil");
}

TEST_F(LuaGxDrawNodeTest, ASolidRectDrawsItsPixels)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    // The clear colour may be set after runWithScene because nothing is drawn until mainLoop,
    // which makes the scene current and draws it in one frame.
    EXPECT_EQ(outcome("d:getOpenGLView():setDesignResolutionSize(16, 16, 2) "
                      "local s = gx.Scene:create() local n = gx.DrawNode:create() "
                      "n:drawSolidRect({x = 4, y = 4}, {x = 12, y = 12}, {r = 1, g = 0, b = 0, a = 1}) "
                      "s:addChild(n) d:runWithScene(s) d:setClearColor({r = 0, g = 0, b = 1, a = 1}) "
                      "d:mainLoop(1 / 60) return tolua.type(n)"),
              "gx.DrawNode");
    // The rectangle covers 4 to 12 on both axes of the 16 by 16 screen: (8, 8) lies inside and is
    // red, (1, 1) lies outside and keeps the blue clear colour.
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), test::readPixel(8, 8));
    EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), test::readPixel(1, 1));
}

TEST_F(LuaGxDrawNodeTest, AScriptStepsItsOwnActionManager)
{
    // The manager and the node are retained because one row runs a director frame, which drains
    // the pool. The final false adds the action unpaused.
    run("m = gx.ActionManager:new() t = gx.Node:create() a = gx.MoveBy:create(1, {x = 10, y = 0}) a:setTag(5) "
        "m:addAction(a, t, false) m:retain() t:retain() "
        "x = function(n) return string.format('%.2f', n:getPositionX()) end");
    // The rows share one timeline. The director's frame leaves x at 0.00, and so does update(0.5),
    // since the first step counts no time. update(1) then covers the whole duration of 1: x
    // reaches 10.00, and the finished action leaves the manager, so both counts drop to 0.
    expectRows({
        {"return m:getNumberOfRunningActions() .. ' ' .. m:getNumberOfRunningActionsInTarget(t)", "1 1"},
        {"return tolua.type(m:getActionByTag(5, t)) .. ' ' .. tostring(rawequal(m:getActionByTag(5, t), a))",
         "gx.MoveBy true"},
        {"return tostring(m:getActionByTag(6, t))", "nil"},
        // Target first, then tag; the tag-first order of its neighbours does not convert.
        {"return m:getNumberOfRunningActionsInTargetByTag(t, 5) .. ' ' .. "
         "m:getNumberOfRunningActionsInTargetByTag(t, 6)",
         "1 0"},
        {"return m:getNumberOfRunningActionsInTargetByTag(5, t)",
         "invalid arguments in function 'lua_gx_ActionManager_getNumberOfRunningActionsInTargetByTag'"},
        // Nothing schedules this manager: the director's frame does not move the node (and drains the pool: the
        // script holds its objects).
        {"d:mainLoop(1 / 60) return x(t)", "0.00"},
        // The first step only starts the action's clock.
        {"m:update(0.5) return x(t) .. ' ' .. m:getNumberOfRunningActions()", "0.00 1"},
        {"m:update(1) return x(t) .. ' ' .. m:getNumberOfRunningActions() .. ' ' .. "
         "m:getNumberOfRunningActionsInTarget(t)",
         "10.00 0 0"},
    });
    // Balances the two retains above; the releases come first because they need the names that are
    // cleared next.
    run("m:release() t:release() m, t, a, x = nil");
}

TEST_F(LuaGxDrawNodeTest, PausedTargetsResumeFromTheirArrayAndForeignElementsAreSkipped)
{
    // t's action is added running and u's paused. update(0) spends the clock-starting first step
    // on t alone, so t moves from its next step on, while u still has that step ahead.
    run("m = gx.ActionManager:new() t = gx.Node:create() u = gx.Node:create() "
        "m:addAction(gx.MoveBy:create(1, {x = 10, y = 0}), t, false) "
        "m:addAction(gx.MoveBy:create(1, {x = 0, y = 10}), u, true) m:update(0) "
        "f = function(v) return string.format('%.2f', v) end");
    // The rows follow one timeline. While paused, t ignores update(0.5). The array handed to
    // resumeTargets mixes t with a number, a string, an action, an empty table and a boolean: only
    // t resumes, and no reference count changes. Another 0.5 moves t half of its 10 units, and u
    // stays at 0.00 until it is resumed itself. After two more steps u is half way, so its action
    // is the one still counted once t's are removed.
    expectRows({
        // u was paused already, so only t is in the answer.
        {"paused = m:pauseAllRunningActions() return #paused .. ' ' .. tostring(rawequal(paused[1], t)) .. ' ' .. "
         "tolua.type(paused[1])",
         "1 true gx.Node"},
        {"m:update(0.5) return f(t:getPositionX())", "0.00"},
        {"counts = t:getReferenceCount() .. ' ' .. u:getReferenceCount() "
         "m:resumeTargets({5, 'x', gx.MoveBy:create(1, {x = 1, y = 1}), paused[1], {}, true}) "
         "return counts == t:getReferenceCount() .. ' ' .. u:getReferenceCount()",
         "true"},
        {"m:update(0.5) return f(t:getPositionX()) .. ' ' .. f(u:getPositionY())", "5.00 0.00"},
        {"return m:resumeTargets(5)", "invalid arguments in function 'lua_gx_ActionManager_resumeTargets'"},
        // u's action had not started: its first step starts the clock.
        {"m:resumeTargets({u}) m:update(0.5) m:update(0.5) return f(u:getPositionY())", "5.00"},
        {"m:removeAllActionsFromTarget(t) return m:getNumberOfRunningActions()", "1"},
        {"m:removeAllActions() return m:getNumberOfRunningActions()", "0"},
    });
    run("m, t, u, paused, counts, f = nil");
}

TEST_F(LuaGxDrawNodeTest, ProgressTimerClampsAndRefusesAMissingSprite)
{
    // A timer made by new has no sprite, and the property setters below must work without one.
    run("p = gx.ProgressTimer:new()");
    // Percentages are clamped to 0 to 100, so 150 gives 100 and -5 gives 0. The midpoint is
    // clamped to 0 to 1 on each axis, so (2, -1) becomes (1, 0). The bar change rate is not
    // clamped: its 3 comes back as 3. Passing nil for the sprite raises the invalid-arguments
    // text, whereas leaving it out raises the count text.
    expectRows({
        {"return p:getType() .. ' ' .. p:getPercentage() .. ' ' .. tostring(p:isReverseDirection()) .. ' ' .. "
         "tostring(p:getSprite())",
         "0 0 false nil"},
        {"return p:setPercentage(150):getPercentage() .. ' ' .. p:setPercentage(-5):getPercentage()", "100 0"},
        {"local m = p:setMidpoint({x = 2, y = -1}):getMidpoint() return m.x .. ' ' .. m.y", "1 0"},
        {"local r = p:setBarChangeRate({x = 0.25, y = 3}):getBarChangeRate() return r.x .. ' ' .. r.y .. ' ' .. "
         "p:getPercentage()",
         "0.25 3 0"},
        {"return p:setType(1):getType()", "1"},
        {"return p:setType('bar')", "invalid arguments in function 'lua_gx_ProgressTimer_setType'"},
        {"return gx.ProgressTimer:create(nil)", "invalid arguments in function 'lua_gx_ProgressTimer_create'"},
        {"return p:initWithSprite(nil)", "invalid arguments in function 'lua_gx_ProgressTimer_initWithSprite'"},
        {"return p:setSprite(nil)", "invalid arguments in function 'lua_gx_ProgressTimer_setSprite'"},
        {"return gx.ProgressTimer:create()",
         "gx.ProgressTimer:create has wrong number of arguments: 0, was expecting 1\n "},
    });
    run("p = nil");
}

TEST_F(LuaGxDrawNodeTest, ProgressActionsMoveATimersPercentage)
{
    // A sprite without a texture is enough, as only the percentage is watched and nothing is
    // drawn, so no screen is opened.
    run("m = gx.ActionManager:new() p = gx.ProgressTimer:create(gx.Sprite:createWithTexture(nil)) "
        "m:retain() p:retain() p:setPercentage(30) "
        "pc = function() return string.format('%.1f', p:getPercentage()) end");
    // The 30 set beforehand leaves no trace in the first row, because ProgressFromTo brings its
    // own start of 0. It ends at 100, which is where ProgressTo then begins: a quarter of the way
    // down to 0 is 100 - 25 = 75. The rows therefore have to stay in this order.
    expectRows({
        // The first step only starts the clock; half the duration later the percentage stands half way.
        {"m:addAction(gx.ProgressFromTo:create(1, 0, 100), p, false) m:update(0) m:update(0.5) "
         "return pc()",
         "50.0"},
        {"m:update(0.5) return pc()", "100.0"},
        // ProgressTo starts from wherever the timer stands.
        {"m:addAction(gx.ProgressTo:create(1, 0), p, false) m:update(0) m:update(0.25) return pc()",
         "75.0"},
        {"local a = gx.ProgressTo:new() return tostring(a:initWithDuration(2, 40)) .. ' ' .. a:getDuration()",
         "true 2"},
        {"return tolua.type(gx.ProgressFromTo:new())", "gx.ProgressFromTo"},
        {"return gx.ProgressTo:create(1)", "gx.ProgressTo:create has wrong number of arguments: 1, was expecting 2\n "},
    });
    run("m:release() p:release() m, p, pc = nil");
}

TEST_F(LuaGxDrawNodeTest, ATimerMadeWithASpriteStartsFromTheEngineDefaults)
{
    // table.concat accepts only strings and numbers, hence tostring around the booleans. The
    // expected text reads in that order: class, type, percentage, direction, midpoint 0.5 0.5,
    // change rate 1 1, and the identity of the sprite.
    EXPECT_EQ(outcome("local s = gx.Sprite:createWithTexture(nil) local p = gx.ProgressTimer:create(s) "
                      "local m, r = p:getMidpoint(), p:getBarChangeRate() "
                      "return table.concat({tolua.type(p), p:getType(), p:getPercentage(), "
                      "tostring(p:isReverseDirection()), m.x, m.y, r.x, r.y, "
                      "tostring(rawequal(p:getSprite(), s))}, ' ')"),
              "gx.ProgressTimer 0 0 false 0.5 0.5 1 1 true");
    // The two-step way, new and then initWithSprite, answers a boolean and not the timer, so the
    // sprite is read back from p.
    EXPECT_EQ(outcome("local p = gx.ProgressTimer:new() "
                      "return tostring(p:initWithSprite(gx.Sprite:createWithTexture(nil))) .. ' ' .. "
                      "tolua.type(p:getSprite())"),
              "true gx.Sprite");
}

TEST_F(LuaGxDrawNodeTest, ProtectedChildrenKeepTheirClassAndRefuseNil)
{
    // n and k keep their roles through all rows: n is added with a z-order and a tag, k later
    // without either.
    run("p = gx.ProtectedNode:new() n = gx.DrawNode:create() k = gx.Node:create()");
    // Protected children are kept apart from ordinary ones, so getChildrenCount stays 0 after n is
    // added. The lookup by tag returns n itself with its own class. A boolean is no tag, so that
    // call raises the count text even though three arguments are a valid number, and k stays
    // without a parent until a later row adds it. Removing n clears its parent and its tag lookup;
    // k, still attached at that point, is let go by removeAllProtectedChildren.
    expectRows({
        {"p:addProtectedChild(n, 1, 7) local c = p:getProtectedChildByTag(7) "
         "return tolua.type(c) .. ' ' .. tostring(rawequal(c, n)) .. ' ' .. n:getLocalZOrder() .. ' ' .. "
         "p:getChildrenCount()",
         "gx.DrawNode true 1 0"},
        {"return tostring(p:getProtectedChildByTag(8))", "nil"},
        {"return p:addProtectedChild(k, 1, true)",
         "gx.ProtectedNode:addProtectedChild has wrong number of arguments: 3, was expecting 3 \n"},
        {"return p:addProtectedChild(nil)", "invalid arguments in function 'lua_gx_ProtectedNode_addProtectedChild'"},
        {"return p:addProtectedChild(nil, 1, 2)",
         "invalid arguments in function 'lua_gx_ProtectedNode_addProtectedChild'"},
        {"return p:reorderProtectedChild(nil, 1)",
         "invalid arguments in function 'lua_gx_ProtectedNode_reorderProtectedChild'"},
        {"return p:reorderProtectedChild(n)",
         "gx.ProtectedNode:reorderProtectedChild has wrong number of arguments: 1, was expecting 2 \n"},
        {"p:addProtectedChild(k) p:reorderProtectedChild(k, 9) return k:getLocalZOrder()", "9"},
        {"p:removeProtectedChild(n) return tostring(n:getParent()) .. ' ' .. tostring(p:getProtectedChildByTag(7))",
         "nil nil"},
        {"return p:removeProtectedChildByTag(1, false, 2)",
         "gx.ProtectedNode:removeProtectedChildByTag has wrong number of arguments: 3, was expecting 1 \n"},
        {"p:removeAllProtectedChildren() return tostring(k:getParent())", "nil"},
        {"return tolua.type(gx.ProtectedNode:create())", "gx.ProtectedNode"},
    });
    run("p, n, k = nil");
}

} // namespace
} // namespace gx
