/*
 * Runs Lua binding calls that are described by data: an Entry names the class, the form and a list
 * of trials, and run picks a trial, converts the arguments into the Call's slots, rereads the
 * objects, tests the guards and then calls the engine. Chained entries choose a trial by the Lua
 * types of its arguments, other method and static entries by the argument count and the
 * conversions. Guards are predicates over a Call that refuse dangling links, bad indexes or deep
 * nesting. Helpers push results, register modules and keep the script's share of a reference
 * count.
 */
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"
#include "gx/scripting/lua-bindings/runtime/armature_guards.h"

#include "gx/actions/action_ease.h"
#include "gx/actions/action_interval.h"
#include "gx/actions/grid_action.h"
#include "gx/actions/grid_base.h"
#include "gx/actions/speed.h"
#include "gx/actions/targeted_action.h"
#include "gx/actions/tiled_grid_3d.h"
#include "gx/actions/tiled_grid_effects.h"
#include "gx/base/color.h"
#include "gx/base/log.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "gx/base/value.h"
#include "gx/director/director.h"
#include "gx/extension/scroll_view.h"
#include "gx/files/path_check.h"
#include "gx/menu/menu_item.h"
#include "gx/particles/particle_batch_node.h"
#include "gx/particles/particle_system.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/platform/gl_view.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/scene/atlas_node.h"
#include "gx/scene/component.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label.h"
#include "gx/scene/label_protocol.h"
#include "gx/scene/node.h"
#include "gx/scene/node_grid.h"
#include "gx/scene/protected_node.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/ttf_config.h"
#include "gx/scripting/lua-bindings/runtime/armature_guards.h"
#include "gx/scripting/lua-bindings/runtime/timeline_guards.h"
#include "gx/scripting/lua-bindings/runtime/widget_guards.h"
#include "gx/scripting/lua/component_lua.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/armature_skin.h"
#include "gx/studio/armature/batch_node.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/armature/tween.h"
#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/timeline/action_timeline_node.h"
#include "gx/studio/timeline/node_timeline.h"
#include "gx/studio/timeline/timeline_frame.h"

#include <lua.hpp>
#include <tolua++.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace gxb {

namespace {

using gx::Ref;

// Slots are raw storage, so no destructor runs by itself; T must be the type the slot was
// constructed with.
template <class T>
void destroyAs(void* slot)
{
    static_cast<T*>(slot)->~T();
}

// Constructs the slot's value (as the binding's local would start) and converts the argument into it; slots
// whose value has a destructor are marked in owned.
template <class T, bool (*Convert)(lua_State*, int, T*, const char*)>
bool convertInto(lua_State* L, int index, void* slot, const char* name, std::uint16_t* owned, int n)
{
    // A type larger than a slot would write into its neighbour; this stops such a kind at compile
    // time.
    static_assert(sizeof(T) <= kSlotSize && alignof(T) <= 16, "a slot holds every kind's value");
    T* value = ::new (slot) T();
    // The bit is set before the conversion runs, so a value that a failed conversion left half
    // filled is still destroyed. Argument 3 sets the value 8. The mask has 16 bits, so n must stay
    // below 16.
    if constexpr (!std::is_trivially_destructible_v<T>)
        *owned |= static_cast<std::uint16_t>(1u << n);
    return Convert(L, index, value, name);
}

bool appendToList(lua_State* L, int index, void* slot, const char* luaClass, const char* name, std::uint16_t* owned,
                  int n)
{
    auto* objects = ::new (slot) gx::Vector<Ref*>();
    *owned |= static_cast<std::uint16_t>(1u << n);
    // The element class is erased to Ref, and luaClass alone says which objects the list accepts.
    // The cast from a void pointer adjusts nothing, so the pointers passed in must be addresses of
    // the Ref part.
    auto append = [](void* list, void* object) {
        static_cast<gx::Vector<Ref*>*>(list)->pushBack(static_cast<Ref*>(object));
    };
    return gx::detail::forEachObject(L, index, luaClass, name, append, objects);
}

// The value of an ObjectList slot is destroyed as what it was made as.
void destroySlot(Kind kind, void* slot)
{
    // A kind that sets an owned bit needs a case here. Under default its bit would be cleared
    // without a destructor run, and whatever the value holds would leak.
    switch (kind) {
    case Kind::String: destroyAs<std::string>(slot); break;
    case Kind::FontDefinition: destroyAs<gx::FontDefinition>(slot); break;
    case Kind::TTFConfig: destroyAs<gx::TTFConfig>(slot); break;
    case Kind::Value: destroyAs<gx::Value>(slot); break;
    case Kind::ValueMap: destroyAs<gx::ValueMap>(slot); break;
    case Kind::ValueVector: destroyAs<gx::ValueVector>(slot); break;
    case Kind::ValueMapIntKey: destroyAs<gx::ValueMapIntKey>(slot); break;
    case Kind::StringList: destroyAs<std::vector<std::string>>(slot); break;
    case Kind::FloatList: destroyAs<std::vector<float>>(slot); break;
    case Kind::IntList: destroyAs<std::vector<int>>(slot); break;
    case Kind::StringMap: destroyAs<std::map<std::string, std::string>>(slot); break;
    case Kind::AnimationInfo: destroyAs<studio::timeline::AnimationInfo>(slot); break;
    case Kind::ObjectList: destroyAs<gx::Vector<Ref*>>(slot); break;
    default: break;
    }
}

} // namespace

// ---- Section: slot conversions

