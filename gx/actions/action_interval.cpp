#include "gx/actions/action_interval.h"

#include "gx/actions/action_instant.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"

#include <cfloat>
#include <cmath>
#include <new>

namespace gx {
namespace {

// The shortest duration, also the time the first step counts.
constexpr float kMinDuration = 0.000001f;

// Folds a null-terminated list from the left with Composite::createWithTwoActions; one action gets a filler.
template <class Composite>
Composite* foldList(FiniteTimeAction* first, va_list args)
{
    if (!first)
        return nullptr;
    FiniteTimeAction* folded = first;
    bool oneAction = true;
    while (FiniteTimeAction* next = va_arg(args, FiniteTimeAction*)) {
        folded = Composite::createWithTwoActions(folded, next);
        oneAction = false;
        if (!folded)
            return nullptr;
    }
    if (oneAction)
        return Composite::createWithTwoActions(first, ExtraAction::create());
    return static_cast<Composite*>(folded);
}

// init (vector) of both composites: a filler for one action, otherwise all but the last folded from the left.
template <class Composite>
bool initFromVector(Composite* composite, const Vector<FiniteTimeAction*>& actions)
{
    const size_t count = actions.size();
    if (count == 0)
        return false;
    if (count == 1)
        return composite->initWithTwoActions(actions.at(0), ExtraAction::create());
    FiniteTimeAction* folded = actions.at(0);
    for (size_t i = 1; i + 1 < count; ++i)
        folded = Composite::createWithTwoActions(folded, actions.at(i));
    return composite->initWithTwoActions(folded, actions.at(count - 1));
}

} // namespace

// ---- ActionInterval

bool ActionInterval::initWithDuration(float d)
{
    m_duration = std::fabs(d) <= kMinDuration ? kMinDuration : d;
    m_elapsed = 0.0f;
    m_firstTick = true;
    m_done = false;
    return true;
}

bool ActionInterval::isDone() const
{
    return m_done;
}

void ActionInterval::startWithTarget(Node* target)
{
    FiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_firstTick = true;
    m_done = false;
}

void ActionInterval::step(float dt)
{
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = kMinDuration;
    } else {
        m_elapsed += dt;
    }
    float progress = m_elapsed / m_duration;
    progress = std::isnan(progress) ? 1.0f : std::fmax(0.0f, std::fmin(1.0f, progress));
    if (detail::offerActionUpdate(m_scriptType, this, &progress))
        return;
    update(progress);
    // Written so that a NaN duration (a script's 0/0) ends the action instead of running it forever.
    if (!(m_elapsed < m_duration))
        m_done = true;
}

void ActionInterval::offerUpdate(FiniteTimeAction* inner, float v)
{
    if (detail::offerActionUpdate(m_scriptType, inner, &v))
        return;
    inner->update(v);
}

// ---- ExtraAction

ExtraAction* ExtraAction::create()
{
    auto* action = new (std::nothrow) ExtraAction();
    if (action)
        action->autorelease();
    return action;
}

ExtraAction* ExtraAction::clone() const
{
    return create();
}

ExtraAction* ExtraAction::reverse() const
{
    return create();
}

void ExtraAction::step(float /*dt*/) {}

void ExtraAction::update(float /*t*/) {}

// ---- DelayTime

DelayTime* DelayTime::create(float d)
{
    return detail::finishCreate(new (std::nothrow) DelayTime(), &DelayTime::initWithDuration, d);
}

DelayTime* DelayTime::clone() const
{
    return create(m_duration);
}

DelayTime* DelayTime::reverse() const
{
    return create(m_duration);
}

void DelayTime::update(float /*t*/) {}

// ---- Sequence

Sequence* Sequence::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Sequence* sequence = createWithVariableList(action1, args);
    va_end(args);
    return sequence;
}

Sequence* Sequence::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldList<Sequence>(action1, args);
}

Sequence* Sequence::create(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return detail::finishCreate(new (std::nothrow) Sequence(), &Sequence::init, arrayOfActions);
}

Sequence* Sequence::createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    return detail::finishCreate(new (std::nothrow) Sequence(), &Sequence::initWithTwoActions, actionOne, actionTwo);
}

