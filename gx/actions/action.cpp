#include "gx/actions/action.h"

#include "gx/runtime/base/script_engine_manager.h"
#include "gx/runtime/base/script_engine_protocol.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace gx {

uint64_t Action::s_runningTagChanges = 0;

namespace {

// One entry per target slot naming a node. Never destroyed: actions may die during static destruction.
std::unordered_multimap<const Node*, Action*>& namingActions()
{
    static auto* actions = new std::unordered_multimap<const Node*, Action*>();
    return *actions;
}

void unname(const Node* node, const Action* action)
{
    auto& actions = namingActions();
    const auto range = actions.equal_range(node);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second == action) {
            actions.erase(it);
            return;
        }
    }
}

// Points the slot at the node, keeping the list of naming actions in step.
void aim(Action* action, Node*& slot, Node* node)
{
    if (slot == node)
        return;
    if (slot)
        unname(slot, action);
    slot = node;
    if (node)
        namingActions().emplace(node, action);
}

} // namespace

Action::Action()
{
    ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine();
    m_scriptType = engine ? engine->getScriptType() : 0;
}

Action::~Action()
{
    aim(this, m_target, nullptr);
    aim(this, m_originalTarget, nullptr);
}

void Action::setTarget(Node* target)
{
    aim(this, m_target, target);
}

void Action::setOriginalTarget(Node* originalTarget)
{
    aim(this, m_originalTarget, originalTarget);
}

void Action::nodeDestroyed(const Node* node)
{
    auto& actions = namingActions();
    if (actions.empty())
        return;
    const auto range = actions.equal_range(node);
    if (range.first == range.second)
        return;
    std::vector<Action*> naming;
    for (auto it = range.first; it != range.second; ++it)
        naming.push_back(it->second);
    actions.erase(range.first, range.second);
    for (Action* action : naming)
        action->forgetNode(node);
}

void Action::forgetNode(const Node* node)
{
    // The entries are gone already: plain writes.
    if (m_target == node)
        m_target = nullptr;
    if (m_originalTarget == node)
        m_originalTarget = nullptr;
}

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
    setOriginalTarget(target);
    setTarget(target);
}

void Action::stop()
{
    setTarget(nullptr);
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
