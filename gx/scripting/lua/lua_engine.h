#pragma once
// gx::LuaEngine: the script engine the core talks to, forwarding to its one gx::LuaStack.

#include "gx/runtime/base/script_engine_protocol.h"

namespace gx {

class LuaStack;
class Node;

/**
 * The Lua implementation of ScriptEngineProtocol; a process-wide singleton. Replacing it (the launch does once,
 * after the update) closes the old Lua state; handler ids come from a process-wide counter, so ids of the old
 * state never name functions of the new one.
 */
class LuaEngine : public ScriptEngineProtocol
{
public:
    /** The singleton, created with a fresh Lua state on first use; null when no state can be opened. */
    static LuaEngine* getInstance();
    /** Releases the stack (closing its state) and clears the singleton. */
    ~LuaEngine() override;

    /** The engine's stack. */
    LuaStack* getLuaStack() const { return m_stack; }

    /** 1: Lua. */
    int getScriptType() override { return 1; }
    /** Cuts the dying object's userdata off from scripts. */
    void removeScriptObject(Ref* object) override;
    /** Forgets the function stored under the handler id. */
    void removeScriptHandler(int handler) override;
    /** Runs a chunk and cleans the stack; the chunk's integer result, 0 on error. */
    int executeString(const char* code) override;
    /** Calls a global without arguments and cleans the stack; its integer result, 0 when missing or failing. */
    int executeGlobalFunction(const char* name) override;
    /** Calls a global with two integers and cleans the stack; -1 without calling when it is not a function. */
    int executeGlobalFunction(const char* name, int a, int b) override;
    /** Delivers a script event; schedule ticks (kind 3) call their handler, other kinds answer 0 on this build. */
    int sendEvent(ScriptEvent* event) override;
    /** During a Lua call, turns the message into a Lua error there; false when no call runs. */
    bool handleAssert(const char* message) override;

    /** Appends a directory to package.path. */
    virtual void addSearchPath(const char* path);
    /** Requires a module again; 1 for a null or empty name. */
    virtual int reload(const char* moduleName);
    /** Calls the handler's function with the seconds; 0 for handler 0. The node is not used. */
    virtual int executeScheduleHandler(int handler, float seconds, Node* node);

private:
    LuaEngine() = default;
    bool init();

    LuaStack* m_stack = nullptr;
};

} // namespace gx
