#pragma once
// gx::Scheduler, the engine's clock: per-frame updates by priority, interval timers, script timers and main-thread posts.

#include "gx/base/ref.h"
#include "gx/base/vector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace gx {

class Scheduler;
class SchedulerScriptHandlerEntry;

namespace detail {
struct UpdateEntry;
struct TargetTimers;
} // namespace detail

/** Function called with the delta time in seconds. */
using ScheduleCallback = std::function<void(float)>;
/** Member function of a target called with the delta time in seconds. */
using ScheduleSelector = void (Ref::*)(float);

/** Turns a member function of a Ref subclass into a ScheduleSelector. */
#define GX_SCHEDULE_SELECTOR(selector) static_cast<::gx::ScheduleSelector>(&selector)

/** Repeat count that makes a timer run until it is unscheduled. */
constexpr unsigned int kRepeatForever = 0xFFFFFFFEu;

/** A timer with interval, delay and repeat count; subclasses decide what a trigger does. */
class Timer : public Ref
{
public:
    /** An armed timer with no interval, delay or repeat and no scheduler. */
    Timer();
    ~Timer() override;

    /** Re-arms the timer: the next update only starts it; the executed count restarts at 0. */
    void setupTimerWithInterval(float seconds, unsigned int repeat, float delay);
    /** Advances the timer by the delta, triggering it for every interval that has elapsed. */
    void update(float dt);
    /** True when a limited timer has fired more than its repeat count. */
    bool isExhausted() const;

    /** Stops the trigger loop of the running update. */
    void setAborted() { m_aborted = true; }
    /** Whether the timer was aborted. */
    bool isAborted() const { return m_aborted; }

    /** The interval in seconds. */
    float getInterval() const { return m_interval; }
    /** Changes the interval for the following triggers. */
    void setInterval(float interval) { m_interval = interval; }

    /** Called once per elapsed interval with the interval (or the delay) as delta. */
    virtual void trigger(float dt) = 0;
    /** Called when the timer is exhausted. */
    virtual void cancel() = 0;

protected:
    Scheduler* m_scheduler = nullptr;
    float m_elapsed = -1.0f;
    bool m_runForever = false;
    bool m_useDelay = false;
    unsigned int m_timesExecuted = 0;
    unsigned int m_repeat = 0;
    float m_delay = 0.0f;
    float m_interval = 0.0f;
    bool m_aborted = false;
};

/** Timer calling a member function of a target. */
class TimerTargetSelector : public Timer
{
public:
    /** Sets up the timer; the target is not retained. */
    bool initWithSelector(Scheduler* scheduler, ScheduleSelector selector, Ref* target, float seconds,
                          unsigned int repeat, float delay);

    /** The called member function. */
    ScheduleSelector getSelector() const { return m_selector; }
    /** The target whose member function is called. */
    Ref* getTarget() const { return m_target; }

    /** Calls the member function on the target when both are set. */
    void trigger(float dt) override;
    /** Unschedules this selector for the target. */
    void cancel() override;

private:
    Ref* m_target = nullptr;
    ScheduleSelector m_selector = nullptr;
};

/** Timer calling a function object, known by its key within its target. */
class TimerTargetCallback : public Timer
{
public:
    /** Sets up the timer; the target is only an identity and is not retained. */
    bool initWithCallback(Scheduler* scheduler, const ScheduleCallback& callback, void* target,
                          const std::string& key, float seconds, unsigned int repeat, float delay);

    /** The called function. */
    const ScheduleCallback& getCallback() const { return m_callback; }
    /** The key that names this timer within its target. */
    const std::string& getKey() const { return m_key; }
    /** The target identity. */
    void* getTarget() const { return m_target; }

    /** Calls the callback when it is set. */
    void trigger(float dt) override;
    /** Unschedules this key for the target. */
    void cancel() override;

private:
    void* m_target = nullptr;
    ScheduleCallback m_callback;
    std::string m_key;
};

/** Runs per-frame updates, interval timers, script timers and functions posted from other threads. */
class Scheduler : public Ref
{
public:
    /** An empty scheduler at time scale 1. */
    Scheduler();
    /** Unschedules everything and drops the posted functions without running them. */
    ~Scheduler() override;

    /** Multiplies every delta given to update (except for posted functions). */
    void setTimeScale(float timeScale) { m_timeScale = timeScale; }
    /** The current time scale. */
    float getTimeScale() const { return m_timeScale; }
    /** Sets the time scale when the channel file's "version" is above 2; otherwise nothing changes. Defined by the
     *  engine (gx/director), which reads the file. */
    void setSpeedUp(float timeScale);

    /** Advances everything scheduled by one frame of dt seconds; called once per frame by the director. */
    void update(float dt);

    /** Schedules a keyed callback timer; a live timer with the same key is re-armed instead. */
    void schedule(const ScheduleCallback& callback, void* target, float interval, unsigned int repeat, float delay,
                  bool paused, const std::string& key);
    /** Schedules a keyed callback timer that repeats forever without delay. */
    void schedule(const ScheduleCallback& callback, void* target, float interval, bool paused,
                  const std::string& key);
    /** Schedules a member-function timer; a live timer with the same selector is re-armed instead. */
    void schedule(ScheduleSelector selector, Ref* target, float interval, unsigned int repeat, float delay,
                  bool paused);
    /** Schedules a member-function timer that repeats forever without delay. */
    void schedule(ScheduleSelector selector, Ref* target, float interval, bool paused);

