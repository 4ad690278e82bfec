// gx.Scene and gx.GLView from scripts: scene sizes and the default camera, draws that need a renderer scripts do not
// have, the resolution policies on a 960 × 640 frame, the stand-in's fixed answers, the context attributes and the
// installed view that scripts cannot end.
#include "gx/platform/gl_view.h"

#include "gx/director/director.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using LuaGxSceneTest = test::LuaScreenTest;
using LuaGxGLViewTest = test::LuaScreenTest;

// Checks how the size of a scene depends on the way it was made: create takes the window size, new
// leaves 0 by 0, and createWithSize or initWithSize take the size given. The helper camera is
// asked after create, new and createWithSize, since even a scene without a size must already have
// its one child.
TEST_F(LuaGxSceneTest, SizesCamerasAndDrawsThatNeedARenderer)
{
    // Both helpers are globals because the rows below are separate chunks and could not see a
    // local. camera wants exactly one child, and if the scene reports a default camera, its parent
    // must be that same scene; a nil camera is accepted as long as the child count is 1.
    run("function size(s) local z = s:getContentSize() return z.width .. 'x' .. z.height end "
        "function camera(s) local c = s:getDefaultCamera() "
        "return s:getChildrenCount() == 1 and (c == nil or rawequal(c:getParent(), s)) end");
    const Size window = Director::getInstance()->getWinSize();
    // The casts to int matter: std::to_string on a float would give "960.000000", while Lua joins
    // a whole number as "960", and the two texts are compared character by character.
    const std::string windowSize =
        std::to_string(static_cast<int>(window.width)) + "x" + std::to_string(static_cast<int>(window.height));
    // Error texts are compared whole, so the trailing space and newline in the argument count
    // messages are part of the expectation.
    expectRows({
        {"local s = gx.Scene:create() return tolua.type(s) .. ' ' .. size(s) .. ' ' .. tostring(camera(s))",
         "gx.Scene " + windowSize + " true"},
        {"local s = gx.Scene:new() return size(s) .. ' ' .. tostring(camera(s))", "0x0 true"},
        {"local s = gx.Scene:createWithSize({width = 100, height = 50}) return size(s) .. ' ' .. tostring(camera(s))",
         "100x50 true"},
        {"local s = gx.Scene:new() return tostring(s:initWithSize({width = 7, height = 9})) .. ' ' .. size(s)",
         "true 7x9"},
        // Scene entries reach gx.Node's, and the event is not read.
        {"local s = gx.Scene:new() s:setName('s') return rawequal(s:onProjectionChanged(nil), s) and s:getName()",
         "s"},
        {"local s = gx.Scene:new() return rawequal(s:setCameraOrderDirty(), s)", "true"},
        // No renderer reaches a script: every draw is refused before the engine.
        {"return gx.Scene:new():render(nil, {1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1})",
         "invalid arguments in function 'lua_gx_Scene_render'"},
        {"return gx.Scene:new():render(nil, nil, nil, 2)", "invalid arguments in function 'lua_gx_Scene_render'"},
        {"return gx.Scene:new():render({}, {})", "gx.Scene:render has wrong number of arguments: 2, was expecting 2 \n"},
        {"return gx.Scene:new():render(nil)", "gx.Scene:render has wrong number of arguments: 1, was expecting 2 \n"},
    });
    run("size = nil camera = nil");
}

