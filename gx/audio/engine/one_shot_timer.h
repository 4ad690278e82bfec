#pragma once
// Running a function once after a delay, on the thread that drives a scheduler.

#include <functional>
#include <string>

namespace gx {
class Scheduler;

namespace experimental {

/**
 * Runs `callback` once, `seconds` after now in the scheduler's time, then drops it. Returns the timer's key, which
 * cancelOneShotTimer takes to drop the callback before it runs.
 */
std::string scheduleOneShotTimer(Scheduler* scheduler, double seconds, std::function<void()> callback);
/** Drops a pending one-shot timer; nothing happens when it already ran or the key is unknown. */
void cancelOneShotTimer(Scheduler* scheduler, const std::string& key);

} // namespace experimental
} // namespace gx
