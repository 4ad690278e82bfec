#include "gx/base/scheduler.h"

#include "gx/base/gx_array.h"
#include "gx/base/internal/scheduler_records.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/script_handler_entry.h"
#include "gx/base/turn.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

namespace gx {

namespace {

constexpr int64_t kTimersPerTargetCapacity = 10;
constexpr size_t kScriptEntriesCapacity = 20;
constexpr size_t kPostedFunctionsCapacity = 30;

// Time never runs backwards, and a non-finite delta would leave a timer unable to drain.
float sanitizedDelta(float dt)
{
    return (dt > 0.0f && std::isfinite(dt)) ? dt : 0.0f;
}

// Subtracts one step from the elapsed time. When the backlog is so large that the step vanishes in
// its rounding, the backlog is dropped: otherwise the trigger loop could never end.
float drained(float elapsed, float step)
{
    const float rest = elapsed - step;
    return rest == elapsed ? 0.0f : rest;
}

// The target's first timer of type TimerT that matches accepts; its slot goes to outIndex when asked for.
template <class TimerT, class Matches>
TimerT* findTimer(const detail::TargetTimers* record, Matches matches, int64_t* outIndex = nullptr)
{
    if (!record || !record->timers)
        return nullptr;
    for (int64_t i = 0; i < record->timers->num; ++i) {
        auto* timer = dynamic_cast<TimerT*>(record->timers->arr[i]);
        if (timer && matches(*timer)) {
            if (outIndex)
                *outIndex = i;
            return timer;
        }
    }
    return nullptr;
}

// The scheduler the main thread updates, for threads that may not read the director. Its owner names and clears
// it on the main thread; other threads post through it under the lock, so it cannot change while they do.
std::mutex s_mainSchedulerMutex;
Scheduler* s_mainScheduler = nullptr;

// Stops the running timer's step; the update's turn keeps it until the step ends.
void salvageCurrentTimer(detail::TargetTimers* record)
{
    record->currentTimer->setAborted();
    record->currentTimerSalvaged = true;
}

} // namespace

// ---- Timer

Timer::Timer() = default;

Timer::~Timer() = default;

void Timer::setupTimerWithInterval(float seconds, unsigned int repeat, float delay)
{
    m_elapsed = -1.0f;
    m_interval = seconds;
    m_delay = delay;
    m_useDelay = m_delay > 0.0f;
    m_repeat = repeat;
    m_runForever = m_repeat == kRepeatForever;
    m_timesExecuted = 0;
}

bool Timer::isExhausted() const
{
    return !m_runForever && m_timesExecuted > m_repeat;
}

void Timer::update(float dt)
{
    // The first update only starts the timer; its delta is discarded.
    if (m_elapsed == -1.0f) {
        m_elapsed = 0.0f;
        m_timesExecuted = 0;
        return;
    }

    m_elapsed += sanitizedDelta(dt);
    if (!std::isfinite(m_elapsed))
        m_elapsed = FLT_MAX;

    if (m_useDelay) {
        if (m_elapsed < m_delay)
            return;
        ++m_timesExecuted;
        trigger(m_delay);
        // Re-armed by its own trigger: it starts again with the next update.
        if (m_elapsed == -1.0f)
            return;
        m_elapsed = drained(m_elapsed, m_delay);
        m_useDelay = false;
        if (isExhausted()) {
            cancel();
            return;
        }
    }

    // An interval of 0 (or less) fires once per update with the time gathered since the last firing.
    const float step = m_interval > 0.0f ? m_interval : m_elapsed;
    while (m_elapsed >= step && !m_aborted) {
        ++m_timesExecuted;
        trigger(step);
        if (m_elapsed == -1.0f)
            return;
        m_elapsed = drained(m_elapsed, step);
        if (isExhausted()) {
            cancel();
            break;
        }
        if (m_elapsed <= 0.0f)
            break;
    }
}

// ---- TimerTargetSelector

bool TimerTargetSelector::initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target,
                                           float seconds, unsigned int repeat, float delay)
{
    m_scheduler = scheduler;
    m_target = target;
    m_selector = selector;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetSelector::trigger(float dt)
{
    if (!m_target || !m_selector)
        return;
    (m_target->*m_selector)(dt);
}

void TimerTargetSelector::cancel()
{
    if (m_scheduler)
        m_scheduler->unschedule(m_selector, m_target);
}

// ---- TimerTargetCallback

bool TimerTargetCallback::initWithCallback(Scheduler* scheduler, const ScheduleCallback& callback, void* target,
                                           const std::string& key, float seconds, unsigned int repeat,
                                           float delay)
{
    m_scheduler = scheduler;
    m_target = target;
    m_callback = callback;
    m_key = key;
    setupTimerWithInterval(seconds, repeat, delay);
    return true;
}

void TimerTargetCallback::trigger(float dt)
{
    if (m_callback)
        m_callback(dt);
}

void TimerTargetCallback::cancel()
{
    if (m_scheduler)
        m_scheduler->unschedule(m_key, m_target);
}

// ---- Scheduler: construction

Scheduler::Scheduler()
{
    m_scriptHandlerEntries.reserve(kScriptEntriesCapacity);
    m_functionsToPerform.reserve(kPostedFunctionsCapacity);
}

Scheduler::~Scheduler()
{
    unscheduleAll();
    // Whatever dying callbacks scheduled meanwhile is freed without running.
    while (m_timersHead)
        deleteTargetTimers(m_timersHead);
    for (UpdateList* list : {&m_updatesNegList, &m_updates0List, &m_updatesPosList}) {
        while (list->head) {
            detail::UpdateEntry* entry = list->head;
            unlinkEntry(entry);
            delete entry;
        }
    }
    m_hashForUpdates.clear();
    // Posted functions are dropped unrun: their callers expect a live scheduler.
    std::lock_guard<std::mutex> lock(m_performMutex);
    m_functionsToPerform.clear();
}

// ---- Scheduler: per-frame updates

Scheduler::UpdateList& Scheduler::listFor(int priority)
{
    if (priority < 0)
        return m_updatesNegList;
    if (priority > 0)
        return m_updatesPosList;
    return m_updates0List;
}

void Scheduler::insertEntry(UpdateList& list, detail::UpdateEntry* entry)
{
    // After the last entry of a priority at or below this one: ascending order, arrival order among equals.
    // The lists split priorities by sign, so a neighbour of the other sign means none in this list.
    // One search of the map serves both the place and the new last entry of the priority.
    detail::UpdateEntry* after = list.tail;
    if (entry->priority != 0) {
        after = nullptr;
        const auto above = m_lastUpdateOfPriority.upper_bound(entry->priority);
        bool known = false;
        if (above != m_lastUpdateOfPriority.begin()) {
            const auto last = std::prev(above);
            if ((last->first < 0) == (entry->priority < 0))
                after = last->second;
            if (last->first == entry->priority) {
                last->second = entry;
                known = true;
            }
        }
        if (!known)
            m_lastUpdateOfPriority.emplace_hint(above, entry->priority, entry);
    }
    entry->prev = after;
    entry->next = after ? after->next : list.head;
    if (entry->next)
        entry->next->prev = entry;
    else
        list.tail = entry;
    if (after)
        after->next = entry;
    else
        list.head = entry;
}

void Scheduler::unlinkEntry(detail::UpdateEntry* entry)
{
    UpdateList& list = listFor(entry->priority);
    if (entry->priority != 0) {
        auto last = m_lastUpdateOfPriority.find(entry->priority);
        if (last != m_lastUpdateOfPriority.end() && last->second == entry) {
            if (entry->prev && entry->prev->priority == entry->priority)
                last->second = entry->prev;
            else
                m_lastUpdateOfPriority.erase(last);
        }
    }
    if (entry->prev)
        entry->prev->next = entry->next;
    else
        list.head = entry->next;
    if (entry->next)
        entry->next->prev = entry->prev;
    else
        list.tail = entry->prev;
    entry->prev = entry->next = nullptr;
}

void Scheduler::schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused)
{
    addPerFrame(callback, target, priority, paused);
}

