#pragma once
// What the network bindings share: their string test and text reads, their type error, and opening the "gx" module
// around a class registration.

#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

namespace gx::detail {

/** The string test: a string, a number, or nil (read as empty). */
inline bool isScriptText(lua_State* L, int index)
{
    return lua_isnil(L, index) || lua_isstring(L, index);
}

/** The text at the index, zero bytes kept; empty for anything that is not a string or number. */
inline std::string scriptTextAt(lua_State* L, int index)
{
    size_t length = 0;
    const char* text = lua_isstring(L, index) ? lua_tolstring(L, index, &length) : nullptr;
    return text ? std::string(text, length) : std::string();
}

/** Raises "#ferror in function '<name>'." for the argument at the index. Does not return. */
inline int scriptTypeError(lua_State* L, const char* name, int index, const char* expected)
{
    tolua_Error error{};
    luaFillError(&error, index, expected);
    return luaBindingError(L, LuaErrorText::TypeMismatch, name, &error);
}

/** Declares the user type and opens the globals and the "gx" module; closeGxModule ends both. */
inline void openGxModule(lua_State* L, const char* luaClass)
{
    tolua_open(L);
    tolua_usertype(L, luaClass);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr); // stack: globals
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx"); // stack: globals, gx
}

inline void closeGxModule(lua_State* L)
{
    tolua_endmodule(L);
    tolua_endmodule(L);
}

} // namespace gx::detail
