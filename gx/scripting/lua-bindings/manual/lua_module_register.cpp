/*
 * Hands LuaStack two registration functions, the script handler manager's before the assets
 * manager bridge's; nothing is registered with a Lua state here.
 */
#include "gx/scripting/lua-bindings/manual/lua_module_register.h"

#include "gx/scripting/lua-bindings/manual/lua_assets_manager_bridge.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_stack.h"

namespace gx {

void registerLuaModules()
{
    LuaStack::addModuleRegistration(register_script_handler_mgr);
    LuaStack::addModuleRegistration(register_assets_manager_bridge);
}

} // namespace gx
