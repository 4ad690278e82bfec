#pragma once
// gx::TargetedAction: runs an inner action on a node fixed in advance, so one sequence can animate several nodes.

#include "gx/actions/action_interval.h"

namespace gx {

/** Lasts the inner action's duration at creation; its own target stays the node it runs on. */
class TargetedAction : public ActionInterval
{
public:
    /** null for a null action; the target may be null (the inner action then starts on no node). */
    static TargetedAction* create(Node* target, FiniteTimeAction* action);

    TargetedAction() = default;
    ~TargetedAction() override;

    /** Retains both; false for a null action. */
    bool initWithTarget(Node* target, FiniteTimeAction* action);

    TargetedAction* clone() const override;
    /** null when the inner action has no reverse. */
    TargetedAction* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

    Node* getForcedTarget() { return m_forcedTarget; }
    const Node* getForcedTarget() const { return m_forcedTarget; }
    void setForcedTarget(Node* forcedTarget);

    /** The inner action, not retained for the caller; null until initialised. */
    FiniteTimeAction* getAction() const { return m_action; }

private:
    FiniteTimeAction* m_action = nullptr;
    Node* m_forcedTarget = nullptr;
};

} // namespace gx
