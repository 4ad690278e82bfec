#pragma once
// Records the engine sends to the script engine: an event kind and the kind's data.

namespace gx {

class Node;
class Action;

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

/** Data of an action event (kind 12). */
struct ActionEventData
{
    Action* action;
    int* eventType;
    void* param;
};

} // namespace gx
