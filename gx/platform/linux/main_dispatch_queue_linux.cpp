#include "gx/platform/main_dispatch_queue.h"

#include "gx/platform/linux/main_dispatch_queue_linux.h"

#include "gx/base/turn.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

// The queue is one locked record: posted tasks in order, and timers by id with their next fire time. The frame
// pump drains it on the main thread; tasks and timer bodies run outside the lock, so they may post, schedule and
// invalidate freely.

namespace gx {

namespace {

struct Timer
{
    double fireTime = 0.0;
    double period = 0.0;
    bool repeats = false;
    MainDispatchQueue::Task task;
};

struct QueueState
{
    std::mutex mutex;
    std::deque<MainDispatchQueue::Task> tasks;
    std::map<uint64_t, Timer> timers;
    uint64_t lastTimerId = 0;
    bool fakeClock = false;
    double fakeTime = 0.0;
};

// Never destroyed: worker threads may still post while the process exits.
QueueState& state()
{
    static QueueState* s_state = new QueueState();
    return *s_state;
}

double hostNow()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double nowLocked(const QueueState& s)
{
    return s.fakeClock ? s.fakeTime : hostNow();
}

double validSeconds(double seconds)
{
    return std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

} // namespace

void MainDispatchQueue::async(Task task)
{
    if (!task)
        return;
    QueueState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.tasks.push_back(std::move(task));
}

uint64_t MainDispatchQueue::scheduleTimer(double seconds, bool repeats, Task task)
{
    QueueState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const uint64_t id = ++s.lastTimerId;
    if (!task)
        return id;
    Timer timer;
    timer.period = validSeconds(seconds);
    timer.fireTime = nowLocked(s) + timer.period;
    timer.repeats = repeats;
    timer.task = std::move(task);
    s.timers.emplace(id, std::move(timer));
    return id;
}

void MainDispatchQueue::invalidateTimer(uint64_t timer)
{
    MainDispatchQueue::Task dropped;
    QueueState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        const auto it = s.timers.find(timer);
        if (it == s.timers.end())
            return;
        dropped = std::move(it->second.task);
        s.timers.erase(it);
    }
    // The task's captures are released outside the lock: their destructors may reach the queue.
}

double MainDispatchQueue::now()
{
    QueueState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return nowLocked(s);
}

namespace detail {

int drainMainDispatchQueue()
{
    // An entry from outside, however the queue is drained (the display link's fire, a stand-in's control): its
    // tasks and timers run in a turn.
    const Turn turn;
    QueueState& s = state();
    std::deque<MainDispatchQueue::Task> tasks;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        tasks.swap(s.tasks);
    }
    int ran = 0;
    for (MainDispatchQueue::Task& task : tasks) {
        task();
        task = nullptr;
        ++ran;
    }

    // Timers due now, earliest first; each is checked again just before it runs, since an earlier body may have
    // invalidated it.
    std::vector<std::pair<double, uint64_t>> due;
    double now = 0.0;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        now = nowLocked(s);
        for (const auto& entry : s.timers) {
            if (entry.second.fireTime <= now)
                due.emplace_back(entry.second.fireTime, entry.first);
        }
    }
    std::sort(due.begin(), due.end());
    for (const auto& entry : due) {
        MainDispatchQueue::Task task;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            const auto it = s.timers.find(entry.second);
            if (it == s.timers.end())
                continue;
            Timer& timer = it->second;
            if (timer.repeats) {
                task = timer.task;
                // A fire missed by more than a period is dropped, not caught up.
                timer.fireTime += timer.period;
                if (timer.fireTime <= now)
                    timer.fireTime = now + timer.period;
            } else {
                task = std::move(timer.task);
                s.timers.erase(it);
            }
        }
        task();
        ++ran;
    }
    return ran;
}

void setMainDispatchFakeClock(bool on)
{
    QueueState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (on && !s.fakeClock)
        s.fakeTime = hostNow();
    s.fakeClock = on;
}

void advanceMainDispatchClock(double seconds)
{
    QueueState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.fakeClock && std::isfinite(seconds) && seconds > 0.0)
        s.fakeTime += seconds;
}

} // namespace detail

} // namespace gx
