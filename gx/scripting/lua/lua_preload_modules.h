#pragma once
// The modules scripts open with require without any file on disk: C openers and LuaSocket's Lua modules, stored in
// package.preload.

#include <cstddef>

struct lua_State;

namespace gx {

/** A C module: require(name) runs the opener once and keeps what it returns. */
struct LuaPreloadModule
{
    const char* name;
    int (*opener)(lua_State*);
};

/** The C modules in package.preload order; an opener not built yet is null, and its row is skipped. */
const LuaPreloadModule* luaPreloadModules(size_t* outCount);

} // namespace gx

/** Stores the C openers, then LuaSocket's Lua modules compiled from the texts held in the program ("ltn12", "mime",
 *  "socket.ftp", "socket.headers", "socket.http", "socket.mbox", "socket.smtp", "socket.tp", "socket.url",
 *  "socket"), in package.preload. Raises nothing; the stack is left as it was. 1. */
int register_preload_modules(lua_State* L);
