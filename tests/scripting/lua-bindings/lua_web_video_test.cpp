// gxexp.VideoPlayer and gxexp.WebView from scripts: the manifests' names and counts, the texts every entry raises,
// and what the entries do on real widgets over the recording native views.
#include "gx/files/file_utils.h"
#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/linux/web_video_views_linux.h"
#include "gx/platform/video_view_wrapper.h"
#include "gx/platform/web_view_wrapper.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_gxui_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_video_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_webview_auto.h"
#include "gx/ui/video_player.h"
#include "gx/ui/web_view.h"
#include "gx/ui/web_view_impl.h"
#include "tests/scripting/lua-bindings/binding_manifest_checks.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Scripts create the widgets as globals, and the tests then follow the wrapper chain from the C++
// object down to the native view to read what it recorded.
class LuaWebVideoTest : public test::LuaBindingTest
{
protected:
    void TearDown() override
    {
        // Dropping the globals and collecting must happen while the state still exists, so this
        // runs ahead of the base tear-down. The retain taken in a test is given back at the end of
        // that test, not here.
        run("v = nil w = nil collectgarbage()");
        LuaBindingTest::TearDown();
        StandInControl::drainMainQueue();
    }

    // Runs the snippets in order in one Lua state and compares the whole text, trailing spaces and
    // newlines included. Effects carry over from row to row, and a mismatch does not stop the rows
    // after it.
    void expectRows(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        for (const auto& [snippet, expected] : rows)
            EXPECT_EQ(outcome(snippet), expected) << snippet;
    }
};

// Reads the manifests alone and needs no Lua state, hence a plain TEST without the fixture.
TEST(LuaWebVideoManifest, NamesOrdersAndCounts)
{
    // The keys are compared as vectors, so their order counts too: adding, dropping or moving an
    // entry in a manifest means the same edit here.
    const struct {
        const char* path;
        const char* register_;
        const char* cls;
        std::vector<std::string> keys;
    } modules[] = {
        {GX_LUA_VIDEO_MANIFEST, "register_video_bindings", "gxexp.VideoPlayer",
         {"new", "getFileName", "getURL", "play", "setKeepAspectRatioEnabled", "stop", "setFullScreenEnabled",
          "setFileName", "setURL", "isKeepAspectRatioEnabled", "onPlayEvent", "isFullScreenEnabled", "isPlaying",
          "seekTo", "create"}},
        {GX_LUA_WEBVIEW_MANIFEST, "register_webview_bindings", "gxexp.WebView",
         {"new", "setOpacityWebView", "canGoBack", "loadHTMLString", "goForward", "goBack", "setScalesPageToFit",
          "loadFile", "loadURL", "setBounces", "evaluateJS", "setBackgroundTransparent", "getOnJSCallback",
          "canGoForward", "stopLoading", "getOpacityWebView", "reload", "setJavascriptInterfaceScheme", "create"}},
    };
    for (const auto& m : modules) {
        const rapidjson::Document manifest = test::readManifest(m.path);
        EXPECT_STREQ(manifest["table"].GetString(), "gxexp");
        EXPECT_STREQ(manifest["register"].GetString(), m.register_);
        test::ManifestIndex index = test::indexManifest(manifest);
        EXPECT_EQ(index.keysOf[m.cls], m.keys) << m.cls;
    }
}

TEST_F(LuaWebVideoTest, EveryEntryRaisesItsOwnTexts)
{
    // The state is a parameter, so the helper can register the modules in a state of its choosing.
    // The core and UI modules come before the two under test.
    const auto registerModules = [](lua_State* state) {
        register_core_bindings(state);
        register_ui_bindings(state);
        register_video_bindings(state);
        register_webview_bindings(state);
    };
    // The outcome method belongs to the fixture, so the lambda carries it to the free helper
    // functions through this.
    const auto snippetOutcome = [this](const std::string& snippet) { return outcome(snippet); };
    // The last argument pairs a class name with the script expression that makes an instance of
    // it.
    test::expectEveryEntryRaisesItsOwnTexts(L, GX_LUA_VIDEO_MANIFEST, registerModules, snippetOutcome,
                                            {{"gxexp.VideoPlayer", "gxexp.VideoPlayer:create()"}});
    test::expectEveryEntryRaisesItsOwnTexts(L, GX_LUA_WEBVIEW_MANIFEST, registerModules, snippetOutcome,
                                            {{"gxexp.WebView", "gxexp.WebView:create()"}});
}

