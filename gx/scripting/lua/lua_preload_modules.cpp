#include "gx/scripting/lua/lua_preload_modules.h"

#include "gx/base/log.h"
#include "gx/scripting/lua/lua_aes.h"
#include "gx/scripting/lua/lua_lz4.h"
#include "gx/scripting/lua/lua_qkasync.h"
#include "gx/scripting/lua/lua_qkdump.h"
#include "gx/scripting/lua/lua_qkrand.h"
#include "gx/scripting/lua/internal/embedded_lua_source.h"

#include <lua.hpp>

// LuaSocket's C cores (their headers would bring in the stock Lua headers).
extern "C" int luaopen_socket_core(lua_State* L);
extern "C" int luaopen_mime_core(lua_State* L);

namespace gx {

namespace {

constexpr LuaPreloadModule kModules[] = {
    {"socket.core", luaopen_socket_core},
    {"mime.core", luaopen_mime_core},
    {"aes", luaopen_aes},
    {"lz4", luaopen_lz4},
    {"qkrand", luaopen_qkrand},
    {"qkdump", luaopen_qkdump},
    {"qkasync", luaopen_qkasync},
};

} // namespace

const LuaPreloadModule* luaPreloadModules(size_t* outCount)
{
    if (outCount)
        *outCount = sizeof(kModules) / sizeof(kModules[0]);
    return kModules;
}

} // namespace gx

int register_preload_modules(lua_State* L)
{
    if (!L)
        return 1;
    const int top = lua_gettop(L);
    lua_getglobal(L, "package");    // stack: package
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 1;
    }
    lua_getfield(L, -1, "preload"); // stack: package, preload
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 1;
    }
    for (const gx::LuaPreloadModule& module : gx::kModules) {
        if (!module.opener)
            continue;
        lua_pushcfunction(L, module.opener);    // stack: package, preload, opener
        lua_setfield(L, -2, module.name);       // stack: package, preload
    }
    for (size_t i = 0; i < gx::detail::kLuaSocketSourcesCount; ++i) {
        const gx::detail::EmbeddedLuaSource& source = gx::detail::kLuaSocketSources[i];
        const int status = luaL_loadbuffer(L, reinterpret_cast<const char*>(source.bytes), source.size,
                                           source.name); // stack: package, preload, chunk or message
        if (status != 0) {
            gx::log("register_preload_modules: %s does not compile: %s", source.name, lua_tostring(L, -1));
            lua_pop(L, 1);
            continue;
        }
        lua_setfield(L, -2, source.name);       // stack: package, preload
    }
    lua_settop(L, top);
    return 1;
}
