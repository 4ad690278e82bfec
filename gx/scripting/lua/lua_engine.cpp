/*
 * Turns engine events into calls of Lua functions. A sender hands in a record; the matching method
 * checks it, finds the handler id (mostly in the registry, by native object and handler type),
 * pushes the arguments on the engine's LuaStack and ends in a call with their count. Id 0 means
 * that nothing is registered. Checks and lookups come before the first push, because a return
 * after it would leave stray values on the shared stack. The LuaStack is retained in init and
 * released by the destructor, and the methods in between use it without a null check.
 */
#include "gx/scripting/lua/lua_engine.h"

#include "gx/events/acceleration.h"
#include "gx/events/event.h"
#include "gx/events/event_keyboard.h"
#include "gx/events/notification_centre.h"
#include "gx/events/touch.h"
#include "gx/base/script_event.h"
#include "gx/director/director.h"
#include "gx/scene/node.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>

#include <iterator>
#include <new>

namespace gx {

namespace {

using HandlerType = ScriptHandlerMgr::HandlerType;

// Set by getInstance and cleared by the destructor. It stays null after a failed creation, so the
// next getInstance tries again.
LuaEngine* s_instance = nullptr;

// The names pushed for node action codes 0-4 and layer touch phases 0-3.
constexpr const char* kNodeActionNames[] = {"enter", "exit", "enterTransitionFinish", "exitTransitionStart",
                                            "cleanup"};
// Indexed directly by the event's code, like the node names above, so the order of the strings
// must follow the codes. The handlers take their upper limit from the array size.
constexpr const char* kTouchActionNames[] = {"began", "moved", "ended", "cancelled"};
// How many low bits of a control mask are dispatched: bits 0 to 8. A higher bit calls no handler,
// though the script still sees it in the mask.
constexpr int kControlEventBits = 9;

// 0 stands both for a missing registry and for an object with no handler of this type, so callers
// need one test. The key is the object's address together with the type.
int handlerOf(void* object, HandlerType type)
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    return registry ? registry->getObjectHandler(object, type) : 0;
}

// Relies on consecutive enumerators: offset 3 from CONTROL_EVENT_FIRST must be the type registered
// for bit 3.
HandlerType typeAt(HandlerType first, int offset)
{
    return static_cast<HandlerType>(static_cast<int>(first) + offset);
}

// Both ends belong to the range. The test follows the numeric order of the enum, so a type
// inserted between two ends joins that range and takes its branch in the handlers below.
bool isIn(HandlerType type, HandlerType first, HandlerType last)
{
    return static_cast<int>(first) <= static_cast<int>(type) && static_cast<int>(type) <= static_cast<int>(last);
}

} // namespace

// ---- Creation

LuaEngine* LuaEngine::getInstance()
{
    if (!s_instance) {
        auto* engine = new (std::nothrow) LuaEngine();
        if (engine && !engine->init()) {
            // init fails only when there is no stack, so the destructor has nothing to release
            // here, and s_instance is still null, so it has nothing to clear either.
            delete engine;
            engine = nullptr;
        }
        s_instance = engine;
    }
    return s_instance;
}

// Never creates the engine: null before the first successful getInstance and again after the
// engine is destroyed. Suits teardown code that must not bring the engine up just to unregister
// something.
LuaEngine* LuaEngine::getExistingInstance()
{
    return s_instance;
}

bool LuaEngine::init()
{
    m_stack = LuaStack::create();
    if (!m_stack)
        return false;
    // The engine's own reference, paired with the release in the destructor; without it the
    // stack's life would depend on other holders.
    m_stack->retain();
    return true;
}

LuaEngine::~LuaEngine()
{
    if (m_stack)
        m_stack->release();
    m_stack = nullptr;
    // An engine that is not the shared one must leave the pointer alone, hence the comparison.
    if (s_instance == this)
        s_instance = nullptr;
}

// ---- The protocol

void LuaEngine::removeScriptObject(Ref* object)
{
    m_stack->removeScriptObjectByObject(object);
    // The registry is keyed by address. Ids left behind could be found by a later object allocated
    // at the same address, which would then call a stranger's Lua function.
    if (ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance())
        registry->removeObjectAllHandlers(object);
}

