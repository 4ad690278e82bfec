// Device-side queries from scripts: the 64-bit answers of the stand-in, the touches now down, a camera's
// unprojection in both forms, and a script's pending texture callbacks dropped by path.
#include "gx/platform/application.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "gx/base/scheduler.h"
#include "tests/files/file_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/scripting/lua-bindings/lua_screen_test.h"
#include "tests/support/base/requirements.h"

#include <tolua++.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

namespace gx {
namespace {

using LuaGxDeviceManualTest = test::LuaScreenTest;

// The smallest application: the process's singleton while it lives.
class TestApplication : public Application
{
public:
    // None of the three callbacks does any work: the test needs an object to push as
    // gx.Application, not a running one.
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Scripts reach the application through the global a and the view through v. The touches
// themselves are fed from C++ and only read back by script.
TEST_F(LuaGxDeviceManualTest, PlatformAnswersAndTouchesDown)
{
    // The screen has to be open before v is fetched: without one, d:getOpenGLView() answers nil.
    GX_REQUIRE_GL(openScreen(32, 32));
    TestApplication application;
    // The application is a local of this test, so the global a must not outlive it; the last run
    // clears it.
    luaPushBorrowed(L, &application, "gx.Application");
    lua_setglobal(L, "a");
    run("v = d:getOpenGLView()");
    expectRows({
        {"return tostring(a:isIOS64bit()) .. ' ' .. tostring(a:is64BitIOSDevice())", "true true"},
        {"return a:isIOS64bit(1)", "gx.Application:isIOS64bit has wrong number of arguments: 1, was expecting 0 \n"},
        {"return #v:getAllTouches()", "0"},
        {"return v:getAllTouches(1)", "gx.GLView:getAllTouches has wrong number of arguments: 1, was expecting 0 \n"},
    });
    GLView* view = Director::getInstance()->getOpenGLView();
    // Scripts see the ids the view assigns, not the platform's: 7 and 9 come back as 0 and 1.
    const intptr_t ids[] = {7, 9};
    const float xs[] = {4, 20};
    const float ys[] = {6, 22};
    view->handleTouchesBegin(2, ids, xs, ys);
    // Sorting by id makes the answer independent of the order in which getAllTouches lists the
    // touches.
    EXPECT_EQ(outcome("local t = v:getAllTouches() table.sort(t, function(p, q) return p:getId() < q:getId() end) "
                      "return #t .. ' ' .. tolua.type(t[1]) .. ' ' .. t[1]:getId() .. ' ' .. t[2]:getId()"),
              "2 gx.Touch 0 1");
    // The touches end under the same platform ids they began with, 7 and 9, and the list is empty
    // again.
    view->handleTouchesEnd(2, ids, xs, ys);
    EXPECT_EQ(outcome("return #v:getAllTouches()"), "0");
    run("a, v = nil");
}

TEST_F(LuaGxDeviceManualTest, UnprojectInBothForms)
{
    GX_REQUIRE_GL(openScreen(32, 32));
    // The default camera over the window: both forms agree for the window's own size.
    run("c = gx.Camera:getDefaultCamera() or gx.Camera:create() size = d:getWinSize()");
    // The long form's result is read from its return value q, not from its third table. Bad input
    // ends in three ways: a lone number raises the invalid-arguments text, a bad second argument
    // in the long form returns no values at all, and two arguments raise the count text, which
    // names 3.
    expectRows({
        {"local p = c:unproject({x = 16, y = 16, z = 0.5}) "
         "local q = c:unproject(size, {x = 16, y = 16, z = 0.5}, {x = 0, y = 0, z = 0}) "
         "return string.format('%.3f %.3f %.3f', p.x - q.x, p.y - q.y, p.z - q.z)",
         "0.000 0.000 0.000"},
        {"return c:unproject(5)", "invalid arguments in function 'lua_gx_Camera_unproject'"},
        {"return select('#', c:unproject(size, 5, {x = 0, y = 0, z = 0}))", "0"},
        {"return c:unproject(size, {x = 0, y = 0, z = 0})",
         "gx.Camera:unproject has wrong number of arguments: 2, was expecting 3 \n"},
    });
    run("c, size = nil");
}

TEST_F(LuaGxDeviceManualTest, UnbindDropsTheScriptsPendingCallbacksForAPath)
{
    GX_REQUIRE_GL(openScreen(32, 32));
    test::TempDir dir;
    dir.write("a.png", test::rgbaPng(2, 2, [](int, int) { return Color4B(255, 255, 255, 255); }));
    TextureCache* cache = Director::getInstance()->getTextureCache();
    int scriptCalls = 0;
    int otherCalls = 0;
    // Filed as addImageAsync files a script's callback, and under another key.
    cache->addImageAsync(dir.at("a.png"), [&](Texture2D*) { ++scriptCalls; }, "[lua]" + dir.at("a.png"));
    // Same file under another key: this callback shows that the load still completes once the
    // script's one is gone.
    cache->addImageAsync(dir.at("a.png"), [&](Texture2D*) { ++otherCalls; }, "other");
    run("cache = d:getTextureCache()");
    // The script passes the bare path, yet the callback filed under "[lua]" plus that path is the
    // one dropped. This has to happen before the first scheduler update below, while the load is
    // still pending.
    EXPECT_EQ(outcome("return rawequal(cache:unbindImageAsync('" + dir.at("a.png") + "'), cache)"), "true");
    // Waits at most 200 rounds of 5 ms or more, so at least a second before giving up. Each round
    // runs the scheduler so that a finished load can reach its callbacks, and the loop ends as
    // soon as the other one has fired.
    for (int i = 0; i < 200 && otherCalls == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        Director::getInstance()->getScheduler()->update(1.0f / 60);
    }
    // The zero on the next line means something only because this load was delivered.
    EXPECT_EQ(otherCalls, 1);
    EXPECT_EQ(scriptCalls, 0);
    expectRows({
        {"return cache:unbindImageAsync({})", "invalid arguments in function 'lua_gx_TextureCache_unbindImageAsync'"},
        {"return cache:unbindImageAsync()",
         "gx.TextureCache:unbindImageAsync has wrong number of arguments: 0, was expecting 1 \n"},
    });
    run("cache = nil");
}

} // namespace
} // namespace gx
