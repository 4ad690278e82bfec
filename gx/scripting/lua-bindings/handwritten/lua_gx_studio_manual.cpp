// gxs.ActionTimelineCache:getInstance, the scripts' way to the cache; gxs.ActionTimeline:setFrameEventCallFunc(f),
// which calls f(frame) for every event frame the action passes; the armature listeners (movement and frame events),
// asynchronous loading of armature files with a progress function, the bone's ignore-movement flag, and
// gxs.CustomGUIReader:create(className, create, properties), which defines a widget class for older UI files.
#include "gx/scripting/lua-bindings/handwritten/lua_gx_studio_manual.h"

#include "gx/scripting/lua-bindings/generated/lua_hand_entries.h"
#include "gx/scripting/lua-bindings/generated/lua_hand_member_names.h"
#include "gx/scripting/lua-bindings/handwritten/internal/member_checks.h"
#include "gx/scripting/lua-bindings/runtime/binding_runtime.h"

#include "gx/base/log.h"
#include "gx/base/script_event.h"
#include "gx/base/vector.h"
#include "gx/scripting/lua/lua_basic_conversions.h"
#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_class_patch.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_function_capture.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/lua_types.h"
#include "gx/scripting/lua/tolua_fix.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/loader/custom_gui_reader.h"
#include "gx/studio/timeline/action_timeline.h"
#include "gx/ui/widget.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

LuaArmatureWrapper::~LuaArmatureWrapper()
{
    // Its function would otherwise stay registered under an address a later object may take.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(static_cast<Ref*>(this));
}

void LuaArmatureWrapper::asyncLoadCallback(float percent)
{
    ArmatureScriptEventData record{ArmatureScriptEventData::kAsyncLoadProgress, &percent};
    dispatch(&record);
}

void LuaArmatureWrapper::dispatch(ArmatureScriptEventData* record)
{
    if (!ScriptHandlerMgr::getInstance()->getObjectHandler(static_cast<Ref*>(this),
                                                           ScriptHandlerMgr::HandlerType::ARMATURE_EVENT))
        return;
    ObjectScriptData data(this, record);
    luaDispatchObjectEvent(ScriptHandlerMgr::HandlerType::ARMATURE_EVENT, &data);
}

namespace {

using studio::timeline::ActionTimeline;
using studio::timeline::ActionTimelineCache;
using studio::timeline::Frame;

constexpr const char kCacheClass[] = "gxs.ActionTimelineCache";
constexpr const char kActionClass[] = "gxs.ActionTimeline";

constexpr const char kSetFrameEventCName[] = "lua_gx_ActionTimeline_setFrameEventCallFunc";

// ---- Armatures

constexpr const char kAnimationClass[] = "gxs.ArmatureAnimation";
constexpr const char kManagerClass[] = "gxs.ArmatureDataManager";
constexpr const char kBoneClass[] = "gxs.Bone";

using detail::LuaMemberNames;
using detail::luaMemberCountError;
using detail::luaMemberReceiver;
using detail::luaMemberSelf;

// A new wrapper holding the function at index as its armature handler; the vector keeps it alive.
Vector<LuaArmatureWrapper*> captureOnWrapper(lua_State* L, int index, const LuaMemberNames& entry)
{
    Vector<LuaArmatureWrapper*> holder;
    tolua_Error error{};
    if (!toluafix_isfunction(L, index, "LUA_FUNCTION", 0, &error))
        luaBindingError(L, LuaErrorText::TypeMismatch, entry.typeName, &error);
    auto* wrapper = new (std::nothrow) LuaArmatureWrapper();
    if (!wrapper)
        return holder;
    wrapper->autorelease();
    holder.pushBack(wrapper);
    luaCaptureObjectHandler(L, index, entry.typeName, static_cast<Ref*>(wrapper),
                            ScriptHandlerMgr::HandlerType::ARMATURE_EVENT);
    return holder;
}

// (listener): install(animation, holder) sets the animation's listener, which keeps the wrapper (and so the
// function) while the animation keeps it.
template <typename Install>
int setAnimationListener(lua_State* L, const LuaMemberNames& entry, Install install)
{
    auto* animation = luaMemberSelf<studio::ArmatureAnimation>(L, entry);
    Vector<LuaArmatureWrapper*> holder = captureOnWrapper(L, 2, entry);
    if (!holder.empty())
        install(animation, holder);
    return 0;
}

// ---- Script-defined widget classes

constexpr const char kReaderClass[] = "gxs.CustomGUIReader";
constexpr const char kWidgetClass[] = "gxui.Widget";

// The reader's create function: the widget it returns, or null (logged) when it returns anything else.
Ref* createReaderWidget(int handler, const std::string& className)
{
    LuaStack* stack = luaCurrentStack();
    if (!stack)
        return nullptr;
    Ref* made = nullptr;
    const char* returned = "nothing";
    stack->executeFunctionWithCallback(handler, 0, 1, [&](lua_State* L, int) {
        returned = lua_typename(L, lua_type(L, -1));
        if (!lua_isuserdata(L, -1))
            return;
        // Only a widget's userdata is read as an object: other userdata need not hold a gx::Ref at all.
        ui::Widget* widget = nullptr;
        if (luaIsUsertype(L, -1, kWidgetClass) && luaval_to_object(L, -1, kWidgetClass, &widget) && widget)
            made = widget;
        else
            returned = "a userdata that is no live widget";
    });
    if (!made)
        log("CustomGUIReader: the create function of \"%s\" gave %s, not a widget", className.c_str(), returned);
    return made;
}

// The reader's property function: (class name, widget, the options as compact JSON text).
void applyReaderProperties(int handler, const std::string& classType, ui::Widget* widget, const std::string& json)
{
    luaCallHandler(handler, [&](LuaStack& stack) {
        stack.pushString(classType.c_str(), static_cast<int>(classType.size()));
        stack.pushObject(widget, "gx.Ref");
        stack.pushString(json.c_str(), static_cast<int>(json.size()));
        return 3;
    });
}

} // namespace

