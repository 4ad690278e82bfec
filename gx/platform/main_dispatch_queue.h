#pragma once
// MainDispatchQueue: the platform's main dispatch queue, which runs posted work and timers on the main thread
// whatever the director is doing (paused, skipping idle frames).

#include <cstdint>
#include <functional>

namespace gx {

/**
 * Any thread may post; tasks run on the main thread in the order they were posted, timers once their time has come
 * on the queue's clock. Unlike the scheduler's main-thread queue, the queue keeps running while the director is
 * paused. Defined by each target.
 */
class MainDispatchQueue
{
public:
    using Task = std::function<void()>;

    MainDispatchQueue() = delete;

    /** Queues the task; it runs on the main thread after the tasks posted before it. */
    static void async(Task task);
    /**
     * A timer on the main thread: the task runs once `seconds` have passed on the queue's clock, and again every
     * `seconds` after that when it repeats (a fire missed by more than a period is dropped, not caught up). Seconds
     * that are negative or not finite count as 0. Returns the timer's id, never 0 and never reused.
     */
    static uint64_t scheduleTimer(double seconds, bool repeats, Task task);
    /** Stops the timer; it does not run after this returns on the main thread. Unknown ids do nothing. */
    static void invalidateTimer(uint64_t timer);
    /** Seconds on the queue's monotonic clock. */
    static double now();
};

} // namespace gx
