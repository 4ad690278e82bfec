#pragma once
// Records the engine sends to the script engine: an event kind and the kind's data.

#include <vector>

namespace gx {

class Action;
class Event;
class Node;
class Ref;
class Touch;

/** Kinds of script events; the numbers are shared with the script host. */
enum ScriptEventType : int
{
    kNodeEvent = 0,
    kMenuClickedEvent = 1,
    kCallFuncEvent = 2,
    kScheduleEvent = 3,
    kTouchEvent = 4,
    kTouchesEvent = 5,
    kKeypadEvent = 6,
    kAccelerometerEvent = 7,
    kControlEvent = 8,
    kCommonEvent = 9,
    kComponentEvent = 10,
    kRestartGame = 11,
    kScriptActionEvent = 12,
};

/** Node action codes carried by node events. */
enum NodeAction : int
{
    kNodeOnEnter = 0,
    kNodeOnExit = 1,
    kNodeOnEnterTransitionDidFinish = 2,
    kNodeOnExitTransitionDidStart = 3,
    kNodeOnCleanup = 4,
};

/** One event for the script engine; the data lives on the sender's stack during the send. */
struct ScriptEvent
{
    ScriptEventType type;
    void* data;
};

/** Component action codes carried by component events (kind 10, data gx::ObjectScriptData: the component and
 *  a pointer to the code). */
enum ComponentAction : int
{
    kComponentOnEnter = 0,
    kComponentOnExit = 1,
    kComponentOnAdd = 2,
    kComponentOnRemove = 3,
    kComponentOnUpdate = 4,
};

/** Data of a node event (kind 0). */
struct NodeEventData
{
    Node* node;
    int* action;
};

/** Data of a schedule tick (kind 3). */
struct ScheduleEventData
{
    int handler;
    float elapse;
    Node* node;
};

/**
 * Data of menu clicks (kind 1: the item, no value), call-funcs (kind 2: the action, its target node or null),
 * accelerometer samples (kind 7: the layer, a gx::Acceleration*), control events (kind 8: the control, a
 * pointer to the int event mask) and component events (kind 10: the component, a pointer to the int action); also the record LuaEngine::handleEvent reads. The object is the one the
 * handler is registered on.
 */
struct ObjectScriptData
{
    explicit ObjectScriptData(Ref* object, void* data = nullptr) : nativeObject(object), value(data) {}

    Ref* nativeObject;
    void* value;
};

/** Touch phases of layer touch events (kinds 4 and 5). */
enum LayerTouchAction : int
{
    kLayerTouchBegan = 0,
    kLayerTouchMoved = 1,
    kLayerTouchEnded = 2,
    kLayerTouchCancelled = 3,
};

/** Data of a layer's single-touch event (kind 4). */
struct LayerTouchScriptData
{
    int actionType;
    Ref* nativeObject;
    Touch* touch;
    Event* event;
};

/** Data of a layer's multi-touch event (kind 5); the touches stay the sender's. */
struct LayerTouchesScriptData
{
    int actionType;
    Ref* nativeObject;
    const std::vector<Touch*>& touches;
    Event* event;
};

/** Data of a layer's key release (kind 6): a gx::EventKeyboard key code. */
struct LayerKeypadScriptData
{
    int keyCode;
    Ref* nativeObject;
};

/** Data of a common event (kind 9), sent by objects that already hold the handler id. */
struct CommonScriptData
{
    /** Room of each text, terminator included; longer texts are cut. */
    static constexpr int kTextSize = 64;

    /** Copies both texts (null ones as empty); an empty class name means the source's own class, else "gx.Ref". */
    CommonScriptData(int handlerId, const char* name, Ref* source = nullptr, const char* sourceClassName = nullptr);

    int handler;
    char eventName[kTextSize];
    Ref* eventSource;
    char eventSourceClassName[kTextSize];
};

/** Data of an action event (kind 12). */
struct ActionEventData
{
    Action* action;
    int* eventType;
    void* param;
};

} // namespace gx
