/*
 * Wraps an interval action and changes the pace at which it runs. The wrapper takes over the inner
 * action's duration, starts and stops it on the same target, and on each update sends the progress
 * through a curve and hands the result to the inner action by updateInner. Three macros define
 * create, clone, reverse and update for the curve classes, which differ in the curve, in an extra
 * rate or period, and in the class their reverse builds. EaseBezierAction instead carries four
 * values of its own. initWithAction must succeed before a wrapper can be started.
 */
#include "gx/actions/action_ease.h"

#include "gx/actions/tween_function.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"


namespace gx {
namespace {

// Null in gives null out, so a wrapper without an inner action passes null on to create. The clone
// is not retained here; initWithAction of the new wrapper does that.
ActionInterval* cloneOf(ActionInterval* inner)
{
    return inner ? inner->clone() : nullptr;
}

// Also null when the inner action has no reverse of its own. The initWithAction that receives it
// then answers false, so no wrapper is set up around nothing.
ActionInterval* reverseOf(ActionInterval* inner)
{
    return inner ? inner->reverse() : nullptr;
}

} // namespace

// ---- ActionEase

ActionEase::~ActionEase()
{
    if (m_inner)
        m_inner->release();
}

bool ActionEase::initWithAction(ActionInterval* action)
{
    // Refused before anything changes, so a wrapper that already holds an action keeps it.
    if (!action)
        return false;
    // The duration is read once: a later setDuration on the inner action does not reach the
    // wrapper.
    ActionInterval::initWithDuration(action->getDuration());
    // The new action is retained before the old one is released. If both are the same object and
    // this wrapper holds its only reference, the count goes 1, 2, 1; the other order would reach 0
    // and destroy the action still in use.
    action->retain();
    if (m_inner)
        m_inner->release();
    m_inner = action;
    return true;
}

void ActionEase::startWithTarget(Node* target)
{
    // When either is missing, neither action is started and the wrapper's targets stay as they
    // were.
    if (!target || !m_inner) {
        log("ActionEase::startWithTarget error: target or _inner is nullptr!");
        return;
    }
    ActionInterval::startWithTarget(target);
    // The inner action gets the same node but is driven by update alone from here on: the wrapper
    // does not call its step, so both follow the wrapper's clock.
    m_inner->startWithTarget(target);
}

void ActionEase::stop()
{
    // Both were given the target at the start, so both are stopped; otherwise the inner action
    // would go on naming the node.
    if (m_inner)
        m_inner->stop();
    ActionInterval::stop();
}

// The base has no curve and passes the progress on unchanged: 0.25 arrives as 0.25. The curve
// classes override this and still end in updateInner.
void ActionEase::update(float time)
{
    updateInner(time);
}

ActionInterval* ActionEase::getInnerAction()
{
    // No reference is added for the caller, who must retain the action to use it beyond the
    // wrapper's life.
    return m_inner;
}

// The value is not clamped, so a curve that leaves the range 0 to 1 carries the inner action past
// its start or end state.
void ActionEase::updateInner(float value)
{
    if (m_inner)
        offerUpdate(m_inner, value);
}

// ---- EaseRateAction, EaseElastic

EaseRateAction* EaseRateAction::create(ActionInterval* action, float rate)
{
    return detail::createWith<EaseRateAction>([&](EaseRateAction* a) { return a->initWithAction(action, rate); });
}

// The rate is stored as given, and only once the base has accepted the action. The rate classes
// pass it to their curve on each update and build their reverse with 1 / rate: 2 becomes 0.5, and
// reversing again gives 2.
bool EaseRateAction::initWithAction(ActionInterval* action, float rate)
{
    if (!ActionEase::initWithAction(action))
        return false;
    m_rate = rate;
    return true;
}

// The period goes to the curve on each update. A reverse keeps it unchanged and swaps the In and
// Out classes instead, while EaseElasticInOut reverses to its own class.
bool EaseElastic::initWithAction(ActionInterval* action, float period)
{
    if (!ActionEase::initWithAction(action))
        return false;
    m_period = period;
    return true;
}

// ---- Curve classes

#define GX_DEFINE_EASE(Name, Curve, Reverse)                                                                      \
    Name* Name::create(ActionInterval* action)                                                                    \
    {                                                                                                             \
        return detail::createWith<Name>([&](Name* a) { return a->initWithAction(action); });                      \
    }                                                                                                             \
    Name* Name::clone() const                                                                                     \
    {                                                                                                             \
        return m_inner ? create(m_inner->clone()) : nullptr;                                                      \
    }                                                                                                             \
    ActionEase* Name::reverse() const                                                                             \
    {                                                                                                             \
        return Reverse::create(reverseOf(m_inner));                                                               \
    }                                                                                                             \
    void Name::update(float time)                                                                                 \
    {                                                                                                             \
        updateInner(tweenfunc::Curve(time));                                                                      \
    }

// Each row names a class, its curve and the class its reverse builds: reversing EaseSineIn gives
// EaseSineOut around the reversed inner action. clone also clones the inner action, so copy and
// original do not drive the same one, and it answers null when there is no inner action.
GX_DEFINE_EASE(EaseExponentialIn, expoEaseIn, EaseExponentialOut)
GX_DEFINE_EASE(EaseExponentialOut, expoEaseOut, EaseExponentialIn)
GX_DEFINE_EASE(EaseExponentialInOut, expoEaseInOut, EaseExponentialInOut)
GX_DEFINE_EASE(EaseSineIn, sineEaseIn, EaseSineOut)
GX_DEFINE_EASE(EaseSineOut, sineEaseOut, EaseSineIn)
GX_DEFINE_EASE(EaseSineInOut, sineEaseInOut, EaseSineInOut)
GX_DEFINE_EASE(EaseBounceIn, bounceEaseIn, EaseBounceOut)
GX_DEFINE_EASE(EaseBounceOut, bounceEaseOut, EaseBounceIn)
GX_DEFINE_EASE(EaseBounceInOut, bounceEaseInOut, EaseBounceInOut)
GX_DEFINE_EASE(EaseBackIn, backEaseIn, EaseBackOut)
GX_DEFINE_EASE(EaseBackOut, backEaseOut, EaseBackIn)
GX_DEFINE_EASE(EaseBackInOut, backEaseInOut, EaseBackInOut)
GX_DEFINE_EASE(EaseQuadraticActionIn, quadEaseIn, EaseQuadraticActionIn)
GX_DEFINE_EASE(EaseQuadraticActionOut, quadEaseOut, EaseQuadraticActionOut)
GX_DEFINE_EASE(EaseQuadraticActionInOut, quadEaseInOut, EaseQuadraticActionInOut)
GX_DEFINE_EASE(EaseCubicActionIn, cubicEaseIn, EaseCubicActionIn)
GX_DEFINE_EASE(EaseCubicActionOut, cubicEaseOut, EaseCubicActionOut)
GX_DEFINE_EASE(EaseCubicActionInOut, cubicEaseInOut, EaseCubicActionInOut)
GX_DEFINE_EASE(EaseQuarticActionIn, quartEaseIn, EaseQuarticActionIn)
GX_DEFINE_EASE(EaseQuarticActionOut, quartEaseOut, EaseQuarticActionOut)
GX_DEFINE_EASE(EaseQuarticActionInOut, quartEaseInOut, EaseQuarticActionInOut)
GX_DEFINE_EASE(EaseQuinticActionIn, quintEaseIn, EaseQuinticActionIn)
GX_DEFINE_EASE(EaseQuinticActionOut, quintEaseOut, EaseQuinticActionOut)
GX_DEFINE_EASE(EaseQuinticActionInOut, quintEaseInOut, EaseQuinticActionInOut)
GX_DEFINE_EASE(EaseCircleActionIn, circEaseIn, EaseCircleActionIn)
GX_DEFINE_EASE(EaseCircleActionOut, circEaseOut, EaseCircleActionOut)
GX_DEFINE_EASE(EaseCircleActionInOut, circEaseInOut, EaseCircleActionInOut)

#undef GX_DEFINE_EASE

#define GX_DEFINE_RATE_EASE(Name, Curve)                                                                          \
    Name* Name::create(ActionInterval* action, float rate)                                                        \
    {                                                                                                             \
        return detail::createWith<Name>([&](Name* a) { return a->initWithAction(action, rate); });                \
    }                                                                                                             \
    Name* Name::clone() const                                                                                     \
    {                                                                                                             \
        return m_inner ? create(m_inner->clone(), m_rate) : nullptr;                                              \
    }                                                                                                             \
    ActionEase* Name::reverse() const                                                                             \
    {                                                                                                             \
        return create(reverseOf(m_inner), 1.0f / m_rate);                                                         \
    }                                                                                                             \
    void Name::update(float time)                                                                                 \
    {                                                                                                             \
        updateInner(tweenfunc::Curve(time, m_rate));                                                              \
    }

GX_DEFINE_RATE_EASE(EaseIn, rateEaseIn)
GX_DEFINE_RATE_EASE(EaseOut, rateEaseOut)
GX_DEFINE_RATE_EASE(EaseInOut, rateEaseInOut)

#undef GX_DEFINE_RATE_EASE

#define GX_DEFINE_ELASTIC_EASE(Name, Curve, Reverse)                                                              \
    Name* Name::create(ActionInterval* action, float period)                                                      \
    {                                                                                                             \
        return detail::createWith<Name>([&](Name* a) { return a->initWithAction(action, period); });              \
    }                                                                                                             \
    Name* Name::clone() const                                                                                     \
    {                                                                                                             \
        return m_inner ? create(m_inner->clone(), m_period) : nullptr;                                            \
    }                                                                                                             \
    ActionEase* Name::reverse() const                                                                             \
    {                                                                                                             \
        return Reverse::create(reverseOf(m_inner), m_period);                                                     \
    }                                                                                                             \
    void Name::update(float time)                                                                                 \
    {                                                                                                             \
        updateInner(tweenfunc::Curve(time, m_period));                                                            \
    }

GX_DEFINE_ELASTIC_EASE(EaseElasticIn, elasticEaseIn, EaseElasticOut)
GX_DEFINE_ELASTIC_EASE(EaseElasticOut, elasticEaseOut, EaseElasticIn)
GX_DEFINE_ELASTIC_EASE(EaseElasticInOut, elasticEaseInOut, EaseElasticInOut)

#undef GX_DEFINE_ELASTIC_EASE

// ---- EaseBezierAction

EaseBezierAction* EaseBezierAction::create(ActionInterval* action)
{
    return detail::createWith<EaseBezierAction>([&](EaseBezierAction* a) { return a->initWithAction(action); });
}

void EaseBezierAction::setBezierParamer(float p0, float p1, float p2, float p3)
{
    m_p0 = p0;
    m_p1 = p1;
    m_p2 = p2;
    m_p3 = p3;
}

EaseBezierAction* EaseBezierAction::clone() const
{
    EaseBezierAction* copy = create(cloneOf(m_inner));
    // create takes only the action, so the four values are copied afterwards; without this the
    // copy would keep its initial ones. The check covers a create that fails, as it does for a
    // missing inner action.
    if (copy)
        copy->setBezierParamer(m_p0, m_p1, m_p2, m_p3);
    return copy;
}

EaseBezierAction* EaseBezierAction::reverse() const
{
    EaseBezierAction* reversed = create(reverseOf(m_inner));
    if (reversed)
        reversed->setBezierParamer(m_p3, m_p2, m_p1, m_p0);
    return reversed;
}

// Reads the four values afresh on each call, so a setBezierParamer during a run takes effect with
// the next update.
void EaseBezierAction::update(float time)
{
    updateInner(tweenfunc::bezierValueAt(m_p0, m_p1, m_p2, m_p3, time));
}

} // namespace gx
