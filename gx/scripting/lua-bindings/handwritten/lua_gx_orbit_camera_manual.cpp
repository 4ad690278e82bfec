// gx.OrbitCamera:sphericalRadius: the camera's spherical coordinates as three numbers.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/actions/action_camera.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {


} // namespace

namespace hand {

// Hands the camera's spherical coordinates to Lua as three results. The three arguments only seed
// the variables that sphericalRadius writes through its pointers.
int gx_OrbitCamera_sphericalRadius(lua_State* L)
{
    OrbitCamera* self = luaBindingSelf<OrbitCamera>(L, "gx.OrbitCamera", names::gx_OrbitCamera_sphericalRadius);
    const int argc = luaArgumentCount(L);
    if (argc != 3)
        return luaArgCountError(L, names::gx_OrbitCamera_sphericalRadius, argc);
    // Slot 1 holds the receiver, so the three arguments sit at 2 to 4. Strings that read as
    // numbers pass this check too, and lua_tonumber converts them the same way.
    for (int index = 2; index <= 4; ++index) {
        tolua_Error error{};
        if (!tolua_isnumber(L, index, 0, &error))
            return luaBindingTypeError(L, names::gx_OrbitCamera_sphericalRadius, &error);
    }
    // The values passed in are overwritten: the answer is the camera's.
    float radius = static_cast<float>(lua_tonumber(L, 2));
    float zenith = static_cast<float>(lua_tonumber(L, 3));
    float azimuth = static_cast<float>(lua_tonumber(L, 4));
    self->sphericalRadius(&radius, &zenith, &azimuth);
    // Lua receives the results in push order: radius, zenith, azimuth.
    lua_pushnumber(L, radius);
    lua_pushnumber(L, zenith);
    lua_pushnumber(L, azimuth);
    return 3;
}

} // namespace hand

} // namespace gx
