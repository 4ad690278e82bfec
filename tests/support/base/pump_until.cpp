/*
 * Runs rounds on the calling thread and measures time with the steady clock, so a change of the
 * system time cannot move a deadline.
 */
#include "tests/support/base/pump_until.h"

#include <thread>

namespace gx::test {
namespace {

void rest(std::chrono::milliseconds pause)
{
    if (pause.count() > 0)
        std::this_thread::sleep_for(pause);
    else
        std::this_thread::yield();
}

} // namespace

bool pumpUntil(const Pump& pump, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + pump.timeout;
    for (int rounds = 0; pump.maxRounds < 0 || rounds < pump.maxRounds; ++rounds) {
        pump.round();
        if (done())
            return true;
        // The clock is read after done(), so a condition met by a round that overran the deadline
        // still counts as success.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        rest(pump.pause);
    }
    return false;
}

void pumpFor(const Pump& pump, std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        pump.round();
        rest(pump.pause);
    }
}

} // namespace gx::test
