#pragma once
// gx::LuaStack: the process's Lua state, its package path and loader, and every protected call into Lua.

#include "gx/base/ref.h"
#include "gx/scripting/lua/lua_value.h"

#include <functional>
#include <string>
#include <type_traits>

struct lua_State;

namespace gx {

class __Array;

/** While set, the script loader finds module files stored without ".lua" (dots kept, a leading "gx." dropped). */
extern bool luaLoadWithoutExtension;

/**
 * Owns one Lua state. Every call into Lua is one protected call that installs the global "__G__TRACKBACK__" as
 * message handler, so Lua errors end there and never reach native code; when the script defines none, the error
 * and its traceback are logged ("Lua error: ..."), as are chunks that do not compile. Calls from native code nest
 * a bounded number of levels deep, and one outermost call makes a bounded number of calls inside its nested calls:
 * past either limit the first call fails as a Lua error and the later ones, until the outermost call returns, fail
 * quietly. The engine's own uses of the state run in protected calls too, with the collector held (see guarded and
 * guardedPush): a finalizer's error must neither stop the process nor unwind the engine; held off, finalizers run in
 * script calls, whose errors they become.
 */
class LuaStack : public Ref
{
public:
    /** Signature of a Lua C function (lua_CFunction). */
    using CFunction = int (*)(lua_State*);

    /** Adds a function that registers script modules into every state opened after this call, in the order added
     *  (the host links no module itself: the bindings library or the application adds them); a function added
     *  twice runs once. Main thread only. */
    static void addModuleRegistration(CFunction registration);

    /** A new stack with an opened state, autoreleased; null when it cannot be built. */
    static LuaStack* create();
    /** Closes the state. */
    ~LuaStack() override;

    /** Opens the state and its libraries, silences print, runs the module registrations, installs the loader and
     *  empties package.path and package.cpath; false when no state can be opened. */
    bool init();
    /** The Lua state. */
    lua_State* getLuaState() const { return m_state; }

