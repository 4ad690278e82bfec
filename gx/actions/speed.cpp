/*
 * Scales the time an inner interval action sees: a step hands it the frame time multiplied by the
 * speed, and whether the whole is done is asked of it too. The wrapper holds one reference to the
 * inner action, taken on initialising or swapping and dropped on destruction. A start without a
 * node or inner action clears the target, which step() then takes as the sign to do nothing.
 */
#include "gx/actions/speed.h"

#include "gx/actions/action_interval.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"

#include <new>

namespace gx {

Speed* Speed::create(ActionInterval* action, float speed)
{
    return detail::finishCreate(new (std::nothrow) Speed(), &Speed::initWithAction, action, speed);
}

Speed::~Speed()
{
    if (m_innerAction)
        m_innerAction->release();
}

bool Speed::initWithAction(ActionInterval* action, float speed)
{
    if (!action) {
        log("Speed::initWithAction error: action is nullptr!");
        return false;
    }
    // Retained before the old one is released, so initialising again with the same action cannot
    // free it.
    action->retain();
    if (m_innerAction)
        m_innerAction->release();
    m_innerAction = action;
    m_speed = speed;
    return true;
}

void Speed::setInnerAction(ActionInterval* action)
{
    // Needed because the release below comes before the retain: the same action could lose its
    // last reference.
    if (action == m_innerAction)
        return;
    if (m_innerAction)
        m_innerAction->release();
    m_innerAction = action;
    if (m_innerAction)
        m_innerAction->retain();
}

Speed* Speed::clone() const
{
    return m_innerAction ? create(m_innerAction->clone(), m_speed) : nullptr;
}

Speed* Speed::reverse() const
{
    // A null reverse from the inner action is refused by initWithAction, so the result is null
    // too.
    return m_innerAction ? create(m_innerAction->reverse(), m_speed) : nullptr;
}

bool Speed::isDone() const
{
    return m_innerAction ? m_innerAction->isDone() : true;
}

void Speed::startWithTarget(Node* target)
{
    if (!target || !m_innerAction) {
        log("Speed::startWithTarget error: target(%p) or _innerAction(%p) is nullptr!", static_cast<void*>(target),
            static_cast<void*>(m_innerAction));
        setTarget(nullptr);
        return;
    }
    Action::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void Speed::stop()
{
    if (m_innerAction)
        m_innerAction->stop();
    Action::stop();
}

// At speed 2 a frame of 0.016 s advances the inner action by 0.032 s.
void Speed::step(float dt)
{
    // A refused start leaves no target: the inner action was never started and must not run.
    if (m_innerAction && m_target)
        m_innerAction->step(dt * m_speed);
}

} // namespace gx