TEST_F(LuaWebVideoTest, VideoPlayerEntries)
{
    // The retain keeps the player alive across the separate script runs below, until the release
    // at the end.
    run("v = gxexp.VideoPlayer:create() v:retain()");
    // The three playback calls return the player itself, so scripts can chain them. Event 0 turns
    // isPlaying on and event 2 turns it off. After setURL the file name getter gives the URL as
    // well. The full-screen getter answers false even after true was set, while the aspect ratio
    // getter follows its setter.
    expectRows({
        {"return tolua.type(v) .. ' ' .. tolua.type(gxexp.VideoPlayer:new())", "gxexp.VideoPlayer gxexp.VideoPlayer"},
        {"return rawequal(v:play(), v) and rawequal(v:stop(), v) and rawequal(v:seekTo(2), v)", "true"},
        {"v:onPlayEvent(0) local a = v:isPlaying() v:onPlayEvent(2) return tostring(a) .. ' ' .. tostring(v:isPlaying())",
         "true false"},
        {"v:setURL('https://example.org/a.mp4') return v:getFileName() .. ' ' .. v:getURL()",
         "https://example.org/a.mp4 https://example.org/a.mp4"},
        {"v:setFullScreenEnabled(true) return v:isFullScreenEnabled()", "false"},
        {"v:setKeepAspectRatioEnabled(true) return v:isKeepAspectRatioEnabled()", "true"},
        {"return v:seekTo('x')", "invalid arguments in function 'lua_gx_experimental_video_VideoPlayer_seekTo'"},
        {"return v:setFullScreenEnabled(true, 1)",
         "gxexp.VideoPlayer:setFullScreenEnabled has wrong number of arguments: 2, was expecting 1 \n"},
        {"return gxexp.VideoPlayer:create(1)", "gxexp.VideoPlayer:create has wrong number of arguments: 1, was expecting 0\n "},
    });
    // The time is cut to whole seconds, not rounded: 2.9 reaches the native player as 2, where
    // rounding would give 3.
    run("v:seekTo(2.9)");
    auto* player = global<experimental::ui::VideoPlayer>("v");
    ASSERT_NE(player, nullptr);
    // The cast is unchecked and relies on the native player being the Linux class that records its
    // calls.
    const auto* native = static_cast<const GXVideoPlayerLinux*>(player->getWrapper()->getNative());
    ASSERT_FALSE(native->getCalls().empty());
    EXPECT_EQ(native->getCalls().back(), "seek 2");
    run("v:release()");
}

TEST_F(LuaWebVideoTest, WebViewEntries)
{
    run("w = gxexp.WebView:create() w:retain()");
    // The order matters for the checks below: the two good loadURL calls leave the requests that
    // are counted there. For getOnJSCallback, select('#') tells one returned nil from no result at
    // all. 0.25 is an exact binary fraction, so it prints the same after being held as a float.
    // The isEnabled entry is not among the web view's own manifest keys and so comes from a base
    // class.
    expectRows({
        {"return tolua.type(w)", "gxexp.WebView"},
        {"return gxexp.WebView:new(1)", "gxexp.WebView:WebView has wrong number of arguments: 1, was expecting 0 \n"},
        {"return w:loadURL()", "gxexp.WebView:loadURL has wrong number of arguments: 0, was expecting 1 \n"},
        {"return rawequal(w:loadURL('https://example.org/a', true), w) and rawequal(w:loadURL('https://example.org/b'), w)",
         "true"},
        {"w:setOpacityWebView(0.25) return w:getOpacityWebView()", "0.25"},
        {"return rawequal(w:setScalesPageToFit(true), w)", "true"},
        {"return select('#', w:getOnJSCallback()) .. ' ' .. tostring(w:getOnJSCallback())", "1 nil"},
        {"w:setEnabled(false) return w:isEnabled()", "false"},
        {"return gxexp.WebView.loadFile(gxui.Widget:create(), 'a.html')",
         "error in function 'lua_gx_experimental_webview_WebView_loadFile'.\n     argument #1 is 'gxui.Widget'; "
         "'gxexp.WebView' expected.\n"},
    });
    auto* view = global<experimental::ui::WebView>("w");
    ASSERT_NE(view, nullptr);
    const auto* native = static_cast<const GXWebViewLinux*>(view->getImpl()->getWrapper()->getNativeView());
    ASSERT_NE(native, nullptr);
    // Two requests stand for the two accepted calls; the loadURL call without arguments raised its
    // error and left none.
    ASSERT_EQ(native->getRequests().size(), 2u);
    // Passing true as the second argument gives policy 1, and leaving it out gives 0.
    EXPECT_EQ(native->getRequests()[0].cachePolicy, 1);
    EXPECT_EQ(native->getRequests()[1].cachePolicy, 0);
    // Of the two calls just the first reaches the native view. The one with '../up' as its base is
    // dropped without a script error.
    run("w:loadHTMLString('<p>hi</p>') w:loadHTMLString('<p>no</p>', '../up')");
    ASSERT_EQ(native->getHTMLLoads().size(), 1u);
    // With no base given, the page's relative links resolve against the default resource root,
    // passed as a file URL.
    EXPECT_EQ(native->getHTMLLoads()[0].baseURL,
              fileURLForPath(FileUtils::getInstance()->getDefaultResourceRootPath()));
    run("w:release()");
}

} // namespace
} // namespace gx
