// Script functions on web page loads and video player events, fired through the stand-ins' reports.
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/linux/web_video_views_linux.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

// Tests keep their widgets in the script globals w and v, retained from the script, because the
// handlers compare their first argument with these globals and C++ reaches the native views
// between script runs.
class LuaWebVideoManualTest : public test::LuaBindingTest
{
protected:
    void TearDown() override
    {
        // A test may set just one of the globals, hence the nil checks. Each release pairs with
        // the retain made right after create.
        run("if w then w:release() end if v then v:release() end w = nil v = nil collectgarbage()");
        LuaBindingTest::TearDown();
        // Drained last, so that main-queue work still waiting after the base tear-down does not
        // run into a later test.
        StandInControl::drainMainQueue();
    }

    // A navigation to url, reported by the page; whether the view let it load.
    bool navigate(const std::string& url)
    {
        GXWebViewLinux* native = StandInControl::lastWebView();
        // The count taken beforehand ties the answer to this navigation: a missing or doubled
        // decision gives false, the same as a refusal. A native web view must already exist.
        const size_t before = native->getDecisions().size();
        native->postNavigation(url);
        StandInControl::drainMainQueue();
        return native->getDecisions().size() == before + 1 && native->getDecisions().back().allowed;
    }
};

TEST_F(LuaWebVideoManualTest, ShouldStartHandlerGatesLoadsByItsResult)
{
    run("w = gxexp.WebView:create() w:retain() w:evaluateJS('') seen = {}");
    ASSERT_NE(StandInControl::lastWebView(), nullptr);
    // The rule is not Lua truth: 0 and an empty table count as true in Lua, yet both refuse the
    // load. An error refuses too, and of 'return nil, true' just the first result counts.
    const std::vector<std::pair<const char*, bool>> cases = {
        {"return", false},          {"return true", true}, {"return 1", true},  {"return 0", false},
        {"return false", false},    {"return {}", false},  {"error('x')", false}, {"return nil, true", false},
    };
    // Each round sets a new function on the same view. It appends to seen before running the row's
    // body, so the row that raises an error is recorded as well.
    for (const auto& [body, allowed] : cases) {
        run(std::string("w:setOnShouldStartLoading(function(view, url) seen[#seen + 1] = tostring(rawequal(view, w)) "
                        ".. url ") +
            body + " end)");
        EXPECT_EQ(navigate("https://example.org/p"), allowed) << body;
    }
    // Eight rows leave eight entries, so a replaced function did not run again.
    EXPECT_EQ(outcome("return seen[1] .. ' ' .. #seen"), "truehttps://example.org/p 8");
}

TEST_F(LuaWebVideoManualTest, FinishFailAndPlayerEventsReachTheLatestFunction)
{
    run("w = gxexp.WebView:create() w:retain() w:evaluateJS('') log = {} "
        "w:setOnDidFinishLoading(function(view, url) log[#log + 1] = 'old' end) "
        "w:setOnDidFinishLoading(function(view, url) log[#log + 1] = 'finish ' .. url end) "
        "w:setOnDidFailLoading(function(view, url) log[#log + 1] = 'fail ' .. url end)");
    GXWebViewLinux* page = StandInControl::lastWebView();
    ASSERT_NE(page, nullptr);
    // No should-start function is set in this test, so the load is allowed by default.
    ASSERT_TRUE(navigate("https://example.org/a"));
    // postFinish takes no URL, yet the script receives the one just navigated to; a failure
    // carries its own.
    page->postFinish();
    const std::string failing = "https://example.org/b";
    page->postFailure(&failing);
    StandInControl::drainMainQueue();
    EXPECT_EQ(outcome("return table.concat(log, ',')"), "finish https://example.org/a,fail https://example.org/b");

    run("v = gxexp.VideoPlayer:create() v:retain() events = {} "
        "v:addEventListener(function(sender, kind) events[#events + 1] = tostring(rawequal(sender, v)) .. kind end) "
        "v:setURL('https://example.org/a.mp4') v:play()");
    ASSERT_NE(StandInControl::lastVideoPlayer(), nullptr);
    StandInControl::lastVideoPlayer()->postItemEnd();
    StandInControl::drainMainQueue();
    EXPECT_EQ(outcome("return table.concat(events, ',')"), "true0,true3");
}

TEST_F(LuaWebVideoManualTest, EntriesRefuseBadCallsWithTheirTexts)
{
    run("w = gxexp.WebView:create() w:retain() v = gxexp.VideoPlayer:create() v:retain()");
    // Counts leave out self while argument positions include it, so the function given in a colon
    // call is argument #2. A nil self and a self of another class raise different texts.
    expectRows({
        {"return w:setOnDidFinishLoading()",
         "gxexp.WebView:setOnDidFinishLoading has wrong number of arguments: 0, was expecting 1\n "},
        {"return w:setOnShouldStartLoading(print, print)",
         "gxexp.WebView:setOnShouldStartLoading has wrong number of arguments: 2, was expecting 1\n "},
        {"return w:setOnDidFailLoading(1)",
         "error in function 'lua_gx_experimental_WebView_setOnDidFailLoading'.\n     argument #2 is 'number'; "
         "'[not function]' expected.\n"},
        {"return gxexp.WebView.setOnDidFailLoading(nil, print)",
         "invalid 'self' in function 'lua_gx_experimental_WebView_setOnDidFailLoading'\n"},
        {"return v:addEventListener(print, print)",
         "gxexp.VideoPlayer:addEventListener has wrong number of arguments: 2, was expecting 1\n "},
        {"return gxexp.VideoPlayer.addEventListener(nil, print)",
         "invalid 'self' in function 'lua_gx_experimental_VideoPlayer_addEventListener'\n"},
        {"return gxexp.VideoPlayer.addEventListener(w, print)",
         "error in function 'lua_gx_experimental_VideoPlayer_addEventListener'.\n     argument #1 is "
         "'gxexp.WebView'; 'gxexp.VideoPlayer' expected.\n"},
    });
}

} // namespace
} // namespace gx