    /** package.path = "". */
    virtual void setSearchPathEmpty();
    /** Appends ";" + directory + "/?.lua" to package.path, so later directories are searched later. */
    virtual void addSearchPath(const char* path);
    /** Inserts the loader at package.loaders[2]; nothing for null. */
    virtual void addLuaLoader(CFunction loader);
    /** Forgets a loaded module and requires it again; 1 for a null or empty name. */
    virtual int reload(const char* moduleName);
    /** Cuts the object's userdata off from scripts (it is being destroyed). */
    virtual void removeScriptObjectByObject(Ref* object);
    /** Cuts the userdata of an object that is not reference-counted off from scripts (it is being deleted);
     *  typeName is typeid(T).name() of the class it is pushed as. */
    void removePlainObject(const void* object, const char* typeName);
    /** Forgets the function stored under the handler id. */
    virtual void removeScriptHandler(int handler);
    /** Stores the handler's function again under a fresh id, which is returned; -1 when the id holds none. */
    virtual int reallocateScriptHandler(int handler);
    /** Compiles and runs a chunk; its integer result, 0 on error. */
    virtual int executeString(const char* code);
    /** Runs a script file ("x.lua", "x.luac" and "x" all try x.lua first, then x); its integer result, 0 when the
     *  file is missing, empty or does not compile. */
    virtual int executeScriptFile(const char* filename);
    /** Calls a global function without arguments; its integer result, 0 when it is not a function or fails. */
    virtual int executeGlobalFunction(const char* functionName);
    /** Clears the Lua stack; while a function runs on the state (a binding calling back), leaves it alone. */
    virtual void clean();
    /** Pushes a Lua integer. */
    virtual void pushInt(int value);
    /** Pushes a Lua number. */
    virtual void pushFloat(float value);
    /** Pushes a Lua number. */
    virtual void pushLong(long value);
    /** Pushes a Lua boolean. */
    virtual void pushBoolean(bool value);
    /** Pushes the text, or nil for null. */
    virtual void pushString(const char* value);
    /** Pushes exactly length bytes. */
    virtual void pushString(const char* value, int length);
    /** Pushes nil. */
    virtual void pushNil();
    /** Pushes the engine object as userdata of its own registered class (typeName when it has none); nil for null. */
    virtual void pushObject(Ref* object, const char* typeName);
    /** Pushes the value as the matching Lua value; tables recursively. */
    virtual void pushLuaValue(const LuaValue& value);
    /** Pushes a table with the dictionary's entries, filled in key order. */
    virtual void pushLuaValueDict(const LuaValueDict& dict);
    /** Pushes a table with the array's elements at 1, 2, 3, ... */
    virtual void pushLuaValueArray(const LuaValueArray& array);
    /** Pushes the function stored under the handler id; false (nothing left pushed) when there is none. */
    virtual bool pushFunctionByHandler(int handler);
    /** Calls the function below its numArgs arguments; its integer result, 0 when it is not a function or fails. */
    virtual int executeFunction(int numArgs);
    /** Calls the handler's function with the numArgs arguments on the stack; its integer result, 0 without a
     *  function. Afterwards the stack is empty at top level; inside a Lua call (a binding running a callback)
     *  it is back to what it was below the arguments, so the binding keeps its own slots. */
    virtual int executeFunctionByHandler(int handler, int numArgs);
    /** Calls the handler's function for numResults results and appends them, the last first, as __Bool, __Double,
     *  __String or the engine object; other results are skipped. 1 when called (or no function), else 0. The
     *  stack ends below the arguments. */
    virtual int executeFunctionReturnArray(int handler, int numArgs, int numResults, __Array& resultArray);
    /** Calls the handler's function for numResults results and hands them, on top of the stack, to the callback
     *  (state, numResults). 1 when called (or no function), else 0. The stack ends below the arguments. */
    virtual int executeFunctionWithCallback(int handler, int numArgs, int numResults,
                                            const std::function<void(lua_State*, int)>& callback);
    /** A protected call of the function below its numArgs arguments with no message handler, counted and limited
     *  in depth as every call through this stack; the Lua status, the results or the error message left on top. */
    int callWithoutHandler(int numArgs, int numResults);
    /** During a Lua call, raises "ASSERT FAILED ON LUA EXECUTE: <message>" there; false when no call runs. */
    virtual bool handleAssert(const char* message);

    /**
     * Runs work(L), the engine's own use of the state, in a protected call with the collector held, so no finalizer
     * runs in it: an error raised inside it (a metamethod, an engine assertion, memory) is a script error like any
     * other (reported as a failing call's, counted) and unwinds no engine code, however deep the engine is or
     * however it got here (a destructor, a frame outside every script call). The numArgs values on top of the stack
     * are work's own (its indices 1 to numArgs) and leave this stack; what work leaves on its stack takes their
     * place. The count of values it left, or -1 after an error, when none is left. Work makes no script call.
     */
    template <class Work>
    int guarded(int numArgs, Work&& work) const
    {
        return runGuarded(numArgs, thunk<Work>, const_cast<void*>(static_cast<const void*>(&work)), false);
    }
    /** As guarded, for work that only reads the state and pushes onto its own stack (stopped half-way, it changed
     *  nothing): the engine's frequent pushes run with the collector at its own pace, since holding it would restart
     *  its pace at every push. Should a finalizer raise in one (reported as guarded reports), it runs once more with
     *  the collector held. */
    template <class Work>
    int guardedPush(Work&& work) const
    {
        return runGuarded(0, thunk<Work>, const_cast<void*>(static_cast<const void*>(&work)), true);
    }
    /** Pushes the one value push(L) makes, as guardedPush runs it; nil in its place after an error. */
    template <class Push>
    void pushWith(Push&& push)
    {
        if (guardedPush(push) < 0)
            pushNil();
    }

    /** Whether the last call through this stack (or the last chunk it compiled) failed; once a call that made
     *  nested calls returns, its own outcome is the one kept. */
    bool lastCallFailed() const { return m_lastCallFailed; }
    /** That failure's error message, without a traceback; empty after a success. */
    const std::string& lastError() const { return m_lastError; }

