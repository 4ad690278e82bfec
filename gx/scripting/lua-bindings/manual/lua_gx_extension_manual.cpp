// gx.EventListenerAssetsManagerEx:create(manager, f): the updater's events reach a script function.
#include "gx/scripting/lua-bindings/manual/lua_gx_extension_manual.h"

#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/event_assets_manager_ex.h"
#include "gx/update/event_listener_assets_manager_ex.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {

using extension::AssetsManagerEx;
using extension::EventAssetsManagerEx;
using extension::EventListenerAssetsManagerEx;

// Used for the class table check, for the pushed listener and for the patch row, so all three
// agree on one name.
constexpr const char kListenerClass[] = "gx.EventListenerAssetsManagerEx";

// The C name for type errors, the script name, the wording of the count error and the expected two
// arguments, kept together for the error helpers.
constexpr LuaBindingNames kCreate{"lua_gx_Extension_EventListenerAssetsManagerEx_create", "create",
                                  LuaArgCountText::SpaceNewline, 2};

int createListener(lua_State* L)
{
    luaBindingClassTable(L, kListenerClass, kCreate.cName);
    // The class table in slot 1 is not an argument: create(manager, f) has a top of 3 and a count
    // of 2.
    const int argc = lua_gettop(L) - 1;
    if (argc != 2)
        return luaArgCountError(L, kCreate, argc);
    tolua_Error error{};
    if (!tolua_isusertype(L, 2, "gx.AssetsManagerEx", 0, &error) ||
        !toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, kCreate, &error);
    AssetsManagerEx* manager = nullptr;
    luaval_to_object<AssetsManagerEx>(L, 2, "gx.AssetsManagerEx", &manager, kCreate.cName);

    // Made before the function is captured, because the handler is filed under this object. The
    // reference from new is given up on both paths: by release on failure, by autorelease on
    // success.
    auto* listener = new EventListenerAssetsManagerEx();
    // The listener owns the function: it is released when the listener dies, not kept for the state's life.
    const int handler = luaCaptureCustomHandler(L, 3, kCreate.cName, static_cast<Ref*>(listener));
    // A zero handler skips init altogether. The callback copies the handler number and holds no
    // lua_State.
    const bool made = handler != 0 && listener->init(manager, [handler](EventAssetsManagerEx* event) {
        // The stack is fetched when the event arrives: the state may have been replaced since.
        luaCallHandler(handler, [event](LuaStack& stack) {
            stack.pushObject(event, "gx.EventAssetsManagerEx");
            return 1;
        });
    });
    if (!made) {
        // Must come before release, which may destroy the listener whose address is the key for
        // finding its handlers.
        ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<Ref*>(listener));
        listener->release();
        lua_pushnil(L);
        return 1;
    }
    // The listener now belongs to the autorelease pool, so it outlives the pool's next drain only
    // if something else has retained it.
    listener->autorelease();
    object_to_luaval<EventListenerAssetsManagerEx>(L, kListenerClass, listener);
    return 1;
}

} // namespace

} // namespace gx

// A null state gives 0 and changes nothing. Otherwise a single row is patched, which adds
// createListener as create.
int register_extension_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, {
                               {gx::kListenerClass, {{"create", gx::createListener}}},
                           });
    return 1;
}
