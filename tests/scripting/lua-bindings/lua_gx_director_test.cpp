// gx.Director from scripts: the start script's road to a drawn scene, the refusals that leave the director as it
// was, pace and pause, the sinew and dirty-draw controls, matrix stacks, scene-stack levels, the hooks into scripts,
// statistics, the crash dump and the end of the process.
#include "gx/director/director.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"
#include "gx/platform/gl_view.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace gx {
namespace {

using LuaGxDirectorTest = test::LuaScreenTest;

// Follows a start script from an open view to one drawn frame, then reads the frame back from C++.
TEST_F(LuaGxDirectorTest, AStartScriptRunsItsSceneAndClearsToItsColour)
{
    GX_REQUIRE_GL(openScreen(16.0f, 16.0f));
    // runWithScene only files the scene: getRunningScene still answers nil before mainLoop and the
    // scene after it. rawequal then shows that the director hands back the script's own object,
    // not a second wrapper for it.
    EXPECT_EQ(outcome("local view = d:getOpenGLView() view:setDesignResolutionSize(16, 16, 2) "
                      "local s = gx.Scene:create() d:runWithScene(s) d:setClearColor({r = 1, g = 0, b = 0, a = 1}) "
                      "local before = tostring(d:getRunningScene()) d:mainLoop(1 / 60) "
                      "local running = d:getRunningScene() "
                      "return before .. ' ' .. tolua.type(running) .. ' ' .. tostring(rawequal(running, s)) .. ' ' .. "
                      "tolua.type(view) .. ' ' .. d:getClearColor().r"),
              "nil gx.Scene true gx.GLViewImpl 1");
    // The scene has no children, so the middle pixel shows the clear colour itself: r = 1 reads
    // back as 255.
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), test::readPixel(8, 8));
}

TEST_F(LuaGxDirectorTest, ObjectResultsAndTheRootClass)
{
    // The "x and y" rows check two things at once: a failed rawequal would answer false instead of
    // the second value. No screen is opened here, which is why the view and the running scene are
    // both nil. Mind the count texts: the one for the static getInstance ends in a newline and
    // then a space, while those of methods called on an object have the space first.
    expectRows({
        {"return rawequal(gx.Director:getInstance(), d) and tolua.type(d)", "gx.Director"},
        {"return gx.Director:getInstance(1)",
         "gx.Director:getInstance has wrong number of arguments: 1, was expecting 0\n "},
        // A root class: gx.Ref's entries do not reach it.
        {"return tostring(d.retain) .. ' ' .. tostring(d.release)", "nil nil"},
        {"return tolua.type(d:getScheduler()) .. ' ' .. tostring(rawequal(d:getScheduler(), d:getScheduler()))",
         "gx.Scheduler true"},
        {"return tolua.type(d:getConsole())", "gx.Console"},
        {"return tolua.type(d:getEventDispatcher())", "gx.EventDispatcher"},
        {"return tostring(d:getOpenGLView()) .. ' ' .. tostring(d:getRunningScene())", "nil nil"},
        {"local n = gx.Node:create() d:setNotificationNode(n) local same = rawequal(d:getNotificationNode(), n) "
         "d:setNotificationNode(nil) return tostring(same) .. ' ' .. tostring(d:getNotificationNode())",
         "true nil"},
        {"return rawequal(d:setLogColor(3), d) and d:getSinewThreadDrawVersion()", "2"},
        {"local w, p = d:getWinSize(), d:getWinSizeInPixels() return p.width == w.width * d:getContentScaleFactor()",
         "true"},
    });
}

