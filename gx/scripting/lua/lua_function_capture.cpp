#include "gx/scripting/lua/lua_function_capture.h"

#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"
#include "gx/scripting/lua/tolua_fix.h"

#include <lua.hpp>
#include <tolua++.h>

namespace gx {

namespace {

constexpr const char kFunctionType[] = "LUA_FUNCTION";

void checkFunction(lua_State* L, int index, const char* cName, LuaErrorText typeText)
{
    tolua_Error error{};
    if (!toluafix_isfunction(L, index, kFunctionType, 0, &error))
        luaBindingError(L, typeText, cName, &error);
}

} // namespace

int luaCaptureFunction(lua_State* L, int index, const char* cName, LuaErrorText typeText)
{
    checkFunction(L, index, cName, typeText);
    return toluafix_ref_function(L, index, 0);
}

int luaCaptureObjectHandler(lua_State* L, int index, const char* cName, void* object,
                            ScriptHandlerMgr::HandlerType type, LuaErrorText typeText)
{
    checkFunction(L, index, cName, typeText);
    // The registry refuses a null object: no id is taken that nobody would release.
    if (!object)
        return 0;
    const int handler = toluafix_ref_function(L, index, 0);
    ScriptHandlerMgr::getInstance()->addObjectHandler(object, handler, type);
    return handler;
}

int luaCaptureCustomHandler(lua_State* L, int index, const char* cName, void* object, LuaErrorText typeText)
{
    checkFunction(L, index, cName, typeText);
    if (!object)
        return 0;
    const int handler = toluafix_ref_function(L, index, 0);
    const auto type = ScriptHandlerMgr::getInstance()->addCustomHandler(object, handler);
    if (static_cast<int>(type) < 0) {
        // No custom type left: the id would have no owner.
        toluafix_remove_function_by_refid(L, handler);
        return 0;
    }
    return handler;
}

int luaDispatchObjectEvent(ScriptHandlerMgr::HandlerType type, ObjectScriptData* data)
{
    LuaEngine* engine = LuaEngine::getExistingInstance();
    return engine ? engine->handleEvent(type, data) : 0;
}

LuaStack* luaCurrentStack()
{
    LuaEngine* engine = LuaEngine::getExistingInstance();
    return engine ? engine->getLuaStack() : nullptr;
}

void luaReleaseHandler(int handler)
{
    if (handler == 0)
        return;
    if (LuaEngine* engine = LuaEngine::getExistingInstance())
        engine->removeScriptHandler(handler);
}

namespace detail {

int luaCallHandlerOn(LuaStack* stack, int handler, int numArgs)
{
    return stack->executeFunctionByHandler(handler, numArgs);
}

int luaPushArguments(LuaStack* stack, int (*push)(void* pushArgs, LuaStack& stack), void* pushArgs)
{
    int numArgs = 0;
    if (stack->guardedPush([&](lua_State*) { numArgs = push(pushArgs, *stack); }) < 0)
        return -1;
    return numArgs;
}

} // namespace detail

} // namespace gx
