// sn.SkeletonAnimation from scripts: create, the six animation-state events as Lua tables (worker-thread events
// reach Lua on the main thread), two-number setBlendFunc and the animation calls that answer plain values.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_sinew_manual.h"

#include "gx/base/log.h"
#include "gx/base/math/saturating_cast.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/generated/lua_sn_auto_entries.h"
#include "gx/scripting/lua-bindings/handwritten/lua_gx_manual.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/lua_value.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/sinew/animation.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_data.h"

#include <lua.hpp>
#include <tolua++.h>

#include <cmath>
#include <limits>
#include <typeinfo>

namespace gx {

namespace {

using sinew::SkeletonAnimation;
using HandlerType = ScriptHandlerMgr::HandlerType;

// One text for the receiver checks, the pushed objects and the type-name maps filled at
// registration; if these differed, a pushed node would fail its own receiver check.
constexpr const char kClass[] = "sn.SkeletonAnimation";

constexpr int kEventTypeCount = 6;
// Indexed by the event type a script passes. The order must match kHandlerTypes and the cases in
// setListener, or an event would reach Lua under another event's name.
constexpr const char* kEventNames[kEventTypeCount] = {"start", "interrupt", "end", "complete", "dispose", "event"};
// Indexed by the Lua event type: complete is 68 and dispose 67.
constexpr HandlerType kHandlerTypes[kEventTypeCount] = {
    HandlerType::EVENT_SINEW_ANIMATION_START,    HandlerType::EVENT_SINEW_ANIMATION_INTERRUPT,
    HandlerType::EVENT_SINEW_ANIMATION_END,      HandlerType::EVENT_SINEW_ANIMATION_COMPLETE,
    HandlerType::EVENT_SINEW_ANIMATION_DISPOSE,  HandlerType::EVENT_SINEW_ANIMATION_EVENT,
};

constexpr const char kRegisterName[] = "registerSinewEventHandler";
constexpr const char kUnregisterName[] = "unregisterScriptHandler";
constexpr const char kSetBlendFuncName[] = "setBlendFunc";

bool isEventType(int type)
{
    return type >= 0 && type < kEventTypeCount;
}

// Whole loops played: the track time over the animation's end, rounded down; 0 for an animation that ends at 0.
int loopCount(const snTrackEntry* entry)
{
    // Written as a negation so that a NaN end also gives 0; it also keeps the division below from
    // dividing by zero.
    if (!(entry->animationEnd > 0.0f))
        return 0;
    // A track time of 3.75 over an end of 1.5 is 2.5, so 2 whole loops.
    const double loops = std::floor(static_cast<double>(entry->trackTime) / entry->animationEnd);
    // A negative track time floors below zero (-0.5 over 1.0 gives -1) and counts as no loop; a
    // NaN quotient ends here too.
    if (!(loops >= 0.0))
        return 0;
    // A very small end can push the quotient past the int range, where a plain cast would be
    // undefined.
    return saturatingCast<int>(loops);
}

// Native memory only: a worker builds it as well.
LuaValueDict eventTable(int eventType, const snTrackEntry* entry, const snEvent* event)
{
    LuaValueDict table;
    // The range check guards the array index; a type outside 0 to 5 is reported with an empty
    // name.
    table["type"] = LuaValue::stringValue(isEventType(eventType) ? kEventNames[eventType] : "");
    // Without an entry the keys are still set, to track 0, an empty animation name and 0 loops, so
    // a script can read them unconditionally.
    table["trackIndex"] = LuaValue::intValue(entry ? entry->trackIndex : 0);
    const char* animation = entry && entry->animation && entry->animation->name ? entry->animation->name : "";
    table["animation"] = LuaValue::stringValue(animation);
    table["loopCount"] = LuaValue::intValue(entry ? loopCount(entry) : 0);
    // The eventData key exists only when an event was passed, which the listeners do for type 5
    // alone.
    if (event) {
        LuaValueDict data;
        data["name"] = LuaValue::stringValue(event->data && event->data->name ? event->data->name : "");
        data["intValue"] = LuaValue::intValue(event->intValue);
        data["floatValue"] = LuaValue::floatValue(event->floatValue);
        data["stringValue"] = LuaValue::stringValue(event->stringValue ? event->stringValue : "");
        table["eventData"] = LuaValue::dictValue(data);
    }
    return table;
}

int callWithTable(int handler, const LuaValueDict& table)
{
    return luaCallHandler(handler, [&table](LuaStack& stack) {
        // The table is the handler's single argument; the 1 returned below is that argument count.
        stack.pushLuaValueDict(table);
        return 1;
    });
}

// Installs the listener that forwards one event type to a Lua handler, or clears it when handler
// is 0. eventType must be 0 to 5: the switches send other values to their default case, so both
// callers check the range first. The listeners capture the node as a plain pointer and take no
// reference to it.
void setListener(SkeletonAnimation* node, int eventType, int handler)
{
    if (handler == 0) {
        switch (eventType) {
        case 0: return node->setStartListener(nullptr);
        case 1: return node->setInterruptListener(nullptr);
        case 2: return node->setEndListener(nullptr);
        case 3: return node->setCompleteListener(nullptr);
        case 4: return node->setDisposeListener(nullptr);
        default: return node->setEventListener(nullptr);
        }
    }
    // Type 5 stands apart because its listener also receives the snEvent, which the shared
    // listener below has no parameter for.
    if (eventType == 5) {
        node->setEventListener([node, handler](snTrackEntry* entry, snEvent* event) {
            executeSinewEvent(node, handler, 5, entry, event);
        });
        return;
    }
    const sinew::TrackEntryListener listener = [node, handler, eventType](snTrackEntry* entry) {
        executeSinewEvent(node, handler, eventType, entry, nullptr);
    };
    // Type 5 has already returned, so the default case stands for type 4, dispose.
    switch (eventType) {
    case 0: return node->setStartListener(listener);
    case 1: return node->setInterruptListener(listener);
    case 2: return node->setEndListener(listener);
    case 3: return node->setCompleteListener(listener);
    default: return node->setDisposeListener(listener);
    }
}

// ---- Entries

// Receiver, function, number and nothing more; null for a receiver whose node is gone.
SkeletonAnimation* handlerReceiver(lua_State* L, const char* cName, bool withFunction)
{
    tolua_Error error{};
    // With a function the stack is receiver, function, type, so the number is at 3; without one it
    // is at 2. The slot after the number must be empty.
    const int typeIndex = withFunction ? 3 : 2;
    // The checks stop at the first failure, so error describes the argument that failed.
    if (!luaIsUsertype(L, 1, kClass) || (withFunction && !toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error)) ||
        !tolua_isnumber(L, typeIndex, 0, &error) || !tolua_isnoobj(L, typeIndex + 1, &error)) {
        // luaIsUsertype takes no error record, so a wrong receiver has to be filled in here before
        // the report.
        if (!luaIsUsertype(L, 1, kClass))
            luaFillError(&error, 1, kClass);
        luaBindingError(L, LuaErrorText::TypeMismatch, cName, &error);
        return nullptr;
    }
    // The userdata holds the object's Ref address. Going from void* straight to SkeletonAnimation
    // would skip any pointer adjustment between the two types, so the cast passes through Ref.
    return static_cast<SkeletonAnimation*>(static_cast<Ref*>(tolua_tousertype(L, 1, nullptr)));
}

// Callback for luaSetBlendFuncWithNumbers, which hands the receiver over as its Ref address; hence
// the cast in two steps.
void setBlendOnSkeleton(void* object, const BlendFunc& blendFunc)
{
    static_cast<SkeletonAnimation*>(static_cast<Ref*>(object))->setBlendFunc(blendFunc);
}

// trackIndex, name and loop from index 2; false when one does not convert.
bool trackArguments(lua_State* L, const char* context, int* trackIndex, std::string* name, bool* loop)
{
    // Conversion stops at the first argument that fails, leaving the later outputs at the caller's
    // initial values.
    return luaval_to_int32(L, 2, trackIndex, context) && luaval_to_std_string(L, 3, name, context) &&
           luaval_to_boolean(L, 4, loop, context);
}

} // namespace