void Scheduler::addPerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused)
{
    if (!target)
        return;
    auto found = m_hashForUpdates.find(target);
    if (found != m_hashForUpdates.end()) {
        if (found->second->priority == priority)
            return;
        unscheduleUpdate(target);
    }

    auto* entry = new detail::UpdateEntry();
    entry->callback = callback;
    entry->target = target;
    entry->priority = priority;
    entry->paused = paused;
    insertEntry(listFor(priority), entry);
    m_hashForUpdates.emplace(target, entry);
}

void Scheduler::removeUpdateFromHash(detail::UpdateEntry* entry)
{
    auto found = m_hashForUpdates.find(entry->target);
    if (found == m_hashForUpdates.end())
        return;
    detail::UpdateEntry* hashed = found->second;
    m_hashForUpdates.erase(found);
    if (m_updateHashLocked) {
        // The walk may be standing on it: it stays linked, skipped, until the timers phase is over.
        hashed->markedForDeletion = true;
        m_updateDeleteVector.push_back(hashed);
    } else {
        unlinkEntry(hashed);
        delete hashed;
    }
}

void Scheduler::unscheduleUpdate(void* target)
{
    if (!target)
        return;
    auto found = m_hashForUpdates.find(target);
    if (found != m_hashForUpdates.end())
        removeUpdateFromHash(found->second);
}

