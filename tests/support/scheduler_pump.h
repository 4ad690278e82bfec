#pragma once
// Pumps over the director's scheduler: each round is one frame, which also runs the functions posted to the main thread.

#include "tests/support/base/pump_until.h"

#include <chrono>
#include <functional>

namespace gx::test {

/** A pump whose round is one frame of dt seconds of the director's scheduler. */
Pump schedulerPump(float dt = 0.0f, std::chrono::milliseconds timeout = std::chrono::seconds(20));

/** Runs frames of the director's scheduler until done() holds; false after the timeout. */
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(20));

/** Runs the director's scheduler for a while, for checks that nothing more happens. */
void pumpFor(std::chrono::milliseconds span);

} // namespace gx::test
