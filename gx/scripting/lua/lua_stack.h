#pragma once
// gx::LuaStack: the process's Lua state, its package path and loader, and every protected call into Lua.

#include "gx/runtime/base/ref.h"

struct lua_State;

namespace gx {

/** While set, the script loader finds module files stored without ".lua" (dots kept, a leading "gx." dropped). */
extern bool luaLoadWithoutExtension;

/**
 * Owns one Lua state. Every call into Lua goes through executeFunction, which installs the global
 * "__G__TRACKBACK__" as message handler, so Lua errors end there and never reach native code.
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
     *  empties package.path; false when no state can be opened. */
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
    /** Forgets the function stored under the handler id. */
    virtual void removeScriptHandler(int handler);
    /** Compiles and runs a chunk; its integer result, 0 on error. */
    virtual int executeString(const char* code);
    /** Calls a global function without arguments; its integer result, 0 when it is not a function or fails. */
    virtual int executeGlobalFunction(const char* functionName);
    /** Clears the Lua stack. */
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
    /** Pushes the function stored under the handler id; false (nothing left pushed) when there is none. */
    virtual bool pushFunctionByHandler(int handler);
    /** Calls the function below its numArgs arguments; its integer result, 0 when it is not a function or fails. */
    virtual int executeFunction(int numArgs);
    /** Calls the handler's function with the numArgs arguments on the stack, then clears the whole stack. */
    virtual int executeFunctionByHandler(int handler, int numArgs);
    /** During a Lua call, raises "ASSERT FAILED ON LUA EXECUTE: <message>" there; false when no call runs. */
    virtual bool handleAssert(const char* message);

    /** package.loaders[2]: finds a module's file along package.path through the file layer and compiles it. */
    static int luaLoader(lua_State* L);
    /** Compiles the bytes (a UTF-8 byte-order mark skipped) as the chunk "@" + chunkName; the Lua load status. */
    static int luaLoadBuffer(lua_State* L, const char* chunk, int chunkSize, const char* chunkName);

protected:
    LuaStack() = default;

private:
    lua_State* m_state = nullptr;
    // Protected calls through this stack that are still running.
    int m_callFromLua = 0;
};

} // namespace gx