// ---- Scheduler: interval timers

detail::TargetTimers* Scheduler::findTargetTimers(const void* target) const
{
    auto found = m_hashForTimers.find(target);
    return found == m_hashForTimers.end() ? nullptr : found->second;
}

detail::TargetTimers* Scheduler::targetTimersFor(void* target, bool paused)
{
    if (detail::TargetTimers* record = findTargetTimers(target))
        return record;
    void* memory = MemoryPool::callocate(1, sizeof(detail::TargetTimers));
    if (!memory)
        return nullptr;
    auto* record = new (memory) detail::TargetTimers{};
    record->target = target;
    record->paused = paused;
    record->prev = m_timersTail;
    if (m_timersTail)
        m_timersTail->next = record;
    else
        m_timersHead = record;
    m_timersTail = record;
    m_hashForTimers.emplace(target, record);
    return record;
}

void Scheduler::deleteTargetTimers(detail::TargetTimers* record)
{
    // Out of the index before the timers die, so their destructors cannot reach the record.
    gxArray* timers = record->timers;
    record->timers = nullptr;
    if (record->prev)
        record->prev->next = record->next;
    else
        m_timersHead = record->next;
    if (record->next)
        record->next->prev = record->prev;
    else
        m_timersTail = record->prev;
    m_hashForTimers.erase(record->target);
    record->~TargetTimers();
    MemoryPool::free(record);
    gxArrayFree(timers);
}

void Scheduler::removeTargetTimersIfEmpty(detail::TargetTimers* record)
{
    if (record->timers && record->timers->num > 0)
        return;
    // The record being stepped must outlive its step; update removes it afterwards.
    if (record == m_currentTarget)
        m_currentTargetSalvaged = true;
    else
        deleteTargetTimers(record);
}

void Scheduler::removeTimerAt(detail::TargetTimers* record, int64_t index)
{
    Timer* timer = static_cast<Timer*>(record->timers->arr[index]);
    if (timer == record->currentTimer && !record->currentTimerSalvaged)
        salvageCurrentTimer(record);
    // The walk position and the record are settled before the release: the timer's destructor may unschedule
    // this target again, and the record may be gone after it.
    gxArrayRemoveObjectAtIndex(record->timers, index, false);
    if (record->timerIndex >= index)
        --record->timerIndex;
    removeTargetTimersIfEmpty(record);
    timer->release();
}

void Scheduler::appendTimer(detail::TargetTimers* record, Timer* timer)
{
    if (!record->timers)
        record->timers = gxArrayNew(kTimersPerTargetCapacity);
    if (record->timers && gxArrayEnsureExtraCapacity(record->timers, 1))
        gxArrayAppendObject(record->timers, timer);
    else
        removeTargetTimersIfEmpty(record);
    // The array holds the only reference, or none when it could not take the timer.
    timer->release();
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, unsigned int repeat,
                         float delay, bool paused, const std::string& key)
{
    if (!target || key.empty())
        return;
    detail::TargetTimers* record = targetTimersFor(target, paused);
    if (!record)
        return;
    const auto sameKey = [&key](const TimerTargetCallback& timer) {
        return !timer.isExhausted() && timer.getKey() == key;
    };
    if (auto* existing = findTimer<TimerTargetCallback>(record, sameKey)) {
        existing->setupTimerWithInterval(interval, repeat, delay);
        return;
    }
    auto* timer = new TimerTargetCallback();
    timer->initWithCallback(this, callback, target, key, interval, repeat, delay);
    appendTimer(record, timer);
}