// The engine's own refusals and the guards: each raises a Lua error and changes nothing.
TEST_F(LuaGxDirectorTest, RefusalsLeaveTheDirectorAsItWas)
{
    // The capture starts before the first call, because the guards' log lines are looked up only
    // after all rows have run.
    test::LogCapture log;
    Director* director = Director::getInstance();
    Scheduler* scheduler = director->getScheduler();
    // The interval and the stack count are noted here and compared after the refused calls, so no
    // fixed default is assumed for them.
    const float interval = director->getAnimationInterval();
    const size_t projectionStacks = director->getProjectionMatrixStackSize();
    // An open prefix: each row appends the method name and the closing quote, so "init'" completes
    // lua_gx_Director_init'.
    const char* invalid = "invalid arguments in function 'lua_gx_Director_";
    // Two kinds of refusal share the table. The engine's own checks arrive with the ASSERT FAILED
    // prefix, while the binding's guards stop the call earlier with the invalid-arguments text.
    // Some rows depend on the starting state: there is no view, so the conversions and the 0.001
    // interval are refused, and there is one projection stack, so index 1 is already out of range.
    // 0 / 0 is NaN and 1 / 0 is infinity, both refused as scale factors just as 0 and -2 are.
    const struct
    {
        const char* call;
        std::string error;
    } rows[] = {
        {"runWithScene(nil)", "ASSERT FAILED ON LUA EXECUTE: Director::runWithScene: the scene should not be null"},
        {"pushScene(nil)", "ASSERT FAILED ON LUA EXECUTE: Director::pushScene: the scene should not be null"},
        {"replaceScene(nil)", "ASSERT FAILED ON LUA EXECUTE: Director::replaceScene: the scene should not be null"},
        {"popScene()", "ASSERT FAILED ON LUA EXECUTE: Director::popScene: the scene stack is empty"},
        {"popToSceneStackLevel(-1)",
         "ASSERT FAILED ON LUA EXECUTE: Director::popToSceneStackLevel: the level should not be negative"},
        {"popMatrix(0)", "ASSERT FAILED ON LUA EXECUTE: MatrixStack::pop: unbalanced pop of the last matrix"},
        {"popProjectionMatrix(0)", "ASSERT FAILED ON LUA EXECUTE: MatrixStack::pop: unbalanced pop of the last matrix"},
        {"pushProjectionMatrix(1)", "ASSERT FAILED ON LUA EXECUTE: Director: projection stack index out of range"},
        {"loadProjectionMatrix({1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}, 4)",
         "ASSERT FAILED ON LUA EXECUTE: Director: projection stack index out of range"},
        {"setOpenGLView(nil)", "ASSERT FAILED ON LUA EXECUTE: Director::setOpenGLView: the view should not be null"},
        {"convertToGL({x = 1, y = 2})", std::string(invalid) + "convertToGL'"},
        {"convertToUI({x = 1, y = 2})", std::string(invalid) + "convertToUI'"},
        {"setAnimationInterval(0.001)", std::string(invalid) + "setAnimationInterval'"},
        {"setAnimationInterval(0)", std::string(invalid) + "setAnimationInterval'"},
        {"setScheduler(nil)", std::string(invalid) + "setScheduler'"},
        {"setActionManager(nil)", std::string(invalid) + "setActionManager'"},
        {"setEventDispatcher(nil)", std::string(invalid) + "setEventDispatcher'"},
        {"init()", std::string(invalid) + "init'"},
        {"initProjectionMatrixStack(0)", std::string(invalid) + "initProjectionMatrixStack'"},
        {"initProjectionMatrixStack(17)", std::string(invalid) + "initProjectionMatrixStack'"},
        {"initProjectionMatrixStack(-1)", std::string(invalid) + "initProjectionMatrixStack'"},
        {"setContentScaleFactor(0)", std::string(invalid) + "setContentScaleFactor'"},
        {"setContentScaleFactor(-2)", std::string(invalid) + "setContentScaleFactor'"},
        {"setContentScaleFactor(0 / 0)", std::string(invalid) + "setContentScaleFactor'"},
        {"setContentScaleFactor(1 / 0)", std::string(invalid) + "setContentScaleFactor'"},
    };
    // All rows run before any state is checked, so a change left behind by any one of them fails
    // the checks below.
    for (const auto& row : rows)
        EXPECT_EQ(outcome(std::string("return d:") + row.call), row.error) << row.call;

    EXPECT_EQ(director->getScheduler(), scheduler);
    EXPECT_NE(director->getActionManager(), nullptr);
    EXPECT_NE(director->getEventDispatcher(), nullptr);
    // An exact comparison of floats is right here: the value must be untouched, not merely close.
    EXPECT_EQ(director->getAnimationInterval(), interval);
    EXPECT_EQ(director->getContentScaleFactor(), 1.0f);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), projectionStacks);
    EXPECT_EQ(director->getRunningScene(), nullptr);
    // The script's error text only names the function. The log also says which guard refused and
    // which argument it was, so one line per kind of guard is looked up here.
    for (const char* line : {"lua_gx_Director_convertToGL: the receiver is refused (withGLView)",
                             "lua_gx_Director_setScheduler: argument 1 is refused (nonnull)",
                             "lua_gx_Director_init: the call is refused (engineOnly)",
                             "lua_gx_Director_setAnimationInterval: argument 1 is refused (paceableInterval)"})
        EXPECT_NE(log.text().find(line), std::string::npos) << line;
}