void LuaEngine::detachScriptObject(Ref* object)
{
    // The object's handler ids stay registered, unlike in removeScriptObject, so its events can
    // still reach their Lua functions.
    m_stack->removeScriptObjectByObject(object);
}

void LuaEngine::removePlainObject(const void* object, const char* typeName)
{
    m_stack->removePlainObject(object, typeName);
}

void LuaEngine::removeScriptHandler(int handler)
{
    m_stack->removeScriptHandler(handler);
}

int LuaEngine::reallocateScriptHandler(int handler)
{
    const int newHandler = m_stack->reallocateScriptHandler(handler);
    m_stack->clean();
    return newHandler;
}

int LuaEngine::executeString(const char* code)
{
    const int result = m_stack->executeString(code);
    m_stack->clean();
    return result;
}

int LuaEngine::executeScriptFile(const char* filename)
{
    const int result = m_stack->executeScriptFile(filename);
    m_stack->clean();
    return result;
}

int LuaEngine::executeGlobalFunction(const char* name)
{
    const int result = m_stack->executeGlobalFunction(name);
    m_stack->clean();
    return result;
}

int LuaEngine::executeGlobalFunction(const char* name, int a, int b)
{
    // -1 reports a null name or a global that is not a function. pushGlobalFunction leaves nothing
    // behind in that case, so there is nothing to clean up.
    if (!name || !pushGlobalFunction(name)) // stack: global
        return -1;
    m_stack->pushInt(a); // stack: global, a
    m_stack->pushInt(b); // stack: global, a, b
    // The count must match the two pushes above, since the function is expected right below its
    // arguments.
    const int result = m_stack->executeFunction(2);
    m_stack->clean();
    return result;
}

bool LuaEngine::handleAssert(const char* message)
{
    // No clean afterwards: when no call runs nothing was pushed, and a binding checking its arguments may be
    // the one asserting.
    return m_stack->handleAssert(message);
}

bool LuaEngine::parseConfig(int configType, const std::string& text)
{
    // A missing __onParseConfig gives false, the same answer as a call whose result is 0, so the
    // caller cannot tell the two apart.
    if (!pushGlobalFunction("__onParseConfig")) // stack: function
        return false;
    m_stack->pushInt(configType);                               // stack: function, type
    // The length goes along with the pointer, so the text is not measured up to its first zero
    // byte.
    m_stack->pushString(text.data(), static_cast<int>(text.size())); // stack: function, type, text
    return m_stack->executeFunction(2) != 0;
}

bool LuaEngine::pushGlobalFunction(const char* name)
{
    // A metamethod of the globals runs: protected, as every use of the state from here.
    return m_stack->guarded(0, [name](lua_State* L) {
               lua_getglobal(L, name); // stack: global
               // What is left on the stack is the answer: a function stays and makes the count 1,
               // anything else is popped and makes it 0. After false the caller has nothing to
               // remove; after true it owns one slot, which its call uses up.
               if (!lua_isfunction(L, -1))
                   lua_pop(L, 1);
           }) == 1;
}

// ---- The engine's own calls

void LuaEngine::addSearchPath(const char* path)
{
    m_stack->addSearchPath(path);
}

void LuaEngine::addLuaLoader(int (*loader)(lua_State*))
{
    m_stack->addLuaLoader(loader);
}

int LuaEngine::reload(const char* moduleName)
{
    return m_stack->reload(moduleName);
}

int LuaEngine::executeNotification(NotificationCentre* centre, const char* name)
{
    if (!centre || !name)
        return 0;
    // The id comes from the centre, which keeps it by notification name, and not from the handler
    // registry. The script receives the name as its one argument.
    const int handler = centre->findScriptHandlerByName(name);
    if (handler == 0)
        return 0;
    m_stack->pushString(name);
    return callHandler(handler, 1);
}

// The id arrives with the call, so no registry lookup is needed and the node goes unused.
int LuaEngine::executeScheduleHandler(int handler, float seconds, Node*)
{
    if (handler == 0)
        return 0;
    m_stack->pushFloat(seconds);
    return callHandler(handler, 1);
}

