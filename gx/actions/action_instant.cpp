#include "gx/actions/action_instant.h"

namespace gx {

bool ActionInstant::isDone() const
{
    return m_done;
}

void ActionInstant::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    m_done = false;
}

void ActionInstant::step(float /*dt*/)
{
    float updateDt = 1.0f;
    if (detail::offerActionUpdate(m_scriptType, this, &updateDt))
        return;
    update(updateDt);
}

void ActionInstant::update(float /*t*/)
{
    m_done = true;
}

} // namespace gx
