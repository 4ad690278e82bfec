/*
 * Runs a stored callback as an instant action and copies that action along with its registry
 * entry: the copy gets the same callback and a newly allocated handler id under its own address,
 * so each destructor drops just its own ids.
 */
#include "gx/scripting/lua/lua_call_func.h"

#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"

#include <new>

namespace gx {

LuaCallFunc::~LuaCallFunc()
{
    // Engine-made clones are never pushed, so nothing else would free their ids.
    ScriptHandlerMgr::getInstance()->removeObjectAllHandlers(this);
}

bool LuaCallFunc::initWithFunction(const ScriptCallback& func)
{
    m_functionLua = func;
    return true;
}

void LuaCallFunc::execute()
{
    if (m_functionLua)
        m_functionLua(this, m_target);
    else
        CallFuncN::execute();
}

LuaCallFunc* LuaCallFunc::clone() const
{
    ScriptHandlerMgr* registry = ScriptHandlerMgr::getInstance();
    const auto type = ScriptHandlerMgr::HandlerType::CALLFUNC;
    // Looked up before the allocation, so an action without a registered function returns null
    // with nothing to free.
    const int handler = registry->getObjectHandler(const_cast<LuaCallFunc*>(this), type);
    if (handler == 0)
        return nullptr;
    auto* copy = new (std::nothrow) LuaCallFunc();
    if (!copy)
        return nullptr;
    if (m_functionLua)
        copy->initWithFunction(m_functionLua);
    copy->autorelease();
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    // Without an engine the id stays 0: the copy keeps its callback but gets no registry entry,
    // and cloning it gives null.
    const int newHandler = engine ? engine->reallocateScriptHandler(handler) : 0;
    if (newHandler != 0)
        registry->addObjectHandler(copy, newHandler, type);
    return copy;
}

} // namespace gx
