// gx.Node's hand-written functions: event and update handlers, enumeration with a Lua predicate, and setters and
// getters taking tables or plain numbers.
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"

#include "gx/scene/node.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

constexpr const char kNode[] = "gx.Node";

// Handlers are filed under the node's Ref address, the key the Lua engine looks events up by.
Ref* handlerKey(Node* node)
{
    return node;
}

} // namespace

namespace hand {

int gx_Node_registerScriptHandler(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_registerScriptHandler);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::gx_Node_registerScriptHandler, argc);
    luaCaptureObjectHandler(L, 2, names::gx_Node_registerScriptHandler.cName, handlerKey(self), HandlerType::NODE);
    return 0;
}

int gx_Node_unregisterScriptHandler(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_unregisterScriptHandler);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names::gx_Node_unregisterScriptHandler, argc);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(handlerKey(self), HandlerType::NODE);
    return 0;
}

int gx_Node_scheduleUpdateWithPriorityLua(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_scheduleUpdateWithPriorityLua);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names::gx_Node_scheduleUpdateWithPriorityLua, argc);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gx_Node_scheduleUpdateWithPriorityLua, &error);
    int priority = 0;
    // A priority that does not convert schedules nothing and takes no id.
    if (!luaval_to_int32(L, 3, &priority, names::gx_Node_scheduleUpdateWithPriorityLua.luaName))
        return 0;
    // The node owns the id from here and releases it when the update is replaced or stopped.
    self->scheduleUpdateWithPriorityLua(toluafix_ref_function(L, 2, 0), priority);
    return 0;
}

int gx_Node_unscheduleUpdate(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_unscheduleUpdate);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names::gx_Node_unscheduleUpdate, argc);
    self->unscheduleUpdate();
    return 0;
}

int gx_Node_getPosition(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_getPosition);
    const int argc = luaArgumentCount(L);
    if (argc > 2)
        return luaArgCountError(L, names::gx_Node_getPosition, argc);
    // The optional x and y only have to be numbers; the answer is the node's.
    for (int index = 2; index <= argc + 1; ++index) {
        tolua_Error error{};
        if (!tolua_isnumber(L, index, 0, &error))
            return luaBindingTypeError(L, names::gx_Node_getPosition, &error);
    }
    const Vec2& position = self->getPosition();
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

int gx_Node_setContentSize(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_setContentSize);
    const int argc = luaArgumentCount(L);
    Size size;
    if (argc == 1) {
        if (!luaval_to_size(L, 2, &size, names::gx_Node_setContentSize.luaName))
            return 0;
    } else if (argc == 2) {
        double width = 0;
        double height = 0;
        if (!luaval_to_number(L, 2, &width, names::gx_Node_setContentSize.luaName) ||
            !luaval_to_number(L, 3, &height, names::gx_Node_setContentSize.luaName))
            return 0;
        size = Size(static_cast<float>(width), static_cast<float>(height));
    } else {
        return luaArgCountError(L, names::gx_Node_setContentSize, argc);
    }
    self->setContentSize(size);
    lua_settop(L, 1); // stack: self
    return 1;
}

int gx_Node_setAnchorPoint(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_setAnchorPoint);
    const int argc = luaArgumentCount(L);
    Vec2 point;
    if (argc == 1) {
        if (!luaval_to_vec2(L, 2, &point, names::gx_Node_setAnchorPoint.luaName))
            return 0;
    } else if (argc == 2) {
        double x = 0;
        double y = 0;
        if (!luaval_to_number(L, 2, &x, names::gx_Node_setAnchorPoint.luaName) ||
            !luaval_to_number(L, 3, &y, names::gx_Node_setAnchorPoint.luaName))
            return 0;
        point = Vec2(static_cast<float>(x), static_cast<float>(y));
    } else {
        return luaArgCountError(L, names::gx_Node_setAnchorPoint, argc);
    }
    self->setAnchorPoint(point);
    lua_settop(L, 1); // stack: self
    return 1;
}

int gx_Node_enumerateChildren(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_enumerateChildren);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names::gx_Node_enumerateChildren, argc);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gx_Node_enumerateChildren, &error);

    // tolua++'s string check also passes numbers and nil; the boolean check is the last one made, so its record
    // is the one reported.
    const bool byName = tolua_isstring(L, 2, 0, &error) != 0;
    if (!byName && !tolua_isboolean(L, 2, 0, &error))
        return luaBindingTypeError(L, names::gx_Node_enumerateChildren, &error);

    // One owner for the call: released when the walk returns, also when a Lua error unwinds this frame.
    ScopedLuaHandler handler(luaCaptureFunction(L, 3, names::gx_Node_enumerateChildren.cName));
    const int id = handler.get();
    // The current engine's stack is fetched at each call: the predicate keeps no Lua state.
    auto predicate = [id](Node* child) {
        return luaCallHandler(id, [child](LuaStack& stack) {
                   stack.pushObject(child, "gx.Node");
                   return 1;
               }) != 0;
    };
    if (byName) {
        const char* name = lua_isnil(L, 2) ? "" : lua_tostring(L, 2);
        self->enumerateChildren(std::string(name ? name : ""), predicate);
    } else {
        self->enumerateChildren(lua_toboolean(L, 2) != 0, predicate);
    }
    // The stack restores to the binding's own frame after each call, so the receiver is still at 1.
    lua_settop(L, 1); // stack: self
    return 1;
}

int gx_Node_setAdditionalTransform(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_setAdditionalTransform);
    const int argc = luaArgumentCount(L);
    if (argc == 1) {
        AffineTransform affine;
        if (luaval_to_affinetransform(L, 2, &affine, names::gx_Node_setAdditionalTransform.luaName)) {
            self->setAdditionalTransform(affine);
            lua_settop(L, 1); // stack: self
            return 1;
        }
        Mat4 matrix;
        if (luaval_to_mat4(L, 2, &matrix, names::gx_Node_setAdditionalTransform.luaName)) {
            self->setAdditionalTransform(matrix);
            lua_settop(L, 1); // stack: self
            return 1;
        }
    }
    return luaArgCountError(L, names::gx_Node_setAdditionalTransform, argc);
}

int gx_Node_setRotationQuat(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, names::gx_Node_setRotationQuat);
    const int argc = luaArgumentCount(L);
    Quaternion quat;
    if (argc == 1 && luaval_to_quaternion(L, 2, &quat, names::gx_Node_setRotationQuat.luaName)) {
        self->setRotationQuat(quat);
        lua_settop(L, 1); // stack: self
        return 1;
    }
    return luaArgCountError(L, names::gx_Node_setRotationQuat, argc);
}

} // namespace hand

} // namespace gx
