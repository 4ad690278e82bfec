// Actions scripts build from lists and Lua functions: sequences and spawns from arguments or a table, splines and
// Bezier moves from point tables, call actions running a Lua function, and the reverse of camera and grid actions.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"

#include "gx/actions/action_camera.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/cardinal_spline.h"
#include "gx/actions/grid_action.h"
#include "gx/actions/point_array.h"
#include "gx/actions/property_actions.h"
#include "gx/base/log.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/handwritten/internal/point_tables.h"
#include "gx/scripting/lua-bindings/handwritten/internal/variadic_objects.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_call_func.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;
using Count = LuaArgCountText;

constexpr const char kFiniteTimeAction[] = "gx.FiniteTimeAction";


// ---- Section: sequences and spawns

// Sequence and Spawn: one table of actions (entries of other classes skipped with a log line), or the actions as
// arguments (nil skipped, anything else raises the type-check text naming its position).
template <typename Composite>
int createComposite(lua_State* L, const char* luaClass, const LuaBindingNames& names)
{
    luaBindingClassTable(L, luaClass, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc < 1)
        return luaArgCountError(L, names, argc);
    Vector<FiniteTimeAction*> actions;
    if (argc == 1 && lua_istable(L, 2)) {
        luaval_to_gxvector(L, 2, &actions, names.luaName);
    } else {
        tolua_Error error{};
        if (!detail::luaArgumentObjects(L, argc, kFiniteTimeAction, &actions, &error))
            return luaBindingTypeError(L, names, &error);
    }
    detail::luaRefuseDeepNesting(L, names, actions);
    // The engine refuses an empty list: nil.
    toluafix_push_object(L, Composite::create(actions), luaClass);
    return 1;
}

// ---- Section: splines and Bezier moves

using Points = detail::LuaPoints;

// The duration at index 2 and the points at index 3; false (the binding returns nothing) when either does not
// convert.
bool readDurationAndPoints(lua_State* L, const LuaBindingNames& names, float* outDuration, Points* outPoints)
{
    double duration = 0;
    if (!luaval_to_number(L, 2, &duration, names.luaName))
        return false;
    if (!detail::luaWholePointTable(L, 3, names.luaName, outPoints))
        return false;
    *outDuration = static_cast<float>(duration);
    return true;
}

// Pushes the spline make(point array) builds from at least one point: 1. No point, or no spline made, raise the
// wrong-count text; no point array returns nothing.
template <typename Make>
int pushSpline(lua_State* L, const LuaBindingNames& names, int argc, const char* luaClass, const Points& points,
               Make make)
{
    if (points.count > 0) {
        PointArray* array = detail::pointArrayOf(points);
        if (!array)
            return 0;
        if (Action* action = make(array)) {
            toluafix_push_object(L, action, luaClass);
            return 1;
        }
    }
    return luaArgCountError(L, names, argc);
}

template <typename Spline>
int createCatmullRom(lua_State* L, const char* luaClass, const LuaBindingNames& names)
{
    luaBindingClassTable(L, luaClass, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names, argc);
    float duration = 0;
    Points points;
    if (!readDurationAndPoints(L, names, &duration, &points))
        return 0;
    return pushSpline(L, names, argc, luaClass, points,
                      [duration](PointArray* array) { return Spline::create(duration, array); });
}

// Points 1 and 2 are the control points and point 3 the end; fewer than three give nothing, more are ignored.
template <typename Bezier>
int createBezier(lua_State* L, const char* luaClass, const LuaBindingNames& names)
{
    luaBindingClassTable(L, luaClass, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2)
        return luaArgCountError(L, names, argc);
    float duration = 0;
    Points points;
    if (!readDurationAndPoints(L, names, &duration, &points) || points.count < 3)
        return 0;
    gxBezierConfig config;
    config.controlPoint_1 = points.data[0];
    config.controlPoint_2 = points.data[1];
    config.endPosition = points.data[2];
    auto* action = Bezier::create(duration, config);
    if (!action)
        return luaArgCountError(L, names, argc);
    toluafix_push_object(L, action, luaClass);
    return 1;
}

// ---- Section: call actions

/**
 * The table given to gx.CallFunc:create, kept under an id of the handler counter (a luaL_ref number would name
 * another value in the state that replaces this one after the content update). The action's callback and the
 * callbacks of its clones (copies of it) share this record: the first run of any of them passes the table and
 * releases it, and a record that never ran releases it when the last of them dies. Either way exactly once.
 */
class CallFuncTable
{
public:
    explicit CallFuncTable(int id) : m_id(id) {}
    ~CallFuncTable() { luaReleaseHandler(std::exchange(m_id, 0)); }
    CallFuncTable(const CallFuncTable&) = delete;
    CallFuncTable& operator=(const CallFuncTable&) = delete;

    /** Pushes the table and releases it: true. False with nothing pushed once released, or when the id holds no
     *  table in this state. */
    bool pushOnce(LuaStack& stack)
    {
        const int id = std::exchange(m_id, 0);
        if (id == 0)
            return false;
        lua_State* L = stack.getLuaState();
        toluafix_get_function_by_refid(L, id); // stack: ... table or other
        // The argument slot keeps the table alive through the call.
        luaReleaseHandler(id);
        if (lua_istable(L, -1))
            return true;
        lua_pop(L, 1);
        return false;
    }

private:
    int m_id;
};