Sequence::~Sequence()
{
    detail::releaseAndClear(m_actions[0]);
    detail::releaseAndClear(m_actions[1]);
}

bool Sequence::init(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return initFromVector(this, arrayOfActions);
}

bool Sequence::initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo)
{
    if (!actionOne || !actionTwo) {
        log("Sequence::initWithTwoActions error: action is nullptr!!");
        return false;
    }
    initWithDuration(actionOne->getDuration() + actionTwo->getDuration());
    detail::setRetained(m_actions[0], actionOne);
    detail::setRetained(m_actions[1], actionTwo);
    m_secondIsInstant = dynamic_cast<ActionInstant*>(actionTwo) != nullptr;
    return true;
}

Sequence* Sequence::clone() const
{
    if (!m_actions[0] || !m_actions[1])
        return nullptr;
    FiniteTimeAction* first = m_actions[0]->clone();
    FiniteTimeAction* second = m_actions[1]->clone();
    return create(first, second, nullptr);
}

Sequence* Sequence::reverse() const
{
    if (!m_actions[0] || !m_actions[1])
        return nullptr;
    FiniteTimeAction* second = m_actions[1]->reverse();
    FiniteTimeAction* first = m_actions[0]->reverse();
    return createWithTwoActions(second, first);
}

bool Sequence::isDone() const
{
    // An instant second action runs in the update after the last step; wait for it.
    if (m_secondIsInstant)
        return m_done && m_actions[1]->isDone();
    return m_done;
}

void Sequence::startWithTarget(Node* target)
{
    if (!target) {
        log("Sequence::startWithTarget error: target is nullptr!");
        setTarget(nullptr);
        return;
    }
    if (!m_actions[0] || !m_actions[1]) {
        log("Sequence::startWithTarget error: _actions[0] or _actions[1] is nullptr!");
        setTarget(nullptr);
        return;
    }
    if (m_duration > FLT_EPSILON) {
        const float first = m_actions[0]->getDuration();
        m_split = first > FLT_EPSILON ? first / m_duration : 0.0f;
    }
    ActionInterval::startWithTarget(target);
    m_last = -1;
}

void Sequence::stop()
{
    if (m_last != -1 && m_actions[m_last])
        m_actions[m_last]->stop();
    ActionInterval::stop();
}

void Sequence::update(float t)
{
    // Not started (a refused start): nothing to drive.
    if (!m_target || !m_actions[0] || !m_actions[1])
        return;
    int found = 0;
    float newT = 0.0f;
    if (t < m_split) {
        found = 0;
        newT = m_split != 0.0f ? t / m_split : 1.0f;
    } else {
        found = 1;
        newT = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);
    }

    if (found == 1) {
        if (m_last == -1) {
            // The first update already lies past the split: the first action still runs once, to its end.
            m_actions[0]->startWithTarget(m_target);
            offerUpdate(m_actions[0], 1.0f);
            m_actions[0]->stop();
        } else if (m_last == 0) {
            offerUpdate(m_actions[0], 1.0f);
            m_actions[0]->stop();
        }
    } else if (m_last == 1) {
        // Progress went back over the split (an overshooting ease, ReverseTime).
        offerUpdate(m_actions[1], 0.0f);
        m_actions[1]->stop();
    }

    if (found == m_last && m_actions[found]->isDone())
        return;
    if (found != m_last)
        m_actions[found]->startWithTarget(m_target);
    offerUpdate(m_actions[found], newT);
    m_last = found;
}

// ---- Spawn

Spawn* Spawn::create(FiniteTimeAction* action1, ...)
{
    va_list args;
    va_start(args, action1);
    Spawn* spawn = createWithVariableList(action1, args);
    va_end(args);
    return spawn;
}

Spawn* Spawn::createWithVariableList(FiniteTimeAction* action1, va_list args)
{
    return foldList<Spawn>(action1, args);
}

Spawn* Spawn::create(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return detail::finishCreate(new (std::nothrow) Spawn(), &Spawn::init, arrayOfActions);
}

