#pragma once
// gx::ActionTween and gx::ActionTweenDelegate: hand an interpolated number with a key to any tweenable node.

#include "gx/actions/action_interval.h"

#include <string>

namespace gx {

/** Implemented (beside a node base) by classes that accept tweened values. */
class ActionTweenDelegate
{
public:
    virtual ~ActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

/** Each update hands to − delta · (1 − t) to the target's delegate; a target without one is ignored (logged). */
class ActionTween : public ActionInterval
{
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    bool initWithDuration(float duration, const std::string& key, float from, float to);

    ActionTween* clone() const override;
    /** From to back to from, with the same key. */
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float dt) override;

protected:
    std::string m_key;
    float m_from = 0.0f;
    float m_to = 0.0f;
    float m_delta = 0.0f;
};

} // namespace gx