// The counterpart of the refusals above: the same calls go through once a view is open.
TEST_F(LuaGxDirectorTest, FastIntervalsAndConversionsNeedAView)
{
    GX_REQUIRE_GL(openScreen(32.0f, 16.0f));
    // With a view, 0.001 is accepted, and -1 gets past the binding's guard to the engine's own
    // assertion, so its text differs from the one raised without a view. The conversions flip y
    // within the 16-unit height: y = 0 becomes 16 - 0 = 16, and 16 becomes 0, while x stays 4.
    expectRows({
        {"d:setAnimationInterval(0.001) return string.format('%.3f', d:getAnimationInterval())", "0.001"},
        {"return d:setAnimationInterval(-1)",
         "ASSERT FAILED ON LUA EXECUTE: Director::setAnimationInterval: the interval must be a positive number of "
         "seconds"},
        {"local p = d:convertToGL({x = 4, y = 0}) return string.format('%.2f,%.2f', p.x, p.y)", "4.00,16.00"},
        {"local p = d:convertToUI({x = 4, y = 16}) return string.format('%.2f,%.2f', p.x, p.y)", "4.00,0.00"},
    });
    // The director is a singleton, so the fast pace is put back to the usual one before the test
    // ends.
    run("d:setAnimationInterval(1 / 60)");
}

TEST_F(LuaGxDirectorTest, PauseKeepsTheIntervalAsideAndTheSinewIntervalFollowsIt)
{
    // The rows build on each other. Pausing slows the interval to 0.25 and keeps 0.05 aside; the
    // second pause must not overwrite what was kept, or resume would bring back 0.25. After resume
    // the delta time is 0 and the next one is marked to be zero. The second row still reads that
    // 0.05, which has no exact binary form, hence the tolerance of 1e-8. 0.125 and 0.125 - 2^-23
    // are both exact in single precision, so the third row can compare for equality.
    expectRows({
        {"d:setAnimationInterval(0.05) d:pause() local paused = d:getAnimationInterval() .. ' ' .. "
         "tostring(d:isPaused()) d:pause() d:resume() "
         "return paused .. ' ' .. string.format('%.4f', d:getAnimationInterval()) .. ' ' .. tostring(d:isPaused()) "
         ".. ' ' .. d:getDeltaTime() .. ' ' .. tostring(d:isNextDeltaTimeZero())",
         "0.25 true 0.0500 false 0 true"},
        // The sinew interval reads one single-precision epsilon below what was stored.
        {"local a = d:getAnimationInterval() local s = d:getSinewInterval() "
         "return math.abs(s - (a - 2 ^ -23)) < 1e-8 and s < a",
         "true"},
        {"d:setSinewInterval(0.125) return d:getSinewInterval() == 0.125 - 2 ^ -23", "true"},
        {"d:stopAnimation() local stopped = d:isValid() d:startAnimation() "
         "return tostring(stopped) .. ' ' .. tostring(d:isValid())",
         "false true"},
    });
}