bool Call::convert(const Trial& trial, bool all)
{
    // Remembered for destroySlots, which needs the kinds of the trial whose values lie in the
    // slots.
    m_trial = &trial;
    const char* name = m_entry.display;
    // With all set, the loop goes on after a failure and the later conversions still run. An
    // overloaded entry passes false, so the first failure gives the trial up and another one can
    // be tried.
    bool ok = true;
    for (int n = 0; n < trial.argc; ++n) {
        const Arg& arg = trial.args[n];
        // m_first is the stack index of argument 0. A table function sets it to 1, because no
        // receiver or class table stands before its arguments.
        const int index = n + m_first;
        void* slot = m_slots[n];
        if (arg.kind == Kind::Number) {
            // Most arguments of frequent calls: a number or numeric string reads as the conversion would read it,
            // the rest take its road (and its report).
            int isNumber = 0;
            *static_cast<double*>(slot) = lua_tonumberx(L, index, &isNumber);
            // The string "12" has given 12.0 by now. A table leaves isNumber at 0 and goes through
            // luaval_to_number, which constructs the double again in the same slot.
            ok = ok && (isNumber != 0 || convertInto<double, gx::luaval_to_number>(L, index, slot, name, &m_owned, n));
            if (!ok && !all)
                return false;
            continue;
        }
        bool converted = false;
        switch (arg.kind) {
        case Kind::Int: converted = convertInto<int, gx::luaval_to_int32>(L, index, slot, name, &m_owned, n); break;
        case Kind::UInt:
            converted = convertInto<unsigned int, gx::luaval_to_uint32>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::UInt16:
            converted = convertInto<std::uint16_t, gx::luaval_to_uint16>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::UShort:
            converted = convertInto<unsigned short, gx::luaval_to_ushort>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::SSize:
            converted = convertInto<ssize_t, gx::luaval_to_ssize>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Number: break; // read above
        case Kind::Bool:
            converted = convertInto<bool, gx::luaval_to_boolean>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::String:
            converted = convertInto<std::string, gx::luaval_to_std_string>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Vec2:
            converted = convertInto<gx::Vec2, gx::luaval_to_vec2>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Vec3:
            converted = convertInto<gx::Vec3, gx::luaval_to_vec3>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Vec4:
            converted = convertInto<gx::Vec4, gx::luaval_to_vec4>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Size:
            converted = convertInto<gx::Size, gx::luaval_to_size>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Rect:
            converted = convertInto<gx::Rect, gx::luaval_to_rect>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Quaternion:
            converted = convertInto<gx::Quaternion, gx::luaval_to_quaternion>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::AffineTransform:
            converted =
                convertInto<gx::AffineTransform, gx::luaval_to_affinetransform>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Mat4:
            converted = convertInto<gx::Mat4, gx::luaval_to_mat4>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Color3B:
            converted = convertInto<gx::Color3B, gx::luaval_to_color3b>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Color4B:
            converted = convertInto<gx::Color4B, gx::luaval_to_color4b>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Color4F:
            converted = convertInto<gx::Color4F, gx::luaval_to_color4f>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::BlendFunc:
            converted = convertInto<gx::BlendFunc, gx::luaval_to_blendfunc>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::FontDefinition:
            converted =
                convertInto<gx::FontDefinition, gx::luaval_to_fontdefinition>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::TTFConfig:
            converted = convertInto<gx::TTFConfig, gx::luaval_to_ttfconfig>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::Value:
            converted = convertInto<gx::Value, gx::luaval_to_gxvalue>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::ValueMap:
            converted = convertInto<gx::ValueMap, gx::luaval_to_gxvaluemap>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::ValueVector:
            converted = convertInto<gx::ValueVector, gx::luaval_to_gxvaluevector>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::ValueMapIntKey:
            converted =
                convertInto<gx::ValueMapIntKey, gx::luaval_to_gxvaluemapintkey>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::StringList:
            converted = convertInto<std::vector<std::string>, gx::luaval_to_std_vector_string>(L, index, slot, name,
                                                                                                &m_owned, n);
            break;
        case Kind::FloatList:
            converted =
                convertInto<std::vector<float>, gx::luaval_to_std_vector_float>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::IntList:
            converted = convertInto<std::vector<int>, gx::luaval_to_std_vector_int>(L, index, slot, name, &m_owned, n);
            break;
        case Kind::StringMap:
            converted = convertInto<std::map<std::string, std::string>, gx::luaval_to_std_map_string_string>(
                L, index, slot, name, &m_owned, n);
            break;
        case Kind::AnimationInfo:
            converted = convertInto<studio::timeline::AnimationInfo, gx::luaval_to_animationinfo>(L, index, slot, name,
                                                                                                 &m_owned, n);
            break;
        case Kind::Object:
            *static_cast<void**>(slot) = nullptr;
            // The slot borrows the object: a raw pointer needs no destructor, so no owned bit is
            // set and nothing is released when the call ends.
            converted = gx::detail::toObject(L, index, arg.luaClass, static_cast<void**>(slot));
            break;
        case Kind::ObjectList: converted = appendToList(L, index, slot, arg.luaClass, name, &m_owned, n); break;
        // Nothing is written for this kind, so a trial's call must not read the slot.
        case Kind::NilOnly: converted = lua_isnil(L, index); break;
        case Kind::None: converted = false; break;
        }
        ok = ok && converted;
        if (!ok && !all)
            return false;
    }
    return ok;
}

void Call::destroySlots()
{
    // Each bit is cleared as its value goes, so a second call does nothing, and the loop ends with
    // the last owned value. A mask of 5 destroys slots 0 and 2. The entry loop depends on this
    // between trials, because the next trial constructs its values in the same slots.
    for (int n = 0; m_owned != 0 && n < kMaxArgs; ++n) {
        const auto bit = static_cast<std::uint16_t>(1u << n);
        if (m_owned & bit) {
            destroySlot(m_trial->args[n].kind, m_slots[n]);
            m_owned = static_cast<std::uint16_t>(m_owned & ~bit);
        }
    }
}

// A conversion may run a script (a table's __index, a finalizer a collection step runs) that runs the finalizer of an
// object this call read: the object's userdata is then cut off, and the object waits for the turn's end. A receiver
// so freed raises the entry's receiver text; an argument reads as null, as a freed object passed in does.
void Call::rereadObjects(const Trial& trial)
{
    // The userdata's memory holds the object pointer, and null there means the object was cut off.
    // The slots are destroyed before luaBindingSelf because the Lua error it raises may jump past
    // C++ destructors, which would leak strings and lists already converted.
    if (m_entry.form == Form::Method && !*static_cast<void**>(lua_touserdata(L, 1))) {
        destroySlots();
        gx::luaBindingSelf(L, m_entry.luaClass, m_entry.wrapper,
                           m_entry.checks == Checks::Chained ? gx::LuaErrorText::InvalidSelf
                                                             : gx::LuaErrorText::InvalidCobj);
    }
    for (int n = 0; n < trial.argc; ++n) {
        void** object = reinterpret_cast<void**>(m_slots[n]);
        const int index = n + m_first;
        if (trial.args[n].kind == Kind::Object && *object && lua_type(L, index) == LUA_TUSERDATA &&
            !*static_cast<void**>(lua_touserdata(L, index)))
            *object = nullptr;
    }
}

int Call::finish(const Trial& trial)
{
    // The reread has to come after the last conversion and before the guards, since guards follow
    // the object pointers. Without arguments no conversion ran and there is nothing to read again.
    if (trial.argc != 0)
        rereadObjects(trial);
    if (trial.guardCount != 0 && !passesGuards(trial)) {
        destroySlots();
        return gx::luaBindingError(L, gx::LuaErrorText::InvalidArguments, m_entry.wrapper);
    }
    return trial.call(*this);
}

bool Call::passesGuards(const Trial& trial)
{
    // Guards run in table order and the first refusal ends the test, so a guard may rely on what
    // the ones before it have established.
    for (int i = 0; i < trial.guardCount; ++i) {
        const Guard& guard = trial.guards[i];
        if (!guard.passes(*this, guard.slot)) {
            // The log counts arguments from 1: a guard on slot 0 is reported as argument 1. Guards
            // on the call or the receiver have no argument number.
            if (guard.slot == kCall)
                gx::log("%s: the call is refused (%s)", m_entry.wrapper, guard.name);
            else if (guard.slot == kSelf)
                gx::log("%s: the receiver is refused (%s)", m_entry.wrapper, guard.name);
            else
                gx::log("%s: argument %d is refused (%s)", m_entry.wrapper, guard.slot + 1, guard.name);
            return false;
        }
    }
    return true;
}

