#pragma once
// Ease actions: each wraps one interval action and replays it with its progress reshaped by an easing curve.

#include "gx/actions/action_interval.h"

namespace gx {

/**
 * The base of the ease actions: lasts the inner action's duration as it was at initialisation, and hands the inner
 * action only updates (never steps), so the inner action's own clock plays no part. Passes t unchanged.
 */
class ActionEase : public ActionInterval
{
public:
    ActionEase() = default;
    ~ActionEase() override;

    /** false for a null action; otherwise retains it and takes its duration. */
    bool initWithAction(ActionInterval* action);

    /** null: the base has no copy of its own. */
    ActionEase* clone() const override { return nullptr; }
    ActionEase* reverse() const override { return nullptr; }
    /** Refused (logged) without a node or an inner action; otherwise starts the inner action on the node. */
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float time) override;

    /** The very object given at creation, not retained for the caller. */
    virtual ActionInterval* getInnerAction();

protected:
    /** Hands the eased value to the inner action, when there is one. */
    void updateInner(float value);

    ActionInterval* m_inner = nullptr;
};

/** An ease with a rate; made with its own create it runs the inner action linearly. */
class EaseRateAction : public ActionEase
{
public:
    static EaseRateAction* create(ActionInterval* action, float rate);

    bool initWithAction(ActionInterval* action, float rate);

    void setRate(float rate) { m_rate = rate; }
    float getRate() const { return m_rate; }

protected:
    float m_rate = 0.0f;
};

/** An ease with an elastic period (0.3 by default). */
class EaseElastic : public ActionEase
{
public:
    bool initWithAction(ActionInterval* action, float period = 0.3f);

    float getPeriod() const { return m_period; }
    void setPeriod(float fPeriod) { m_period = fPeriod; }

protected:
    float m_period = 0.3f;
};

/** A type scripts know by name; never made. */
class EaseBounce : public ActionEase
{
};

// One class per curve; reverse gives the partner class (In ↔ Out, InOut and the polynomial classes itself).
#define GX_DECLARE_EASE(Name)                                                                                     \
    class Name : public ActionEase                                                                                \
    {                                                                                                             \
    public:                                                                                                       \
        static Name* create(ActionInterval* action);                                                              \
        Name* clone() const override;                                                                             \
        ActionEase* reverse() const override;                                                                     \
        void update(float time) override;                                                                         \
    }

GX_DECLARE_EASE(EaseExponentialIn);
GX_DECLARE_EASE(EaseExponentialOut);
GX_DECLARE_EASE(EaseExponentialInOut);
GX_DECLARE_EASE(EaseSineIn);
GX_DECLARE_EASE(EaseSineOut);
GX_DECLARE_EASE(EaseSineInOut);
GX_DECLARE_EASE(EaseBounceIn);
GX_DECLARE_EASE(EaseBounceOut);
GX_DECLARE_EASE(EaseBounceInOut);
GX_DECLARE_EASE(EaseBackIn);
GX_DECLARE_EASE(EaseBackOut);
GX_DECLARE_EASE(EaseBackInOut);
GX_DECLARE_EASE(EaseQuadraticActionIn);
GX_DECLARE_EASE(EaseQuadraticActionOut);
GX_DECLARE_EASE(EaseQuadraticActionInOut);
GX_DECLARE_EASE(EaseCubicActionIn);
GX_DECLARE_EASE(EaseCubicActionOut);
GX_DECLARE_EASE(EaseCubicActionInOut);
GX_DECLARE_EASE(EaseQuarticActionIn);
GX_DECLARE_EASE(EaseQuarticActionOut);
GX_DECLARE_EASE(EaseQuarticActionInOut);
GX_DECLARE_EASE(EaseQuinticActionIn);
GX_DECLARE_EASE(EaseQuinticActionOut);
GX_DECLARE_EASE(EaseQuinticActionInOut);
GX_DECLARE_EASE(EaseCircleActionIn);
GX_DECLARE_EASE(EaseCircleActionOut);
GX_DECLARE_EASE(EaseCircleActionInOut);

#undef GX_DECLARE_EASE

// Rate classes reverse into themselves with 1/rate.
#define GX_DECLARE_RATE_EASE(Name)                                                                                \
    class Name : public EaseRateAction                                                                            \
    {                                                                                                             \
    public:                                                                                                       \
        static Name* create(ActionInterval* action, float rate);                                                  \
        Name* clone() const override;                                                                             \
        ActionEase* reverse() const override;                                                                     \
        void update(float time) override;                                                                         \
    }

GX_DECLARE_RATE_EASE(EaseIn);
GX_DECLARE_RATE_EASE(EaseOut);
GX_DECLARE_RATE_EASE(EaseInOut);

#undef GX_DECLARE_RATE_EASE

// Elastic classes keep their period in clone and reverse.
#define GX_DECLARE_ELASTIC_EASE(Name)                                                                             \
    class Name : public EaseElastic                                                                               \
    {                                                                                                             \
    public:                                                                                                       \
        static Name* create(ActionInterval* action, float period = 0.3f);                                         \
        Name* clone() const override;                                                                             \
        ActionEase* reverse() const override;                                                                     \
        void update(float time) override;                                                                         \
    }

GX_DECLARE_ELASTIC_EASE(EaseElasticIn);
GX_DECLARE_ELASTIC_EASE(EaseElasticOut);
GX_DECLARE_ELASTIC_EASE(EaseElasticInOut);

#undef GX_DECLARE_ELASTIC_EASE

/** A cubic Bezier of four control values (all 0 until setBezierParamer); reverse takes them backwards. */
class EaseBezierAction : public ActionEase
{
public:
    static EaseBezierAction* create(ActionInterval* action);

    virtual void setBezierParamer(float p0, float p1, float p2, float p3);

    EaseBezierAction* clone() const override;
    EaseBezierAction* reverse() const override;
    void update(float time) override;

protected:
    float m_p0 = 0.0f;
    float m_p1 = 0.0f;
    float m_p2 = 0.0f;
    float m_p3 = 0.0f;
};

} // namespace gx