TEST_F(LuaGxDirectorTest, OnlySwitchingThreadedSinewDrawingOffIsAnnounced)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The announcement reaches the listener through this dispatcher, so it has to be enabled
    // before the first step.
    dispatcher->setEnabled(true);
    int announced = 0;
    EventListenerCustom* listener = dispatcher->addCustomEventListener(
        "director_sinew_thread_disabled", [&announced](EventCustom*) { ++announced; });
    // The counts are running totals. The first step switches drawing on, so the result does not
    // depend on the state before the test. Then the first false announces (1), the repeated false
    // does not (still 1), true stays silent, and the last false announces again (2).
    const struct
    {
        const char* enabled;
        int announced;
    } steps[] = {{"true", 0}, {"false", 1}, {"false", 1}, {"true", 1}, {"false", 2}};
    for (const auto& step : steps) {
        EXPECT_EQ(outcome(std::string("d:setSinewThreadDrawEnabled(") + step.enabled +
                          ") return d:isSinewThreadDrawEnabled()"),
                  step.enabled);
        EXPECT_EQ(announced, step.announced) << step.enabled;
    }
    // The listener's callback holds a reference to the local counter, so it must be gone before
    // this function returns.
    dispatcher->removeEventListener(listener);
}

TEST_F(LuaGxDirectorTest, IdleFramesTurnOnDrawSkipping)
{
    // idle(n) runs n frames and answers whether drawing is being skipped after the last of them.
    run("function idle(n) for i = 1, n do d:mainLoop(1 / 60) end return d:isInDrawSkipping() end");
    // The rows share one director and depend on their order. The first spends 1 + 10 + 1 frames
    // and ends with skipping on. The second shows that disabling dirty draw hides the skipping and
    // enabling it brings it back without another frame. The third shows that marking the scene
    // dirty ends the skipping at once, before any frame runs.
    expectRows({
        // The marked frame draws; the eleventh unmarked one after it starts the skipping.
        {"d:setDirtyDraw() return tostring(idle(1)) .. ' ' .. tostring(idle(10)) .. ' ' .. tostring(idle(1))",
         "false false true"},
        {"d:setDirtyDrawEnable(false) local off = d:isInDrawSkipping() d:setDirtyDrawEnable(true) "
         "return tostring(off) .. ' ' .. tostring(d:isInDrawSkipping())",
         "false true"},
        {"d:setDirtyDraw() return d:isInDrawSkipping()", "false"},
    });
    run("idle = nil");
}

TEST_F(LuaGxDirectorTest, MatrixStacksByTypeAndIndex)
{
    // m is a translation by (5, 6, 7) in column order, so with Lua's counting from 1 the offsets
    // sit at elements 13 to 15. top prints the first two: "5,6" for m and "0,0" for an identity
    // matrix.
    run("m = {1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1} "
        "function top(t) local x = d:getMatrix(t) return x[13] .. ',' .. x[14] end");
    // getMatrix takes a type, while the projection calls take the index of a stack. Type 1 reads
    // projection stack 0: work on indices 1 and 2 leaves top(1) at "0,0", and loading m into index
    // 0 makes it "5,6". Multiplying by m twice adds the translations, 5 + 5 and 6 + 6, giving
    // "10,12". In the last row two values are too few for a matrix, and the error is the count
    // text.
    expectRows({
        {"d:pushMatrix(0, m) local pushed = top(0) d:popMatrix(0) return pushed .. ' ' .. top(0)", "5,6 0,0"},
        // Unknown types read the model-view stack and change nothing.
        {"d:loadMatrix(0, m) local seen = top(7) d:pushMatrix(7) d:pushMatrix(7, m) d:loadIdentityMatrix(7) "
         "d:multiplyMatrix(7, m) d:popMatrix(7) d:loadIdentityMatrix(0) return seen .. ' ' .. top(0)",
         "5,6 0,0"},
        {"d:pushMatrix(2) d:multiplyMatrix(2, m) d:multiplyMatrix(2, m) local t = top(2) d:popMatrix(2) "
         "return t .. ' ' .. top(2)",
         "10,12 0,0"},
        {"d:initProjectionMatrixStack(3) d:loadProjectionMatrix(m, 2) d:pushProjectionMatrix(1) "
         "d:multiplyProjectionMatrix(m, 1) local first = top(1) d:popProjectionMatrix(1) "
         "d:loadProjectionIdentityMatrix(2) return first",
         "0,0"},
        {"d:loadProjectionMatrix(m, 0) return top(1)", "5,6"},
        {"return d:pushMatrix(0, {1, 2})", "gx.Director:pushMatrix has wrong number of arguments: 2, was expecting 1 \n"},
    });
    // The three stacks made by initProjectionMatrixStack(3) are still there after the rows.
    EXPECT_EQ(Director::getInstance()->getProjectionMatrixStackSize(), 3u);
    // Resetting brings the director back to a single projection stack, the state in which index 1
    // is out of range, as the refusals test expects.
    run("d:resetMatrixStack() m = nil top = nil");
    EXPECT_EQ(Director::getInstance()->getProjectionMatrixStackSize(), 1u);
}

