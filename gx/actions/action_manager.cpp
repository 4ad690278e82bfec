#include "gx/actions/action_manager.h"

namespace gx {

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() = default;

void ActionManager::update(float /*dt*/)
{
    // No action kinds exist yet, so no target has anything to step.
}

void ActionManager::pauseTarget(Node* target)
{
    if (target)
        m_pausedTargets.insert(target);
}

void ActionManager::resumeTarget(Node* target)
{
    m_pausedTargets.erase(target);
}

bool ActionManager::isTargetPaused(const Node* target) const
{
    return m_pausedTargets.count(target) != 0;
}

void ActionManager::removeAllActionsFromTarget(Node* target)
{
    m_pausedTargets.erase(target);
}

} // namespace gx