// The script gets (eventName), or (eventName, source) when there is a source, pushed as gx.Ref if
// no class name is given. The id is passed on as it is; handleCommonEvent drops 0 beforehand.
int LuaEngine::executeEvent(int handler, const char* eventName, Ref* source, const char* sourceClassName)
{
    m_stack->pushString(eventName);
    if (!source)
        return callHandler(handler, 1);
    m_stack->pushObject(source, sourceClassName ? sourceClassName : "gx.Ref");
    return callHandler(handler, 2);
}

// numArgs must equal the number of values the caller has just pushed. One too few would leave an
// argument where the function is expected, one too many would reach into slots that belong to
// somebody else.
int LuaEngine::callHandler(int handler, int numArgs)
{
    // executeFunctionByHandler empties the stack at top level and keeps a running binding's slots when a script
    // called the engine code that sends this event; a further clean here would wipe them.
    return m_stack->executeFunctionByHandler(handler, numArgs);
}

// ---- Script events by kind

int LuaEngine::sendEvent(ScriptEvent* event)
{
    if (!event || !event->data)
        return 0;
    // The data pointer is untyped and the kind alone decides how it is cast, so a sender must pair
    // each kind with its own record. A wrong pairing is not detected; it reads foreign memory as
    // the record.
    switch (event->type) {
    case kNodeEvent:
        return handleNodeEvent(event->data);
    case kMenuClickedEvent:
        return handleMenuClickedEvent(event->data);
    case kCallFuncEvent:
        return handleCallFuncEvent(event->data);
    case kScheduleEvent: {
        const auto* data = static_cast<const ScheduleEventData*>(event->data);
        return executeScheduleHandler(data->handler, data->elapse, data->node);
    }
    case kTouchEvent:
        return handleTouchEvent(event->data);
    case kTouchesEvent:
        return handleTouchesEvent(event->data);
    case kKeypadEvent:
        return handleKeypadEvent(event->data);
    case kAccelerometerEvent:
        return handleAccelerometerEvent(event->data);
    case kControlEvent:
        return handleControlEvent(event->data);
    case kCommonEvent:
        return handleCommonEvent(event->data);
    default:
        // Component, restart and action events have no Lua side.
        return 0;
    }
}

int LuaEngine::handleNodeEvent(void* data)
{
    const auto* nodeData = static_cast<const NodeEventData*>(data);
    if (!nodeData->node || !nodeData->action)
        return 0;
    const int action = *nodeData->action;
    // Both ends are checked before the code indexes the names: 2 gives "enterTransitionFinish",
    // while -1 or 5 calls no handler.
    if (action < 0 || action >= static_cast<int>(std::size(kNodeActionNames)))
        return 0;
    const int handler = handlerOf(static_cast<Ref*>(nodeData->node), HandlerType::NODE);
    if (handler == 0)
        return 0;
    m_stack->pushString(kNodeActionNames[action]);
    return callHandler(handler, 1);
}

int LuaEngine::handleMenuClickedEvent(void* data)
{
    const auto* objectData = static_cast<const ObjectScriptData*>(data);
    // The tag is a node's: anything else registered here has no item to report.
    auto* item = dynamic_cast<Node*>(objectData->nativeObject);
    // Also covers a null nativeObject, since dynamic_cast of null gives null.
    if (!item)
        return 0;
    const int handler = handlerOf(objectData->nativeObject, HandlerType::MENU_CLICKED);
    if (handler == 0)
        return 0;
    m_stack->pushInt(item->getTag());
    m_stack->pushObject(item, "gx.MenuItem");
    return callHandler(handler, 2);
}

int LuaEngine::handleCallFuncEvent(void* data)
{
    const auto* objectData = static_cast<const ObjectScriptData*>(data);
    if (!objectData->nativeObject)
        return 0;
    const int handler = handlerOf(objectData->nativeObject, HandlerType::CALLFUNC);
    if (handler == 0)
        return 0;
    // The target is optional: without it the function runs with no arguments. When present it must
    // have been stored as a Node*, because the cast from an untyped pointer cannot adjust the
    // address of another base.
    if (!objectData->value)
        return callHandler(handler, 0);
    m_stack->pushObject(static_cast<Node*>(objectData->value), "gx.Node");
    return callHandler(handler, 1);
}

