// gx.Node's hand-written functions: event and update handlers, enumeration with a Lua predicate, and setters and
// getters taking tables or plain numbers.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/scene/node.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using Count = LuaArgCountText;

constexpr const char kNode[] = "gx.Node";

constexpr LuaBindingNames kRegisterScriptHandler{"tolua_gx_Node_registerScriptHandler",
                                                 "gx.Node:registerScriptHandler", Count::Newline, 1,
                                                 LuaErrorText::InvalidSelfNewline};
constexpr LuaBindingNames kUnregisterScriptHandler{"tolua_gx_Node_unregisterScriptHandler",
                                                   "gx.Node:unregisterScriptHandler", Count::Newline, 0,
                                                   LuaErrorText::InvalidSelfNewline};
constexpr LuaBindingNames kScheduleUpdate{"tolua_Gx_Node_scheduleUpdateWithPriorityLua",
                                          "gx.Node:scheduleUpdateWithPriorityLua", Count::Newline, 2,
                                          LuaErrorText::InvalidSelfNewline};
constexpr LuaBindingNames kUnscheduleUpdate{"tolua_gx_Node_unscheduleUpdate", "gx.Node:unscheduleUpdate",
                                            Count::Newline, 0, LuaErrorText::InvalidSelfNewline};
constexpr LuaBindingNames kGetPosition{"tolua_gx_Node_getPosition", "gx.Node:getPosition", Count::InNode, 0,
                                       LuaErrorText::InvalidSelfNewline};
constexpr LuaBindingNames kSetContentSize{"lua_gx_Node_setContentSize", "gx.Node:setContentSize",
                                          Count::SpaceNewline, 1};
constexpr LuaBindingNames kSetAnchorPoint{"lua_gx_Node_setAnchorPoint", "gx.Node:setAnchorPoint",
                                          Count::SpaceNewline, 1};
// This one's count text quotes the bare function name.
constexpr LuaBindingNames kEnumerateChildren{"lua_gx_Node_enumerateChildren", "enumerateChildren",
                                             Count::SpaceNewline, 2};
constexpr LuaBindingNames kSetAdditionalTransform{"lua_gx_Node_setAdditionalTransform",
                                                  "gx.Node:setAdditionalTransform", Count::SpaceNewline, 1};
constexpr LuaBindingNames kSetRotationQuat{"lua_gx_Node_setRotationQuat", "gx.Node:setRotationQuat",
                                           Count::SpaceNewline, 1};

// Handlers are filed under the node's Ref address, the key the Lua engine looks events up by.
Ref* handlerKey(Node* node)
{
    return node;
}

int registerScriptHandler(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kRegisterScriptHandler);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, kRegisterScriptHandler, argc);
    luaCaptureObjectHandler(L, 2, kRegisterScriptHandler.cName, handlerKey(self), HandlerType::NODE);
    return 0;
}

int unregisterScriptHandler(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kUnregisterScriptHandler);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, kUnregisterScriptHandler, argc);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(handlerKey(self), HandlerType::NODE);
    return 0;
}

int scheduleUpdateWithPriorityLua(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kScheduleUpdate);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, kScheduleUpdate, argc);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, kScheduleUpdate, &error);
    int priority = 0;
    // A priority that does not convert schedules nothing and takes no id.
    if (!luaval_to_int32(L, 3, &priority, kScheduleUpdate.luaName))
        return 0;
    // The node owns the id from here and releases it when the update is replaced or stopped.
    self->scheduleUpdateWithPriorityLua(toluafix_ref_function(L, 2, 0), priority);
    return 0;
}

int unscheduleUpdate(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kUnscheduleUpdate);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, kUnscheduleUpdate, argc);
    self->unscheduleUpdate();
    return 0;
}

int getPosition(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kGetPosition);
    const int argc = luaArgumentCount(L);
    if (argc > 2)
        return luaArgCountError(L, kGetPosition, argc);
    // The optional x and y only have to be numbers; the answer is the node's.
    for (int index = 2; index <= argc + 1; ++index) {
        tolua_Error error{};
        if (!tolua_isnumber(L, index, 0, &error))
            return luaBindingTypeError(L, kGetPosition, &error);
    }
    const Vec2& position = self->getPosition();
    lua_pushnumber(L, position.x);
    lua_pushnumber(L, position.y);
    return 2;
}

