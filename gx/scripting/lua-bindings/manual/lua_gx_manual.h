#pragma once
// The hand-written functions of module "gx": additions to the class tables of the generated module.

#include <vector>

struct lua_State;

namespace gx {

struct LuaClassPatch;

/** The class patches of register_core_manual_extensions, in their fixed order. */
const std::vector<LuaClassPatch>& coreClassExtensions();

} // namespace gx

/** Applies coreClassExtensions() in order; classes the state lacks are skipped. 0 (also for a null state). */
int register_core_manual_extensions(lua_State* L);
