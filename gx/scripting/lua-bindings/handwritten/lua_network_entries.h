#pragma once
// The Lua entries of the host's network objects gx.XMLHttpRequest and gx.WebSocket.

struct lua_State;

/** Registers the class gx.XMLHttpRequest (base gx.Ref). 1. */
int register_xmlhttprequest(lua_State* L);
/** Registers the class gx.WebSocket with its create functions, sends and variables. 1. */
int register_websocket(lua_State* L);
/** Adds registerScriptHandler and unregisterScriptHandler to gx.WebSocket when it is registered. 1. */
int register_websocket_handlers(lua_State* L);
