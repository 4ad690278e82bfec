#pragma once
// The interface through which the engine core reaches its one script engine.

#include <string>

namespace gx {

class Ref;
struct ScriptEvent;

/** Implemented by the script host; the core holds one through gx::ScriptEngineManager. */
class ScriptEngineProtocol
{
public:
    virtual ~ScriptEngineProtocol() = default;

    /** 1 for the Lua engine; 0 for none. */
    virtual int getScriptType() { return 0; }
    /** Forgets the object's script-side registry entries and handlers. */
    virtual void removeScriptObject(Ref* object) = 0;
    /** Cuts scripts off an object whose destruction begins: its userdata goes dead and it is never pushed again;
     *  its handlers stay until removeScriptObject. Nothing in the base. */
    virtual void detachScriptObject(Ref*) {}
    /** Cuts scripts off an object that is not reference-counted and is being deleted (typeName: typeid(T).name()
     *  of the class it is pushed as). Nothing in the base. */
    virtual void removePlainObject(const void*, const char*) {}
    /** Releases the script function registered under the handler id. */
    virtual void removeScriptHandler(int handler) = 0;
    /** Stores the handler's function again under a fresh id and returns it, so two owners can each release one;
     *  -1 when the id holds no function. The base answer is 0. */
    virtual int reallocateScriptHandler(int) { return 0; }
    /** Compiles and runs a chunk; its integer result, 0 on error. */
    virtual int executeString(const char* code) = 0;
    /** Runs a script file; its integer result, 0 when missing or failing. */
    virtual int executeScriptFile(const char* filename) = 0;
    /** Calls a global function without arguments; its integer result, 0 when missing or failing. */
    virtual int executeGlobalFunction(const char* name) = 0;
    /** Calls a global function with two integers; -1 without calling when it is not a function. */
    virtual int executeGlobalFunction(const char* name, int a, int b) = 0;
    /** Delivers a script event; 0 when not handled. */
    virtual int sendEvent(ScriptEvent* event) = 0;
    /** Offers a failed engine check to the script side; true when it took the message. */
    virtual bool handleAssert(const char* message) = 0;

    /** Whether the current call came from a script; the base answer is always false. */
    virtual bool isCalledFromScript() { return false; }
    virtual void setCalledFromScript(bool) {}

    /** Hands configuration text of a kind (1: a studio scene's trigger definitions as JSON) to the scripts;
     *  whether they took it. */
    virtual bool parseConfig(int configType, const std::string& text) = 0;
};

} // namespace gx