// ---- Section: the entry loop

namespace {

// The receiver of a method entry. A live object of the class is answered from the remembered type answers, and its
// metatable is left above the arguments (a result is pushed above it; popping it would cost a Lua call per call);
// anything else takes the full check, which raises the entry's texts.
void* receiverOf(lua_State* L, const Entry& entry)
{
    if (lua_type(L, 1) == LUA_TUSERDATA && lua_getmetatable(L, 1)) { // stack: self, args..., metatable
        if (gx::luaIsUsertypeStatic(L, 1, lua_topointer(L, -1), entry.luaClass)) {
            if (void* object = *static_cast<void**>(lua_touserdata(L, 1)))
                return object;
        }
        // Reached when the type answer is no or the userdata holds null. The metatable is popped
        // so that the full check sees the stack with the arguments on top.
        lua_pop(L, 1);
    }
    return gx::luaBindingSelf(L, entry.luaClass, entry.wrapper);
}

} // namespace

namespace {

// One link of a chain: the argument at index has the kind's Lua type (nil passes an object check, as in tolua++).
bool holds(lua_State* L, int index, const Arg& arg, tolua_Error* error)
{
    // Only the Lua type is judged: 1.5 passes for an Int and an empty table for a Vec2, and the
    // conversion decides about the content later. Kinds without a case of their own are expected
    // as tables.
    switch (arg.kind) {
    case Kind::Int:
    case Kind::UInt:
    case Kind::UInt16:
    case Kind::UShort:
    case Kind::SSize:
    case Kind::Number: return tolua_isnumber(L, index, 0, error) != 0;
    case Kind::Bool: return tolua_isboolean(L, index, 0, error) != 0;
    case Kind::String: return tolua_isstring(L, index, 0, error) != 0;
    case Kind::Object:
        if (lua_isnil(L, index) || gx::luaIsUsertype(L, index, arg.luaClass))
            return true;
        gx::luaFillError(error, index, arg.luaClass);
        return false;
    case Kind::NilOnly:
        if (lua_isnil(L, index))
            return true;
        gx::luaFillError(error, index, "nil");
        return false;
    case Kind::None: gx::luaFillError(error, index, "?"); return false;
    default: return tolua_istable(L, index, 0, error) != 0;
    }
}

// The whole chain of a trial: receiver or class table, each argument, then no further argument.
bool chainHolds(lua_State* L, const Entry& entry, const Trial& trial, tolua_Error* error)
{
    // A nil receiver passes, so that run gets as far as luaBindingSelf, which answers with its
    // receiver text and not with a type mismatch.
    if (entry.form == Form::Method && !lua_isnil(L, 1) && !gx::luaIsUsertype(L, 1, entry.luaClass)) {
        gx::luaFillError(error, 1, entry.luaClass);
        return false;
    }
    if (entry.form == Form::Static && !tolua_isusertable(L, 1, entry.luaClass, 0, error))
        return false;
    for (int n = 0; n < trial.argc; ++n) {
        if (!holds(L, n + 2, trial.args[n], error))
            return false;
    }
    // The first index after the arguments must be empty: two arguments lie at 2 and 3, so 4 is
    // tested. This tells a trial from a longer one that starts with the same types.
    return tolua_isnoobj(L, trial.argc + 2, error) != 0;
}

// Unlike holds, this works from Check values and knows optional ones: a 1 as the third argument of
// the tolua tests lets an absent argument pass.
bool passes(lua_State* L, int index, Check check, tolua_Error* error)
{
    switch (check) {
    case Check::Number: return tolua_isnumber(L, index, 0, error) != 0;
    case Check::String: return tolua_isstring(L, index, 0, error) != 0;
    case Check::Boolean: return tolua_isboolean(L, index, 0, error) != 0;
    case Check::Table: return tolua_istable(L, index, 0, error) != 0;
    case Check::OptionalNumber: return tolua_isnumber(L, index, 1, error) != 0;
    case Check::OptionalTable: return tolua_istable(L, index, 1, error) != 0;
    }
    return false;
}

// Only strings, booleans and numbers are told apart here. A table function's arguments must be of
// these kinds, because another one, such as Vec2, would be checked as a number.
Check checkOf(Kind kind)
{
    switch (kind) {
    case Kind::String: return Check::String;
    case Kind::Bool: return Check::Boolean;
    default: return Check::Number;
    }
}

} // namespace

int runTableFunction(lua_State* L, const Entry& entry);

// A table function: checked as a whole first, so the conversions that follow cannot fail.
int runTableFunction(lua_State* L, const Entry& entry)
{
    // Only the first trial is read, so a table function has no overloads. Its arguments start at
    // stack index 1; with one argument, index 2 must be empty.
    const Trial& trial = entry.trials[0];
    tolua_Error error{};
    for (int n = 0; n < trial.argc; ++n) {
        if (!passes(L, n + 1, checkOf(trial.args[n].kind), &error))
            return gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, entry.wrapper, &error);
    }
    if (!tolua_isnoobj(L, trial.argc + 1, &error))
        return gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, entry.wrapper, &error);
    Call call(L, entry);
    call.m_first = 1;
    if (trial.argc != 0)
        call.convert(trial, true);
    return call.finish(trial);
}

// Returns nothing, so callers rely on luaBindingError leaving through a Lua error: when this comes
// back, the arguments have passed. With two checks of which the last is optional, both f(a) and
// f(a, b) are accepted.
void checkArguments(lua_State* L, const char* cName, const Check* checks, int count)
{
    tolua_Error error{};
    for (int n = 0; n < count; ++n) {
        if (!passes(L, n + 1, checks[n], &error))
            gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, cName, &error);
    }
    // Optional last arguments that are absent leave nothing to follow.
    if (!tolua_isnoobj(L, count + 1, &error))
        gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, cName, &error);
}

