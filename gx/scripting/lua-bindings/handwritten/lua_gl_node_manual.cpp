// gx.GLNode (a node drawn by a script's own GL calls) and gx.DrawPrimitives (immediate drawing) for scripts, and
// the registration that also puts the table "gl" in place.
#include "gx/scripting/lua-bindings/handwritten/lua_opengl_manual.h"

#include "gx/actions/point_array.h"
#include "gx/renderer/gl_program.h"
#include "gx/scene/draw_primitives.h"
#include "gx/scene/gl_node.h"
#include "gx/scripting/lua-bindings/generated/lua_gl_auto.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/point_tables.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {

using gxb::Check;
using gxb::checkArguments;
using HandlerType = ScriptHandlerMgr::HandlerType;

// Script calls arrive here as Lua stack slots: an entry checks the argument types, converts the
// slots and then calls the engine. The draw functions are called with a dot, so their arguments
// start at index 1, while the node entries find their receiver or class there. A script's draw
// function is stored under the node's Ref pointer and the GL_NODE_DRAW type, and callDrawHandler
// looks it up by the same pair whenever the node draws. register_opengl_bindings builds the tables
// scripts see; register_glnode_manual connects GLNode's drawing to callDrawHandler, without which
// a stored function would not be reached from here.
constexpr Check N = Check::Number;
constexpr Check T = Check::Table;
constexpr Check B = Check::Boolean;
constexpr const char kGLNode[] = "gx.GLNode";

// ---- Section: gx.GLNode

// Type checks of tolua++: nil passes as the receiver (and as the program), then fails as a null receiver.
bool isNilOr(lua_State* L, int index, const char* luaName, tolua_Error* error)
{
    // lua_isnil is true for an actual nil but not for an absent argument, so a call with too few
    // arguments is decided by luaIsUsertype.
    if (lua_isnil(L, index) || luaIsUsertype(L, index, luaName))
        return true;
    // Raises nothing itself: it records the index and the expected class, and the caller passes
    // the record to luaBindingError. Callers chain their checks with ||, so the first failure is
    // the one reported.
    luaFillError(error, index, luaName);
    return false;
}

// Null has two sources: the slot holds no userdata (a nil receiver), or the userdata holds a null
// pointer. The class is not checked here, so isNilOr has to pass first.
GLNode* nodeAt1(lua_State* L)
{
    void** block = static_cast<void**>(lua_touserdata(L, 1));
    // A static_cast from void* adjusts nothing, so it must name the pointer type that was stored,
    // Ref. The second cast then goes down to GLNode with whatever base offset applies.
    return block && *block ? static_cast<GLNode*>(static_cast<Ref*>(*block)) : nullptr;
}

// ---- Section: gx.DrawPrimitives (arguments from index 1, called with a dot)

Vec2 pointAt(lua_State* L, int index)
{
    Vec2 point;
    luaval_to_vec2(L, index, &point);
    return point;
}

Color4F colourAt(lua_State* L, int index)
{
    Color4F colour;
    luaval_to_color4f(L, index, &colour);
    return colour;
}

unsigned int u32At(lua_State* L, int index)
{
    // C++ leaves a plain cast of a negative or too large double to unsigned undefined, so counts
    // and colour bytes go through the shared conversion.
    return luaNumberToUint32(lua_tonumber(L, index));
}

