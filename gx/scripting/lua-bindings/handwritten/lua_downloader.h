#pragma once
// gx.Downloader: the engine's downloader for scripts, with their own hints and Lua callbacks.

struct lua_State;

/** Registers the metatable "gx.Downloader" and the table gx.Downloader with new; the stack is left as it was. 1. */
int register_downloader(lua_State* L);
