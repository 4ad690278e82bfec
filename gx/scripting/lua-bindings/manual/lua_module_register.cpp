#include "gx/scripting/lua-bindings/manual/lua_module_register.h"

#include "gx/scripting/lua-bindings/manual/lua_assets_manager_bridge.h"
#include "gx/scripting/lua/lua_stack.h"

namespace gx {

void registerLuaModules()
{
    LuaStack::addModuleRegistration(register_assets_manager_bridge);
}

} // namespace gx