int run(lua_State* L, const Entry& entry)
{
    if (entry.form == Form::Function)
        return runTableFunction(L, entry);
    if (entry.checks == Checks::Chained) {
        tolua_Error error{};
        // Trials are tried in table order and the first whose types fit is taken for good: if its
        // conversions fail, the call ends in an error and no later trial is tried. Where two
        // trials could accept the same arguments, their order in the table decides.
        for (const Trial* trial = entry.trials; trial != entry.trials + entry.trialCount; ++trial) {
            if (!chainHolds(L, entry, *trial, &error))
                continue;
            Call call(L, entry);
            if (entry.form == Form::Method)
                call.setSelf(gx::luaBindingSelf(L, entry.luaClass, entry.wrapper, gx::LuaErrorText::InvalidSelf));
            if (trial->argc != 0 && !call.convert(*trial, true)) {
                call.destroySlots();
                return gx::luaBindingError(L, gx::LuaErrorText::InvalidArguments, entry.wrapper);
            }
            return call.finish(*trial);
        }
        // The error was filled in by the last trial tried, so the message speaks of that one.
        return gx::luaBindingError(L, gx::LuaErrorText::TypeMismatch, entry.wrapper, &error);
    }
    // Counted before receiverOf, which may leave a metatable above the arguments. Index 1 holds
    // the receiver or class table and is not counted: obj:f(a, b) has three values on the stack
    // and argc 2.
    const int argc = lua_gettop(L) - 1;
    Call call(L, entry);
    if (entry.form == Form::Method)
        call.setSelf(receiverOf(L, entry));
    else if (entry.form == Form::Static)
        gx::luaBindingClassTable(L, entry.luaClass, entry.wrapper);

    // Trials with another count are skipped without touching the slots. Overloads that share the
    // count are tried in turn until one converts, and a failed one must destroy its values first.
    for (const Trial* trial = entry.trials; trial != entry.trials + entry.trialCount; ++trial) {
        if (trial->argc != argc)
            continue;
        if (trial->argc != 0 && !call.convert(*trial, !entry.overloaded)) {
            call.destroySlots();
            // One engine overload: the count chose the trial, so its conversions decide.
            if (!entry.overloaded)
                return gx::luaBindingError(L, gx::LuaErrorText::InvalidArguments, entry.wrapper);
            continue;
        }
        if (!trial->call)
            continue;
        return call.finish(*trial);
    }
    // Reached when no trial has this count, and also when the overloads with this count all failed
    // to convert.
    return gx::luaArgCountError(L, entry.countText, entry.display, argc, entry.expected);
}

// ---- Section: results

int Call::pushSelf()
{
    // Cuts the stack down to its first value instead of pushing a copy, so nothing may be read
    // from the arguments' stack places afterwards.
    lua_settop(L, 1); // stack: receiver or class table
    return 1;
}

lua_State* Call::engineState()
{
    // The engine's state need not be the L of this call, and there may be no stack at all. A null
    // result is carried on: engineTop turns it into 0 and takeLeft into nil.
    gx::LuaStack* stack = gx::luaCurrentStack();
    return stack ? stack->getLuaState() : nullptr;
}

int Call::engineTop(lua_State* engine)
{
    return engine ? lua_gettop(engine) : 0;
}

int Call::takeLeft(lua_State* engine, int top)
{
    // top is the height that engineTop gave before the engine ran. When nothing lies above it the
    // result is nil, and lua_settop brings the engine's stack back to that height, filling up with
    // nils if the engine took values away.
    if (!engine || lua_gettop(engine) <= top) {
        if (engine)
            lua_settop(engine, top);
        return pushNil();
    }
    if (engine != L) {
        // lua_xmove needs two threads of the same global state. Only the topmost value is moved;
        // others the engine left above top are dropped by the next line.
        lua_xmove(engine, L, 1);
        lua_settop(engine, top);
        return 1;
    }
    // stack: ... (top) left..., value
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return 1;
}

const studio::timeline::AnimationInfo& Call::animationInfo(int n) const
{
    return slot<studio::timeline::AnimationInfo>(n);
}

int Call::pushNil()
{
    lua_pushnil(L);
    return 1;
}

int Call::pushBool(bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    return 1;
}

int Call::pushDouble(double value)
{
    lua_pushnumber(L, value);
    return 1;
}

int Call::pushString(const std::string& value)
{
    // The length is passed, so text with zero bytes arrives whole. The overload for a char pointer
    // stops at the first zero and turns a null pointer into nil.
    lua_pushlstring(L, value.data(), value.size());
    return 1;
}

int Call::pushString(const char* value)
{
    if (value)
        lua_pushstring(L, value);
    else
        lua_pushnil(L);
    return 1;
}

// Fits only an entry that makes an object of its own class, since the userdata gets the type
// m_entry.luaClass.
int Call::pushOwned(void* object)
{
    // The class's collector, set by its registration, deletes the object when the userdata is collected.
    gx::luaPushOwned(L, object, m_entry.luaClass); // stack: ..., object
    return 1;
}

// ---- Section: registration

int addFunctions(lua_State* L, const char* name, const Function* functions, std::size_t count)
{
    // The class table must already exist in the table on top of the stack, because
    // tolua_beginmodule only looks it up and opens it. The functions are then added to the opened
    // table, replacing those of the same name.
    tolua_beginmodule(L, name); // stack: ..., class
    for (std::size_t i = 0; i < count; ++i)
        tolua_function(L, functions[i].name, functions[i].function);
    tolua_endmodule(L);
    return 1;
}

int registerModule(lua_State* L, const ModuleInfo& module)
{
    // The height is restored at the end, so a value that a class registration leaves behind does
    // not stay on the caller's stack.
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr); // stack: globals
    // A null name has opened the globals. A global module adds its classes and functions right
    // there, while a named one opens a second level; each begin needs its end, which is why the
    // same test comes back below.
    if (!module.global) {
        tolua_module(L, module.name, 0);
        tolua_beginmodule(L, module.name); // stack: globals, module
    }
    for (std::size_t i = 0; i < module.classCount; ++i)
        module.classes[i]->registration(L);
    for (std::size_t i = 0; i < module.functionCount; ++i)
        tolua_function(L, module.functions[i].name, module.functions[i].function);
    if (!module.global)
        tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 1;
}

// ---- Section: guards

