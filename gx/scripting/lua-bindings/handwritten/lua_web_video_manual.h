#pragma once
// Script functions on the web view's page loads and the video player's events.

struct lua_State;

/** gxexp.WebView's setOnShouldStartLoading, setOnDidFinishLoading and setOnDidFailLoading; 0 for a null state. */
int register_webview_manual(lua_State* L);
/** gxexp.VideoPlayer:addEventListener; 0 for a null state. */
int register_videoplayer_manual(lua_State* L);