int LuaEngine::handleTouchEvent(void* data)
{
    const auto* touchData = static_cast<const LayerTouchScriptData*>(data);
    if (!touchData->nativeObject || !touchData->touch)
        return 0;
    const int action = touchData->actionType;
    if (action < 0 || action >= static_cast<int>(std::size(kTouchActionNames)))
        return 0;
    // Single touches and touch sets share the TOUCHES type, so one Lua function may get either
    // form: (name, x, y) from here, or (name, table) from handleTouchesEvent.
    const int handler = handlerOf(touchData->nativeObject, HandlerType::TOUCHES);
    if (handler == 0)
        return 0;
    const Vec2 location = Director::getInstance()->convertToGL(touchData->touch->getLocationInView());
    m_stack->pushString(kTouchActionNames[action]);
    m_stack->pushFloat(location.x);
    m_stack->pushFloat(location.y);
    return callHandler(handler, 3);
}

int LuaEngine::handleTouchesEvent(void* data)
{
    const auto* touchesData = static_cast<const LayerTouchesScriptData*>(data);
    if (!touchesData->nativeObject || touchesData->touches.empty())
        return 0;
    const int action = touchesData->actionType;
    if (action < 0 || action >= static_cast<int>(std::size(kTouchActionNames)))
        return 0;
    const int handler = handlerOf(touchesData->nativeObject, HandlerType::TOUCHES);
    if (handler == 0)
        return 0;
    Director* director = Director::getInstance();
    m_stack->pushString(kTouchActionNames[action]);
    // The table is flat, three entries per touch: touches at (10, 20) with id 0 and (30, 40) with
    // id 1 give {10, 20, 0, 30, 40, 1}. A script steps through it in threes.
    m_stack->pushWith([director, touchesData](lua_State* L) {
        lua_newtable(L); // stack: touches
        int index = 1;
        for (Touch* touch : touchesData->touches) {
            // index moves only when a value is written, so a skipped touch leaves no hole. If all
            // the touches are null, the handler still runs, with an empty table.
            if (!touch)
                continue;
            const Vec2 location = director->convertToGL(touch->getLocationInView());
            lua_pushnumber(L, location.x); // stack: touches, x
            // lua_rawseti pops the value it stores, so the table is back on top and -2 fits again
            // after the next push.
            lua_rawseti(L, -2, index++);
            lua_pushnumber(L, location.y); // stack: touches, y
            lua_rawseti(L, -2, index++);
            lua_pushinteger(L, touch->getID()); // stack: touches, id
            lua_rawseti(L, -2, index++);
        }
    }); // stack: name, touches
    return callHandler(handler, 2);
}

// Scripts get a name and no key code, and just two keys have one, so other keys end here before
// the registry is asked.
int LuaEngine::handleKeypadEvent(void* data)
{
    const auto* keypadData = static_cast<const LayerKeypadScriptData*>(data);
    if (!keypadData->nativeObject)
        return 0;
    const char* name = nullptr;
    if (keypadData->keyCode == static_cast<int>(EventKeyboard::KeyCode::KEY_BACK))
        name = "backClicked";
    else if (keypadData->keyCode == static_cast<int>(EventKeyboard::KeyCode::KEY_MENU))
        name = "menuClicked";
    // Other released keys have no name for the handler: it is not called rather than called without one.
    if (!name)
        return 0;
    const int handler = handlerOf(keypadData->nativeObject, HandlerType::KEYPAD);
    if (handler == 0)
        return 0;
    m_stack->pushString(name);
    return callHandler(handler, 1);
}

int LuaEngine::handleAccelerometerEvent(void* data)
{
    const auto* objectData = static_cast<const ObjectScriptData*>(data);
    const auto* acceleration = static_cast<const Acceleration*>(objectData->value);
    if (!objectData->nativeObject || !acceleration)
        return 0;
    const int handler = handlerOf(objectData->nativeObject, HandlerType::ACCELEROMETER);
    if (handler == 0)
        return 0;
    // The four values pass through float here, which keeps about seven significant digits, while
    // handleListenerEvent gives the same fields straight to lua_pushnumber. A timestamp may
    // therefore differ slightly between the two paths.
    m_stack->pushFloat(static_cast<float>(acceleration->x));
    m_stack->pushFloat(static_cast<float>(acceleration->y));
    m_stack->pushFloat(static_cast<float>(acceleration->z));
    m_stack->pushFloat(static_cast<float>(acceleration->timestamp));
    return callHandler(handler, 4);
}