namespace guards {

bool nonnull(const Call& call, int slot)
{
    // Only the address matters, so the object is read as void and any class will do.
    return (slot == kSelf ? call.rawSelf() : call.obj<void>(slot)) != nullptr;
}

bool releasable(const Call& call, int)
{
    // True while the script still has a reference to give back: scriptTook counts up,
    // scriptRelease and scriptAutorelease count down. Without this test a script could release a
    // reference that belongs to the engine.
    return call.self<Ref>()->getScriptReferenceCount() > 0;
}

bool engineOnly(const Call&, int)
{
    return false;
}

namespace {

bool isTextSlot(const Call& call, int slot)
{
    // The kind is tested before a guard reads the text, because a slot of another kind holds no
    // std::string. The guards that read text go through here first.
    return slot >= 0 && call.kind(slot) == Kind::String;
}

} // namespace

bool writablePath(const Call& call, int slot)
{
    return isTextSlot(call, slot) && gx::inWritableFolder(call.str(slot));
}

bool writableName(const Call& call, int slot)
{
    // Both texts are joined without a separator and judged as one path: "save/" and "a.txt" give
    // "save/a.txt", so the first has to bring its own slash. Judging the name alone would miss
    // where the file ends up.
    return slot > 0 && isTextSlot(call, 0) && isTextSlot(call, slot) &&
           gx::inWritableFolder(call.str(0) + call.str(slot));
}

bool containerCount(const Call& call, int slot)
{
    if (slot < 0)
        return false;
    // Each integer kind is read through its own accessor, because the slot holds exactly that
    // type. Another kind is refused, not converted.
    switch (call.kind(slot)) {
    case Kind::Int: return call.i32(slot) <= kMostContainerEntries;
    case Kind::UInt: return call.u32(slot) <= kMostContainerEntries;
    case Kind::SSize: return call.ssize(slot) <= kMostContainerEntries;
    default: return false;
    }
}

bool withinPreviousString(const Call& call, int slot)
{
    if (slot < 1 || call.kind(slot) != Kind::Int || !isTextSlot(call, slot - 1))
        return false;
    const int size = call.i32(slot);
    // The slot is a length for the string just before it. With "abc", 0 to 3 pass and 4 is
    // refused, since it would reach past the text's last character.
    return size >= 0 && static_cast<size_t>(size) <= call.str(slot - 1).size();
}

bool positive(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Number)
        return false;
    const double value = call.f64(slot);
    // Infinity is greater than 0, so isfinite is needed to refuse it; zero and NaN fail as well.
    return std::isfinite(value) && value > 0.0;
}

bool timelineInsertIndex(const Call& call, int slot)
{
    const auto* timeline = call.self<studio::timeline::Timeline>();
    if (slot < 0 || call.kind(slot) != Kind::Int || !timeline)
        return false;
    const int index = call.i32(slot);
    // An index equal to the size is allowed, as inserting there appends: with 3 frames 0 to 3
    // pass.
    return index >= 0 && static_cast<std::size_t>(index) <= timeline->getFrames().size();
}

bool atLeastOne(const Call& call, int slot)
{
    return slot >= 0 && call.kind(slot) == Kind::Int && call.i32(slot) >= 1;
}

bool pixelFormat(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Int)
        return false;
    const int format = call.i32(slot);
    // Works only while the enum's values form one run between these two names. A format numbered
    // outside would be refused, and an unused number inside would pass.
    return format >= static_cast<int>(gx::Texture2D::PixelFormat::AUTO) &&
           format <= static_cast<int>(gx::Texture2D::PixelFormat::ATC_INTERPOLATED_ALPHA);
}

bool projectionStackCount(const Call& call, int slot)
{
    constexpr unsigned int kMostProjectionStacks = 16;
    if (slot < 0 || call.kind(slot) != Kind::UInt)
        return false;
    const unsigned int count = call.u32(slot);
    return count >= 1 && count <= kMostProjectionStacks;
}

bool viewFrame(const Call& call, int slot)
{
    // Larger than any screen in points; the drawable would be a huge GL allocation.
    constexpr float kLargestFrameSide = 8192.0f;
    if (slot < 0 || call.kind(slot) != Kind::Rect)
        return false;
    const gx::Rect& frame = call.rect(slot);
    const auto within = [](float value, float low, float high) {
        return std::isfinite(value) && value >= low && value <= high;
    };
    // Origins may be negative, down to -8192, while sizes start at 0, so an empty frame passes.
    // NaN and infinity are refused for each of the four numbers.
    return within(frame.origin.x, -kLargestFrameSide, kLargestFrameSide) &&
           within(frame.origin.y, -kLargestFrameSide, kLargestFrameSide) &&
           within(frame.size.width, 0.0f, kLargestFrameSide) && within(frame.size.height, 0.0f, kLargestFrameSide);
}

bool withGLView(const Call& call, int)
{
    // Looks at the receiver only, which must be a Director. The slot is ignored, so
    // paceableInterval can pass its own.
    return call.rawSelf() && call.self<gx::Director>()->getOpenGLView() != nullptr;
}

bool withProgramState(const Call& call, int)
{
    return call.rawSelf() && call.self<gx::Node>()->getGLProgramState() != nullptr;
}

bool withContainer(const Call& call, int)
{
    return call.rawSelf() && call.self<gx::extension::ScrollView>()->getContainer() != nullptr;
}

bool withTextLabel(const Call& call, int)
{
    // The cast gives null for a missing label as well as for one of another class, so either is
    // refused.
    return call.rawSelf() && dynamic_cast<gx::LabelProtocol*>(call.self<gx::MenuItemLabel>()->getLabel()) != nullptr;
}

bool withFontLabel(const Call& call, int)
{
    return call.rawSelf() && dynamic_cast<gx::Label*>(call.self<gx::MenuItemFont>()->getLabel()) != nullptr;
}

bool paceableInterval(const Call& call, int slot)
{
    // Faster rates turn the view's swap interval off, which needs a view.
    constexpr double kFastestWithoutView = 1.0 / 500.0;
    if (slot < 0 || call.kind(slot) != Kind::Number)
        return false;
    // The limit is 0.002 seconds: an interval of 0.0166 passes without a view, and 0.001 needs
    // one. NaN compares false and therefore needs a view too.
    return call.f32(slot) >= kFastestWithoutView || withGLView(call, slot);
}

bool notInstalledView(const Call& call, int)
{
    // The view the Director currently uses is refused, and another one passes.
    return call.rawSelf() && call.self<gx::GLView>() != gx::Director::getInstance()->getOpenGLView();
}

bool holdsReceiver(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Object)
        return false;
    const auto* node = call.obj<gx::Node>(slot);
    const auto* component = call.self<gx::Component>();
    // Compared by address, because the node may have a different component under the same name.
    // Nil passes.
    return !node || node->getComponent(component->getName()) == component;
}

namespace {
// The object argument is nil, or of class T and holds(it) says it holds the receiver.
template <typename T, typename Holds>
bool nilOrHolding(const Call& call, int slot, Holds holds)
{
    // Nil passes, and holds is called only with a real object, so the callbacks need no null test
    // for it. They do use the receiver without one, which ties these guards to method entries.
    if (slot < 0 || call.kind(slot) != Kind::Object)
        return false;
    const T* object = call.obj<T>(slot);
    return !object || holds(object);
}
} // namespace

bool parentOfReceiverBone(const Call& call, int slot)
{
    return nilOrHolding<studio::Bone>(call, slot, [&](const studio::Bone* parent) {
        return parent->getChildBones().contains(call.self<studio::Bone>());
    });
}

bool armatureOfReceiverBone(const Call& call, int slot)
{
    return nilOrHolding<studio::Armature>(call, slot, [&](const studio::Armature* armature) {
        const auto* bone = call.self<studio::Bone>();
        // A bone found under the name is not enough: it must be the receiver itself, as two bones
        // may carry the same name in different armatures.
        return armature->getBone(bone->getName()) == bone;
    });
}

