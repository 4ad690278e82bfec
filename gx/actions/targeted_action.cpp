/*
 * Plays an inner action on a forced target while the wrapper itself runs on whatever node it was
 * started with. Start, stop and progress are passed on to the inner action, which is started on
 * the forced target instead of the wrapper's node. Both the inner action and the forced target are
 * retained until replaced or until the destructor runs.
 */
#include "gx/actions/targeted_action.h"

#include "gx/base/create_ref.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/node.h"

#include <new>

namespace gx {

TargetedAction* TargetedAction::create(Node* target, FiniteTimeAction* action)
{
    return detail::finishCreate(new (std::nothrow) TargetedAction(), &TargetedAction::initWithTarget, target,
                                action);
}

TargetedAction::~TargetedAction()
{
    if (m_forcedTarget)
        m_forcedTarget->release();
    if (m_action)
        m_action->release();
}

bool TargetedAction::initWithTarget(Node* target, FiniteTimeAction* action)
{
    if (!action)
        return false;
    initWithDuration(action->getDuration());
    setForcedTarget(target);
    // Retain first: initialising again with the action already held must not drop its last
    // reference.
    action->retain();
    if (m_action)
        m_action->release();
    m_action = action;
    return true;
}

void TargetedAction::setForcedTarget(Node* forcedTarget)
{
    if (forcedTarget == m_forcedTarget)
        return;
    detail::setRetained(m_forcedTarget, forcedTarget);
}

TargetedAction* TargetedAction::clone() const
{
    if (!m_action)
        return nullptr;
    // The copy gets its own inner action but shares the forced target.
    return create(m_forcedTarget, m_action->clone());
}

TargetedAction* TargetedAction::reverse() const
{
    if (!m_action)
        return nullptr;
    return create(m_forcedTarget, m_action->reverse());
}

void TargetedAction::startWithTarget(Node* target)
{
    // The base class receives the running node; only the inner action sees the forced one.
    ActionInterval::startWithTarget(target);
    if (m_action)
        m_action->startWithTarget(m_forcedTarget);
}

void TargetedAction::stop()
{
    if (m_action)
        m_action->stop();
    // The node it ran on is not retained: a kept action must not answer it after it is freed.
    ActionInterval::stop();
}

void TargetedAction::update(float time)
{
    if (m_action)
        offerUpdate(m_action, time);
}

} // namespace gx