    /** Makes the script running now (or the next one to run) fail with the Lua error "interrupted": a stop request
     *  must not wait for a script stuck in a loop. Async-signal-safe; a loop the JIT compiled runs no hooks, so
     *  the caller keeps another way to end the process. */
    static void interruptScripts();
    /** Drops a pending interrupt (the stop it served is done). */
    static void clearInterrupt();

    /** The file the loader finds for a module along package.path (the first the file layer has); empty when
     *  there is none. */
    std::string findModule(const char* moduleName) const;

    /** package.loaders[2]: finds a module's file along package.path through the file layer and compiles it. */
    static int luaLoader(lua_State* L);
    /** Compiles the bytes (a UTF-8 byte-order mark skipped) as the chunk "@" + chunkName; the Lua load status. */
    static int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

protected:
    LuaStack() = default;

private:
    enum class CallOutcome
    {
        NoFunction,
        Failed,
        Called,
    };
    template <class Work>
    static void thunk(void* callable, lua_State* L)
    {
        (*static_cast<std::remove_reference_t<Work>*>(callable))(L);
    }
    // paced: a first run without the collector held (guardedPush).
    int runGuarded(int numArgs, void (*run)(void* work, lua_State* L), void* work, bool paced) const;
    // Runs the chunk load(L) makes (its Lua load status), or reports its compile error; its integer result.
    template <class Load>
    int runChunk(Load&& load)
    {
        using Callable = std::remove_reference_t<Load>;
        return runLoaded([](void* loader, lua_State* L) { return (*static_cast<Callable*>(loader))(L); }, &load);
    }
    int runLoaded(int (*load)(void* loader, lua_State* L), void* loader);
    // Every protected call: the function below its numArgs arguments runs with reportError as message handler. A
    // failure is counted and, unless the script's handler reported it, logged. Leaves the handler, then the results
    // or nothing; the status, with the error text (its traceback cut) in *error.
    int callReporting(int numArgs, int numResults, std::string* error) const;
    // Message handler of every protected call (upvalue 1: the stack): hands the error to the script's
    // "__G__TRACKBACK__", looked up at each error and run in a protected call of its own, and notes that it did;
    // without one, the error gets its traceback for the log.
    static int reportError(lua_State* L);
    // The functions and texts the calls push from the registry.
    void registerCallFunctions(lua_State* L);
    static void appendSearchPath(lua_State* L, const char* path);
    static void insertLoader(lua_State* L, CFunction loader);
    // Pushes the global function of that name: 1, or 0 (nothing pushed) when it is none.
    int pushGlobalFunction(const char* name);
    static void appendResults(lua_State* L, int numResults, __Array& resultArray);

    // Calls the handler's function under its numArgs arguments with the traceback handler, leaving the results
    // (or nothing, on failure) above whatever lay below the arguments, the handler possibly in between.
    CallOutcome callHandler(int handler, int numArgs, int numResults);
    // A script call: the function below its numArgs arguments, through callReporting, counted and limited in depth
    // (past the nesting limit a refusal runs in its place), its outcome kept as the last call's. Leaves the handler,
    // then the results (true) or nothing (false).
    bool protectedCall(int numArgs, int numResults);
    // Past the nesting limit, or past the limit of calls inside nested calls, replaces the function and its
    // arguments with a refusal that raises the error; the argument count left to call with. -1, with the error
    // message in their place, for a call refused quietly: the outermost call already reported that refusal.
    int refuseWhenPastLimits(int numArgs);
    // Hands the compile error on top of the stack (popped) to "__G__TRACKBACK__", or logs it.
    void reportCompileError();

    lua_State* m_state = nullptr;
    // Protected calls through this stack that are still running.
    int m_callFromLua = 0;
    // Since the outermost running call began: the calls made while two or more ran, and whether a call was
    // refused for each limit.
    int m_callsInsideNested = 0;
    bool m_refusedTooDeep = false;
    bool m_refusedFanOut = false;
    bool m_lastCallFailed = false;
    std::string m_lastError;
    // Set by reportError when the script's "__G__TRACKBACK__" took the error of the running call.
    mutable bool m_reportedByScript = false;
};

} // namespace gx
