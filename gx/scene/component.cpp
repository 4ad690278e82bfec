/*
 * Gives components default life-cycle callbacks that only report to the script engine. The
 * constructor records the engine's type, and the callbacks pass their action number to
 * sendComponentEvent, which drops it unless that type is 2.
 */
#include "gx/scene/component.h"

#include "gx/base/create_ref.h"
#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"
#include "gx/base/script_event.h"

#include <new>

namespace gx {

Component* Component::create()
{
    return detail::finishCreate(new (std::nothrow) Component(), &Component::init);
}

Component::Component()
{
    // Without an engine the type is 0. Nothing in this class reads it again, so an engine
    // installed afterwards gets no events from this component.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    m_scriptType = engine ? engine->getScriptType() : 0;
}

Component::~Component() = default;

bool Component::init()
{
    return true;
}

void Component::setEnabled(bool enabled)
{
    m_enabled = enabled;
}

void Component::setName(const std::string& name)
{
    m_name = name;
}

void Component::setOwner(Node* owner)
{
    m_owner = owner;
}

void Component::update(float /*delta*/)
{
    sendComponentEvent(kComponentOnUpdate);
}

bool Component::serialize(void* /*record*/)
{
    return true;
}

void Component::onEnter()
{
    sendComponentEvent(kComponentOnEnter);
}

void Component::onExit()
{
    sendComponentEvent(kComponentOnExit);
}

void Component::onAdd()
{
    sendComponentEvent(kComponentOnAdd);
}

void Component::onRemove()
{
    sendComponentEvent(kComponentOnRemove);
}

void Component::sendComponentEvent(int action)
{
    if (m_scriptType != 2)
        return;
    // Fetched anew, since the engine seen at construction may have been removed or replaced.
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    if (!engine)
        return;
    // A call the script itself made must not echo back to it; the flag is spent on this call.
    if (engine->isCalledFromScript()) {
        engine->setCalledFromScript(false);
        return;
    }
    ObjectScriptData data(this, &action);
    ScriptEvent event{kComponentEvent, &data};
    engine->sendEvent(&event);
}

} // namespace gx