namespace hand {

int gxs_ArmatureAnimation_setMovementEventCallFunc(lua_State* L)
{
    return setAnimationListener(
        L, names::gxs_ArmatureAnimation_setMovementEventCallFunc, [](auto* animation, const auto& holder) {
            animation->setMovementEventCallFunc(
                [holder](studio::Armature* armature, studio::MovementEventType type, const std::string& movementID) {
                    ArmatureMovementData movement{armature, static_cast<int>(type), movementID};
                    ArmatureScriptEventData record{ArmatureScriptEventData::kMovementEvent, &movement};
                    holder.at(0)->dispatch(&record);
                });
        });
}

int gxs_ArmatureAnimation_setFrameEventCallFunc(lua_State* L)
{
    return setAnimationListener(
        L, names::gxs_ArmatureAnimation_setFrameEventCallFunc, [](auto* animation, const auto& holder) {
            animation->setFrameEventCallFunc([holder](studio::Bone* bone, const std::string& eventName,
                                                      int originFrameIndex, int currentFrameIndex) {
                ArmatureFrameData frame{bone, eventName, originFrameIndex, currentFrameIndex};
                ArmatureScriptEventData record{ArmatureScriptEventData::kFrameEvent, &frame};
                holder.at(0)->dispatch(&record);
            });
        });
}

// (configFile, listener) or (imageFile, plistFile, configFile, listener): the loader holds the wrapper until it has
// reported the progress once.
int gxs_ArmatureDataManager_addArmatureFileInfoAsync(lua_State* L)
{
    auto* manager =
        luaMemberReceiver<studio::ArmatureDataManager>(L, names::gxs_ArmatureDataManager_addArmatureFileInfoAsync);
    const int argc = luaArgumentCount(L);
    if (argc != 2 && argc != 4)
        return luaMemberCountError(L, names::gxs_ArmatureDataManager_addArmatureFileInfoAsync, argc);
    tolua_Error error{};
    std::string paths[3];
    for (int i = 0; i < argc - 1; ++i)
        if (!tolua_isstring(L, 2 + i, 0, &error) ||
            !luaval_to_std_string(L, 2 + i, &paths[i],
                                  names::gxs_ArmatureDataManager_addArmatureFileInfoAsync.typeName))
            return luaBindingError(L, LuaErrorText::TypeMismatch,
                                   names::gxs_ArmatureDataManager_addArmatureFileInfoAsync.typeName, &error);
    Vector<LuaArmatureWrapper*> holder =
        captureOnWrapper(L, argc + 1, names::gxs_ArmatureDataManager_addArmatureFileInfoAsync);
    if (holder.empty())
        return 0;
    const auto callback =
        static_cast<studio::ArmatureDataManager::LoadSelector>(&LuaArmatureWrapper::asyncLoadCallback);
    if (argc == 2)
        manager->addArmatureFileInfoAsync(paths[0], holder.at(0), callback);
    else
        manager->addArmatureFileInfoAsync(paths[0], paths[1], paths[2], holder.at(0), callback);
    return 0;
}

int gxs_Bone_setIgnoreMovementBoneData(lua_State* L)
{
    auto* bone = luaMemberSelf<studio::Bone>(L, names::gxs_Bone_setIgnoreMovementBoneData);
    tolua_Error error{};
    if (!tolua_isboolean(L, 2, 0, &error))
        return luaBindingError(L, LuaErrorText::TypeMismatch, names::gxs_Bone_setIgnoreMovementBoneData.typeName,
                               &error);
    bone->setIgnoreMovementBoneData(lua_toboolean(L, 2) != 0);
    return 0;
}

int gxs_Bone_getIgnoreMovementBoneData(lua_State* L)
{
    lua_pushboolean(
        L, luaMemberSelf<studio::Bone>(L, names::gxs_Bone_getIgnoreMovementBoneData)->getIgnoreMovementBoneData());
    return 1;
}

int gxs_ActionTimelineCache_getInstance(lua_State* L)
{
    luaBindingClassTable(L, kCacheClass, names::gxs_ActionTimelineCache_getInstance.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 0)
        return luaArgCountError(L, names::gxs_ActionTimelineCache_getInstance, argc);
    // Borrowed, not tracked: the cache's destructor cuts this userdata off.
    object_to_luaval<ActionTimelineCache>(L, kCacheClass, ActionTimelineCache::getInstance());
    return 1;
}

int gxs_ActionTimeline_setFrameEventCallFunc(lua_State* L)
{
    tolua_Error error{};
    if (!gx::luaCheckUsertype(L, 1, kActionClass, &error))
        return luaBindingTypeError(L, names::gxs_ActionTimeline_setFrameEventCallFunc, &error);
    auto* action = luaBindingSelf<ActionTimeline>(L, kActionClass, kSetFrameEventCName,
                                                  LuaErrorText::InvalidSelfNewline);
    const int argc = luaArgumentCount(L);
    if (argc != 1)
        return luaArgCountError(L, LuaArgCountText::FunctionOfClass,
                                names::gxs_ActionTimeline_setFrameEventCallFunc.luaName, argc, 1, "ActionTimeline");
    if (!toluafix_isfunction(L, 2, "LUA_FUNCTION", 0, &error))
        return luaBindingTypeError(L, names::gxs_ActionTimeline_setFrameEventCallFunc, &error);
    // The action owns the function: it is released when the action dies, and the callback fetches the engine's
    // stack when it runs (the state may have been replaced since).
    const int handler =
        luaCaptureCustomHandler(L, 2, names::gxs_ActionTimeline_setFrameEventCallFunc.cName, static_cast<Ref*>(action));
    if (handler == 0)
        return 0;
    action->setFrameEventCallFunc([handler](Frame* frame) {
        luaCallHandler(handler, [frame](LuaStack& stack) {
            stack.pushObject(frame, "gxs.Frame");
            return 1;
        });
    });
    return 0;
}

// (className, createHandler, propsHandler): the reader lives for the rest of the process, since the object factory
// and the GUI reader keep pointing to it.
int gxs_CustomGUIReader_create(lua_State* L)
{
    luaBindingClassTable(L, kReaderClass, names::gxs_CustomGUIReader_create.cName);
    const int argc = luaArgumentCount(L);
    if (argc != 3)
        return luaArgCountError(L, names::gxs_CustomGUIReader_create, argc);
    tolua_Error error{};
    std::string className;
    if (!tolua_isstring(L, 2, 0, &error) ||
        !luaval_to_std_string(L, 2, &className, names::gxs_CustomGUIReader_create.luaName))
        return luaBindingTypeError(L, names::gxs_CustomGUIReader_create, &error);
    // Both are checked before either is captured: a refused call holds no id.
    for (int index = 3; index <= 4; ++index)
        if (!toluafix_isfunction(L, index, "LUA_FUNCTION", 0, &error))
            return luaBindingTypeError(L, names::gxs_CustomGUIReader_create, &error);
    const int createHandler = luaCaptureFunction(L, 3, names::gxs_CustomGUIReader_create.cName);
    const int propsHandler = luaCaptureFunction(L, 4, names::gxs_CustomGUIReader_create.cName);
    studio::CustomGUIReader* reader = studio::CustomGUIReader::create(className, createHandler, propsHandler);
    if (!reader) {
        luaReleaseHandler(createHandler);
        luaReleaseHandler(propsHandler);
    }
    object_to_luaval<studio::CustomGUIReader>(L, kReaderClass, reader);
    return 1;
}

} // namespace hand

} // namespace gx

