#pragma once
// A script engine for tests: records every call it gets and answers as configured.

#include "gx/base/script_engine_protocol.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx {
class Action;
}

namespace gx::test {

/** Records calls made through gx::ScriptEngineProtocol; install with RecordingScriptEngine::install(). */
class RecordingScriptEngine : public ScriptEngineProtocol
{
public:
    /** Installs a fresh engine in the manager (which owns it) and returns it. */
    static RecordingScriptEngine* install();

    int getScriptType() override { return scriptType; }
    void removeScriptObject(Ref* object) override;
    void removePlainObject(const void* object, const char* typeName) override
    {
        removedPlainObjects.emplace_back(object, typeName);
    }
    void removeScriptHandler(int handler) override;
    int reallocateScriptHandler(int handler) override;
    int executeString(const char* code) override;
    int executeScriptFile(const char* filename) override;
    int executeGlobalFunction(const char* name) override;
    int executeGlobalFunction(const char* name, int a, int b) override;
    int sendEvent(ScriptEvent* event) override;
    bool handleAssert(const char* message) override;
    bool isCalledFromScript() override { return calledFromScript; }
    void setCalledFromScript(bool value) override { calledFromScript = value; }
    bool parseConfig(int configType, const std::string& text) override;

    struct Tick
    {
        int handler;
        float elapse;
    };

    /** An action event (kind 12): the action, its event kind and the update value offered. */
    struct ActionEvent
    {
        Action* action;
        int kind;
        float value;
    };

    /** A common event (kind 9): the handler id, the event name and the source. */
    struct CommonEvent
    {
        int handler;
        std::string name;
        Ref* source;
    };

    int scriptType = 1;
    bool calledFromScript = false;
    bool takeAsserts = false;
    int eventResult = 0;
    bool takeConfig = false;
    /** Answer of reallocateScriptHandler: this value plus the old id. */
    int reallocateOffset = 1000;

    std::vector<Ref*> removedObjects;
    /** Objects outside the Ref family that were freed, with their type names. */
    std::vector<std::pair<const void*, std::string>> removedPlainObjects;
    std::vector<int> removedHandlers;
    std::vector<int> reallocatedHandlers;
    std::vector<std::string> configs;
    std::vector<std::string> calls;
    std::vector<int> eventKinds;
    std::vector<Tick> ticks;
    std::vector<ActionEvent> actionEvents;
    std::vector<std::string> asserts;
    std::vector<CommonEvent> commonEvents;
    /** Runs after a common event is recorded, as a script handler would. */
    std::function<void(const CommonEvent&)> onCommonEvent;
};

} // namespace gx::test