int LuaEngine::handleControlEvent(void* data)
{
    const auto* objectData = static_cast<const ObjectScriptData*>(data);
    Ref* control = objectData->nativeObject;
    if (!control || !objectData->value)
        return 0;
    // Copied before a handler runs, so the loop and the pushed argument do not depend on the
    // sender's memory during the calls. With mask 5 (binary 101), bits 0 and 2 each call their own
    // handler, and both receive (control, 5).
    const int mask = *static_cast<const int*>(objectData->value);
    // A handler may drop the last reference to the control; the later bits still push it.
    control->retain();
    int result = 0;
    for (int bit = 0; bit < kControlEventBits; ++bit) {
        if ((mask & (1 << bit)) == 0)
            continue;
        // Looked up anew for each bit, so a handler that registers or removes another one affects
        // the later bits of the same event.
        const int handler = handlerOf(control, typeAt(HandlerType::CONTROL_EVENT_FIRST, bit));
        if (handler == 0)
            continue;
        m_stack->pushObject(control, "gx.Ref");
        m_stack->pushInt(mask);
        // The last handler called decides the result; earlier answers are overwritten, and 0
        // remains when none was called.
        result = callHandler(handler, 2);
    }
    // Balances the retain above, so the loop must not return early. This may destroy the control,
    // which is not touched afterwards.
    control->release();
    return result;
}

int LuaEngine::handleCommonEvent(void* data)
{
    const auto* commonData = static_cast<const CommonScriptData*>(data);
    if (commonData->handler == 0)
        return 0;
    // An empty class name becomes null, which executeEvent replaces with gx.Ref.
    const char* className = commonData->eventSourceClassName[0] != '\0' ? commonData->eventSourceClassName : nullptr;
    return executeEvent(commonData->handler, commonData->eventName, commonData->eventSource, className);
}

// ---- Handler types

int LuaEngine::handleEvent(HandlerType type, ObjectScriptData* data)
{
    // value must be set even for types that never read it, such as SCROLLVIEW_SCROLL and
    // ASSETSMANAGER_SUCCESS; a sender that leaves it null gets 0 and no call.
    if (!data || !data->nativeObject || !data->value)
        return 0;
    if (isIn(type, HandlerType::SCROLLVIEW_SCROLL, HandlerType::TABLECELL_WILL_RECYCLE))
        return handleTableViewEvent(type, data);
    if (isIn(type, HandlerType::ASSETSMANAGER_PROGRESS, HandlerType::ASSETSMANAGER_ERROR)) {
        const int handler = handlerOf(data->nativeObject, type);
        if (handler == 0)
            return 0;
        // Success has nothing to report and calls without arguments. The other types of this range
        // pass one integer from the record.
        if (type == HandlerType::ASSETSMANAGER_SUCCESS)
            return callHandler(handler, 0);
        m_stack->pushInt(static_cast<const AssetsManagerScriptData*>(data->value)->value);
        return callHandler(handler, 1);
    }
    if (type == HandlerType::ARMATURE_EVENT)
        return handleArmatureEvent(data);
    if (isIn(type, HandlerType::EVENT_ACC, HandlerType::EVENT_MOUSE_SCROLL))
        return handleListenerEvent(type, data);
    return 0;
}

