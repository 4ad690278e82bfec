#pragma once
// Lua functions handed to bindings: capture under a handler id, the owners that release it, and calls by id that
// fetch the engine's current stack when they run (no callback keeps a Lua state).

#include "gx/scripting/lua/lua_binding_checks.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"

#include <type_traits>

struct lua_State;

namespace gx {

class LuaStack;
struct ObjectScriptData;

/**
 * Stores the function at index under a fresh handler id and returns the id; a non-function raises the binding's
 * typeText naming "[not function]" as the expected type. The caller gives the id its one owner.
 */
int luaCaptureFunction(lua_State* L, int index, const char* cName,
                       LuaErrorText typeText = LuaErrorText::TypeMismatch);

/**
 * Ways A and B: captures the function as the object's handler of that type, releasing the one it replaces. The
 * engine reaches it by an event naming the object (A) or through luaDispatchObjectEvent from the source's callback
 * (B). 0 and nothing captured for a null object.
 */
int luaCaptureObjectHandler(lua_State* L, int index, const char* cName, void* object,
                            ScriptHandlerMgr::HandlerType type, LuaErrorText typeText = LuaErrorText::TypeMismatch);

/**
 * Way D: captures the function under a fresh custom type of the object, so that it dies with the object; every
 * call adds one. The id (used with luaCallHandler, way C); 0 and nothing captured for a null object or one with no
 * custom type left.
 */
int luaCaptureCustomHandler(lua_State* L, int index, const char* cName, void* object,
                            LuaErrorText typeText = LuaErrorText::TypeMismatch);

/** Way B, engine side: the current Lua engine's handleEvent; 0 when there is no engine. */
int luaDispatchObjectEvent(ScriptHandlerMgr::HandlerType type, ObjectScriptData* data);

/** The current Lua engine's stack, fetched at call time; null when there is no engine. */
LuaStack* luaCurrentStack();

/**
 * Way C: on the current engine's stack, pushArgs(stack) pushes the arguments and returns their count, then the
 * handler runs; its integer result. 0 without an engine (nothing pushed). The arguments are made in a protected call
 * (LuaStack::guarded): after an error there (reported as any script error) the handler is not called, and 0.
 */
template <typename PushArgs>
int luaCallHandler(int handler, PushArgs&& pushArgs);

/** Releases a handler id through the current engine (no engine: nothing to release). */
void luaReleaseHandler(int handler);

/** Owns a one-shot handler id for a scope: released when the scope ends, also when a Lua error unwinds it. */
class ScopedLuaHandler
{
public:
    explicit ScopedLuaHandler(int handler) : m_handler(handler) {}
    ~ScopedLuaHandler() { luaReleaseHandler(m_handler); }
    ScopedLuaHandler(const ScopedLuaHandler&) = delete;
    ScopedLuaHandler& operator=(const ScopedLuaHandler&) = delete;

    int get() const { return m_handler; }
    /** Hands the id to another owner: the scope no longer releases it. */
    int release()
    {
        const int handler = m_handler;
        m_handler = 0;
        return handler;
    }

private:
    int m_handler;
};

namespace detail {
int luaCallHandlerOn(LuaStack* stack, int handler, int numArgs);
/** push(pushArgs, stack) in a protected call: the count it answered, or -1 after an error (nothing pushed). */
int luaPushArguments(LuaStack* stack, int (*push)(void* pushArgs, LuaStack& stack), void* pushArgs);
} // namespace detail

template <typename PushArgs>
int luaCallHandler(int handler, PushArgs&& pushArgs)
{
    LuaStack* stack = luaCurrentStack();
    if (!stack)
        return 0;
    using Callable = std::remove_reference_t<PushArgs>;
    const int numArgs = detail::luaPushArguments(
        stack, [](void* callable, LuaStack& on) { return (*static_cast<Callable*>(callable))(on); },
        const_cast<void*>(static_cast<const void*>(&pushArgs)));
    return numArgs < 0 ? 0 : detail::luaCallHandlerOn(stack, handler, numArgs);
}

} // namespace gx
