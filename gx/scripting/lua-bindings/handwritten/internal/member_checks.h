#pragma once
// Receiver and count checks of member entries whose texts quote different names: the type text one, the
// null-receiver text another, the count text a third (with the class it names).

#include "gx/scripting/lua/lua_binding_checks.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx::detail {

struct LuaMemberNames
{
    const char* luaClass;  // "gxui.CheckBox": the receiver's class
    const char* typeName;  // what "#ferror in function '...'." quotes for a receiver of another class
    const char* cName;     // what "invalid 'self' in function '...'\n" quotes for a nil or dead receiver
    LuaArgCountText countText;
    const char* countName; // the first string of the count text
    const char* detail;    // the class the count text names, where it names one
    int expected;
};

/** Receiver check alone, for entries that take more than one count; the receiver's native object (never null). */
template <typename T>
T* luaMemberReceiver(lua_State* L, const LuaMemberNames& names)
{
    tolua_Error error{};
    if (!tolua_isusertype(L, 1, names.luaClass, 0, &error))
        luaBindingError(L, LuaErrorText::TypeMismatch, names.typeName, &error);
    return luaBindingSelf<T>(L, names.luaClass, names.cName, LuaErrorText::InvalidSelfNewline);
}

/** Raises the entry's wrong-count text for argc. Does not return. */
inline int luaMemberCountError(lua_State* L, const LuaMemberNames& names, int argc)
{
    return luaArgCountError(L, names.countText, names.countName, argc, names.expected, names.detail);
}

/** Receiver and count checks; the receiver's native object (never null: a nil or dead one raises). */
template <typename T>
T* luaMemberSelf(lua_State* L, const LuaMemberNames& names)
{
    T* self = luaMemberReceiver<T>(L, names);
    const int argc = luaArgumentCount(L);
    if (argc != names.expected)
        luaMemberCountError(L, names, argc);
    return self;
}

} // namespace gx::detail
