#pragma once
// Probe actions for the action tests: they write what the engine asks of them to a shared call log.

#include "gx/actions/action_instant.h"
#include "gx/actions/action_interval.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx::test {

using ActionLog = std::vector<std::string>;

/** Rounds to 6 decimals, so float noise below 0.0000005 does not show: 0.000001 → "1e-06", 0.500001 → "0.500001". */
inline std::string formatProgress(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", std::round(static_cast<double>(value) * 1e6) / 1e6);
    return text;
}

/** Logs "<name>.start", ".update(t)", ".stop", ".destroyed" as the engine calls it; steps too when logSteps. */
template <class Base>
class Probe : public Base
{
public:
    Probe(std::string name, ActionLog* log) : m_name(std::move(name)), m_log(log) {}
    ~Probe() override { record("destroyed"); }

    void startWithTarget(Node* target) override
    {
        record("start");
        Base::startWithTarget(target);
    }
    void stop() override
    {
        record("stop");
        Base::stop();
    }
    void step(float dt) override
    {
        ++steps;
        if (logSteps)
            record("step");
        Base::step(dt);
        // A copy: the hook may remove this very action.
        if (auto hook = onStep)
            hook();
    }
    void update(float t) override
    {
        if (logUpdates)
            record("update(" + formatProgress(t) + ")");
        Base::update(t);
    }

    const std::string& name() const { return m_name; }

    int steps = 0;
    bool logSteps = false;
    bool logUpdates = true;
    /** Runs after each step, to change the manager from inside an action. */
    std::function<void()> onStep;

protected:
    void record(const std::string& call)
    {
        if (m_log)
            m_log->push_back(m_name + "." + call);
    }

    std::string m_name;
    ActionLog* m_log;
};

/** A timed probe; clone and reverse give probes named "<name>'" and "<name>~" (reverse logs ".reverse"). */
class ProbeAction : public Probe<ActionInterval>
{
public:
    /** An autoreleased probe of the duration (the lower bound applied). */
    static ProbeAction* create(const std::string& name, float duration, ActionLog* log)
    {
        auto* probe = new ProbeAction(name, log);
        probe->initWithDuration(duration);
        probe->autorelease();
        return probe;
    }

    ProbeAction* clone() const override { return create(m_name + "'", m_duration, m_log); }
    ProbeAction* reverse() const override
    {
        const_cast<ProbeAction*>(this)->record("reverse");
        return reversible ? create(m_name + "~", m_duration, m_log) : nullptr;
    }

    bool reversible = true;

private:
    using Probe::Probe;
};

/** An instant probe. */
class ProbeInstant : public Probe<ActionInstant>
{
public:
    static ProbeInstant* create(const std::string& name, ActionLog* log)
    {
        auto* probe = new ProbeInstant(name, log);
        probe->autorelease();
        return probe;
    }

    ProbeInstant* clone() const override { return create(m_name + "'", m_log); }
    ProbeInstant* reverse() const override { return create(m_name + "~", m_log); }

private:
    using Probe::Probe;
};

/** The log joined with single spaces. */
inline std::string joined(const ActionLog& log)
{
    std::string text;
    for (const std::string& entry : log)
        text += (text.empty() ? "" : " ") + entry;
    return text;
}

} // namespace gx::test
