#include "gx/actions/action.h"

#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/script_engine_protocol.h"

#include <cstdio>

namespace gx {

uint64_t Action::s_runningTagChanges = 0;

Action::Action()
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    m_scriptType = engine ? engine->getScriptType() : 0;
}

Action::~Action() = default;

std::string Action::description() const
{
    char text[48];
    std::snprintf(text, sizeof(text), "<Action | Tag = %d", m_tag);
    return text;
}

Action* Action::clone() const
{
    return nullptr;
}

Action* Action::reverse() const
{
    return nullptr;
}

bool Action::isDone() const
{
    return true;
}

void Action::startWithTarget(Node* target)
{
    m_originalTarget = target;
    m_target = target;
}

void Action::stop()
{
    m_target = nullptr;
}

void Action::step(float /*dt*/) {}

void Action::update(float /*t*/) {}

namespace detail {

bool sendActionUpdate(Action* action, float* value)
{
    return ScriptEngineManager::sendActionEvent(action, 0, value);
}

} // namespace detail

} // namespace gx