void Scheduler::schedule(const ScheduleCallback& callback, void* target, float interval, bool paused,
                         const std::string& key)
{
    schedule(callback, target, interval, kRepeatForever, 0.0f, paused, key);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                         bool paused)
{
    if (!target || !selector)
        return;
    detail::TargetTimers* record = targetTimersFor(target, paused);
    if (!record)
        return;
    const auto sameSelector = [selector](const TimerTargetSelector& timer) {
        return !timer.isExhausted() && timer.getSelector() == selector;
    };
    if (auto* existing = findTimer<TimerTargetSelector>(record, sameSelector)) {
        existing->setupTimerWithInterval(interval, repeat, delay);
        return;
    }
    auto* timer = new TimerTargetSelector();
    timer->initWithSelector(this, selector, target, interval, repeat, delay);
    appendTimer(record, timer);
}

void Scheduler::schedule(ScheduleSelector selector, Ref* target, float interval, bool paused)
{
    schedule(selector, target, interval, kRepeatForever, 0.0f, paused);
}

void Scheduler::unschedule(const std::string& key, void* target)
{
    if (!target || key.empty())
        return;
    detail::TargetTimers* record = findTargetTimers(target);
    int64_t index = -1;
    const auto sameKey = [&key](const TimerTargetCallback& timer) { return timer.getKey() == key; };
    if (findTimer<TimerTargetCallback>(record, sameKey, &index))
        removeTimerAt(record, index);
}

void Scheduler::unschedule(ScheduleSelector selector, Ref* target)
{
    if (!target || !selector)
        return;
    detail::TargetTimers* record = findTargetTimers(target);
    int64_t index = -1;
    const auto sameSelector = [selector](const TimerTargetSelector& timer) { return timer.getSelector() == selector; };
    if (findTimer<TimerTargetSelector>(record, sameSelector, &index))
        removeTimerAt(record, index);
}

void Scheduler::unscheduleAllForTarget(void* target)
{
    if (!target)
        return;
    if (detail::TargetTimers* record = findTargetTimers(target)) {
        if (record->timers) {
            if (record->currentTimer && !record->currentTimerSalvaged &&
                gxArrayContainsObject(record->timers, record->currentTimer))
                salvageCurrentTimer(record);
            // A timer scheduled for this target later in the same step still runs in it.
            record->timerIndex = -1;
            // Taken out before they are released: a dying timer may unschedule this target again, and the
            // record may be gone after that.
            std::vector<Ref*> timers(record->timers->arr, record->timers->arr + record->timers->num);
            record->timers->num = 0;
            removeTargetTimersIfEmpty(record);
            for (auto it = timers.rbegin(); it != timers.rend(); ++it)
                (*it)->release();
        } else {
            removeTargetTimersIfEmpty(record);
        }
    }
    unscheduleUpdate(target);
}

bool Scheduler::isScheduled(const std::string& key, const void* target) const
{
    if (!target || key.empty())
        return false;
    const auto liveWithKey = [&key](const TimerTargetCallback& timer) {
        return timer.getKey() == key && !timer.isExhausted();
    };
    return findTimer<TimerTargetCallback>(findTargetTimers(target), liveWithKey) != nullptr;
}

bool Scheduler::isScheduled(ScheduleSelector selector, const Ref* target) const
{
    if (!target || !selector)
        return false;
    const auto liveWithSelector = [selector](const TimerTargetSelector& timer) {
        return timer.getSelector() == selector && !timer.isExhausted();
    };
    return findTimer<TimerTargetSelector>(findTargetTimers(target), liveWithSelector) != nullptr;
}

// ---- Scheduler: removing everything

void Scheduler::removeUpdateList(UpdateList& list, int minPriority)
{
    // Targets are gathered first: a dying callback may unschedule other entries of the list.
    std::vector<void*> targets;
    for (detail::UpdateEntry* entry = list.head; entry; entry = entry->next) {
        if (entry->priority >= minPriority && !entry->markedForDeletion)
            targets.push_back(entry->target);
    }
    for (void* target : targets)
        unscheduleUpdate(target);
}

