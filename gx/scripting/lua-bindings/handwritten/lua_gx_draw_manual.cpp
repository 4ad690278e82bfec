// Drawing for scripts: the draw node's point-list calls (a table and a count of its entries to draw) and splines,
// and setBlendFunc with two plain numbers on the eight drawable classes.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/particles/particle_batch_node.h"
#include "gx/particles/particle_system.h"
#include "gx/scene/atlas_node.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/layer_color.h"
#include "gx/scene/motion_streak.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scripting/lua-bindings/generated/lua_gx_auto_entries.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/point_tables.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_types.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace gx {

namespace {

using Count = LuaArgCountText;
using detail::LuaPoints;

constexpr const char kDrawNode[] = "gx.DrawNode";

// The function name reported when the receiver has the wrong type, the same for all eight classes;
// the class itself shows in the context string used by the number conversions.
constexpr const char kSetBlendFunc[] = "tolua_gx_setBlendFunc";

// ---- Section: point lists

// The count at index 3: 0, or one that does not convert, raises the wrong-count text.
unsigned int pointCount(lua_State* L, const LuaBindingNames& names, int argc)
{
    unsigned int count = 0;
    // The argc reported here has already passed the caller's own test; the wrong-count text is
    // simply how an unusable point count is refused. A caller must therefore check argc first, or
    // index 3 may not be the count at all.
    if (!luaval_to_uint32(L, 3, &count, names.luaName) || count == 0)
        luaArgCountError(L, names, argc);
    return count;
}

bool pointListAt2(lua_State* L, const LuaBindingNames& names, unsigned int count, LuaPoints* outPoints)
{
    // False tells the caller to stop without drawing. The callers test this first in a
    // short-circuit chain, so colours and flags are converted only once the points have been read.
    return detail::luaCountedPointTable(L, 2, count, names.cName, names.luaName, outPoints);
}

// Spline draws, after the receiver check: the whole point table at 2, then draw(point array) with the remaining
// arguments converted.
template <typename Draw>
int drawSpline(lua_State* L, const LuaBindingNames& names, int expected, Draw draw)
{
    // The expected number leaves out the receiver, so argument n is at stack index n + 1: with 4
    // expected, the last one is at index 5.
    const int argc = luaArgumentCount(L);
    if (argc != expected)
        return luaArgCountError(L, names, argc);
    LuaPoints points;
    if (!detail::luaWholePointTable(L, 2, names.luaName, &points))
        return 0;
    PointArray* array = detail::pointArrayOf(points);
    if (!array)
        return 0;
    // The callback converts the remaining arguments itself and draws only if all of them convert.
    // It reports nothing back, so the script gets no results either way.
    draw(array);
    return 0;
}

// ---- Section: setBlendFunc (source, destination)

// Exactly receiver and two values: the two-number setter; any other call goes to the generated one-table form.
// Reference-counted objects are held as their Ref*.
template <typename T>
int setBlendFunc(lua_State* L, const char* luaName, const char* context, LuaCFunction generated)
{
    // Counts the whole stack, receiver included: node:setBlendFunc(1, 0) has a top of 3 and takes
    // the two-number path, while a call with one table has a top of 2 and reaches the generated
    // function with its stack untouched.
    if (lua_gettop(L) == 3)
        return detail::luaSetBlendFuncWithNumbers(
            L, luaName, context, kSetBlendFunc, [](void* object, const BlendFunc& blendFunc) {
                // The cast goes through Ref* because that is the type the void* was made from;
                // casting straight to T would skip the pointer adjustment needed if Ref is not at
                // the start of T. The lambda captures nothing, as it must to convert to the plain
                // function pointer expected.
                static_cast<T*>(static_cast<Ref*>(object))->setBlendFunc(blendFunc);
            });
    return generated(L);
}

} // namespace

