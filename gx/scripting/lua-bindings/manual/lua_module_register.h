#pragma once
// The bindings library's entry: hands every script module it holds to the Lua host's registration hook.

namespace gx {

/** Adds each module of the bindings library to LuaStack::addModuleRegistration; call before the first Lua state
 *  is opened (calling it again changes nothing). */
void registerLuaModules();

} // namespace gx
