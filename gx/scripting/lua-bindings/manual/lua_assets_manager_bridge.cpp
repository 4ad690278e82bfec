#include "gx/scripting/lua-bindings/manual/lua_assets_manager_bridge.h"

#include "gx/update/assets_manager_ex.h"

#include <lua.hpp>

namespace {

// gx.AssetsManagerEx:getInstance(): the class table stands for the one updater, or nil while there is none.
int getInstance(lua_State* L)
{
    if (!gx::extension::AssetsManagerEx::getInstance()) {
        lua_pushnil(L);
        return 1;
    }
    lua_getglobal(L, "gx");                  // stack: args..., gx
    lua_getfield(L, -1, "AssetsManagerEx");  // stack: args..., gx, class
    lua_remove(L, -2);                       // stack: args..., class
    return 1;
}

// updater:onLuaSuccess(): queues the launch's completion; returns the receiver.
int onLuaSuccess(lua_State* L)
{
    if (gx::extension::AssetsManagerEx* updater = gx::extension::AssetsManagerEx::getInstance())
        updater->onLuaSuccess();
    lua_settop(L, 1); // stack: receiver
    return 1;
}

// updater:onLuaError(): the scripts' request to keep stepping the updater until it is done; returns the receiver.
int onLuaError(lua_State* L)
{
    if (gx::extension::AssetsManagerEx* updater = gx::extension::AssetsManagerEx::getInstance())
        updater->onLuaError();
    lua_settop(L, 1); // stack: receiver
    return 1;
}

// updater:getState(): the updater's state number, or nil while there is no updater.
int getState(lua_State* L)
{
    if (gx::extension::AssetsManagerEx* updater = gx::extension::AssetsManagerEx::getInstance())
        lua_pushinteger(L, updater->getState());
    else
        lua_pushnil(L);
    return 1;
}

} // namespace

int register_assets_manager_bridge(lua_State* L)
{
    lua_getglobal(L, "gx"); // stack: gx
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);         // stack: gx
        lua_pushvalue(L, -1);    // stack: gx, gx
        lua_setglobal(L, "gx");  // stack: gx
    }
    lua_newtable(L);                          // stack: gx, class
    lua_pushcfunction(L, getInstance);        // stack: gx, class, getInstance
    lua_setfield(L, -2, "getInstance");       // stack: gx, class
    lua_pushcfunction(L, onLuaSuccess);       // stack: gx, class, onLuaSuccess
    lua_setfield(L, -2, "onLuaSuccess");      // stack: gx, class
    lua_pushcfunction(L, onLuaError);         // stack: gx, class, onLuaError
    lua_setfield(L, -2, "onLuaError");        // stack: gx, class
    lua_pushcfunction(L, getState);           // stack: gx, class, getState
    lua_setfield(L, -2, "getState");          // stack: gx, class
    lua_setfield(L, -2, "AssetsManagerEx");   // stack: gx
    lua_pop(L, 1);
    return 1;
}
