#include "gx/scripting/lua-bindings/handwritten/lua_web_video_manual.h"

#include "gx/scripting/lua-bindings/handwritten/internal/sender_callbacks.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/ui/video_player.h"
#include "gx/ui/web_view.h"

#include <lua.hpp>

#include <string>

namespace gx {

namespace {

using experimental::ui::VideoPlayer;
using experimental::ui::WebView;

constexpr LuaBindingNames webViewNames(const char* cName, const char* luaName)
{
    return {cName, luaName, LuaArgCountText::NewlineSpace, 1, LuaErrorText::InvalidSelfNewline};
}

constexpr LuaBindingNames kShouldStart = webViewNames("lua_gx_experimental_WebView_setOnShouldStartLoading",
                                                      "gxexp.WebView:setOnShouldStartLoading");
constexpr LuaBindingNames kDidFinish = webViewNames("lua_gx_experimental_WebView_setOnDidFinishLoading",
                                                    "gxexp.WebView:setOnDidFinishLoading");
constexpr LuaBindingNames kDidFail =
    webViewNames("lua_gx_experimental_WebView_setOnDidFailLoading", "gxexp.WebView:setOnDidFailLoading");
// The null-receiver text names this entry, as its table of texts does.
constexpr LuaBindingNames kVideoListener = webViewNames("lua_gx_experimental_VideoPlayer_addEventListener",
                                                        "gxexp.VideoPlayer:addEventListener");

/** Receiver and count checks, then the function captured on the web view (way D): it dies with the view. */
int captureWebViewHandler(lua_State* L, const LuaBindingNames& names, WebView** self)
{
    *self = luaBindingSelf<WebView>(L, "gxexp.WebView", names);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        luaArgCountError(L, names, argc);
    return luaCaptureCustomHandler(L, 2, names.cName, static_cast<Ref*>(*self));
}

// The engine's current stack when the page reports, never the one of the registering call.
int callPageHandler(int handler, WebView* sender, const std::string& url)
{
    return luaCallHandler(handler, [sender, &url](LuaStack& stack) {
        stack.pushObject(sender, "gxexp.WebView");
        stack.pushString(url.data(), static_cast<int>(url.size()));
        return 2;
    });
}

int setOnShouldStartLoading(lua_State* L)
{
    WebView* self = nullptr;
    const int handler = captureWebViewHandler(L, kShouldStart, &self);
    if (handler == 0)
        return 0;
    // Only true or a nonzero number lets the page load; nothing, false or a failing handler blocks it.
    self->setOnShouldStartLoading(
        [handler](WebView* sender, const std::string& url) { return callPageHandler(handler, sender, url) != 0; });
    return 0;
}

template <const LuaBindingNames& Names, void (WebView::*Setter)(const WebView::WebViewCallback&)>
int setPageCallback(lua_State* L)
{
    WebView* self = nullptr;
    const int handler = captureWebViewHandler(L, Names, &self);
    if (handler != 0)
        (self->*Setter)([handler](WebView* sender, const std::string& url) { callPageHandler(handler, sender, url); });
    return 0;
}

int addVideoListener(lua_State* L)
{
    auto* self = luaBindingSelf<VideoPlayer>(L, "gxexp.VideoPlayer", kVideoListener);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, kVideoListener, argc);
    // Owned by the player, so that replaced functions go with it rather than living for the state's life.
    const int handler = luaCaptureCustomHandler(L, 2, kVideoListener.cName, static_cast<Ref*>(self));
    if (handler != 0)
        self->addEventListener(detail::luaSenderAndType<VideoPlayer::EventType>(handler));
    return 0;
}

} // namespace

} // namespace gx

int register_webview_manual(lua_State* L)
{
    if (!L)
        return 0;
    using namespace gx;
    luaPatchClass(L, {"gxexp.WebView",
                      {{"setOnShouldStartLoading", setOnShouldStartLoading},
                       {"setOnDidFinishLoading", setPageCallback<kDidFinish, &WebView::setOnDidFinishLoading>},
                       {"setOnDidFailLoading", setPageCallback<kDidFail, &WebView::setOnDidFailLoading>}}});
    return 1;
}

int register_videoplayer_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClass(L, {"gxexp.VideoPlayer", {{"addEventListener", gx::addVideoListener}}});
    return 1;
}