int setContentSize(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kSetContentSize);
    const int argc = luaArgumentCount(L);
    Size size;
    if (argc == 1) {
        if (!luaval_to_size(L, 2, &size, kSetContentSize.luaName))
            return 0;
    } else if (argc == 2) {
        double width = 0;
        double height = 0;
        if (!luaval_to_number(L, 2, &width, kSetContentSize.luaName) ||
            !luaval_to_number(L, 3, &height, kSetContentSize.luaName))
            return 0;
        size = Size(static_cast<float>(width), static_cast<float>(height));
    } else {
        return luaArgCountError(L, kSetContentSize, argc);
    }
    self->setContentSize(size);
    lua_settop(L, 1); // stack: self
    return 1;
}

int setAnchorPoint(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kSetAnchorPoint);
    const int argc = luaArgumentCount(L);
    Vec2 point;
    if (argc == 1) {
        if (!luaval_to_vec2(L, 2, &point, kSetAnchorPoint.luaName))
            return 0;
    } else if (argc == 2) {
        double x = 0;
        double y = 0;
        if (!luaval_to_number(L, 2, &x, kSetAnchorPoint.luaName) ||
            !luaval_to_number(L, 3, &y, kSetAnchorPoint.luaName))
            return 0;
        point = Vec2(static_cast<float>(x), static_cast<float>(y));
    } else {
        return luaArgCountError(L, kSetAnchorPoint, argc);
    }
    self->setAnchorPoint(point);
    lua_settop(L, 1); // stack: self
    return 1;
}

int enumerateChildren(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kEnumerateChildren);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, kEnumerateChildren, argc);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 3, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, kEnumerateChildren, &error);

    // tolua++'s string check also passes numbers and nil; the boolean check is the last one made, so its record
    // is the one reported.
    const bool byName = tolua_isstring(L, 2, 0, &error) != 0;
    if (!byName && !tolua_isboolean(L, 2, 0, &error))
        return luaBindingTypeError(L, kEnumerateChildren, &error);

    // One owner for the call: released when the walk returns, also when a Lua error unwinds this frame.
    ScopedLuaHandler handler(luaCaptureFunction(L, 3, kEnumerateChildren.cName));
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

int setAdditionalTransform(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kSetAdditionalTransform);
    const int argc = luaArgumentCount(L);
    if (argc == 1) {
        AffineTransform affine;
        if (luaval_to_affinetransform(L, 2, &affine, kSetAdditionalTransform.luaName)) {
            self->setAdditionalTransform(affine);
            lua_settop(L, 1); // stack: self
            return 1;
        }
        Mat4 matrix;
        if (luaval_to_mat4(L, 2, &matrix, kSetAdditionalTransform.luaName)) {
            self->setAdditionalTransform(matrix);
            lua_settop(L, 1); // stack: self
            return 1;
        }
    }
    return luaArgCountError(L, kSetAdditionalTransform, argc);
}

int setRotationQuat(lua_State* L)
{
    Node* self = luaBindingSelf<Node>(L, kNode, kSetRotationQuat);
    const int argc = luaArgumentCount(L);
    Quaternion quat;
    if (argc == 1 && luaval_to_quaternion(L, 2, &quat, kSetRotationQuat.luaName)) {
        self->setRotationQuat(quat);
        lua_settop(L, 1); // stack: self
        return 1;
    }
    return luaArgCountError(L, kSetRotationQuat, argc);
}

} // namespace

namespace detail {

std::vector<LuaPatchFunction> luaNodeManualFunctions()
{
    return {
        {"registerScriptHandler", registerScriptHandler},
        {"unregisterScriptHandler", unregisterScriptHandler},
        {"scheduleUpdateWithPriorityLua", scheduleUpdateWithPriorityLua},
        {"unscheduleUpdate", unscheduleUpdate},
        {"getPosition", getPosition},
        {"setContentSize", setContentSize},
        {"setAnchorPoint", setAnchorPoint},
        {"enumerateChildren", enumerateChildren},
        {"setAdditionalTransform", setAdditionalTransform},
        {"setRotationQuat", setRotationQuat},
    };
}

} // namespace detail

} // namespace gx
