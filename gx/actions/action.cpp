#include "gx/actions/action.h"

#include "gx/base/script_engine_manager.h"
#include "gx/base/script_engine_protocol.h"

#include <cstdio>
#include <unordered_map>
#include <vector>

namespace gx {

uint64_t Action::s_runningTagChanges = 0;

namespace {

// Per node, the actions naming it and how many of their two target slots do. Grouped by node, so one action
// letting go costs the same however many others name that node. Never destroyed: actions may die during static
// destruction.
using NamingActions = std::unordered_map<const Node*, std::unordered_map<Action*, int>>;

NamingActions& namingActions()
{
    static auto* actions = new NamingActions();
    return *actions;
}

void unname(const Node* node, Action* action)
{
    auto& actions = namingActions();
    const auto named = actions.find(node);
    if (named == actions.end())
        return;
    const auto slots = named->second.find(action);
    if (slots == named->second.end())
        return;
    if (--slots->second == 0)
        named->second.erase(slots);
    if (named->second.empty())
        actions.erase(named);
}

// One of the action's links moves from one node to another, keeping the list of naming actions in step.
void moveNaming(Action* action, const Node* from, const Node* to)
{
    if (from == to)
        return;
    if (from)
        unname(from, action);
    if (to)
        ++namingActions()[to][action];
}

// Points the slot at the node.
void aim(Action* action, Node*& slot, Node* node)
{
    moveNaming(action, slot, node);
    slot = node;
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
    const auto named = actions.find(node);
    if (named == actions.end())
        return;
    std::vector<Action*> naming;
    naming.reserve(named->second.size());
    for (const auto& slots : named->second)
        naming.push_back(slots.first);
    actions.erase(named);
    for (Action* action : naming)
        action->forgetNode(node);
}

void Action::relinkNode(const Node* from, const Node* to)
{
    moveNaming(this, from, to);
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
