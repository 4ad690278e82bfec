/*
 * Moves a displayed percentage along a straight line while an interval action runs. Each start
 * sorts the target into loading bar, progress timer or neither, and later reads and writes pass
 * through currentDisplay, which tests the target again. ProgressTo takes its first value from the
 * target, while ProgressFromTo carries both ends itself. Loading bars are reached through a
 * function table installed from outside.
 */
#include "gx/actions/action_progress_timer.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/scene/progress_timer.h"

#include <new>

namespace gx {
namespace {
// Borrowed, not owned: only the pointer is kept, so the table has to outlive its use here.
const detail::PercentBarAccess* s_barAccess = nullptr;
} // namespace

void detail::setPercentBarAccess(const PercentBarAccess* access)
{
    s_barAccess = access;
}

void ProgressActionBase::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    // Cleared first, so that a restart on a null or unsuited target does not keep the kind found
    // by an earlier start.
    m_display = Display::None;
    if (!target)
        return;
    if (s_barAccess && s_barAccess->isBar(target))
        m_display = Display::Bar;
    else if (dynamic_cast<ProgressTimer*>(target))
        m_display = Display::Timer;
    else
        log("ProgressTo/ProgressFromTo: the target is neither a progress timer nor a loading bar; ignored");
}

// Repeats the start's test on the current target before any cast or table call. A mismatch gives
// None, which makes readPercent return 0 and writePercent do nothing.
ProgressActionBase::Display ProgressActionBase::currentDisplay() const
{
    switch (m_display) {
    case Display::Bar:
        return s_barAccess && m_target && s_barAccess->isBar(m_target) ? Display::Bar : Display::None;
    case Display::Timer:
        return dynamic_cast<ProgressTimer*>(m_target) ? Display::Timer : Display::None;
    case Display::None:
        break;
    }
    return Display::None;
}

float ProgressActionBase::readPercent() const
{
    switch (currentDisplay()) {
    case Display::Bar:
        return s_barAccess ? s_barAccess->getPercent(m_target) : 0.0f;
    case Display::Timer:
        return static_cast<ProgressTimer*>(m_target)->getPercentage();
    case Display::None:
        break;
    }
    return 0.0f;
}

void ProgressActionBase::writePercent(float percent)
{
    switch (currentDisplay()) {
    case Display::Bar:
        if (s_barAccess)
            s_barAccess->setPercent(m_target, percent);
        break;
    case Display::Timer:
        static_cast<ProgressTimer*>(m_target)->setPercentage(percent);
        break;
    case Display::None:
        break;
    }
}

ProgressTo* ProgressTo::create(float duration, float percent)
{
    return detail::finishCreate(new (std::nothrow) ProgressTo(), &ProgressTo::initWithDuration, duration, percent);
}

bool ProgressTo::initWithDuration(float duration, float percent)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    m_to = percent;
    return true;
}

ProgressTo* ProgressTo::clone() const
{
    return create(m_duration, m_to);
}

ProgressTo* ProgressTo::reverse() const
{
    return nullptr;
}

void ProgressTo::startWithTarget(Node* target)
{
    // The base start comes first, because readPercent depends on the display kind it finds.
    ProgressActionBase::startWithTarget(target);
    m_from = readPercent();
}

void ProgressTo::update(float time)
{
    // With 20 read at the start and a goal of 80, time 0.25 writes 20 + 60 · 0.25 = 35.
    writePercent(m_from + (m_to - m_from) * time);
}

ProgressFromTo* ProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    return detail::finishCreate(new (std::nothrow) ProgressFromTo(), &ProgressFromTo::initWithDuration, duration,
                                fromPercentage, toPercentage);
}

bool ProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    if (!ActionInterval::initWithDuration(duration))
        return false;
    m_from = fromPercentage;
    m_to = toPercentage;
    return true;
}

ProgressFromTo* ProgressFromTo::clone() const
{
    return create(m_duration, m_from, m_to);
}

ProgressFromTo* ProgressFromTo::reverse() const
{
    return create(m_duration, m_to, m_from);
}

void ProgressFromTo::startWithTarget(Node* target)
{
    ProgressActionBase::startWithTarget(target);
}

void ProgressFromTo::update(float time)
{
    writePercent(m_from + (m_to - m_from) * time);
}

} // namespace gx