int register_studio_manual_extensions(lua_State* L)
{
    if (!L)
        return 0;
    gx::luaPatchClasses(L, gx::hand::studioClassExtensions());
    return 1;
}

int register_custom_gui_reader(lua_State* L)
{
    if (!L)
        return 0;
    studio::CustomGUIReader::ScriptCalls calls;
    calls.create = gx::createReaderWidget;
    calls.applyProperties = gx::applyReaderProperties;
    calls.release = gx::luaReleaseHandler;
    studio::CustomGUIReader::setScriptCalls(calls);
    const int top = lua_gettop(L);
    tolua_open(L);
    tolua_module(L, nullptr, 0);
    tolua_beginmodule(L, nullptr); // stack: globals
    tolua_module(L, "gxs", 0);
    tolua_beginmodule(L, "gxs"); // stack: globals, gxs
    gx::registerLuaClass<studio::CustomGUIReader>(L, gx::kReaderClass, "CustomGUIReader", "gx.Ref");
    tolua_beginmodule(L, "CustomGUIReader"); // stack: globals, gxs, class
    for (const gx::LuaPatchFunction& function : gx::hand::customGUIReaderFunctions())
        tolua_function(L, function.name, function.function);
    tolua_endmodule(L);
    tolua_endmodule(L);
    tolua_endmodule(L);
    lua_settop(L, top);
    return 1;
}