// Every switch is only asked for by the call and made by the next frame, so each row runs mainLoop
// before it reads the new running scene.
TEST_F(LuaGxDirectorTest, PoppingToALevel)
{
    // Three scenes on the stack, each switch made by a frame; names tell them apart.
    run("function stack() for _, name in ipairs({'a', 'b', 'c'}) do local s = gx.Scene:create() s:setName(name) "
        "if name == 'a' then d:runWithScene(s) else d:pushScene(s) end d:mainLoop(1 / 60) end end "
        "function running() local s = d:getRunningScene() return s and s:getName() or 'none' end");
    // With three scenes on the stack, levels 3 and 9 have nothing to pop and c stays. Level 1
    // leaves the root, but a runs only after the next frame. Level 0 empties the stack, so no
    // scene is running, and the last row's stack() can start again from runWithScene.
    // popToRootScene ends at a, just as level 1 does.
    expectRows({
        {"stack() d:popToSceneStackLevel(3) d:mainLoop(1 / 60) local deep = running() "
         "d:popToSceneStackLevel(9) d:mainLoop(1 / 60) return deep .. ' ' .. running()",
         "c c"},
        // The running scene runs until the switch, as after popScene, so a replace asked next replaces the root.
        {"d:popToSceneStackLevel(1) local now = running() d:mainLoop(1 / 60) return now .. ' ' .. running()",
         "c a"},
        {"d:popToSceneStackLevel(0) d:mainLoop(1 / 60) return running()", "none"},
        {"stack() d:popToRootScene() d:mainLoop(1 / 60) return running()", "a"},
    });
    // Empties the scene stack, so that the singleton director does not carry the scenes on after
    // the test.
    run("d:popToSceneStackLevel(0) d:mainLoop(1 / 60) stack = nil running = nil");
}

TEST_F(LuaGxDirectorTest, HooksCallTheirScriptGlobals)
{
    // The hooks are plain globals that the director's calls find by name. Each appends to the
    // global calls, looked up afresh every time, so a row can swap in an empty table.
    run("calls = {} function revert_back_patch() calls[#calls + 1] = 'back' end "
        "function revert_forward_patch() calls[#calls + 1] = 'forward' end "
        "function applicationScreenSizeChange(w, h) calls[#calls + 1] = w .. 'x' .. h end "
        "function memoryWarning() calls[#calls + 1] = 'memory' end");
    // Only 1 and 2 have a hook; 0, 3 and -1 must call nothing, and still return the director.
    const struct
    {
        const char* call;
        const char* calls;
    } rows[] = {
        {"notifyChangeShenheState(1)", "back"},
        {"notifyChangeShenheState(2)", "forward"},
        {"notifyChangeShenheState(0)", ""},
        {"notifyChangeShenheState(3)", ""},
        {"notifyChangeShenheState(-1)", ""},
        {"onScreenSizeChanged(640, 960)", "640x960"},
        {"notifyLuaMemoryWarning()", "memory"},
    };
    // calls is emptied in the same chunk, so a hook called by an earlier row cannot show up here.
    // The leading "true " is the check that each call returns its receiver.
    for (const auto& row : rows)
        EXPECT_EQ(outcome(std::string("calls = {} local r = d:") + row.call +
                          " return tostring(rawequal(r, d)) .. ' ' .. table.concat(calls, ',')"),
                  std::string("true ") + row.calls)
            << row.call;
    // The hooks go together with calls: one left behind would index a nil table when the director
    // next called it.
    run("calls = nil revert_back_patch = nil revert_forward_patch = nil applicationScreenSizeChange = nil "
        "memoryWarning = nil");
}

