// gx.StudioLoader:createNode(file [, f]), where f sees every node the loader makes while the call runs, and
// gx.StudioLoader:createTimeline(file); both go through the shared loader.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_studioloader_manual.h"

#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/timeline/action_timeline.h"

#include <lua.hpp>
#include <tolua++.h>

#include <string>

namespace gx {

namespace {

constexpr const char kLoaderClass[] = "gx.StudioLoader";


// (file, handler): the handler runs with each node during the load; the root it yields then owns the handler's
// id, and a load that yields no node releases it.
int createNodeWithHandler(lua_State* L, const std::string& file)
{
    tolua_Error error{};
    if (!toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, hand::names::gx_StudioLoader_createNode, &error);
    ScopedLuaHandler handler(luaCaptureFunction(L, 3, hand::names::gx_StudioLoader_createNode.cName));
    const int id = handler.get();
    Node* root = StudioLoader::getInstance()->createNode(file, [id](Ref* node) {
        if (!node)
            return;
        // The stack is fetched at call time: the handler may replace the engine's state.
        luaCallHandler(id, [node](LuaStack& stack) {
            stack.pushObject(node, "gx.Ref");
            return 1;
        });
    });
    if (root && static_cast<int>(ScriptHandlerMgr::getInstance()->addCustomHandler(static_cast<Ref*>(root), id)) >= 0)
        handler.release();
    object_to_luaval<Node>(L, "gx.Node", root);
    return 1;
}

} // namespace

namespace hand {

int gx_StudioLoader_createTimeline(lua_State* L)
{
    luaBindingClassTable(L, kLoaderClass, names::gx_StudioLoader_createTimeline.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gx_StudioLoader_createTimeline, argc);
    std::string file;
    if (!luaval_to_std_string(L, 2, &file, names::gx_StudioLoader_createTimeline.luaName))
        return 0;
    object_to_luaval<studio::timeline::ActionTimeline>(L, "gxs.ActionTimeline", StudioLoader::createTimeline(file));
    return 1;
}

int gx_StudioLoader_createNode(lua_State* L)
{
    luaBindingClassTable(L, kLoaderClass, names::gx_StudioLoader_createNode.cName);
    const int argc = luaArgumentCount(L);
    std::string file;
    if ((argc == 1 || argc == 2) && luaval_to_std_string(L, 2, &file, names::gx_StudioLoader_createNode.luaName)) {
        if (argc == 2)
            return createNodeWithHandler(L, file);
        object_to_luaval<Node>(L, "gx.Node", StudioLoader::getInstance()->createNode(file));
        return 1;
    }
    return luaArgCountError(L, names::gx_StudioLoader_createNode, argc);
}

} // namespace hand

} // namespace gx

int register_studioloader_manual(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::hand::studioLoaderClassExtensions());
    return 1;
}