// Works through how each policy turns a 480 by 360 design into scales, a visible area and a
// viewport. The raw scales are 960 / 480 = 2 across and 640 / 360 = 1.78 down, and the policies
// differ in which of them they use and in what they do with the space left over.
TEST_F(LuaGxGLViewTest, ResolutionPoliciesOnA960By640Frame)
{
    // The frame size is the base of the expected numbers below; with another size the table has to
    // be worked out again.
    GX_REQUIRE_GL(openScreen(960.0f, 640.0f));
    // f rounds to two decimals and %g drops trailing zeros, so 640 / 360 = 1.7777... prints as
    // 1.78 and a scale of 2 as plain 2. metrics looks up the global v when it is called, so each
    // chunk sees the view's present state.
    run("v = d:getOpenGLView() "
        "function f(x) return string.format('%g', math.floor(x * 100 + 0.5) / 100) end "
        "function metrics() local s, o, r, z = v:getVisibleSize(), v:getVisibleOrigin(), v:getViewPortRect(), "
        "v:getDesignResolutionSize() return table.concat({v:getResolutionPolicy(), f(v:getScaleX()), "
        "f(v:getScaleY()), f(s.width), f(s.height), f(o.x), f(o.y), f(r.x), f(r.y), f(r.width), f(r.height), "
        "f(z.width), f(z.height)}, ' ') end");
    // policy scaleX scaleY | visible size | visible origin | viewport x y w h | design size
    // No viewport is computed before a design size is set.
    EXPECT_EQ(outcome("return metrics()"), "5 1 1 960 640 0 0 0 0 0 0 960 640") << "before any design size";
    // Policy 1 takes the larger scale, 2: the viewport is 960 by 720, so it starts at (640 - 720)
    // / 2 = -40, and 320 of the 360 design units show, from 20 up. Policy 2 takes the smaller,
    // 1.78: the viewport is 853.33 wide and starts at (960 - 853.33) / 2 = 53.33. Policies 3 and 4
    // change the design size instead: 3 widens it to 960 / 1.7778 = 540, and 4 cuts its height to
    // 640 / 2 = 320.
    const struct
    {
        // Handed over as a plain number. The row for 9 shows that a value past 5 is kept and
        // reported as given, while the layout comes out as for 0 and 5, with a separate scale on
        // each axis.
        int policy;
        const char* metrics;
    } rows[] = {
        {0, "0 2 1.78 480 360 0 0 0 0 960 640 480 360"},
        {1, "1 2 2 480 320 0 20 0 -40 960 720 480 360"},
        {2, "2 1.78 1.78 480 360 0 0 53.33 0 853.33 640 480 360"},
        {3, "3 1.78 1.78 540 360 0 0 0 0 960 640 540 360"},
        {4, "4 2 2 480 320 0 0 0 0 960 640 480 320"},
        {5, "5 2 1.78 480 360 0 0 0 0 960 640 480 360"},
        {9, "9 2 1.78 480 360 0 0 0 0 960 640 480 360"},
    };
    // The rows share one view, so they also show that nothing carries over: policy 3 leaves a
    // design 540 wide, yet the row for 4 starts again from 480.
    for (const auto& row : rows)
        EXPECT_EQ(outcome("v:setDesignResolutionSize(480, 360, " + std::to_string(row.policy) + ") return metrics()"),
                  row.metrics)
            << "policy " << row.policy;
    // These rows build on one another. The first leaves policy 1 in force, and its later calls
    // with a zero width or height must change nothing, not even the policy. A factor of 0 is
    // refused with false and leaves the scale at 2. The frame size changes last, because the
    // earlier numbers rest on 960 by 640.
    expectRows({
        {"v:setDesignResolutionSize(480, 360, 1) v:setDesignResolutionSize(300, 0, 2) "
         "v:setDesignResolutionSize(0, 300, 2) return metrics()",
         "1 2 2 480 320 0 20 0 -40 960 720 480 360"},
        {"local r, o, s = v:getVisibleRect(), v:getVisibleOrigin(), v:getVisibleSize() "
         "return r.x == o.x and r.y == o.y and r.width == s.width and r.height == s.height",
         "true"},
        // The factor sets the design scales; the drawing view's own scale (1 here) decides what is retina.
        {"local ok = v:setContentScaleFactor(2) "
         "return tostring(ok) .. ' ' .. f(v:getScaleX()) .. ' ' .. f(v:getScaleY()) .. ' ' .. "
         "v:getContentScaleFactor() .. ' ' .. tostring(v:isRetinaDisplay())",
         "true 2 2 1 false"},
        {"return tostring(v:setContentScaleFactor(0)) .. ' ' .. f(v:getScaleX())", "false 2"},
        {"v:setFrameSize(100, 50) local s = v:getFrameSize() return s.width .. 'x' .. s.height", "100x50"},
    });
    run("v = nil f = nil metrics = nil");
}