Spawn* Spawn::createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    return detail::finishCreate(new (std::nothrow) Spawn(), &Spawn::initWithTwoActions, action1, action2);
}

Spawn::~Spawn()
{
    detail::releaseAndClear(m_one);
    detail::releaseAndClear(m_two);
}

bool Spawn::init(const Vector<FiniteTimeAction*>& arrayOfActions)
{
    return initFromVector(this, arrayOfActions);
}

bool Spawn::initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2)
{
    if (!action1 || !action2) {
        log("Spawn::initWithTwoActions error: action is nullptr!");
        return false;
    }
    const float d1 = action1->getDuration();
    const float d2 = action2->getDuration();
    initWithDuration(d1 < d2 ? d2 : d1);
    FiniteTimeAction* one = action1;
    FiniteTimeAction* two = action2;
    // The shorter action holds its end state for the rest of the time.
    if (d1 > d2)
        two = Sequence::createWithTwoActions(action2, DelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = Sequence::createWithTwoActions(action1, DelayTime::create(d2 - d1));
    if (!one || !two)
        return false;
    detail::setRetained(m_one, one);
    detail::setRetained(m_two, two);
    return true;
}

Spawn* Spawn::clone() const
{
    if (!m_one || !m_two)
        return nullptr;
    FiniteTimeAction* one = m_one->clone();
    FiniteTimeAction* two = m_two->clone();
    return createWithTwoActions(one, two);
}

Spawn* Spawn::reverse() const
{
    if (!m_one || !m_two)
        return nullptr;
    FiniteTimeAction* one = m_one->reverse();
    FiniteTimeAction* two = m_two->reverse();
    return createWithTwoActions(one, two);
}

void Spawn::startWithTarget(Node* target)
{
    if (!target) {
        log("Spawn::startWithTarget error: target is nullptr!");
        setTarget(nullptr);
        return;
    }
    if (!m_one || !m_two) {
        log("Spawn::startWithTarget error: _one or _two is nullptr!");
        setTarget(nullptr);
        return;
    }
    ActionInterval::startWithTarget(target);
    m_one->startWithTarget(target);
    m_two->startWithTarget(target);
}

void Spawn::stop()
{
    if (m_one)
        m_one->stop();
    if (m_two)
        m_two->stop();
    ActionInterval::stop();
}

void Spawn::update(float t)
{
    if (!m_target || !m_one || !m_two)
        return;
    offerUpdate(m_one, t);
    offerUpdate(m_two, t);
}

// ---- Repeat

Repeat* Repeat::create(FiniteTimeAction* action, unsigned int times)
{
    return detail::finishCreate(new (std::nothrow) Repeat(), &Repeat::initWithAction, action, times);
}

Repeat::~Repeat()
{
    detail::releaseAndClear(m_innerAction);
}

bool Repeat::initWithAction(FiniteTimeAction* action, unsigned int times)
{
    if (!action)
        return false;
    initWithDuration(action->getDuration() * static_cast<float>(times));
    m_times = times;
    detail::setRetained(m_innerAction, action);
    m_actionInstant = dynamic_cast<ActionInstant*>(action) != nullptr;
    m_total = 0;
    return true;
}

void Repeat::setInnerAction(FiniteTimeAction* action)
{
    if (action != m_innerAction)
        detail::setRetained(m_innerAction, action);
}

Repeat* Repeat::clone() const
{
    return m_innerAction ? create(m_innerAction->clone(), m_times) : nullptr;
}

Repeat* Repeat::reverse() const
{
    return m_innerAction ? create(m_innerAction->reverse(), m_times) : nullptr;
}

bool Repeat::isDone() const
{
    return m_total == m_times;
}

void Repeat::startWithTarget(Node* target)
{
    m_total = 0;
    m_nextDt = m_innerAction ? m_innerAction->getDuration() / m_duration : 0.0f;
    ActionInterval::startWithTarget(target);
    if (m_innerAction)
        m_innerAction->startWithTarget(target);
}

void Repeat::stop()
{
    if (m_innerAction)
        m_innerAction->stop();
    ActionInterval::stop();
}

void Repeat::update(float t)
{
    if (!m_target || !m_innerAction)
        return;
    const float innerShare = m_innerAction->getDuration() / m_duration;
    if (t >= m_nextDt) {
        // Every repetition whose end lies in this frame ends now, however many there are.
        while (t >= m_nextDt && m_total < m_times) {
            offerUpdate(m_innerAction, 1.0f);
            ++m_total;
            m_innerAction->stop();
            m_innerAction->startWithTarget(m_target);
            m_nextDt = innerShare * static_cast<float>(m_total + 1);
        }
        // The last split may round above 1: the final repetition still ends at t = 1.
        if (std::fabs(t - 1.0f) < FLT_EPSILON && m_total < m_times) {
            offerUpdate(m_innerAction, 1.0f);
            ++m_total;
        }
        if (m_actionInstant)
            return;
        if (m_total == m_times)
            m_innerAction->stop();
        else
            offerUpdate(m_innerAction, t - (m_nextDt - innerShare));
    } else {
        offerUpdate(m_innerAction, std::fmod(t * static_cast<float>(m_times), 1.0f));
    }
}

// ---- RepeatForever

RepeatForever* RepeatForever::create(ActionInterval* action)
{
    return detail::finishCreate(new (std::nothrow) RepeatForever(), &RepeatForever::initWithAction, action);
}

RepeatForever::~RepeatForever()
{
    detail::releaseAndClear(m_innerAction);
}

bool RepeatForever::initWithAction(ActionInterval* action)
{
    if (!action) {
        log("RepeatForever::initWithAction error:action is nullptr!");
        return false;
    }
    detail::setRetained(m_innerAction, action);
    return true;
}

void RepeatForever::setInnerAction(ActionInterval* action)
{
    if (action != m_innerAction)
        detail::setRetained(m_innerAction, action);
}

RepeatForever* RepeatForever::clone() const
{
    return m_innerAction ? create(m_innerAction->clone()) : nullptr;
}

RepeatForever* RepeatForever::reverse() const
{
    return m_innerAction ? create(m_innerAction->reverse()) : nullptr;
}

bool RepeatForever::isDone() const
{
    return false;
}

void RepeatForever::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (m_innerAction)
        m_innerAction->startWithTarget(target);
}

