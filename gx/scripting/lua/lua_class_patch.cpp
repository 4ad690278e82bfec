#include "gx/scripting/lua/lua_class_patch.h"

#include "gx/scripting/lua/lua_types.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

bool luaPatchClass(lua_State* L, const LuaClassPatch& patch)
{
    if (!L || !patch.luaName)
        return false;
    lua_pushstring(L, patch.luaName);
    lua_rawget(L, LUA_REGISTRYINDEX); // stack: class (or not)
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    for (const LuaPatchFunction& entry : patch.functions) {
        if (!entry.name || !entry.function)
            continue;
        lua_pushstring(L, entry.name);
        lua_pushcfunction(L, entry.function);
        lua_rawset(L, -3); // stack: class
    }
    for (const LuaPatchVariable& entry : patch.variables) {
        if (entry.name && entry.getter)
            tolua_variable(L, entry.name, entry.getter, entry.setter); // stack: class
    }
    // Kept out of the class table, where any script could read or replace it.
    if (patch.collector)
        detail::setLuaClassCollector(patch.luaName, patch.collector);
    lua_pop(L, 1);
    return true;
}

void luaPatchClasses(lua_State* L, const std::vector<LuaClassPatch>& patches)
{
    for (const LuaClassPatch& patch : patches)
        luaPatchClass(L, patch);
}

} // namespace gx
