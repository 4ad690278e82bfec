#pragma once
// Engine objects passed one per argument (the variadic forms of create entries), checked before any is used.

#include "gx/base/vector.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"

#include <tolua++.h>

#include <utility>

namespace gx::detail {

/**
 * The objects at stack indices 2 to argc + 1 (after the receiver or class table), in order, each nil or userdata of
 * Lua class luaClass or a subclass; nil and dead objects are left out. At the first other value: false, with the
 * error record naming its index and luaClass, and outObjects untouched.
 */
template <typename T>
bool luaArgumentObjects(lua_State* L, int argc, const char* luaClass, Vector<T*>* outObjects, tolua_Error* outError)
{
    Vector<T*> objects;
    for (int index = 2; index <= argc + 1; ++index) {
        T* object = nullptr;
        if (!luaval_to_object(L, index, luaClass, &object)) {
            luaFillError(outError, index, luaClass);
            return false;
        }
        if (object)
            objects.pushBack(object);
    }
    *outObjects = std::move(objects);
    return true;
}

} // namespace gx::detail