bool animationOfReceiverArmature(const Call& call, int slot)
{
    return nilOrHolding<studio::ArmatureAnimation>(call, slot, [&](const studio::ArmatureAnimation* animation) {
        return animation->getArmature() == call.self<studio::Armature>();
    });
}

bool boneOfReceiverArmature(const Call& call, int slot)
{
    return nilOrHolding<studio::Bone>(call, slot, [&](const studio::Bone* bone) {
        return bone->getChildArmature() == call.self<studio::Armature>();
    });
}

bool batchOfReceiverArmature(const Call& call, int slot)
{
    return nilOrHolding<studio::BatchNode>(call, slot, [&](const studio::BatchNode* batch) {
        return call.self<studio::Armature>()->getParent() == batch;
    });
}

bool boneOfReceiverSkin(const Call& call, int slot)
{
    return nilOrHolding<studio::Bone>(call, slot, [&](const studio::Bone* bone) {
        const studio::DisplayManager* displays = bone->getDisplayManager();
        if (!displays)
            return false;
        const auto* skin = call.self<studio::Skin>();
        // Displays are compared by address, and the first hit is enough. A bone without a display
        // manager holds no skin, so it was refused above.
        for (const studio::DecorativeDisplay* display : displays->getDecorativeDisplayList())
            if (display->getDisplay() == skin)
                return true;
        return false;
    });
}

bool animationOfReceiverTween(const Call& call, int slot)
{
    return nilOrHolding<studio::ArmatureAnimation>(call, slot, [&](const studio::ArmatureAnimation* animation) {
        // Follows the links from the tween to its bone, to the armature and to its animation. A
        // null link on the way refuses any argument but nil.
        const studio::Bone* bone = call.self<studio::Tween>()->getBone();
        const studio::Armature* armature = bone ? bone->getArmature() : nullptr;
        return armature && armature->getAnimation() == animation;
    });
}

bool rootOfReceiverTimelineNode(const Call& call, int slot)
{
    return nilOrHolding<gx::Node>(call, slot, [&](const gx::Node* root) {
        return call.self<studio::timeline::ActionTimelineNode>()->getChildren().contains(root);
    });
}

bool actionOfReceiverTimeline(const Call& call, int slot)
{
    using studio::timeline::ActionTimeline;
    return nilOrHolding<ActionTimeline>(call, slot, [&](const ActionTimeline* action) {
        return action->getTimelines().contains(call.self<studio::timeline::Timeline>());
    });
}

bool timelineOfReceiverFrame(const Call& call, int slot)
{
    return nilOrHolding<studio::timeline::Timeline>(call, slot, [&](const studio::timeline::Timeline* timeline) {
        return timeline->getFrames().contains(call.self<studio::timeline::Frame>());
    });
}

bool plainProtectedNode(const Call& call, int)
{
    // typeid compares the exact class, so an object of a derived class fails where a dynamic_cast
    // would let it through. The null test must come first, because typeid on a null dereference
    // throws.
    return call.rawSelf() && typeid(*call.self<gx::ProtectedNode>()) == typeid(gx::ProtectedNode);
}

bool batchHoldingReceiver(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Object)
        return false;
    auto* batch = call.obj<gx::SpriteBatchNode>(slot);
    auto* sprite = call.self<gx::Sprite>();
    // The sprite's own link answers the usual case at once. The search below covers a sprite that
    // the batch lists while the sprite's link does not name that batch.
    if (!batch || sprite->getBatchNode() == batch)
        return true;
    const std::vector<gx::Sprite*>& sprites = batch->getDescendants();
    return std::find(sprites.begin(), sprites.end(), sprite) != sprites.end();
}

bool parentHoldingReceiver(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Object || !call.rawSelf())
        return false;
    const auto* node = call.self<gx::Node>();
    const gx::Node* parent = node->getParent();
    const auto* wanted = call.obj<gx::Node>(slot);
    // Nil is accepted only when the parent does not list the node; otherwise the node would have
    // no parent while its old parent still counted it as a child.
    if (!wanted)
        return !parent || !parent->holdsChild(node);
    // The node itself and its descendants are left to the engine, which refuses them with its own error.
    return wanted == parent || wanted->holdsChild(node) || wanted->isSelfOrAncestor(node);
}

bool particleBatchHoldingReceiver(const Call& call, int slot)
{
    return nilOrHolding<gx::ParticleBatchNode>(call, slot, [&](const gx::ParticleBatchNode* batch) {
        const auto* system = call.self<gx::ParticleSystem>();
        // Either side may show the link: the system may already name this batch, or the batch may
        // list it as a child.
        return system->getBatchNode() == batch || batch->holdsChild(system);
    });
}

bool descendantPlace(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::SSize || !call.rawSelf())
        return false;
    // Without a parent sprite nothing is numbered.
    if (slot > 0 && call.kind(0) == Kind::Object && !call.obj<gx::Sprite>(0))
        return true;
    const ssize_t index = call.ssize(slot);
    // A place equal to the count is allowed, as it appends: with 4 descendants 0 to 4 pass, while
    // 5 and -1 do not.
    return index >= 0 && static_cast<size_t>(index) <= call.self<gx::SpriteBatchNode>()->getDescendants().size();
}

bool atlasIndex(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::SSize)
        return false;
    const ssize_t index = call.ssize(slot);
    if (index == -1)
        return true;
    const gx::TextureAtlas* atlas = call.self<gx::Sprite>()->getTextureAtlas();
    // Without an atlas there is no upper bound to test. With 4 quads in the atlas 0 to 3 pass, and
    // -1 has passed above whatever the atlas holds.
    return index >= 0 && (!atlas || index < atlas->getTotalQuads());
}