// Calls that return the view itself allow chaining even where they have no effect: the zoom factor
// still reads 1 after being set to 3.
TEST_F(LuaGxGLViewTest, StandInAnswersAndTheContextAttributes)
{
    GX_REQUIRE_GL(openScreen(32.0f, 16.0f));
    run("v = d:getOpenGLView()");
    // Argument counts in the texts leave out the receiver, so setGLContextAttrs called with a
    // colon and nothing else counts as 0. The scissor rectangle comes back as it was set, since no
    // design size has been given here: the scale is 1 and the viewport starts at 0. select('#')
    // counts returned values, so it proves that exactly one comes back whatever it holds.
    expectRows({
        {"return v:getFrameZoomFactor() .. ' ' .. v:getRetinaFactor() .. ' ' .. tostring(v:windowShouldClose()) .. ' '"
         " .. tostring(v:isOpenGLReady())",
         "1 1 false true"},
        {"local same = true for _, r in ipairs({v:setFrameZoomFactor(3), v:setCursor('c.png'), "
         "v:setCursor('c.png', {x = 1, y = 1}), v:setDefaultCursor(), v:setCursorVisible(false), "
         "v:setIcon({'a.png', 'b.png'}), v:setIcon('a.png'), v:setDefaultIcon(), v:closeVSync(), v:pollEvents(), "
         "v:setIMEKeyboardState(true), v:setIMEKeyboardState(false)}) do same = same and rawequal(r, v) end "
         "return tostring(same) .. ' ' .. v:getFrameZoomFactor()",
         "true 1"},
        {"return v:setCursor('c.png', 5)", "invalid arguments in function 'lua_gx_GLView_setCursor'"},
        // The list conversion refuses a table among the names.
        {"return v:setIcon({'a.png', {}})", "ASSERT FAILED ON LUA EXECUTE: string type is needed"},
        {"return v:setIcon(true)", "gx.GLView:setIcon has wrong number of arguments: 1, was expecting 1 \n"},
        {"local name = v:getViewName() v:setViewName('main') return '[' .. name .. '] ' .. v:getViewName()",
         "[] main"},
        {"v:setScissorInPoints(2, 3, 4, 5) local r = v:getScissorRect() "
         "return r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height",
         "2 3 4 5"},
        {"return select('#', gx.GLView:getGLContextAttrs())", "1"},
        {"return gx.GLView:getGLContextAttrs(1)",
         "gx.GLView:getGLContextAttrs has wrong number of arguments: 1, was expecting 0\n "},
        {"return gx.GLView.setGLContextAttrs(gx.GLView, {})",
         "invalid arguments in function 'lua_gx_GLView_setGLContextAttrs'"},
        {"return gx.GLView:setGLContextAttrs()",
         "gx.GLView:setGLContextAttrs has wrong number of arguments: 0, was expecting 1\n "},
    });
    // Read from C++ after the two refused set calls, to show that they left the attributes alone.
    EXPECT_EQ(GLView::getGLContextAttrs().depthBits, 24);
    run("v = nil");
}

TEST_F(LuaGxGLViewTest, TheInstalledViewCannotBeEndedOrDrawnFromScripts)
{
    GX_REQUIRE_GL(openScreen(32.0f, 16.0f));
    // Has to exist before the refused calls, because the reason for the refusal is looked up in it
    // afterwards.
    test::LogCapture log;
    // Kept to compare with the director's view once the scripts have run.
    GLView* view = Director::getInstance()->getOpenGLView();
    expectRows({
        {"return d:getOpenGLView():endToLua()", "invalid arguments in function 'lua_gx_GLView_end'"},
        {"return d:getOpenGLView():renderScene(gx.Scene:new(), nil)",
         "invalid arguments in function 'lua_gx_GLView_renderScene'"},
        {"return d:getOpenGLView():renderScene(nil, nil)",
         "invalid arguments in function 'lua_gx_GLView_renderScene'"},
    });
    // The script gets just the general "invalid arguments" text; the reason, notInstalledView, is
    // found in the log.
    EXPECT_NE(log.text().find("lua_gx_GLView_end: the receiver is refused (notInstalledView)"), std::string::npos);
    EXPECT_EQ(Director::getInstance()->getOpenGLView(), view);
    EXPECT_TRUE(view->isOpenGLReady());
}

} // namespace
} // namespace gx
