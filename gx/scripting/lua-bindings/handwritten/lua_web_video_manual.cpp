#include "gx/scripting/lua-bindings/handwritten/lua_web_video_manual.h"

#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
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

int setPageCallback(lua_State* L, const LuaBindingNames& names,
                    void (WebView::*setter)(const WebView::WebViewCallback&))
{
    WebView* self = nullptr;
    const int handler = captureWebViewHandler(L, names, &self);
    if (handler != 0)
        (self->*setter)([handler](WebView* sender, const std::string& url) { callPageHandler(handler, sender, url); });
    return 0;
}

} // namespace

namespace hand {

int gxexp_WebView_setOnShouldStartLoading(lua_State* L)
{
    WebView* self = nullptr;
    const int handler = captureWebViewHandler(L, names::gxexp_WebView_setOnShouldStartLoading, &self);
    if (handler == 0)
        return 0;
    // Only true or a nonzero number lets the page load; nothing, false or a failing handler blocks it.
    self->setOnShouldStartLoading(
        [handler](WebView* sender, const std::string& url) { return callPageHandler(handler, sender, url) != 0; });
    return 0;
}

int gxexp_WebView_setOnDidFinishLoading(lua_State* L)
{
    return setPageCallback(L, names::gxexp_WebView_setOnDidFinishLoading, &WebView::setOnDidFinishLoading);
}

int gxexp_WebView_setOnDidFailLoading(lua_State* L)
{
    return setPageCallback(L, names::gxexp_WebView_setOnDidFailLoading, &WebView::setOnDidFailLoading);
}

int gxexp_VideoPlayer_addEventListener(lua_State* L)
{
    auto* self = luaBindingSelf<VideoPlayer>(L, "gxexp.VideoPlayer", names::gxexp_VideoPlayer_addEventListener);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gxexp_VideoPlayer_addEventListener, argc);
    // Owned by the player, so that replaced functions go with it rather than living for the state's life.
    const int handler =
        luaCaptureCustomHandler(L, 2, names::gxexp_VideoPlayer_addEventListener.cName, static_cast<Ref*>(self));
    if (handler != 0)
        self->addEventListener(detail::luaSenderAndType<VideoPlayer::EventType>(handler));
    return 0;
}

} // namespace hand

} // namespace gx

int register_webview_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::hand::webViewClassExtensions());
    return 1;
}

int register_videoplayer_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::hand::videoPlayerClassExtensions());
    return 1;
}