    /** Calls target->update(dt) every frame at the given priority (lower runs first). */
    template <class T>
    void scheduleUpdate(T* target, int priority, bool paused)
    {
        addPerFrame([target](float dt) { target->update(dt); }, target, priority, paused);
    }
    /** Calls the callback every frame at the given priority; a second call at the same priority is ignored. */
    void schedulePerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused);
    /** Schedules a script function by handler id; returns the new entry's id. */
    int scheduleScriptFunc(int handler, float interval, bool paused);

    /** Removes the target's callback timer with that key. */
    void unschedule(const std::string& key, void* target);
    /** Removes the target's member-function timer with that selector. */
    void unschedule(ScheduleSelector selector, Ref* target);
    /** Removes the target's per-frame update. */
    void unscheduleUpdate(void* target);
    /** Removes all of the target's timers and its per-frame update. */
    void unscheduleAllForTarget(void* target);
    /** Removes everything: all timers, per-frame updates and script entries. Not from inside update. */
    void unscheduleAll();
    /** Removes all timers, the per-frame updates at or above the priority and all script entries. Not from inside update. */
    void unscheduleAllWithMinPriority(int minPriority);
    /** Marks the script entry for removal at the next update. */
    void unscheduleScriptEntry(int entryId);
    /** Releases every script entry now (a ticking one when its tick ends), so their handlers go back to the script engine that is installed. */
    void unscheduleAllScriptEntries();

    /** True when the target has a live callback timer with that key. */
    bool isScheduled(const std::string& key, const void* target) const;
    /** True when the target has a live member-function timer with that selector. */
    bool isScheduled(ScheduleSelector selector, const Ref* target) const;

    /** Pauses the target's timers and per-frame update. */
    void pauseTarget(void* target);
    /** Resumes the target's timers and per-frame update. */
    void resumeTarget(void* target);

    /** Queues a function for the end of the next update; safe from any thread. */
    void performFunctionInGxThread(const std::function<void()>& function);
    /** Drops every queued function; safe from any thread. */
    void removeAllFunctionsToBePerformedInGxThread();

private:
    // An intrusive list of per-frame entries in ascending priority.
    struct UpdateList
    {
        detail::UpdateEntry* head = nullptr;
        detail::UpdateEntry* tail = nullptr;
    };

    void addPerFrame(const ScheduleCallback& callback, void* target, int priority, bool paused);
    UpdateList& listFor(int priority);
    void insertEntry(UpdateList& list, detail::UpdateEntry* entry);
    void unlinkEntry(detail::UpdateEntry* entry);
    void removeUpdateFromHash(detail::UpdateEntry* entry);
    void removeUpdateList(UpdateList& list, int minPriority);

    detail::TargetTimers* findTargetTimers(const void* target) const;
    detail::TargetTimers* targetTimersFor(void* target, bool paused);
    void removeTimerAt(detail::TargetTimers* record, int64_t index);
    void removeTargetTimersIfEmpty(detail::TargetTimers* record);
    void deleteTargetTimers(detail::TargetTimers* record);
    // Hands a new timer (count 1) to the target's array; when the array cannot take it, an empty record is dropped.
    void appendTimer(detail::TargetTimers* record, Timer* timer);

    float m_timeScale = 1.0f;

    UpdateList m_updatesNegList;
    UpdateList m_updates0List;
    UpdateList m_updatesPosList;
    std::unordered_map<const void*, detail::UpdateEntry*> m_hashForUpdates;
    // The last linked entry of each non-zero priority, so an insertion finds its place without walking the list.
    std::map<int, detail::UpdateEntry*> m_lastUpdateOfPriority;
    std::vector<detail::UpdateEntry*> m_updateDeleteVector;

    // Timer index: a hash for lookups plus an intrusive list through the records for insertion order.
    std::unordered_map<const void*, detail::TargetTimers*> m_hashForTimers;
    detail::TargetTimers* m_timersHead = nullptr;
    detail::TargetTimers* m_timersTail = nullptr;

    detail::TargetTimers* m_currentTarget = nullptr;
    bool m_currentTargetSalvaged = false;
    bool m_updateHashLocked = false;
    // True from the start of update to the end of the script phase; guards what may not run inside it.
    bool m_inUpdate = false;

    Vector<SchedulerScriptHandlerEntry*> m_scriptHandlerEntries;
    // The same entries by id, so unscheduling one does not search them all; kept in step with the vector.
    std::unordered_map<int, SchedulerScriptHandlerEntry*> m_scriptEntriesById;

    // Filled by any thread under the mutex; update moves it out and runs it unlocked.
    std::vector<std::function<void()>> m_functionsToPerform;
    std::atomic<bool> m_hasFunctionsToPerform{false};
    std::mutex m_performMutex;
};

namespace detail {
/** Names the scheduler the main thread updates (null: none) and, with one, records the calling thread as the main
 *  thread. Main thread only; the owner clears it (or names another) before letting that scheduler go. */
void setMainThreadScheduler(Scheduler* scheduler);
/** The scheduler the main thread updates, or null; main thread only (other threads use postToMainThread). */
Scheduler* mainThreadScheduler();
/** Queues the function on the main thread's scheduler; safe from any thread. False (function dropped) without one. */
bool postToMainThread(std::function<void()> function);
/** Queues the function on the scheduler, handing it a reference the caller took on that scheduler (from any thread):
 *  given back after the function runs, or as the scheduler drops it unrun on the main thread (the director's purge
 *  drops what will never run), so the function never keeps alive the scheduler it waits in. */
void performHoldingReference(Scheduler* scheduler, std::function<void()> function);
} // namespace detail

} // namespace gx
