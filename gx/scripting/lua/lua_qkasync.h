#pragma once
// The script module "qkasync": waits for LuaSocket sockets to become readable or writable on a worker thread and
// hands the result to a Lua callback on the main thread.

struct lua_State;

/** Opens "qkasync" (global, package.loaded entry and table) with new_selector and select. 1. */
int luaopen_qkasync(lua_State* L);
