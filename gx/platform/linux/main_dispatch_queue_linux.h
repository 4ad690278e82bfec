#pragma once
// The Linux main dispatch queue's drain, which the frame pump runs at every fire, and its test clock.

namespace gx::detail {

/** Runs the tasks posted before the call, then the timers due on the queue's clock; the caller is the main thread.
 *  Work posted while it runs waits for the next drain. Returns the number of tasks and timer fires run. */
int drainMainDispatchQueue();

/** Test clock: when on, the queue's time stands still at its reading when switched on and moves only through
 *  advanceMainDispatchClock; off goes back to the host's monotonic clock. */
void setMainDispatchFakeClock(bool on);
/** Moves the test clock on by the seconds (ignored while the host's clock is in use). */
void advanceMainDispatchClock(double seconds);

} // namespace gx::detail
