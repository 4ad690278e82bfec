/*
 * Appends the arguments of calls to the engine's public vectors and answers from its settable
 * fields or with 0. sendEvent also sorts three event types into typed records, copying names and
 * numbers out of the event's data so that a test can read them after the dispatch. Objects are
 * kept as bare pointers, without a retain, so a test can compare them but must not count on them
 * still being alive.
 */
#include "tests/support/base/recording_script_engine.h"

#include "gx/base/script_engine_manager.h"
#include "gx/base/script_event.h"

namespace gx::test {

RecordingScriptEngine* RecordingScriptEngine::install()
{
    auto* engine = new RecordingScriptEngine();
    ScriptEngineManager::getInstance()->setScriptEngine(engine);
    return engine;
}

void RecordingScriptEngine::removeScriptObject(Ref* object)
{
    removedObjects.push_back(object);
}

void RecordingScriptEngine::removeScriptHandler(int handler)
{
    removedHandlers.push_back(handler);
}

int RecordingScriptEngine::reallocateScriptHandler(int handler)
{
    reallocatedHandlers.push_back(handler);
    // With the default offset of 1000, handler 7 is answered with 1007.
    return handler + reallocateOffset;
}

int RecordingScriptEngine::executeString(const char* code)
{
    calls.push_back(std::string("executeString:") + code);
    return 0;
}

int RecordingScriptEngine::executeScriptFile(const char* filename)
{
    calls.push_back(std::string("executeScriptFile:") + filename);
    return 0;
}

bool RecordingScriptEngine::parseConfig(int configType, const std::string& text)
{
    configs.push_back(std::to_string(configType) + ":" + text);
    return takeConfig;
}

int RecordingScriptEngine::executeGlobalFunction(const char* name)
{
    calls.push_back(name);
    return 0;
}

int RecordingScriptEngine::executeGlobalFunction(const char* name, int a, int b)
{
    calls.push_back(std::string(name) + "(" + std::to_string(a) + "," + std::to_string(b) + ")");
    return 0;
}

int RecordingScriptEngine::sendEvent(ScriptEvent* event)
{
    // Recorded for every event, including types that no branch below handles.
    eventKinds.push_back(event->type);
    if (event->type == kScheduleEvent) {
        auto* data = static_cast<ScheduleEventData*>(event->data);
        ticks.push_back({data->handler, data->elapse});
    } else if (event->type == kCommonEvent) {
        auto* data = static_cast<CommonScriptData*>(event->data);
        commonEvents.push_back({data->handler, data->eventName, data->eventSource});
        if (onCommonEvent) {
            // The callback gets a copy because it may send another common event, which could grow
            // commonEvents and leave a reference to its last element dangling.
            const CommonEvent last = commonEvents.back();
            onCommonEvent(last);
        }
    } else if (event->type == kScriptActionEvent) {
        auto* data = static_cast<ActionEventData*>(event->data);
        // eventType and param are pointers, read here and stored by value; param has to point at a
        // float.
        actionEvents.push_back({data->action, *data->eventType, *static_cast<float*>(data->param)});
    }
    return eventResult;
}

bool RecordingScriptEngine::handleAssert(const char* message)
{
    asserts.push_back(message);
    return takeAsserts;
}

} // namespace gx::test
