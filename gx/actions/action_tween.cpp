/*
 * Interpolates a number between two fixed ends and hands it, with a key, to a target that
 * implements ActionTweenDelegate. The start computes the span that update then uses.
 */
#include "gx/actions/action_tween.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/scene/node.h"

#include <new>

namespace gx {

ActionTween* ActionTween::create(float duration, const std::string& key, float from, float to)
{
    return detail::finishCreate(new (std::nothrow) ActionTween(), &ActionTween::initWithDuration, duration, key, from,
                                to);
}

bool ActionTween::initWithDuration(float duration, const std::string& key, float from, float to)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    m_key = key;
    m_from = from;
    m_to = to;
    return true;
}

ActionTween* ActionTween::clone() const
{
    return create(m_duration, m_key, m_from, m_to);
}

ActionTween* ActionTween::reverse() const
{
    return create(m_duration, m_key, m_to, m_from);
}

void ActionTween::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Only logs: the start goes on, and update hands out nothing while its own cast fails.
    if (target && !dynamic_cast<ActionTweenDelegate*>(target))
        log("ActionTween: the target does not take tweened values; ignored");
    m_delta = m_to - m_from;
}

// Counts back from the end value, so time 1 gives exactly m_to. From 10 to 30 the delta is 20, and
// 0.25 gives 30 - 20 · 0.75 = 15.
void ActionTween::update(float dt)
{
    // Found through the target at each update: a dying node clears the target, but a kept copy would dangle.
    if (auto* delegate = dynamic_cast<ActionTweenDelegate*>(m_target))
        delegate->updateTweenAction(m_to - m_delta * (1.0f - dt), m_key);
}

} // namespace gx