float floatAt(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

// An optional scale: 1 when absent.
float scaleAt(lua_State* L, int index)
{
    // Presence is judged by the argument count. When drawCircle gets six arguments, index 6 is
    // read as the first scale and index 7 gives 1.
    return lua_gettop(L) >= index ? floatAt(L, index) : 1.0f;
}

// The first count entries of the point list at 1: an entry that is missing or not a table raises cName's text.
template <class Draw>
int drawCounted(lua_State* L, const char* cName, Draw draw)
{
    const unsigned int count = u32At(L, 2);
    // A count of zero ends the call before the list is read, so its entries are not checked and
    // nothing is drawn.
    if (count == 0)
        return 0;
    detail::LuaPoints points;
    // The array belongs to the local points, so draw must finish with the pointer before this
    // function returns.
    if (detail::luaCountedPointTable(L, 1, count, cName, cName, &points))
        draw(points.data.get(), count);
    return 0;
}

// Every entry of the point list at 1 as a point array; a list with an entry that is not a table draws nothing.
template <class Draw>
int drawSpline(lua_State* L, const char* cName, Draw draw)
{
    detail::LuaPoints points;
    if (!detail::luaWholePointTable(L, 1, cName, &points))
        return 0;
    // When no point array could be made, draw is skipped and the script gets no result, just as
    // after a successful draw.
    if (PointArray* array = detail::pointArrayOf(points))
        draw(array);
    return 0;
}

uint8_t byteAt(lua_State* L, int index)
{
    // Keeps the low eight bits, so larger values wrap instead of stopping at 255: 256 gives 0 and
    // 300 gives 44.
    return static_cast<uint8_t>(u32At(L, index) & 0xFFu);
}

// The node's draw call, for GLNode: f(transform as 16 numbers from key 1, flags).
bool callDrawHandler(GLNode* node, const Mat4& transform, uint32_t flags)
{
    // The key is an address, so the cast to Ref must match the one used when the handler was
    // registered; a differently adjusted pointer would find nothing.
    const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<Ref*>(node),
                                                                          HandlerType::GL_NODE_DRAW);
    // An id of 0 means that no function is registered for this node; false tells the caller that
    // no script ran.
    if (handler == 0)
        return false;
    luaCallHandler(handler, [&](LuaStack& stack) {
        lua_State* L = stack.getLuaState();
        lua_createtable(L, 16, 0); // stack: transform
        for (int i = 0; i < 16; ++i) {
            stack.pushFloat(transform.m[i]);
            // lua_rawseti pops the number it stores, so the table is back on top for the next
            // turn. Keys start at 1: m[0] goes to key 1 and m[15] to key 16.
            lua_rawseti(L, -2, i + 1);
        }
        stack.pushInt(static_cast<int>(flags)); // stack: transform, flags
        // The number of arguments pushed, which must match the stack: the table and the flags.
        return 2;
    });
    return true;
}

// Sets the functions into the table of that name inside the open module, in order.
void addFunctions(lua_State* L, const char* table, const std::vector<LuaPatchFunction>& functions)
{
    // Opening a table pushes it and tolua_function writes into the table on top, so the table must
    // already exist in the open module and the closing call must follow.
    tolua_beginmodule(L, table); // stack: ..., table
    for (const LuaPatchFunction& function : functions)
        tolua_function(L, function.name, function.function);
    tolua_endmodule(L);
}

} // namespace