void RepeatForever::step(float dt)
{
    if (!m_target || !m_innerAction)
        return;
    ActionInterval* inner = m_innerAction;
    inner->step(dt);
    const float innerDuration = inner->getDuration();
    if (inner->isDone() && innerDuration > 0.0f) {
        float overshoot = inner->getElapsed() - innerDuration;
        if (overshoot > innerDuration)
            overshoot = std::fmod(overshoot, innerDuration);
        // Restart, take the first tick, then carry the overshoot so no time is lost between cycles.
        inner->startWithTarget(m_target);
        inner->step(0.0f);
        inner->step(overshoot);
    }
}

// ---- ReverseTime

ReverseTime* ReverseTime::create(FiniteTimeAction* action)
{
    if (!action)
        return nullptr;
    return detail::finishCreate(new (std::nothrow) ReverseTime(), &ReverseTime::initWithAction, action->clone());
}

ReverseTime::~ReverseTime()
{
    detail::releaseAndClear(m_other);
}

bool ReverseTime::initWithAction(FiniteTimeAction* action)
{
    if (!action || action == m_other) {
        log("ReverseTime::initWithAction error: action is null or action equal to _other");
        return false;
    }
    initWithDuration(action->getDuration());
    detail::setRetained(m_other, action);
    return true;
}

ReverseTime* ReverseTime::clone() const
{
    return m_other ? create(m_other->clone()) : nullptr;
}

ActionInterval* ReverseTime::reverse() const
{
    // The forward copy of an instant action is no interval action: no reverse then.
    return m_other ? dynamic_cast<ActionInterval*>(m_other->clone()) : nullptr;
}

void ReverseTime::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (m_other)
        m_other->startWithTarget(target);
}

void ReverseTime::stop()
{
    if (m_other)
        m_other->stop();
    ActionInterval::stop();
}

void ReverseTime::update(float t)
{
    if (m_target && m_other)
        offerUpdate(m_other, 1.0f - t);
}

} // namespace gx
