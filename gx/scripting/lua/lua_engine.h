#pragma once
// gx::LuaEngine: the script engine the core talks to, forwarding to its one gx::LuaStack, and the records that
// bindings hand to its handleEvent.

#include "gx/base/script_engine_protocol.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct lua_State;

namespace gx {

class Acceleration;
class Event;
class LuaStack;
class Node;
class NotificationCentre;
class Ref;
class Touch;
struct ObjectScriptData;

/** Value of types 23-28: the cell (a gx::Ref) for 23-26, a pointer to the std::ptrdiff_t cell index for 27
 *  and 28; not read for 21, 22 and 29. */
struct TableViewEventData
{
    explicit TableViewEventData(void* data = nullptr) : value(data) {}
    void* value;
};

/** Value of types 31-33: progress percent or error code. */
struct AssetsManagerScriptData
{
    explicit AssetsManagerScriptData(int number = 0) : value(number) {}
    int value;
};

/** Event data of an armature movement. */
struct ArmatureMovementData
{
    Ref* armature;
    int movementType;
    std::string movementID;
};

/** Event data of an armature frame event. */
struct ArmatureFrameData
{
    Ref* bone;
    std::string frameEventName;
    int originFrameIndex;
    int currentFrameIndex;
};

/** Value of type 35. */
struct ArmatureScriptEventData
{
    enum EventType : int
    {
        kMovementEvent = 0,
        kFrameEvent = 1,
        kAsyncLoadProgress = 2,
    };
    /** An ArmatureMovementData, an ArmatureFrameData or a float progress, by eventType. */
    int eventType;
    void* eventData;
};

/** Value of type 36. */
struct ListenerAccelerationData
{
    Acceleration* acceleration;
    Event* event;
};

/** Value of types 38 and 39. */
struct ListenerKeyboardData
{
    int keyCode;
    Event* event;
};

/** Value of types 40-43. */
struct ListenerTouchData
{
    Touch* touch;
    Event* event;
};

/** Value of types 44-47. */
struct ListenerTouchesData
{
    std::vector<Touch*> touches;
    Event* event;
};

/** Value of types 48-51. */
struct ListenerMouseData
{
    Event* event;
};

/**
 * The Lua implementation of ScriptEngineProtocol; a process-wide singleton. Replacing it (the launch does once,
 * after the update) closes the old Lua state; handler ids come from a process-wide counter, so ids of the old
 * state never name functions of the new one. Dispatches leave the stack empty at top level and, inside a Lua
 * call (a binding running engine code that sends an event), as they found it.
 */
class LuaEngine : public ScriptEngineProtocol
{
public:
    /** Reads the results of handleEventWithResult: (state, number of results on top of its stack). */
    using ResultCallback = std::function<void(lua_State*, int)>;

    /** The singleton, created with a fresh Lua state on first use; null when no state can be opened. */
    static LuaEngine* getInstance();
    /** The singleton when one exists; never creates it. */
    static LuaEngine* getExistingInstance();
    /** Releases the stack (closing its state) and clears the singleton. */
    ~LuaEngine() override;

    /** The engine's stack. */
    LuaStack* getLuaStack() const { return m_stack; }

    /** 1: Lua. */
    int getScriptType() override { return 1; }
    /** Cuts the dying object's userdata off from scripts and releases every handler registered for it. */
    void removeScriptObject(Ref* object) override;
    /** Cuts the userdata of an object whose destruction begins off from scripts; its handlers stay. */
    void detachScriptObject(Ref* object) override;
    /** Cuts the userdata of a deleted object that is not reference-counted off from scripts. */
    void removePlainObject(const void* object, const char* typeName) override;
    /** Forgets the function stored under the handler id. */
    void removeScriptHandler(int handler) override;
    /** Stores the handler's function under a fresh id and returns it; -1 when the id holds none. */
    int reallocateScriptHandler(int handler) override;
    /** Runs a chunk and cleans the stack; the chunk's integer result, 0 on error. */
    int executeString(const char* code) override;
    /** Runs a script file and cleans the stack; its integer result, 0 when missing or failing. */
    int executeScriptFile(const char* filename) override;
    /** Calls a global without arguments and cleans the stack; its integer result, 0 when missing or failing. */
    int executeGlobalFunction(const char* name) override;
    /** Calls a global with two integers and cleans the stack; -1 without calling when it is not a function. */
    int executeGlobalFunction(const char* name, int a, int b) override;
    /** Calls the Lua function registered for the event's object and kind (0-9) with the kind's arguments; its
     *  integer result, 0 when nothing was called. */
    int sendEvent(ScriptEvent* event) override;
    /** During a Lua call, turns the message into a Lua error there; false when no call runs. */
    bool handleAssert(const char* message) override;
    /** Calls the global "__onParseConfig" with (type, text); true when it answers non-zero. */
    bool parseConfig(int configType, const std::string& text) override;

    /** Appends a directory to package.path. */
    virtual void addSearchPath(const char* path);
    /** Inserts a loader at package.loaders[2]. */
    virtual void addLuaLoader(int (*loader)(lua_State*));
    /** Requires a module again; 1 for a null or empty name. */
    virtual int reload(const char* moduleName);
    /** Calls the handler of the centre's first observer of the name with the name; its integer result, 0 when
     *  there is no such handler (or no centre). */
    virtual int executeNotification(NotificationCentre* centre, const char* name);
    /** Calls the handler's function with the seconds; 0 for handler 0. The node is not used. */
    virtual int executeScheduleHandler(int handler, float seconds, Node* node);
    /** Calls the handler's function with the event name and, when there is one, the source object (as
     *  sourceClassName, "gx.Ref" when null); its integer result. */
    virtual int executeEvent(int handler, const char* eventName, Ref* source, const char* sourceClassName);
    /** Calls the function registered for (data's object, type) with the type's arguments (types 21-26, 31-33,
     *  35-51); its integer result, 0 when nothing was called. Armature events always answer 0. */
    virtual int handleEvent(ScriptHandlerMgr::HandlerType type, ObjectScriptData* data);
    /** Table-view data-source calls (types 27-29): calls the registered function for its fixed number of results
     *  (2 for 27, else 1) and hands them to the callback. 0 when nothing is registered or the call failed, else
     *  1 (also when the id holds no function any more). */
    virtual int handleEventWithResult(ScriptHandlerMgr::HandlerType type, ObjectScriptData* data, int numResults,
                                      const ResultCallback& callback);

private:
    LuaEngine() = default;
    bool init();

    // Pushes the global function of that name; false (nothing pushed) when it is none.
    bool pushGlobalFunction(const char* name);
    // Calls the handler with the numArgs values on top of the stack; the stack ends as executeFunctionByHandler
    // leaves it.
    int callHandler(int handler, int numArgs);
    int handleNodeEvent(void* data);
    int handleMenuClickedEvent(void* data);
    int handleCallFuncEvent(void* data);
    int handleTouchEvent(void* data);
    int handleTouchesEvent(void* data);
    int handleKeypadEvent(void* data);
    int handleAccelerometerEvent(void* data);
    int handleControlEvent(void* data);
    int handleCommonEvent(void* data);
    int handleTableViewEvent(ScriptHandlerMgr::HandlerType type, ObjectScriptData* data);
    int handleArmatureEvent(ObjectScriptData* data);
    int handleListenerEvent(ScriptHandlerMgr::HandlerType type, ObjectScriptData* data);

    LuaStack* m_stack = nullptr;
};

} // namespace gx