namespace {

// The composites whose inner actions the walks below follow.
enum class Holder : std::uint8_t
{
    None,
    Sequence,
    Spawn,
    Repeat,
    RepeatForever,
    Speed,
    Ease,
    Targeted,
};

// The casts also match derived classes, so a subclass of Sequence is walked as a Sequence, and the
// first match wins. A new composite needs an entry in Holder, here and in pushInnerActions;
// otherwise its inner actions stay unseen by the nesting guards.
Holder holderOf(const gx::Action* action)
{
    if (dynamic_cast<const gx::Sequence*>(action))
        return Holder::Sequence;
    if (dynamic_cast<const gx::Spawn*>(action))
        return Holder::Spawn;
    if (dynamic_cast<const gx::Repeat*>(action))
        return Holder::Repeat;
    if (dynamic_cast<const gx::RepeatForever*>(action))
        return Holder::RepeatForever;
    if (dynamic_cast<const gx::Speed*>(action))
        return Holder::Speed;
    if (dynamic_cast<const gx::ActionEase*>(action))
        return Holder::Ease;
    if (dynamic_cast<const gx::TargetedAction*>(action))
        return Holder::Targeted;
    return Holder::None;
}

// Pushes the actions a composite holds; other actions hold none. The kind of each dynamic class is found once:
// a chain of casts per action would cost more than the entry it guards. Entries run on the main thread only.
void pushInnerActions(const gx::Action* action, std::vector<const gx::Action*>& pending)
{
    // Keyed by the address of the type_info. Entries are never removed, so the map grows with the
    // number of action classes met and not with the number of actions.
    static std::unordered_map<const std::type_info*, Holder> s_holders;
    const std::type_info* type = &typeid(*action);
    auto found = s_holders.find(type);
    if (found == s_holders.end())
        found = s_holders.emplace(type, holderOf(action)).first;
    // An unset inner action gives null, which must not reach the walks, as they dereference what
    // they pop.
    const auto pushHeld = [&pending](const gx::Action* inner) {
        if (inner)
            pending.push_back(inner);
    };
    switch (found->second) {
    case Holder::None: break;
    case Holder::Sequence:
        pushHeld(static_cast<const gx::Sequence*>(action)->getActionAt(0));
        pushHeld(static_cast<const gx::Sequence*>(action)->getActionAt(1));
        break;
    case Holder::Spawn:
        pushHeld(static_cast<const gx::Spawn*>(action)->getActionAt(0));
        pushHeld(static_cast<const gx::Spawn*>(action)->getActionAt(1));
        break;
    case Holder::Repeat: pushHeld(static_cast<const gx::Repeat*>(action)->getInnerAction()); break;
    case Holder::RepeatForever: pushHeld(static_cast<const gx::RepeatForever*>(action)->getInnerAction()); break;
    case Holder::Speed: pushHeld(static_cast<const gx::Speed*>(action)->getInnerAction()); break;
    case Holder::Ease:
        // The cast removes const only to reach the getter; the action is not changed.
        pushHeld(const_cast<gx::ActionEase*>(static_cast<const gx::ActionEase*>(action))->getInnerAction());
        break;
    case Holder::Targeted: pushHeld(static_cast<const gx::TargetedAction*>(action)->getAction()); break;
    }
}

// Whether wanted is one of the roots or held by one, at any depth. A loop, not a recursion: a sequence made from
// a long list nests as deep as the list is long. Shared inner actions are walked once.
bool holdsAction(std::vector<const gx::Action*> pending, const gx::Action* wanted)
{
    // pending is taken by value and used up as the work stack, so the caller's list is either
    // copied or moved in.
    std::unordered_set<const gx::Action*> walked;
    while (!pending.empty()) {
        const gx::Action* action = pending.back();
        pending.pop_back();
        if (action == wanted)
            return true;
        // A composite can be reached along several paths. Without this test 20 sequences, each
        // holding the next one twice, would lead to more than a million visits, and a ring of
        // actions would never end.
        if (walked.count(action) != 0)
            continue;
        // Only composites are remembered: a walk through plain actions allocates nothing more.
        const size_t before = pending.size();
        pushInnerActions(action, pending);
        if (pending.size() != before)
            walked.insert(action);
    }
    return false;
}

} // namespace

// Walked with an explicit stack, each shared action once; an action met again while its own walk is open counts 0.
int nestingDepth(const gx::Action* root)
{
    // Depth counts composites: a plain action has 0, a Repeat around it 1, and a Sequence holding
    // that Repeat 2. Plain actions leave here before the map and the stack are made.
    std::vector<const gx::Action*> inner;
    pushInnerActions(root, inner);
    if (inner.empty())
        return 0;
    std::unordered_map<const gx::Action*, int> depths; // -1 while open
    // Each action that is walked goes onto the stack twice: first with false, to queue its
    // children, then with true beneath them. It is therefore popped again after its children have
    // their depths.
    std::vector<std::pair<const gx::Action*, bool>> pending{{root, false}};
    while (!pending.empty()) {
        const auto [action, expanded] = pending.back();
        pending.pop_back();
        if (expanded) {
            // The children are gathered a second time, since inner is one vector reused for each
            // action and holds other children by now.
            inner.clear();
            pushInnerActions(action, inner);
            int deepest = -1;
            for (const gx::Action* child : inner) {
                const auto found = depths.find(child);
                deepest = std::max(deepest, found == depths.end() || found->second < 0 ? 0 : found->second);
            }
            // In a Sequence of a plain action and a Repeat of a plain action, the Repeat gets 0 +
            // 1 = 1, and the Sequence gets the larger of 0 and 1, plus 1, which is 2.
            depths[action] = inner.empty() ? 0 : deepest + 1;
            continue;
        }
        // Two parents may both queue the same action before it is first popped, so the test made
        // when queuing is repeated here.
        if (depths.count(action) != 0)
            continue;
        // Marked as open before its children are queued. A ring that leads back here then finds
        // the entry and does not queue the action again, which is what makes the loop end.
        depths[action] = -1;
        // Must be pushed before the children: the stack gives back the last one first, so this
        // second visit comes after theirs.
        pending.push_back({action, true});
        inner.clear();
        pushInnerActions(action, inner);
        for (const gx::Action* child : inner) {
            if (depths.count(child) == 0)
                pending.push_back({child, false});
        }
    }
    return depths[root];
}

namespace {

// The actions of an Object or ObjectList slot; false for another kind.
bool actionsOf(const Call& call, int slot, std::vector<const gx::Action*>* actions)
{
    if (slot < 0)
        return false;
    if (call.kind(slot) == Kind::Object) {
        // A nil argument still returns true and adds nothing, so both guards that use this let nil
        // pass. False means that the slot is of a kind which holds no actions.
        if (const auto* action = call.obj<gx::Action>(slot))
            actions->push_back(action);
        return true;
    }
    if (call.kind(slot) == Kind::ObjectList) {
        for (gx::FiniteTimeAction* action : call.list<gx::FiniteTimeAction>(slot))
            actions->push_back(action);
        return true;
    }
    return false;
}

} // namespace

bool notNestingReceiver(const Call& call, int slot)
{
    std::vector<const gx::Action*> roots;
    if (!call.rawSelf() || !actionsOf(call, slot, &roots))
        return false;
    // Passes when the receiver is neither among the arguments nor held inside one of them, which
    // keeps the holding links free of rings. The roots are moved because the walk uses them up.
    return !holdsAction(std::move(roots), call.self<gx::Action>());
}

bool shallowNesting(const Call& call, int slot)
{
    std::vector<const gx::Action*> actions;
    if (!actionsOf(call, slot, &actions))
        return false;
    int deepest = 0;
    for (const gx::Action* action : actions)
        deepest = std::max(deepest, nestingDepth(action));
    // A list folds from the left: n actions become n − 1 nested pairs (one action is paired with a filler).
    const size_t folds = call.kind(slot) == Kind::ObjectList && actions.size() > 1 ? actions.size() - 1 : 1;
    // Three actions whose deepest has depth 2 give 2 folds and a total of 4. A single action
    // counts as 1 fold, both alone in a list and in an Object slot, and a nil gives 1 + 0.
    return folds + static_cast<size_t>(deepest) <= static_cast<size_t>(kMostNestedActions);
}

