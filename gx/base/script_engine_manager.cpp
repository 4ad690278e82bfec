/*
 * Routes node, action and assert events to one installed script engine, which the manager owns and
 * deletes. The static senders look the engine up on each call and return false when there is none,
 * so callers need no check of their own. Event data is built on the stack and passed by pointer,
 * so it is valid only until sendEvent returns.
 */
#include "gx/base/script_engine_manager.h"

#include "gx/base/log.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"

namespace gx {

namespace {

ScriptEngineManager* s_instance = nullptr;

ScriptEngineProtocol* currentEngine()
{
    // Reads the instance without creating it, so sending an event never brings a manager into
    // being.
    return s_instance ? s_instance->getScriptEngine() : nullptr;
}

int sendNodeEventTo(ScriptEngineProtocol* engine, Node* node, int action)
{
    NodeEventData data{node, &action};
    ScriptEvent event{kNodeEvent, &data};
    return engine->sendEvent(&event);
}

} // namespace

ScriptEngineManager* ScriptEngineManager::getInstance()
{
    if (!s_instance)
        s_instance = new ScriptEngineManager();
    return s_instance;
}

void ScriptEngineManager::destroyInstance()
{
    delete s_instance;
    // Cleared only after the delete, so a getInstance call during engine teardown gets the dying
    // manager, not a second one.
    s_instance = nullptr;
}

ScriptEngineManager::~ScriptEngineManager()
{
    removeScriptEngine();
}

void ScriptEngineManager::setScriptEngine(ScriptEngineProtocol* engine)
{
    // Without this check, reinstalling the current engine would delete it and then store the
    // dangling pointer.
    if (engine == m_scriptEngine)
        return;
    removeScriptEngine();
    m_scriptEngine = engine;
    // The engine runs on the thread that installs it.
    if (engine)
        detail::setMainThread();
}

void ScriptEngineManager::removeScriptEngine()
{
    // Objects destroyed by the engine's own teardown must not call back into it.
    ScriptEngineProtocol* engine = m_scriptEngine;
    m_scriptEngine = nullptr;
    delete engine;
}

bool ScriptEngineManager::sendNodeEvent(Node* node, int action)
{
    ScriptEngineProtocol* engine = currentEngine();
    if (!engine)
        return false;
    // The engine's result is dropped: true means only that an engine was there.
    sendNodeEventTo(engine, node, action);
    return true;
}

bool ScriptEngineManager::sendNodeEventUnlessFromScript(Node* node, int action)
{
    ScriptEngineProtocol* engine = currentEngine();
    if (!engine)
        return false;
    if (engine->isCalledFromScript()) {
        // The flag is used up here: with it set, a first call returns false and a second reaches
        // the engine.
        engine->setCalledFromScript(false);
        return false;
    }
    return sendNodeEventTo(engine, node, action) != 0;
}

bool ScriptEngineManager::sendNodeEventChecked(Node* node, int action)
{
    ScriptEngineProtocol* engine = currentEngine();
    // Unlike sendNodeEventUnlessFromScript, this leaves the flag set.
    if (!engine || engine->isCalledFromScript())
        return false;
    return sendNodeEventTo(engine, node, action) != 0;
}

bool ScriptEngineManager::sendActionEvent(Action* action, int eventType, void* param)
{
    ScriptEngineProtocol* engine = currentEngine();
    if (!engine)
        return false;
    ActionEventData data{action, &eventType, param};
    ScriptEvent event{kScriptActionEvent, &data};
    return engine->sendEvent(&event) != 0;
}

bool ScriptEngineManager::sendAssert(const char* message)
{
    ScriptEngineProtocol* engine = currentEngine();
    return engine && engine->handleAssert(message);
}

void ScriptEngineManager::removePlainObject(const void* object, const char* typeName)
{
    // The thread test comes first because the engine pointer is read without a lock.
    if (!object || !detail::isMainThread())
        return;
    if (ScriptEngineProtocol* engine = currentEngine())
        engine->removePlainObject(object, typeName);
}

} // namespace gx