namespace hand {

int gx_DrawNode_drawPolygon(lua_State* L)
{
    const LuaBindingNames& names = names::gx_DrawNode_drawPolygon;
    auto* self = luaBindingSelf<DrawNode>(L, kDrawNode, names);
    const int argc = luaArgumentCount(L);
    if (argc != 5)
        return luaArgCountError(L, names, argc);
    tolua_Error error{};
    // All five types are checked before anything is converted, so the plain lua_tonumber reads of
    // the count and of the number at index 5 further down work on values known to be numeric.
    if (!tolua_istable(L, 2, 0, &error) || !tolua_isnumber(L, 3, 0, &error) || !tolua_istable(L, 4, 0, &error) ||
        !tolua_isnumber(L, 5, 0, &error) || !tolua_istable(L, 6, 0, &error))
        return luaBindingTypeError(L, names, &error);
    // An unsigned size: the fraction dropped, negative values (and NaN) 0; above the table's length the first
    // missing entry fails.
    const double number = lua_tonumber(L, 3);
    // Both bounds are tested before the cast, since converting a double outside the target's range
    // is undefined in C++. So 3.9 gives 3, 0.5 and -2 give 0, and 5000000000 gives 4294967295.
    const unsigned int count = number >= 1 ? (number >= 4294967295.0 ? 4294967295u : static_cast<unsigned int>(number))
                                           : 0u;
    if (count == 0)
        return luaArgCountError(L, names, argc);
    LuaPoints points;
    Color4F fill;
    Color4F border;
    if (!pointListAt2(L, names, count, &points) || !luaval_to_color4f(L, 4, &fill, names.luaName) ||
        !luaval_to_color4f(L, 6, &border, names.luaName))
        return 0;
    // The node gets a raw pointer into the buffer held by the local points, which is valid only
    // until this function returns.
    self->drawPolygon(points.data.get(), points.count, fill, static_cast<float>(lua_tonumber(L, 5)), border);
    return 0;
}

int gx_DrawNode_drawSolidPoly(lua_State* L)
{
    const LuaBindingNames& names = names::gx_DrawNode_drawSolidPoly;
    auto* self = luaBindingSelf<DrawNode>(L, kDrawNode, names);
    const int argc = luaArgumentCount(L);
    if (argc != 3)
        return luaArgCountError(L, names, argc);
    LuaPoints points;
    Color4F color;
    // The count is an argument of the list call, so it is read and checked before the table at
    // index 2 is touched.
    if (!pointListAt2(L, names, pointCount(L, names, argc), &points) ||
        !luaval_to_color4f(L, 4, &color, names.luaName))
        return 0;
    self->drawSolidPoly(points.data.get(), static_cast<unsigned int>(points.count), color);
    return 0;
}

int gx_DrawNode_drawPoly(lua_State* L)
{
    const LuaBindingNames& names = names::gx_DrawNode_drawPoly;
    auto* self = luaBindingSelf<DrawNode>(L, kDrawNode, names);
    const int argc = luaArgumentCount(L);
    if (argc != 4)
        return luaArgCountError(L, names, argc);
    LuaPoints points;
    bool closed = false;
    Color4F color;
    // The conversions run in order (points, closed flag, colour) and the first failure ends the
    // call with nothing drawn.
    if (!pointListAt2(L, names, pointCount(L, names, argc), &points) ||
        !luaval_to_boolean(L, 4, &closed, names.luaName) || !luaval_to_color4f(L, 5, &color, names.luaName))
        return 0;
    self->drawPoly(points.data.get(), static_cast<unsigned int>(points.count), closed, color);
    return 0;
}

int gx_DrawNode_drawCardinalSpline(lua_State* L)
{
    const LuaBindingNames& names = names::gx_DrawNode_drawCardinalSpline;
    auto* self = luaBindingSelf<DrawNode>(L, kDrawNode, names);
    // Capturing by reference works because drawSpline runs the lambda before it returns and does
    // not keep it. The table at index 2 is read there, which leaves indices 3 to 5 for this
    // lambda.
    return drawSpline(L, names, 4, [&](PointArray* array) {
        double tension = 0;
        unsigned int segments = 0;
        Color4F color;
        if (luaval_to_number(L, 3, &tension, names.luaName) && luaval_to_uint32(L, 4, &segments, names.luaName) &&
            luaval_to_color4f(L, 5, &color, names.luaName))
            self->drawCardinalSpline(array, static_cast<float>(tension), segments, color);
    });
}

int gx_DrawNode_drawCatmullRom(lua_State* L)
{
    const LuaBindingNames& names = names::gx_DrawNode_drawCatmullRom;
    auto* self = luaBindingSelf<DrawNode>(L, kDrawNode, names);
    // There is no tension here, so the segments and the colour each sit one index lower than in
    // the cardinal spline: 3 and 4.
    return drawSpline(L, names, 3, [&](PointArray* array) {
        unsigned int segments = 0;
        Color4F color;
        if (luaval_to_uint32(L, 3, &segments, names.luaName) && luaval_to_color4f(L, 4, &color, names.luaName))
            self->drawCatmullRom(array, segments, color);
    });
}

int gx_DrawNode_drawPoints(lua_State* L)
{
    const LuaBindingNames& names = names::gx_DrawNode_drawPoints;
    auto* self = luaBindingSelf<DrawNode>(L, kDrawNode, names);
    const int argc = luaArgumentCount(L);
    if (argc != 3 && argc != 4)
        return luaArgCountError(L, names, argc);
    LuaPoints points;
    // Points and count have the same places in both forms, so they are read before the forms part.
    if (!pointListAt2(L, names, pointCount(L, names, argc), &points))
        return 0;
    const auto count = static_cast<unsigned int>(points.count);
    Color4F color;
    // The optional point size goes before the colour, not after it: with three arguments the
    // colour is at index 4, with four the size is there and the colour moves to 5.
    if (argc == 3) {
        if (luaval_to_color4f(L, 4, &color, names.luaName))
            self->drawPoints(points.data.get(), count, color);
        return 0;
    }
    // tolua++'s number read: anything else is 0.
    const auto pointSize = static_cast<float>(tolua_tonumber(L, 4, 0));
    if (luaval_to_color4f(L, 5, &color, names.luaName))
        self->drawPoints(points.data.get(), count, pointSize, color);
    return 0;
}

int gx_DrawNode_setBlendFunc(lua_State* L)
{
    // The template argument and the Lua class name have to agree: only the name is checked at run
    // time, and the static cast to the template type relies on that check.
    return setBlendFunc<DrawNode>(L, "gx.DrawNode", "gx.DrawNode:setBlendFunc", &lua_gx_DrawNode_setBlendFunc);
}

int gx_Sprite_setBlendFunc(lua_State* L)
{
    return setBlendFunc<Sprite>(L, "gx.Sprite", "gx.Sprite:setBlendFunc", &lua_gx_Sprite_setBlendFunc);
}

int gx_LayerColor_setBlendFunc(lua_State* L)
{
    return setBlendFunc<LayerColor>(L, "gx.LayerColor", "gx.LayerColor:setBlendFunc", &lua_gx_LayerColor_setBlendFunc);
}

int gx_ParticleSystem_setBlendFunc(lua_State* L)
{
    return setBlendFunc<ParticleSystem>(L, "gx.ParticleSystem", "gx.ParticleSystem:setBlendFunc",
                                        &lua_gx_ParticleSystem_setBlendFunc);
}

int gx_SpriteBatchNode_setBlendFunc(lua_State* L)
{
    return setBlendFunc<SpriteBatchNode>(L, "gx.SpriteBatchNode", "gx.SpriteBatchNode:setBlendFunc",
                                         &lua_gx_SpriteBatchNode_setBlendFunc);
}

int gx_MotionStreak_setBlendFunc(lua_State* L)
{
    return setBlendFunc<MotionStreak>(L, "gx.MotionStreak", "gx.MotionStreak:setBlendFunc",
                                      &lua_gx_MotionStreak_setBlendFunc);
}

int gx_AtlasNode_setBlendFunc(lua_State* L)
{
    return setBlendFunc<AtlasNode>(L, "gx.AtlasNode", "gx.AtlasNode:setBlendFunc", &lua_gx_AtlasNode_setBlendFunc);
}

int gx_ParticleBatchNode_setBlendFunc(lua_State* L)
{
    return setBlendFunc<ParticleBatchNode>(L, "gx.ParticleBatchNode", "gx.ParticleBatchNode:setBlendFunc",
                                           &lua_gx_ParticleBatchNode_setBlendFunc);
}

} // namespace hand