TEST_F(LuaGxDirectorTest, StatsAreSixLinesInTheirFormats)
{
    // The answer is the number of lines, a space, and then the failures as "index:line", so "6 "
    // means six lines and no failure. Only lines ended by a newline are counted, the last one
    // included. The fourth pattern leaves its label open, and the AttNodes count may be negative.
    EXPECT_EQ(outcome("local lines = {} for line in d:getStats():gmatch('([^\\n]*)\\n') do lines[#lines + 1] = line end "
                      "local patterns = {'^%d+%.%d%d%d$', '^GL calls:%s*%d+$', '^GL verts:%s*%d+$', "
                      "'^.* %s*%d+%.%d%d MB$', '^AttNodes:%s*%-?%d+$', '^QXAllocs:[%s%d%.]+ MB$'} "
                      "local failed = {} for i, p in ipairs(patterns) do "
                      "if not (lines[i] or ''):match(p) then failed[#failed + 1] = i .. ':' .. tostring(lines[i]) end end "
                      "return #lines .. ' ' .. table.concat(failed, ' ')"),
              "6 ");
}

TEST_F(LuaGxDirectorTest, ACrashDumpForgetsTheViewWithoutEndingIt)
{
    GX_REQUIRE_GL(openScreen(32.0f, 16.0f));
    GLView* view = Director::getInstance()->getOpenGLView();
    // The test's own reference lets the view be examined after the director has let go of it.
    view->retain();
    // The six numbers are joined without separators, so "000000" means size, origin and safe area
    // are all zero once the view is forgotten. Marking the scene dirty makes the following frame
    // one that would draw, and it has to pass without a view.
    EXPECT_EQ(outcome("local before = d:getVisibleSize().width d:onCrashDump() local s, o, r = d:getVisibleSize(), "
                      "d:getVisibleOrigin(), d:getSafeAreaRect() d:setDirtyDraw() d:mainLoop(1 / 60) "
                      "return before .. ' ' .. tostring(d:getOpenGLView()) .. ' ' .. s.width .. s.height .. o.x .. o.y .. "
                      "r.width .. r.height"),
              "32 nil 000000");
    EXPECT_TRUE(view->isOpenGLReady()) << "the view is neither ended nor released";
    // The director's reference, which it forgot.
    view->release();
    // Gives back the reference taken by retain above; the view must not be used after this.
    view->release();
}

// endToLua only files the request: the exit comes with the next mainLoop, which is why the counter
// is read on both sides of it.
TEST_F(LuaGxDirectorTest, EndToLuaEndsTheProcessAtTheNextPass)
{
    int exits = 0;
    // The hook counts exits, so the test can see the end of the process and live on.
    Director::setExitHook([&exits] { ++exits; });
    EXPECT_EQ(outcome("return rawequal(d:endToLua(), d)"), "true");
    EXPECT_EQ(exits, 0);
    run("d = nil");
    // Takes the Lua side down by hand while its engine still exists; d was dropped just before for
    // the same reason.
    LuaBindingTest::TearDown();
    // The purge ends the Lua engine too.
    Director::getInstance()->mainLoop();
    EXPECT_EQ(exits, 1);
    // The hook refers to the local counter, so it must not stay installed after the test.
    Director::setExitHook(nullptr);
    // Builds the Lua side again, because the fixture's own teardown still runs after this body. d
    // then has to be fetched anew, as the old one went with the old state.
    LuaBindingTest::SetUp();
    run("d = gx.Director:getInstance()");
}

} // namespace
} // namespace gx
