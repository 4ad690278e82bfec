// gx.LayerMultiplex:create from a list of layers given as arguments.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/base/log.h"
#include "gx/scene/layer.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

namespace gx {

namespace {


} // namespace

namespace hand {

// Values that are not userdata are skipped; userdata must be engine objects (else a Lua error), and objects that
// are not layers are skipped with a log line. No layer at all gives nil: the multiplex needs one to show.
int gx_LayerMultiplex_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_LayerMultiplex_create;
    luaBindingClassTable(L, "gx.LayerMultiplex", names.cName);
    const int argc = luaArgumentCount(L);
    if (argc < 1)
        return luaArgCountError(L, names, argc);
    Vector<Layer*> layers;
    for (int index = 2; index <= argc + 1; ++index) {
        if (!lua_isuserdata(L, index))
            continue;
        Ref* object = nullptr;
        if (!luaval_to_object(L, index, "gx.Ref", &object))
            return luaL_error(L, "error in tolua_gx_LayerMultiplex_create \n");
        if (!object)
            continue;
        if (auto* layer = dynamic_cast<Layer*>(object))
            layers.pushBack(layer);
        else
            log("%s: argument %d is not a layer; skipped", names.luaName, index - 1);
    }
    if (layers.empty()) {
        log("%s: no layers", names.luaName);
        lua_pushnil(L);
        return 1;
    }
    toluafix_push_object(L, LayerMultiplex::create(layers), "gx.LayerMultiplex");
    return 1;
}

} // namespace hand

} // namespace gx