namespace hand {

int gx_GLNode_registerScriptDrawHandler(lua_State* L)
{
    const char* cName = "registerScriptDrawHandler";
    tolua_Error error{};
    if (!isNilOr(L, 1, kGLNode, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    // An explicit nil is refused here with its own type text; an absent second argument goes on to
    // the function check below.
    if (lua_gettop(L) >= 2 && lua_isnil(L, 2)) {
        luaFillError(&error, 2, "value");
        return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    }
    // tolua_isnoobj at index 3 refuses extra arguments.
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) || !tolua_isnoobj(L, 3, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    // A receiver holding no node gets no handler: the id would have no owner to release it.
    if (GLNode* node = nodeAt1(L))
        luaCaptureObjectHandler(L, 2, cName, static_cast<Ref*>(node), HandlerType::GL_NODE_DRAW);
    return 0;
}

int gx_GLNode_unregisterScriptDrawHandler(lua_State* L)
{
    const char* cName = "unregisterScriptDrawHandler";
    tolua_Error error{};
    if (!isNilOr(L, 1, kGLNode, &error) || !tolua_isnoobj(L, 2, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    // A receiver without a node is ignored silently here, whereas setShaderProgram raises an error
    // for it.
    if (GLNode* node = nodeAt1(L))
        ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(node), HandlerType::GL_NODE_DRAW);
    return 0;
}

int gx_DrawPrimitives_drawPoint(lua_State* L)
{
    checkArguments(L, "drawPoint", {T});
    DrawPrimitives::drawPoint(pointAt(L, 1));
    return 0;
}

int gx_DrawPrimitives_drawPoints(lua_State* L)
{
    checkArguments(L, "drawPoints", {T, N});
    return drawCounted(L, "drawPoints", [](const Vec2* points, unsigned int count) {
        DrawPrimitives::drawPoints(points, count);
    });
}

int gx_DrawPrimitives_drawLine(lua_State* L)
{
    checkArguments(L, "drawLine", {T, T});
    DrawPrimitives::drawLine(pointAt(L, 1), pointAt(L, 2));
    return 0;
}

int gx_DrawPrimitives_drawRect(lua_State* L)
{
    checkArguments(L, "drawRect", {T, T});
    DrawPrimitives::drawRect(pointAt(L, 1), pointAt(L, 2));
    return 0;
}

int gx_DrawPrimitives_drawSolidRect(lua_State* L)
{
    checkArguments(L, "drawSolidRect", {T, T, T});
    DrawPrimitives::drawSolidRect(pointAt(L, 1), pointAt(L, 2), colourAt(L, 3));
    return 0;
}

int gx_DrawPrimitives_drawPoly(lua_State* L)
{
    // Error texts for this entry carry the name gxDrawPoly, both from this check and from the
    // point list, although the function is drawPoly.
    checkArguments(L, "gxDrawPoly", {T, N, B});
    const bool closed = lua_toboolean(L, 3) != 0;
    return drawCounted(L, "gxDrawPoly", [closed](const Vec2* points, unsigned int count) {
        DrawPrimitives::drawPoly(points, count, closed);
    });
}

int gx_DrawPrimitives_drawSolidPoly(lua_State* L)
{
    checkArguments(L, "drawSolidPoly", {T, N, T});
    const Color4F colour = colourAt(L, 3);
    // Capturing the colour by reference works because drawCounted calls the lambda before it
    // returns, while colour is still alive.
    return drawCounted(L, "drawSolidPoly", [&colour](const Vec2* points, unsigned int count) {
        DrawPrimitives::drawSolidPoly(points, count, colour);
    });
}

int gx_DrawPrimitives_drawCircle(lua_State* L)
{
    checkArguments(L, "drawCircle", {T, N, N, N, B, Check::OptionalNumber, Check::OptionalNumber});
    DrawPrimitives::drawCircle(pointAt(L, 1), floatAt(L, 2), floatAt(L, 3), u32At(L, 4), lua_toboolean(L, 5) != 0,
                               scaleAt(L, 6), scaleAt(L, 7));
    return 0;
}

int gx_DrawPrimitives_drawSolidCircle(lua_State* L)
{
    // There is no boolean at index 5 as in drawCircle, so the optional scales sit one place
    // earlier, at 5 and 6.
    checkArguments(L, "drawSolidCircle", {T, N, N, N, Check::OptionalNumber, Check::OptionalNumber});
    DrawPrimitives::drawSolidCircle(pointAt(L, 1), floatAt(L, 2), floatAt(L, 3), u32At(L, 4), scaleAt(L, 5),
                                    scaleAt(L, 6));
    return 0;
}

int gx_DrawPrimitives_drawQuadBezier(lua_State* L)
{
    checkArguments(L, "drawQuadBezier", {T, T, T, N});
    DrawPrimitives::drawQuadBezier(pointAt(L, 1), pointAt(L, 2), pointAt(L, 3), u32At(L, 4));
    return 0;
}

int gx_DrawPrimitives_drawCubicBezier(lua_State* L)
{
    checkArguments(L, "drawCubicBezier", {T, T, T, T, N});
    DrawPrimitives::drawCubicBezier(pointAt(L, 1), pointAt(L, 2), pointAt(L, 3), pointAt(L, 4), u32At(L, 5));
    return 0;
}

int gx_DrawPrimitives_drawCatmullRom(lua_State* L)
{
    checkArguments(L, "drawCatmullRom", {T, N});
    // Read up front because drawSpline passes its callback nothing but the point array; the other
    // arguments travel in the capture.
    const unsigned int segments = u32At(L, 2);
    return drawSpline(L, "drawCatmullRom",
                      [segments](PointArray* array) { DrawPrimitives::drawCatmullRom(array, segments); });
}

int gx_DrawPrimitives_drawCardinalSpline(lua_State* L)
{
    checkArguments(L, "drawCardinalSpline", {T, N, N});
    const float tension = floatAt(L, 2);
    const unsigned int segments = u32At(L, 3);
    return drawSpline(L, "drawCardinalSpline", [tension, segments](PointArray* array) {
        DrawPrimitives::drawCardinalSpline(array, tension, segments);
    });
}

int gx_DrawPrimitives_drawColor4B(lua_State* L)
{
    checkArguments(L, "drawColor4B", {N, N, N, N});
    DrawPrimitives::setDrawColor4B(byteAt(L, 1), byteAt(L, 2), byteAt(L, 3), byteAt(L, 4));
    return 0;
}

int gx_DrawPrimitives_drawColor4F(lua_State* L)
{
    checkArguments(L, "drawColor4F", {N, N, N, N});
    // The components are passed on as plain floats, without the reduction to eight bits that
    // drawColor4B applies.
    DrawPrimitives::setDrawColor4F(floatAt(L, 1), floatAt(L, 2), floatAt(L, 3), floatAt(L, 4));
    return 0;
}

int gx_DrawPrimitives_setPointSize(lua_State* L)
{
    checkArguments(L, "setPointSize", {N});
    DrawPrimitives::setPointSize(floatAt(L, 1));
    return 0;
}

int gx_GLNode_create(lua_State* L)
{
    tolua_Error error{};
    // Index 1 must be the class table, as in gx.GLNode:create(), and any further argument is
    // refused.
    if (!tolua_isusertable(L, 1, kGLNode, 0, &error) || !tolua_isnoobj(L, 2, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, "create", &error);
    GLNode* node = GLNode::create();
    if (!node)
        return 0;
    toluafix_push_object(L, node, kGLNode);
    return 1;
}

int gx_GLNode_setShaderProgram(lua_State* L)
{
    const char* cName = "setShaderProgram";
    tolua_Error error{};
    // A nil program passes this check on purpose of the call: it reaches setGLProgram as a null
    // pointer.
    if (!isNilOr(L, 1, kGLNode, &error) || !isNilOr(L, 2, "gx.GLProgram", &error) || !tolua_isnoobj(L, 3, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    GLNode* node = nodeAt1(L);
    // A nil receiver passes the type check above and is stopped here, before node is dereferenced.
    if (!node)
        return luaBindingError(L, LuaErrorText::InvalidSelf, cName);
    void** program = static_cast<void**>(lua_touserdata(L, 2));
    node->setGLProgram(program && *program ? static_cast<GLProgram*>(static_cast<Ref*>(*program)) : nullptr);
    return 0;
}

} // namespace hand

} // namespace gx

int register_opengl_bindings(lua_State* L)
{
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr); // stack: globals
    tolua_module(L, "gx", 0);
    tolua_beginmodule(L, "gx"); // stack: globals, gx
    // The class has to be registered before addFunctions opens its table by name on the next line.
    gx::registerLuaClass<gx::GLNode>(L, gx::kGLNode, "GLNode", "gx.Node");
    gx::addFunctions(L, "GLNode", gx::hand::glNodeFunctions());
    tolua_module(L, "DrawPrimitives", 0);
    gx::addFunctions(L, "DrawPrimitives", gx::hand::drawPrimitivesFunctions());
    // Closes gx, and the next call closes the globals, in the reverse of the order they were
    // opened.
    tolua_endmodule(L);
    tolua_endmodule(L);
    // Restores the caller's stack height before the GL functions are registered, whatever the
    // steps above left behind.
    lua_settop(L, top);
    return register_gl_functions(L);
}

int register_glnode_manual(lua_State* L)
{
    // The setter is static, so one function serves all nodes; which script function runs is
    // decided by the lookup inside it.
    gx::GLNode::setDrawHandlerCall(gx::callDrawHandler);
    gx::luaPatchClasses(L, gx::hand::glNodeClassExtensions());
    return 1;
}
