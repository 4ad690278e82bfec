#pragma once
// gx::ActionInterval, the base of timed actions, and the actions that combine others: Sequence, Spawn, Repeat,
// RepeatForever, ReverseTime, with DelayTime and the empty filler ExtraAction.

#include "gx/actions/action.h"
#include "gx/base/vector.h"

#include <cstdarg>

namespace gx {

/**
 * An action that takes time: step turns the seconds into a progress from 0 to 1 and hands it to update. The first
 * step ignores its dt and counts 0.000001 s, so a 1 s action stepped by 0.5 s shows 0.000001, 0.500001, then 1.
 */
class ActionInterval : public FiniteTimeAction
{
public:
    ActionInterval() = default;

    /** Stores the duration (|d| ≤ 0.000001 becomes 0.000001) and readies the first step; true. */
    bool initWithDuration(float d);

    ActionInterval* clone() const override { return nullptr; }
    ActionInterval* reverse() const override { return nullptr; }
    /** Set by the step whose elapsed time reaches the duration; a composite's inner actions never set it. */
    bool isDone() const override;
    /** The base start, then the elapsed time and both flags start afresh. */
    void startWithTarget(Node* target) override;
    void step(float dt) override;

    /** Seconds run since the start (the first step counts 0.000001). */
    float getElapsed() const { return m_elapsed; }
    /** Ignored here; grid actions declare their own. */
    void setAmplitudeRate(float /*amp*/) {}
    /** 0 here; grid actions declare their own. */
    float getAmplitudeRate() const { return 0.0f; }

protected:
    /** Hands v to an inner action's update, unless this action's script engine takes it first. */
    void offerUpdate(FiniteTimeAction* inner, float v);

    float m_elapsed = 0.0f;
    bool m_firstTick = false;
    bool m_done = false;
};

/** An empty action: no time, no effect. Fills the second place of a one-action sequence or spawn. */
class ExtraAction : public FiniteTimeAction
{
public:
    static ExtraAction* create();

    ExtraAction* clone() const override;
    ExtraAction* reverse() const override;
    void step(float dt) override;
    void update(float t) override;
};

/** Waits for its duration and does nothing. */
class DelayTime : public ActionInterval
{
public:
    static DelayTime* create(float d);

    DelayTime* clone() const override;
    DelayTime* reverse() const override;
    void update(float t) override;
};

/**
 * Runs one action and then another. The progress is split at first duration ÷ total; each action is started when
 * its part begins and given 1 and stopped when it ends. Longer lists fold from the left: ((a, b), c).
 */
class Sequence : public ActionInterval
{
public:
    /** A sequence of the null-terminated list; one action is paired with an ExtraAction; null when first is null. */
    static Sequence* create(FiniteTimeAction* action1, ...);
    /** As create, with the rest of the list passed on. */
    static Sequence* createWithVariableList(FiniteTimeAction* action1, va_list args);
    /** A sequence of the vector's actions; null when it is empty. */
    static Sequence* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    /** A sequence of the two; null (logged) when either is null. */
    static Sequence* createWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);

    Sequence() = default;
    ~Sequence() override;

    /** Lasts both durations and retains both; false (logged) when either is null. */
    bool initWithTwoActions(FiniteTimeAction* actionOne, FiniteTimeAction* actionTwo);
    /** false for an empty vector. */
    bool init(const Vector<FiniteTimeAction*>& arrayOfActions);

    /** The first (0) or second (1) action held; null before an init and for any other index. */
    FiniteTimeAction* getActionAt(int index) const { return index == 0 || index == 1 ? m_actions[index] : nullptr; }

    Sequence* clone() const override;
    /** The second action's reverse, then the first's. */
    Sequence* reverse() const override;
    /** With an instant second action, also waits for that action to have run. */
    bool isDone() const override;
    /** Fixes the split; refused (logged) without a node or either action. Inner actions start in update. */
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    FiniteTimeAction* m_actions[2] = {nullptr, nullptr};
    float m_split = 0.0f;
    int m_last = -1;
    bool m_secondIsInstant = false;
};