int LuaEngine::handleTableViewEvent(HandlerType type, ObjectScriptData* data)
{
    Ref* cell = nullptr;
    if (isIn(type, HandlerType::TABLECELL_TOUCHED, HandlerType::TABLECELL_WILL_RECYCLE)) {
        // Two steps: data->value is the table view's record, and that record's own value is the
        // cell. Types outside this inner range skip the step, so their record is never read.
        cell = static_cast<Ref*>(static_cast<const TableViewEventData*>(data->value)->value);
        if (!cell)
            return 0;
    }
    const int handler = handlerOf(data->nativeObject, type);
    if (handler == 0)
        return 0;
    m_stack->pushObject(data->nativeObject, "gx.TableView");
    // The check above has already turned away cell events without a cell, so null here means a
    // type that has none, and the script gets the table alone.
    if (!cell)
        return callHandler(handler, 1);
    m_stack->pushObject(cell, "gx.TableViewCell");
    return callHandler(handler, 2);
}

int LuaEngine::handleArmatureEvent(ObjectScriptData* data)
{
    const auto* armatureData = static_cast<const ArmatureScriptEventData*>(data->value);
    if (!armatureData->eventData)
        return 0;
    const int handler = handlerOf(data->nativeObject, HandlerType::ARMATURE_EVENT);
    if (handler == 0)
        return 0;
    // eventType decides what the untyped eventData points at, so the sender must set them as a
    // pair. The script gets (armature, movement type, movement id), (bone, event name, origin
    // frame, current frame) or (progress); an unknown type pushes nothing and makes no call.
    switch (armatureData->eventType) {
    case ArmatureScriptEventData::kMovementEvent: {
        const auto* movement = static_cast<const ArmatureMovementData*>(armatureData->eventData);
        m_stack->pushObject(movement->armature, "gxs.Armature");
        m_stack->pushInt(movement->movementType);
        m_stack->pushString(movement->movementID.data(), static_cast<int>(movement->movementID.size()));
        callHandler(handler, 3);
        break;
    }
    case ArmatureScriptEventData::kFrameEvent: {
        const auto* frame = static_cast<const ArmatureFrameData*>(armatureData->eventData);
        m_stack->pushObject(frame->bone, "gxs.Bone");
        m_stack->pushString(frame->frameEventName.data(), static_cast<int>(frame->frameEventName.size()));
        m_stack->pushInt(frame->originFrameIndex);
        m_stack->pushInt(frame->currentFrameIndex);
        callHandler(handler, 4);
        break;
    }
    case ArmatureScriptEventData::kAsyncLoadProgress:
        m_stack->pushFloat(*static_cast<const float*>(armatureData->eventData));
        callHandler(handler, 1);
        break;
    default:
        break;
    }
    // The armature's senders read no answer.
    return 0;
}