namespace detail {

int luaSetBlendFuncWithNumbers(lua_State* L, const char* luaName, const char* context, const char* cName,
                               void (*set)(void* object, const BlendFunc& blendFunc))
{
    // A nil receiver is let through here on purpose of the null test below, so it ends the call
    // quietly, whereas a value of another type is a type mismatch.
    if (!lua_isnil(L, 1) && !luaIsUsertype(L, 1, luaName)) {
        tolua_Error error{};
        // No tolua_is... check has run on this path, so the error record is filled by hand with
        // the argument index and the expected class.
        luaFillError(&error, 1, luaName);
        return luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
    }
    void* object = tolua_tousertype(L, 1, nullptr);
    if (!object)
        return 0;
    // Calls that come through the setBlendFunc template already have two arguments; the test
    // matters for a direct caller of this function.
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, Count::QuotedName, "setBlendFunc", argc, 2);
    // Read as signed integers and cast to uint32_t when set, so -1 would arrive as 4294967295.
    // Both must convert before the setter runs, so the blend function is never half changed.
    int source = 0;
    int destination = 0;
    if (!luaval_to_int32(L, 2, &source, context) || !luaval_to_int32(L, 3, &destination, context))
        return 0;
    set(object, {static_cast<uint32_t>(source), static_cast<uint32_t>(destination)});
    return 0;
}

} // namespace detail

} // namespace gx