void Scheduler::unscheduleAll()
{
    unscheduleAllWithMinPriority(INT_MIN);
}

void Scheduler::unscheduleAllWithMinPriority(int minPriority)
{
    // The walks of update hold raw positions in every list; emptying them underneath is not survivable.
    if (m_inUpdate) {
        GX_ASSERT(false, "Scheduler::unscheduleAll may not be called during Scheduler::update");
        return;
    }

    // Targets are gathered first: a dying timer may unschedule other targets.
    std::vector<void*> targets;
    targets.reserve(m_hashForTimers.size());
    for (detail::TargetTimers* record = m_timersHead; record; record = record->next)
        targets.push_back(record->target);
    for (void* target : targets)
        unscheduleAllForTarget(target);

    if (minPriority < 0)
        removeUpdateList(m_updatesNegList, minPriority);
    if (minPriority <= 0)
        removeUpdateList(m_updates0List, minPriority);
    removeUpdateList(m_updatesPosList, minPriority);

    m_scriptHandlerEntries.clear();
    m_scriptEntriesById.clear();
}

// ---- Scheduler: script entries

int Scheduler::scheduleScriptFunc(int handler, float interval, bool paused)
{
    SchedulerScriptHandlerEntry* entry = SchedulerScriptHandlerEntry::create(handler, interval, paused);
    m_scriptHandlerEntries.pushBack(entry);
    m_scriptEntriesById[entry->getEntryId()] = entry;
    return entry->getEntryId();
}

void Scheduler::unscheduleScriptEntry(int entryId)
{
    auto found = m_scriptEntriesById.find(entryId);
    if (found != m_scriptEntriesById.end())
        found->second->markForDeletion();
}

void Scheduler::unscheduleAllScriptEntries()
{
    // From inside a tick: update holds the ticking entry until its tick ends, and its walk re-reads the size.
    m_scriptHandlerEntries.clear();
    m_scriptEntriesById.clear();
}

// ---- Scheduler: pausing

void Scheduler::pauseTarget(void* target)
{
    if (!target)
        return;
    if (detail::TargetTimers* record = findTargetTimers(target))
        record->paused = true;
    auto found = m_hashForUpdates.find(target);
    if (found != m_hashForUpdates.end())
        found->second->paused = true;
}

void Scheduler::resumeTarget(void* target)
{
    if (!target)
        return;
    if (detail::TargetTimers* record = findTargetTimers(target))
        record->paused = false;
    auto found = m_hashForUpdates.find(target);
    if (found != m_hashForUpdates.end())
        found->second->paused = false;
}

// ---- Scheduler: posted functions

void Scheduler::performFunctionInGxThread(const std::function<void()>& function)
{
    std::lock_guard<std::mutex> lock(m_performMutex);
    m_functionsToPerform.push_back(function);
    m_hasFunctionsToPerform.store(true, std::memory_order_release);
}

void Scheduler::removeAllFunctionsToBePerformedInGxThread()
{
    // Dropped unlocked: what a function holds may give back a reference to this scheduler as it goes.
    std::vector<std::function<void()>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_performMutex);
        dropped.swap(m_functionsToPerform);
        m_functionsToPerform.reserve(kPostedFunctionsCapacity);
        m_hasFunctionsToPerform.store(false, std::memory_order_release);
    }
}

// ---- Scheduler: the frame step