// The type selects the cast of data->value, as in sendEvent. The order of arguments is fixed for
// each type and scripts depend on it: the event comes first for acceleration but last for keys and
// touches.
int LuaEngine::handleListenerEvent(HandlerType type, ObjectScriptData* data)
{
    lua_State* L = m_stack->getLuaState();
    if (type == HandlerType::EVENT_ACC) {
        const auto* accData = static_cast<const ListenerAccelerationData*>(data->value);
        if (!accData->acceleration)
            return 0;
        const int handler = handlerOf(data->nativeObject, type);
        if (handler == 0)
            return 0;
        m_stack->pushObject(accData->event, "gx.Event");
        lua_pushnumber(L, accData->acceleration->x);
        lua_pushnumber(L, accData->acceleration->y);
        lua_pushnumber(L, accData->acceleration->z);
        lua_pushnumber(L, accData->acceleration->timestamp);
        return callHandler(handler, 5);
    }
    if (type == HandlerType::EVENT_CUSTOM) {
        const int handler = handlerOf(data->nativeObject, type);
        if (handler == 0)
            return 0;
        // Here value is the event itself and not a record holding one, so it must have been stored
        // as an Event*.
        m_stack->pushObject(static_cast<Event*>(data->value), "gx.EventCustom");
        return callHandler(handler, 1);
    }
    if (isIn(type, HandlerType::EVENT_KEYBOARD_PRESSED, HandlerType::EVENT_KEYBOARD_RELEASED)) {
        const auto* keyData = static_cast<const ListenerKeyboardData*>(data->value);
        const int handler = handlerOf(data->nativeObject, type);
        if (handler == 0)
            return 0;
        m_stack->pushInt(keyData->keyCode);
        m_stack->pushObject(keyData->event, "gx.Event");
        return callHandler(handler, 2);
    }
    if (isIn(type, HandlerType::EVENT_TOUCH_BEGAN, HandlerType::EVENT_TOUCH_CANCELLED)) {
        const auto* touchData = static_cast<const ListenerTouchData*>(data->value);
        // Both are needed because both are pushed; a record lacking either calls no handler.
        if (!touchData->touch || !touchData->event)
            return 0;
        const int handler = handlerOf(data->nativeObject, type);
        if (handler == 0)
            return 0;
        m_stack->pushObject(touchData->touch, "gx.Touch");
        m_stack->pushObject(touchData->event, "gx.Event");
        return callHandler(handler, 2);
    }
    if (isIn(type, HandlerType::EVENT_TOUCHES_BEGAN, HandlerType::EVENT_TOUCHES_CANCELLED)) {
        const auto* touchesData = static_cast<const ListenerTouchesData*>(data->value);
        if (!touchesData->event || touchesData->touches.empty())
            return 0;
        const int handler = handlerOf(data->nativeObject, type);
        if (handler == 0)
            return 0;
        // Unlike the flat table of handleTouchesEvent, this one holds the touch objects
        // themselves, one entry each. Null touches are skipped without a hole, so the script can
        // walk it from 1 to its length.
        m_stack->pushWith([touchesData](lua_State* L) {
            lua_newtable(L); // stack: touches
            int index = 1;
            for (Touch* touch : touchesData->touches) {
                if (!touch)
                    continue;
                toluafix_push_object(L, touch, "gx.Touch"); // stack: touches, touch
                lua_rawseti(L, -2, index++);
            }
        });
        m_stack->pushObject(touchesData->event, "gx.Event"); // stack: touches, event
        return callHandler(handler, 2);
    }
    if (isIn(type, HandlerType::EVENT_MOUSE_DOWN, HandlerType::EVENT_MOUSE_SCROLL)) {
        const auto* mouseData = static_cast<const ListenerMouseData*>(data->value);
        if (!mouseData->event)
            return 0;
        const int handler = handlerOf(data->nativeObject, type);
        if (handler == 0)
            return 0;
        // The event is the one argument for each mouse type, so the script reads the details from
        // it.
        m_stack->pushObject(mouseData->event, "gx.Event");
        return callHandler(handler, 1);
    }
    return 0;
}

// The answers go to the callback, run through executeFunctionWithCallback. The early returns give
// 0 without running it, so the caller must have its defaults in place beforehand.
int LuaEngine::handleEventWithResult(HandlerType type, ObjectScriptData* data, int numResults,
                                     const ResultCallback& callback)
{
    if (!data || !data->nativeObject || !data->value || numResults <= 0)
        return 0;
    if (!isIn(type, HandlerType::TABLECELL_SIZE_FOR_INDEX, HandlerType::TABLEVIEW_NUMS_OF_CELLS))
        return 0;
    const auto* tableData = static_cast<const TableViewEventData*>(data->value);
    const auto* index = static_cast<const std::ptrdiff_t*>(tableData->value);
    // The count of cells concerns the whole table and needs no index; the other types cannot be
    // asked without one, and the pointer is read further down.
    if (type != HandlerType::TABLEVIEW_NUMS_OF_CELLS && !index)
        return 0;
    const int handler = handlerOf(data->nativeObject, type);
    if (handler == 0)
        return 0;
    m_stack->pushObject(data->nativeObject, "gx.TableView");
    // Asked with the table alone and answered with one value. This return must come before the
    // index is read, which may be null for this type.
    if (type == HandlerType::TABLEVIEW_NUMS_OF_CELLS)
        return m_stack->executeFunctionWithCallback(handler, 1, 1, callback);
    // The index is passed on unchanged, with no shift to Lua's counting from 1: the script sees
    // the same number as the engine.
    lua_pushnumber(m_stack->getLuaState(), static_cast<lua_Number>(*index));
    // Size answers (width, height); the cell answer is one value. The count asked for is only checked.
    const int results = type == HandlerType::TABLECELL_SIZE_FOR_INDEX ? 2 : 1;
    return m_stack->executeFunctionWithCallback(handler, 2, results, callback);
}

} // namespace gx
