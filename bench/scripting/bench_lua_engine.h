#pragma once
// The script benchmarks' Lua engine: every start-up module installed, the engine set as the script engine (so dying
// objects reach it) and taken down again at the end.

#include "gx/base/script_engine_manager.h"
#include "gx/director/director.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "gx/scripting/lua/lua_engine.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

namespace gx::bench {

struct BenchLuaEngine
{
    BenchLuaEngine()
    {
        Director::getInstance();
        registerLuaModules();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        engine = LuaEngine::getInstance();
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        stack = engine->getLuaStack();
        L = stack->getLuaState();
    }
    ~BenchLuaEngine() { ScriptEngineManager::getInstance()->removeScriptEngine(); }

    /** Runs the script's global function of that name. */
    void call(const char* function)
    {
        lua_getglobal(L, function);
        stack->executeFunction(0);
    }

    LuaEngine* engine = nullptr;
    LuaStack* stack = nullptr;
    lua_State* L = nullptr;
};

} // namespace gx::bench
