#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_class_patch.h"

int register_core_manual_extensions(lua_State* L)
{
    if (!L)
        return 0;
    // The rows come from the entries' description (entries.ref), in its order.
    gx::luaPatchClasses(L, gx::hand::coreClassExtensions());
    return 0;
}