/** Runs two actions at the same time; the shorter one is padded with a delay. */
class Spawn : public ActionInterval
{
public:
    /** A spawn of the null-terminated list, built like Sequence::create. */
    static Spawn* create(FiniteTimeAction* action1, ...);
    static Spawn* createWithVariableList(FiniteTimeAction* action1, va_list args);
    static Spawn* create(const Vector<FiniteTimeAction*>& arrayOfActions);
    /** A spawn of the two; null (logged) when either is null. */
    static Spawn* createWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);

    Spawn() = default;
    ~Spawn() override;

    /** Lasts the longer duration; the shorter action becomes Sequence(it, DelayTime(difference)). */
    bool initWithTwoActions(FiniteTimeAction* action1, FiniteTimeAction* action2);
    bool init(const Vector<FiniteTimeAction*>& arrayOfActions);

    /** The first (0) or second (1) action held, the shorter one padded; null before an init and for any other
     *  index. */
    FiniteTimeAction* getActionAt(int index) const { return index == 0 ? m_one : (index == 1 ? m_two : nullptr); }

    Spawn* clone() const override;
    Spawn* reverse() const override;
    /** Starts both actions; refused (logged) without a node or either action. */
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    FiniteTimeAction* m_one = nullptr;
    FiniteTimeAction* m_two = nullptr;
};

/**
 * Runs an action a number of times, restarting it after each repetition.
 * For script authors: repetitions that fall in one frame all run in that frame, so a Repeat of an instant action
 * runs it `times` times in its first step; a huge count freezes the game for that frame.
 */
class Repeat : public ActionInterval
{
public:
    /** An autoreleased repeat; null (silently) for a null action. */
    static Repeat* create(FiniteTimeAction* action, unsigned int times);

    Repeat() = default;
    ~Repeat() override;

    /** Lasts the action's duration × times; false for a null action. */
    bool initWithAction(FiniteTimeAction* action, unsigned int times);

    FiniteTimeAction* getInnerAction() const { return m_innerAction; }
    void setInnerAction(FiniteTimeAction* action);

    Repeat* clone() const override;
    Repeat* reverse() const override;
    /** Once all repetitions completed. */
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    unsigned int m_times = 0;
    unsigned int m_total = 0;
    float m_nextDt = 0.0f;
    bool m_actionInstant = false;
    FiniteTimeAction* m_innerAction = nullptr;
};

/**
 * Runs an interval action until removed, carrying each cycle's overshoot into the next. Never done. Only its step
 * animates: placed inside another composite it starts its action but never updates it.
 */
class RepeatForever : public ActionInterval
{
public:
    /** An autoreleased action; null (logged) for a null action. */
    static RepeatForever* create(ActionInterval* action);

    RepeatForever() = default;
    ~RepeatForever() override;

    /** Retains the action; the duration stays 0. false (logged) for a null action. */
    bool initWithAction(ActionInterval* action);

    ActionInterval* getInnerAction() const { return m_innerAction; }
    void setInnerAction(ActionInterval* action);

    RepeatForever* clone() const override;
    RepeatForever* reverse() const override;
    bool isDone() const override;
    void startWithTarget(Node* target) override;
    void step(float dt) override;

private:
    ActionInterval* m_innerAction = nullptr;
};

/** Runs an action backwards: its update gets 1 − t. */
class ReverseTime : public ActionInterval
{
public:
    /** Holds a clone of the action, never the caller's object; null for a null action. */
    static ReverseTime* create(FiniteTimeAction* action);

    ReverseTime() = default;
    ~ReverseTime() override;

    /** false (logged) when the action is null or already held. */
    bool initWithAction(FiniteTimeAction* action);

    ReverseTime* clone() const override;
    /** The held action's clone, running forwards; null when that is not an interval action. */
    ActionInterval* reverse() const override;
    void startWithTarget(Node* target) override;
    void stop() override;
    void update(float t) override;

private:
    FiniteTimeAction* m_other = nullptr;
};

} // namespace gx
