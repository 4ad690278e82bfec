#include "gx/scripting/lua/lua_qkdump.h"

#include "gx/platform/crash_dump.h"

#include <lua.hpp>

#include <string>

namespace gx {

namespace {

// Texts and numbers (in their Lua form) are taken up to their first zero byte; other values make the call do nothing.
bool isText(lua_State* L, int index)
{
    const int type = lua_type(L, index);
    return type == LUA_TSTRING || type == LUA_TNUMBER;
}

int setUserInfo(lua_State* L)
{
    if (lua_gettop(L) != 2 || !isText(L, 1) || !isText(L, 2))
        return 0;
    const std::string key = lua_tostring(L, 1);
    const std::string value = lua_tostring(L, 2);
    CrashDump::setUserInfo(key, value);
    return 0;
}

// The report goes out on the upload worker: the script (often its error handler) does not wait for the server.
int sendException(lua_State* L)
{
    if (lua_gettop(L) != 1 || !isText(L, 1))
        return 0;
    const std::string message = lua_tostring(L, 1);
    CrashDump::sendException(message);
    return 0;
}

constexpr luaL_Reg kQkdumpFunctions[] = {
    {"setUserInfo", setUserInfo},
    {"sendException", sendException},
    {nullptr, nullptr},
};

} // namespace

} // namespace gx

int luaopen_qkdump(lua_State* L)
{
    luaL_register(L, "qkdump", gx::kQkdumpFunctions); // stack: qkdump
    lua_pushliteral(L, "LuaDump 1.0");
    lua_setfield(L, -2, "_VERSION");
    lua_pushliteral(L, "Copyright (C) the gx developers");
    lua_setfield(L, -2, "_COPYRIGHT");
    lua_pushliteral(L, "the gx developers");
    lua_setfield(L, -2, "_AUTHORS");
    return 1;
}
