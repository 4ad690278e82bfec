#pragma once
// gx::test::pumpUntil: runs rounds of a main-thread pump (a scheduler frame, a queue drain) until a condition holds.

#include <chrono>
#include <functional>

namespace gx::test {

/** One round of a pump and its limits. The pause between rounds lets worker threads post their work (zero: only a
 *  yield). */
struct Pump
{
    std::function<void()> round;
    std::chrono::milliseconds timeout = std::chrono::seconds(20);
    std::chrono::milliseconds pause = std::chrono::milliseconds(1);
    int maxRounds = -1; // no cap
};

/** Runs a round, then asks done(), until it holds (true) or the timeout or maxRounds rounds pass (false). Callers
 *  that must not run a round when done() already holds ask it first. */
bool pumpUntil(const Pump& pump, const std::function<bool()>& done);

/** Runs rounds for the span, for checks that nothing more happens. */
void pumpFor(const Pump& pump, std::chrono::milliseconds span);

} // namespace gx::test
