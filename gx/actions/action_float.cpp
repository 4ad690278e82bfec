#include "gx/actions/action_float.h"

#include <new>
#include <utility>

namespace gx {

ActionFloat* ActionFloat::create(float duration, float from, float to, ActionFloatCallback callback)
{
    auto* action = new (std::nothrow) ActionFloat();
    if (!action)
        return nullptr;
    action->initWithDuration(duration, from, to, std::move(callback));
    action->autorelease();
    return action;
}

bool ActionFloat::initWithDuration(float duration, float from, float to, ActionFloatCallback callback)
{
    ActionInterval::initWithDuration(duration);
    m_from = from;
    m_to = to;
    m_callback = std::move(callback);
    return true;
}

ActionFloat* ActionFloat::clone() const
{
    return create(m_duration, m_from, m_to, m_callback);
}

ActionFloat* ActionFloat::reverse() const
{
    return create(m_duration, m_to, m_from, m_callback);
}

void ActionFloat::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    m_delta = m_to - m_from;
}

void ActionFloat::update(float delta)
{
    const float value = m_to - m_delta * (1.0f - delta);
    if (m_callback)
        m_callback(value);
}

} // namespace gx