namespace hand {

int sn_SkeletonAnimation_create(lua_State* L)
{
    luaBindingClassTable(L, kClass, names::sn_SkeletonAnimation_create.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 2 && argc != 3)
        return luaArgCountError(L, LuaArgCountText::FunctionOfClass, names::sn_SkeletonAnimation_create.luaName, argc,
                                2, "SkeletonAnimation");
    tolua_Error error{};
    if (!tolua_isstring(L, 2, 0, &error) || !tolua_isstring(L, 3, 0, &error) ||
        (argc == 3 && !tolua_isnumber(L, 4, 0, &error)))
        return luaBindingTypeError(L, names::sn_SkeletonAnimation_create, &error);
    const std::string skeletonFile = lua_tostring(L, 2);
    const std::string atlasFile = lua_tostring(L, 3);
    // The scale is optional and defaults to 1, the skeleton's own size.
    const float scale = argc == 3 ? static_cast<float>(lua_tonumber(L, 4)) : 1.0f;
    LuaSkeletonAnimation* node = LuaSkeletonAnimation::createWithFile(skeletonFile, atlasFile, scale);
    toluafix_push_object(L, node, kClass);
    return 1;
}

// Captures the Lua function under the node and event type, then points the node's native listener
// at the captured id. Registering a type again replaces its earlier handler.
int sn_SkeletonAnimation_registerSinewEventHandler(lua_State* L)
{
    SkeletonAnimation* node = handlerReceiver(L, kRegisterName, true);
    if (!node)
        return 0;
    // Kept as a double until the range is checked, because casting a NaN or huge number to int is
    // undefined.
    const double type = lua_tonumber(L, 3);
    // Only the six types keep a function: any other number captures nothing (nothing would release it).
    if (!(type >= 0.0 && type < kEventTypeCount))
        return 0;
    // Fractions are cut off: 3.9 becomes 3, complete, while 5.5 becomes 5, event.
    const int eventType = static_cast<int>(type);
    // The key is the node's Ref address plus the handler type. Unregistering and the destructor
    // use the same address; another base's address might not match and would leave the handler
    // behind.
    const int handler = luaCaptureObjectHandler(L, 2, kRegisterName, static_cast<Ref*>(node), kHandlerTypes[eventType]);
    // An id of 0 means nothing was captured, and setListener would take it as a request to clear
    // the listener.
    if (handler != 0)
        setListener(node, eventType, handler);
    return 0;
}

int sn_SkeletonAnimation_unregisterSinewEventHandler(lua_State* L)
{
    SkeletonAnimation* node = handlerReceiver(L, kUnregisterName, false);
    if (!node)
        return 0;
    const double type = lua_tonumber(L, 2);
    if (!(type >= 0.0 && type < kEventTypeCount))
        return 0;
    const int eventType = static_cast<int>(type);
    // The listener goes first, so the node never holds a listener whose handler id has already
    // been released.
    setListener(node, eventType, 0);
    ScriptHandlerMgr::getInstance()->removeObjectHandler(static_cast<Ref*>(node), kHandlerTypes[eventType]);
    return 0;
}

int sn_SkeletonAnimation_setBlendFunc(lua_State* L)
{
    // Three stack values are the receiver and two plain numbers. Any other count goes to the
    // generated SkeletonRenderer binding, which does its own argument checks.
    if (lua_gettop(L) == 3)
        return detail::luaSetBlendFuncWithNumbers(L, kClass, "sn.SkeletonAnimation:setBlendFunc", kSetBlendFuncName,
                                                  &setBlendOnSkeleton);
    return lua_gx_sinew_SkeletonRenderer_setBlendFunc(L);
}

int sn_SkeletonAnimation_addAnimation(lua_State* L)
{
    auto* node = luaBindingSelf<SkeletonAnimation>(L, kClass, names::sn_SkeletonAnimation_addAnimation);
    const int argc = luaArgumentCount(L);
    if (argc != 3 && argc != 4)
        return luaArgCountError(L, names::sn_SkeletonAnimation_addAnimation, argc);
    const char* context = "sn.SkeletonAnimation:addAnimation";
    int trackIndex = 0;
    std::string name;
    bool loop = false;
    double delay = 0.0;
    // The delay is read only when a fourth argument is given and otherwise stays 0. If a value
    // does not convert, no animation is queued and the script gets no result.
    if (!trackArguments(L, context, &trackIndex, &name, &loop) || (argc == 4 && !luaval_to_number(L, 5, &delay, context)))
        return 0;
    node->addAnimation(trackIndex, name, loop, static_cast<float>(delay));
    // Cuts the stack back to the receiver and returns it, so that calls can be chained.
    lua_settop(L, 1);
    return 1;
}

int sn_SkeletonAnimation_setAnimation(lua_State* L)
{
    auto* node = luaBindingSelf<SkeletonAnimation>(L, kClass, names::sn_SkeletonAnimation_setAnimation);
    const int argc = luaArgumentCount(L);
    if (argc != 3)
        return luaArgCountError(L, names::sn_SkeletonAnimation_setAnimation, argc);
    int trackIndex = 0;
    std::string name;
    bool loop = false;
    if (!trackArguments(L, "sn.SkeletonAnimation:setAnimation", &trackIndex, &name, &loop))
        return 0;
    // Lua gets only whether a track entry came back, not the native pointer, whose lifetime a
    // script could not follow.
    lua_pushboolean(L, node->setAnimation(trackIndex, name, loop) != nullptr);
    return 1;
}

int sn_SkeletonAnimation_findAnimation(lua_State* L)
{
    auto* node = luaBindingSelf<SkeletonAnimation>(L, kClass, names::sn_SkeletonAnimation_findAnimation);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, names::sn_SkeletonAnimation_findAnimation, argc);
    std::string name;
    luaval_to_std_string(L, 2, &name, "sn.SkeletonAnimation:findAnimation");
    // As in setAnimation, the pointer is reduced to a boolean.
    lua_pushboolean(L, node->findAnimation(name) != nullptr);
    return 1;
}

} // namespace hand