// Runs the Lua function registered under the executing action (each clone has its own id for it) with the target
// and, on the first run only, the table: f(target, t), then f(target). The stack is fetched now: nothing here keeps
// a Lua state.
LuaCallFunc::ScriptCallback callFuncCallback(std::shared_ptr<CallFuncTable> table)
{
    return [table = std::move(table)](void* self, Node* target) {
        const int handler = ScriptHandlerMgr::getInstance()->getObjectHandler(self, HandlerType::CALLFUNC);
        if (handler == 0)
            return;
        // The function may destroy the action and so this callback: nothing captured is touched after the call.
        std::shared_ptr<CallFuncTable> kept = table;
        luaCallHandler(handler, [&kept, target](LuaStack& stack) {
            if (target)
                stack.pushObject(target, "gx.Node");
            else
                stack.pushNil();
            return kept && kept->pushOnce(stack) ? 2 : 1;
        });
    };
}

// ---- Section: reverse

// The reverse of these actions is a time reversal around a copy, an interval action of no bound class: pushed under
// the receiver's class it would reach that class's entries as a wrong-typed pointer, so only a result that is of
// the receiver's class goes under its name.
template <typename T>
int reverseOf(lua_State* L, const char* luaClass, const LuaBindingNames& names)
{
    T* self = luaBindingSelf<T>(L, luaClass, names);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names, argc);
    ActionInterval* reversed = self->reverse();
    toluafix_push_object(L, reversed, dynamic_cast<T*>(reversed) ? luaClass : "gx.ActionInterval");
    return 1;
}

} // namespace

namespace hand {

int gx_Sequence_create(lua_State* L)
{
    return createComposite<Sequence>(L, "gx.Sequence", names::gx_Sequence_create);
}

int gx_CallFunc_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_CallFunc_create;
    luaBindingClassTable(L, "gx.CallFunc", names.cName);
    const int argc = luaArgumentCount(L);
    if (argc < 1 || argc > 2)
        return luaArgCountError(L, names, argc);
    tolua_Error error{};
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error) || (argc == 2 && !tolua_istable(L, 3, 0, &error)))
        return luaBindingTypeError(L, names, &error);
    auto* action = new (std::nothrow) LuaCallFunc();
    if (!action)
        return 0;
    action->autorelease();
    std::shared_ptr<CallFuncTable> table;
    if (argc == 2)
        table = std::make_shared<CallFuncTable>(toluafix_ref_value(L, 3, 0));
    action->initWithFunction(callFuncCallback(std::move(table)));
    // The action owns the function's id and releases it when it dies (way A).
    luaCaptureObjectHandler(L, 2, names.cName, action, HandlerType::CALLFUNC);
    toluafix_push_object(L, action, "gx.CallFunc");
    return 1;
}

int gx_Spawn_create(lua_State* L)
{
    return createComposite<Spawn>(L, "gx.Spawn", names::gx_Spawn_create);
}

int gx_CardinalSplineBy_create(lua_State* L)
{
    const LuaBindingNames& names = names::gx_CardinalSplineBy_create;
    const char* luaClass = "gx.CardinalSplineBy";
    luaBindingClassTable(L, luaClass, names.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 3)
        return luaArgCountError(L, names, argc);
    float duration = 0;
    Points points;
    double tension = 0;
    if (!readDurationAndPoints(L, names, &duration, &points) || !luaval_to_number(L, 4, &tension, names.luaName))
        return 0;
    return pushSpline(L, names, argc, luaClass, points, [duration, tension](PointArray* array) {
        return CardinalSplineBy::create(duration, array, static_cast<float>(tension));
    });
}

int gx_CatmullRomBy_create(lua_State* L)
{
    return createCatmullRom<CatmullRomBy>(L, "gx.CatmullRomBy", names::gx_CatmullRomBy_create);
}

int gx_CatmullRomTo_create(lua_State* L)
{
    return createCatmullRom<CatmullRomTo>(L, "gx.CatmullRomTo", names::gx_CatmullRomTo_create);
}

int gx_BezierBy_create(lua_State* L)
{
    return createBezier<BezierBy>(L, "gx.BezierBy", names::gx_BezierBy_create);
}

int gx_BezierTo_create(lua_State* L)
{
    return createBezier<BezierTo>(L, "gx.BezierTo", names::gx_BezierTo_create);
}

int gx_ActionCamera_reverse(lua_State* L)
{
    return reverseOf<ActionCamera>(L, "gx.ActionCamera", names::gx_ActionCamera_reverse);
}

int gx_GridAction_reverse(lua_State* L)
{
    return reverseOf<GridAction>(L, "gx.GridAction", names::gx_GridAction_reverse);
}

} // namespace hand

namespace detail {

// A composite of n actions folds into n − 1 nested pairs (one action is paired with a filler); running, copying and
// freeing it recurse once a level, so a list that would nest deeper than scripts may is refused with the binding's
// invalid-arguments text, as the generated init entries refuse it.
void luaRefuseDeepNesting(lua_State* L, const LuaBindingNames& names, const Vector<FiniteTimeAction*>& actions)
{
    int deepest = 0;
    for (const FiniteTimeAction* action : actions)
        deepest = std::max(deepest, gxb::guards::nestingDepth(action));
    const size_t folds = actions.size() > 1 ? actions.size() - 1 : 1;
    if (folds + static_cast<size_t>(deepest) <= static_cast<size_t>(gxb::guards::kMostNestedActions))
        return;
    log("%s: the actions would nest more than %d levels deep", names.luaName, gxb::guards::kMostNestedActions);
    luaBindingError(L, LuaErrorText::InvalidArguments, names.cName);
}

} // namespace detail

} // namespace gx
