#pragma once
// gx::ActionInstant: the base of actions that do one thing at their first step and are done.

#include "gx/actions/action.h"

namespace gx {

/** Duration 0. The first step calls update(1), which sets the done flag; each start clears it again. */
class ActionInstant : public FiniteTimeAction
{
public:
    ActionInstant() = default;

    ActionInstant* clone() const override { return nullptr; }
    ActionInstant* reverse() const override { return nullptr; }
    bool isDone() const override;
    /** The base start, then the done flag is cleared. */
    void startWithTarget(Node* target) override;
    /** Ignores dt and calls update(1), unless the script engine takes the update first. */
    void step(float dt) override;
    /** Sets the done flag; subclasses set it first, then act on the target. */
    void update(float t) override;

protected:
    bool m_done = false;
};

} // namespace gx
