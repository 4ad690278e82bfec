#pragma once
// gx::Speed: runs an interval action with its time scaled.

#include "gx/actions/action.h"

namespace gx {

class ActionInterval;

/** Steps the inner action with dt × speed; done exactly when the inner action is done. */
class Speed : public Action
{
public:
    /** An autoreleased speed action over the action; null (logged) for a null action. */
    static Speed* create(ActionInterval* action, float speed);

    /** No inner action, speed 0: the script must initialise it before running it. */
    Speed() = default;
    ~Speed() override;

    /** Retains the action and stores the speed; false (logged) for a null action. */
    bool initWithAction(ActionInterval* action, float speed);

    float getSpeed() const { return m_speed; }
    /** Takes effect at the next step. */
    void setSpeed(float speed) { m_speed = speed; }
    ActionInterval* getInnerAction() const { return m_innerAction; }
    /** Swaps references; nothing when it is the current inner action. */
    void setInnerAction(ActionInterval* action);

    Speed* clone() const override;
    Speed* reverse() const override;
    /** The inner action's answer; true without an inner action, so such an object never runs. */
    bool isDone() const override;
    /** Starts itself and the inner action; refused (logged) without a node or an inner action. */
    void startWithTarget(Node* target) override;
    void stop() override;
    /** Steps the inner action with dt × speed; nothing unless started with an inner action. */
    void step(float dt) override;

private:
    float m_speed = 0.0f;
    ActionInterval* m_innerAction = nullptr;
};

} // namespace gx
