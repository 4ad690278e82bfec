#include "gx/scripting/lua/lua_engine.h"

#include "gx/runtime/base/script_event.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <new>

namespace gx {

namespace {

LuaEngine* s_instance = nullptr;

} // namespace

LuaEngine* LuaEngine::getInstance()
{
    if (!s_instance) {
        auto* engine = new (std::nothrow) LuaEngine();
        if (engine && !engine->init()) {
            delete engine;
            engine = nullptr;
        }
        s_instance = engine;
    }
    return s_instance;
}

bool LuaEngine::init()
{
    m_stack = LuaStack::create();
    if (!m_stack)
        return false;
    m_stack->retain();
    return true;
}

LuaEngine::~LuaEngine()
{
    if (m_stack)
        m_stack->release();
    m_stack = nullptr;
    if (s_instance == this)
        s_instance = nullptr;
}

void LuaEngine::removeScriptObject(Ref* object)
{
    m_stack->removeScriptObjectByObject(object);
}

void LuaEngine::removeScriptHandler(int handler)
{
    m_stack->removeScriptHandler(handler);
}

int LuaEngine::executeString(const char* code)
{
    const int result = m_stack->executeString(code);
    m_stack->clean();
    return result;
}

int LuaEngine::executeGlobalFunction(const char* name)
{
    const int result = m_stack->executeGlobalFunction(name);
    m_stack->clean();
    return result;
}

int LuaEngine::executeGlobalFunction(const char* name, int a, int b)
{
    if (!name)
        return -1;
    lua_State* L = m_stack->getLuaState();
    lua_getglobal(L, name); // stack: global
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        return -1;
    }
    m_stack->pushInt(a); // stack: global, a
    m_stack->pushInt(b); // stack: global, a, b
    const int result = m_stack->executeFunction(2);
    m_stack->clean();
    return result;
}

int LuaEngine::sendEvent(ScriptEvent* event)
{
    if (!event)
        return 0;
    switch (event->type) {
    case kScheduleEvent: {
        const auto* data = static_cast<const ScheduleEventData*>(event->data);
        if (!data)
            return 0;
        return executeScheduleHandler(data->handler, data->elapse, data->node);
    }
    default:
        // Node, menu, call-func, touch, keypad, accelerometer, control and common events reach their Lua
        // functions through the handler registry, which this build does not have yet.
        return 0;
    }
}

bool LuaEngine::handleAssert(const char* message)
{
    const bool handled = m_stack->handleAssert(message);
    m_stack->clean();
    return handled;
}

void LuaEngine::addSearchPath(const char* path)
{
    m_stack->addSearchPath(path);
}

int LuaEngine::reload(const char* moduleName)
{
    return m_stack->reload(moduleName);
}

int LuaEngine::executeScheduleHandler(int handler, float seconds, Node*)
{
    if (handler == 0)
        return 0;
    m_stack->pushFloat(seconds);
    const int result = m_stack->executeFunctionByHandler(handler, 1);
    m_stack->clean();
    return result;
}

} // namespace gx
