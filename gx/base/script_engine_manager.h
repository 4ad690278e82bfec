#pragma once
// The holder of the current script engine and the senders the core uses to reach it.

namespace gx {

class Action;
class Node;
class ScriptEngineProtocol;

/** Singleton owning the installed script engine (none at creation). */
class ScriptEngineManager
{
public:
    /** The singleton, created on first use without an engine. */
    static ScriptEngineManager* getInstance();
    /** Deletes the installed engine and the singleton. */
    static void destroyInstance();

    /** The installed engine, or null. */
    ScriptEngineProtocol* getScriptEngine() const { return m_scriptEngine; }
    /** Installs an engine (owned), deleting a different previous one. */
    void setScriptEngine(ScriptEngineProtocol* engine);
    /** Deletes the installed engine, if any. */
    void removeScriptEngine();

    /** Sends a node event (kind 0); false without an engine. */
    static bool sendNodeEvent(Node* node, int action);
    /** Sends a node event unless the current call came from a script (clearing that state). */
    static bool sendNodeEventUnlessFromScript(Node* node, int action);
    /** Sends a node event unless the current call came from a script; reports whether it was handled. */
    static bool sendNodeEventChecked(Node* node, int action);
    /** Sends an action event (kind 12); whether it was handled. */
    static bool sendActionEvent(Action* action, int eventType, void* param);
    /** Offers a failed check to the engine; true when the engine took it. */
    static bool sendAssert(const char* message);
    /** Tells the engine that an object scripts may hold, not reference-counted, is being deleted; typeName is
     *  typeid(T).name() of the class it is pushed as. Ignored off the main thread, where scripts never run. */
    static void removePlainObject(const void* object, const char* typeName);

private:
    ScriptEngineManager() = default;
    ~ScriptEngineManager();

    ScriptEngineProtocol* m_scriptEngine = nullptr;
};

} // namespace gx