LuaSkeletonAnimation* LuaSkeletonAnimation::createWithFile(const std::string& skeletonFile,
                                                           const std::string& atlasFile, float scale)
{
    auto* node = new (std::nothrow) LuaSkeletonAnimation();
    if (!node)
        return nullptr;
    // The text is searched for anywhere in the path and is case-sensitive: hero.json loads as
    // JSON, while hero.skel and HERO.JSON load as binary.
    if (skeletonFile.find(".json") != std::string::npos)
        node->initWithJsonFile(skeletonFile, atlasFile, scale);
    else
        node->initWithBinaryFile(skeletonFile, atlasFile, scale);
    // The creating reference passes to the autorelease pool, so a caller that wants to keep the
    // node must retain it or add it to a parent.
    node->autorelease();
    return node;
}

// Drops the handlers filed under this node's address. Left in place, they would keep their Lua
// functions referenced and could be found by a later object allocated at the same address.
LuaSkeletonAnimation::~LuaSkeletonAnimation()
{
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<Ref*>(this));
}

// Delivers one animation event to Lua. Outside a worker the handler runs at once and its result is
// returned; on a worker the call is queued for the main thread and the result is 0, since the
// handler has not run yet.
int executeSinewEvent(SkeletonAnimation* node, int handler, int eventType, snTrackEntry* entry, snEvent* event)
{
    if (!node || handler == 0)
        return 0;
    if (!node->isInThread())
        return callWithTable(handler, eventTable(eventType, entry, event));
    if (!sinew::SkeletonRenderer::isInNodeTask()) {
        // No task holds the node for the main thread: nothing can carry the call there safely.
        gx::log("Sinew: an animation event raised outside the frame loop and its workers was dropped");
        return 0;
    }
    // The task's owner keeps the node alive until its main-thread queue has run.
    node->runOnMainThread([node, handler, table = eventTable(eventType, entry, event)] {
        // Tested when the queued call runs, not when the event was raised: a node that has stopped
        // running in between gets no call. The table was built on the worker, so entry and event
        // are not read here.
        if (node->isRunning())
            callWithTable(handler, table);
    });
    return 0;
}

} // namespace gx

int register_sinew_manual(lua_State* L)
{
    if (!L)
        return 0;
    // Patches existing class tables, so the generated module has to be registered in this state
    // beforehand.
    gx::luaPatchClasses(L, gx::hand::sinewClassExtensions());
    // Nodes made by create have the C++ type LuaSkeletonAnimation; this entry maps that type to
    // the class scripts know.
    gx::luaTypeNameByTypeId[typeid(gx::LuaSkeletonAnimation).name()] = gx::kClass;
    gx::luaTypeNameByClassName["SkeletonAnimation"] = gx::kClass;
    return 1;
}
