#pragma once
// gx::ActionFloat: interpolates a number over a duration and hands every value to a callback.

#include "gx/actions/action_interval.h"

#include <functional>

namespace gx {

/** Each update calls back with to − (to − from) × (1 − t): about from at the first tick, exactly to at the end. */
class ActionFloat : public ActionInterval
{
public:
    using ActionFloatCallback = std::function<void(float value)>;

    static ActionFloat* create(float duration, float from, float to, ActionFloatCallback callback);

    bool initWithDuration(float duration, float from, float to, ActionFloatCallback callback);

    ActionFloat* clone() const override;
    /** From to back to from, with a copy of the callback. */
    ActionFloat* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float delta) override;

protected:
    float m_from = 0.0f;
    float m_to = 0.0f;
    float m_delta = 0.0f;
    ActionFloatCallback m_callback;
};

} // namespace gx