void Scheduler::update(float dt)
{
    const Turn turn;
    if (m_inUpdate) {
        GX_ASSERT(false, "Scheduler::update may not be called from inside Scheduler::update");
        return;
    }
    m_inUpdate = true;
    m_updateHashLocked = true;

    if (m_timeScale != 1.0f)
        dt *= m_timeScale;
    dt = sanitizedDelta(dt);

    // Per-frame updates. Removed entries stay linked until the deferred deletions below, so the
    // successor is read after each call: entries inserted behind the current one run in this walk.
    for (UpdateList* list : {&m_updatesNegList, &m_updates0List, &m_updatesPosList}) {
        for (detail::UpdateEntry* entry = list->head; entry; entry = entry->next) {
            if (!entry->paused && !entry->markedForDeletion)
                entry->callback(dt);
        }
    }

    // Interval timers, target by target in the order they were first scheduled. The stepped record
    // cannot be removed during its step (it is salvaged instead), so its successor link stays valid.
    for (detail::TargetTimers* record = m_timersHead; record;) {
        m_currentTarget = record;
        m_currentTargetSalvaged = false;
        if (!record->paused && record->timers) {
            for (record->timerIndex = 0; record->timerIndex < record->timers->num; ++record->timerIndex) {
                auto* timer = static_cast<Timer*>(record->timers->arr[record->timerIndex]);
                record->currentTimer = timer;
                record->currentTimerSalvaged = false;
                timer->update(dt);
                record->currentTimer = nullptr;
                record->currentTimerSalvaged = false;
            }
        }
        detail::TargetTimers* next = record->next;
        if (m_currentTargetSalvaged && (!record->timers || record->timers->num == 0)) {
            m_currentTarget = nullptr;
            deleteTargetTimers(record);
        }
        record = next;
    }

    // Unlocked first: a callback's destructor that unschedules something is then handled at once.
    m_updateHashLocked = false;
    m_currentTarget = nullptr;
    std::vector<detail::UpdateEntry*> deletions;
    deletions.swap(m_updateDeleteVector);
    for (detail::UpdateEntry* entry : deletions) {
        unlinkEntry(entry);
        delete entry;
    }

    // Script entries, from the last to the first. A dropped entry's slot closes at the next read by position, so
    // dropping many from a long list costs one pass, not one shift each. The walk reads by slot: a tick that adds
    // an entry closes only slots behind the walk, and past the end (a tick cleared them all) reads null.
    // The slots the last walk emptied close first, so this walk starts from live entries.
    m_scriptHandlerEntries.settle();
    for (size_t i = m_scriptHandlerEntries.slotCount(); i-- > 0;) {
        SchedulerScriptHandlerEntry* entry = m_scriptHandlerEntries.slotAt(i);
        if (!entry)
            continue;
        if (entry->isMarkedForDeletion()) {
            m_scriptEntriesById.erase(entry->getEntryId());
            m_scriptHandlerEntries.eraseLater(i);
        } else if (!entry->isPaused()) {
            entry->getTimer()->update(dt);
        }
    }
    m_inUpdate = false;

    // Posted functions run unlocked, so one may post another; that one waits for the next update.
    if (m_hasFunctionsToPerform.load(std::memory_order_acquire)) {
        std::vector<std::function<void()>> functions;
        {
            std::lock_guard<std::mutex> lock(m_performMutex);
            functions.swap(m_functionsToPerform);
            m_functionsToPerform.reserve(kPostedFunctionsCapacity);
            m_hasFunctionsToPerform.store(false, std::memory_order_release);
        }
        for (const auto& function : functions)
            function();
    }
}

// ---- The main thread's scheduler

void detail::setMainThreadScheduler(Scheduler* scheduler)
{
    if (scheduler)
        detail::setMainThread();
    std::lock_guard<std::mutex> lock(s_mainSchedulerMutex);
    s_mainScheduler = scheduler;
}

Scheduler* detail::mainThreadScheduler()
{
    std::lock_guard<std::mutex> lock(s_mainSchedulerMutex);
    return s_mainScheduler;
}

bool detail::postToMainThread(std::function<void()> function)
{
    std::lock_guard<std::mutex> lock(s_mainSchedulerMutex);
    if (!s_mainScheduler)
        return false;
    s_mainScheduler->performFunctionInGxThread(function);
    return true;
}

void detail::performHoldingReference(Scheduler* scheduler, std::function<void()> function)
{
    // Shared by the copies of the queued function; the last copy to go gives the reference back if it never ran.
    // Counts are the main thread's: dropped on another thread, the reference is kept, as nothing there may let go.
    struct Held
    {
        explicit Held(Scheduler* scheduler) : scheduler(scheduler) {}
        ~Held()
        {
            if (scheduler && detail::isMainThread())
                scheduler->release();
        }
        Scheduler* scheduler;
    };
    auto held = std::make_shared<Held>(scheduler);
    scheduler->performFunctionInGxThread([held, function = std::move(function)] {
        function();
        // It runs inside the scheduler's update: the reference goes when the frame's pool drains.
        held->scheduler->autorelease();
        held->scheduler = nullptr;
    });
}

} // namespace gx