bool withAtlas(const Call& call, int)
{
    return call.rawSelf() && call.self<gx::ParticleBatchNode>()->getTextureAtlas() != nullptr;
}

bool withTextureAtlas(const Call& call, int)
{
    return call.rawSelf() && call.self<gx::AtlasNode>()->getTextureAtlas() != nullptr;
}

bool atlasQuad(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Int || !withAtlas(call, slot))
        return false;
    const int index = call.i32(slot);
    // Any quad within the capacity may be named, in use or not: with a capacity of 8 and 3 quads
    // in use, 0 to 7 pass. atlasInsertPlace is stricter and goes by the quads in use, where 0 to 3
    // pass. The call to withAtlas above makes the pointer usable.
    return index >= 0 && index < call.self<gx::ParticleBatchNode>()->getTextureAtlas()->getCapacity();
}

bool atlasInsertPlace(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Int || !withAtlas(call, slot))
        return false;
    const int index = call.i32(slot);
    return index >= 0 && index <= call.self<gx::ParticleBatchNode>()->getTextureAtlas()->getTotalQuads();
}

bool childIndex(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Int || !call.rawSelf())
        return false;
    const int index = call.i32(slot);
    // Names an existing child, so the count itself is already too large: with 2 children only 0
    // and 1 pass.
    return index >= 0 && static_cast<size_t>(index) < call.self<gx::Node>()->getChildrenCount();
}

bool textureForQuads(const Call& call, int slot)
{
    if (slot < 0 || !call.rawSelf())
        return false;
    // Only a system that draws quads needs a texture here; for other particle systems nil passes
    // too. The kind is found from the object, since the entry may belong to the base class.
    const bool drawsQuads = dynamic_cast<gx::ParticleSystemQuad*>(call.self<gx::ParticleSystem>()) != nullptr;
    return !drawsQuads || call.obj<gx::Texture2D>(slot) != nullptr;
}

bool atlasRun(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Int || !call.rawSelf())
        return false;
    // Widened so that the sum below cannot overflow an int, as 2147483647 plus any particle count
    // would.
    const long long index = call.i32(slot);
    if (index < 0)
        return false;
    auto* system = call.self<gx::ParticleSystem>();
    gx::ParticleBatchNode* batch = system->getBatchNode();
    // Without a batch or its atlas there is no capacity to compare with, so an index from 0 up
    // passes.
    if (!batch || !batch->getTextureAtlas())
        return true;
    const long long total = std::max(system->getTotalParticles(), 0);
    // The system takes one place per particle from index on, and the whole run must fit: with a
    // capacity of 100 and 40 particles, 60 is the last index that passes. A negative particle
    // count was raised to 0.
    return index + total <= batch->getTextureAtlas()->getCapacity();
}

bool particleIndex(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Int || !call.rawSelf())
        return false;
    const auto* data = call.self<gx::ParticleData>();
    // release() clears the arrays but keeps maxCount.
    if (!data->posx)
        return false;
    const int index = call.i32(slot);
    return index >= 0 && static_cast<unsigned int>(index) < data->getMaxCount();
}

bool scriptName(const Call& call, int slot)
{
    return isTextSlot(call, slot) && gx::ComponentLua::isScriptName(call.str(slot));
}

namespace {

// The node grid a grid action runs on: the target exists only between its start and its stop.
gx::NodeGrid* runningGridNode(const Call& call)
{
    if (!call.rawSelf())
        return nullptr;
    // Null stands for an action that is not running as well as for one whose target is no
    // NodeGrid; callers refuse both in the same way.
    return dynamic_cast<gx::NodeGrid*>(call.self<gx::GridAction>()->getTarget());
}

// Written so that NaN falls outside.
bool insideCells(float column, float row, const gx::Size& cells)
{
    // The upper bounds are exclusive: a grid of 4 by 3 cells has columns from 0 to below 4 and
    // rows from 0 to below 3. A fraction such as 3.5 still lies inside.
    return column >= 0.0f && row >= 0.0f && column < cells.width && row < cells.height;
}

} // namespace

bool onGridNode(const Call& call, int)
{
    const gx::NodeGrid* node = runningGridNode(call);
    return node && node->getGrid();
}

bool runningTile(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Vec2)
        return false;
    const gx::NodeGrid* node = runningGridNode(call);
    // The node may carry a grid that is not made of tiles; the cast then gives null and the call
    // is refused.
    const auto* grid = node ? dynamic_cast<const gx::TiledGrid3D*>(node->getGrid()) : nullptr;
    const gx::Vec2& pos = call.vec2(slot);
    return grid && insideCells(pos.x, pos.y, grid->getGridSize());
}

bool shuffledTile(const Call& call, int slot)
{
    if (slot < 0 || call.kind(slot) != Kind::Size || !runningGridNode(call))
        return false;
    const gx::Size& pos = call.size(slot);
    // The bounds come from the action's own grid size, whereas runningTile takes them from the
    // grid that the node carries.
    return insideCells(pos.width, pos.height, call.self<gx::ShuffleTiles>()->getGridSize());
}

} // namespace guards

// ---- Section: script references

void scriptTook(Ref* object)
{
    // Only keeps the script's share, which releasable reads. It does not retain, so the reference
    // must have been taken elsewhere.
    object->setScriptReferenceCount(object->getScriptReferenceCount() + 1);
}

unsigned int scriptReferenceCount(const Ref* object)
{
    // This is the object's whole count, with the engine's references included, and not the share
    // kept by scriptTook.
    return object->getReferenceCount();
}

void scriptRelease(Ref* object)
{
    // Counted down first: the release may destroy the object.
    object->setScriptReferenceCount(object->getScriptReferenceCount() - 1);
    object->release();
}

Ref* scriptAutorelease(Ref* object)
{
    // The share goes down now, although the pool gives the reference back later. A second attempt
    // by the script is thus judged by the remaining share, which must be above 0 on entry, as for
    // scriptRelease.
    object->setScriptReferenceCount(object->getScriptReferenceCount() - 1);
    return object->autorelease();
}

gx::Value colourOrNil(bool present, const gx::Color3B& colour)
{
    // An absent colour gives an empty Value, not black. A present one becomes a table with one
    // integer per channel: (255, 128, 0) gives r 255, g 128 and b 0.
    if (!present)
        return gx::Value();
    gx::ValueMap table;
    table["r"] = gx::Value(static_cast<int>(colour.r));
    table["g"] = gx::Value(static_cast<int>(colour.g));
    table["b"] = gx::Value(static_cast<int>(colour.b));
    return gx::Value(std::move(table));
}

} // namespace gxb
