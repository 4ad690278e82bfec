// gxexp.TMXLayer:getTileGIDAt(position [, flags]): the tile's GID and, when asked, its flip flags.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_experimental_manual.h"

#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/tilemap/fast_tmx_layer.h"

namespace gx {

namespace {

// Binds a tile lookup by giving the shared GID helper a class name and a typed callback;
// registration then patches the class table.
constexpr const char kLayerClass[] = "gxexp.TMXLayer";


} // namespace

namespace hand {

int gxexp_TMXLayer_getTileGIDAt(lua_State* L)
{
    // The helper passes its Ref* as void*, so the callback must cast back to Ref* before the layer
    // type, or the address could be wrong.
    return detail::luaTileGIDAt(
        L, kLayerClass, names::gxexp_TMXLayer_getTileGIDAt, [](void* layer, const Vec2& cell, uint32_t* flags) {
            return static_cast<experimental::TMXLayer*>(static_cast<Ref*>(layer))->getTileGIDAt(cell, flags);
        });
}

} // namespace hand

} // namespace gx

int register_experimental_manual(lua_State* L)
{
    // A null state patches nothing, yet the result is still 0.
    if (L)
        gx::luaPatchClasses(L, gx::hand::experimentalClassExtensions());
    return 0;
}
