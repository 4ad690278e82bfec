#pragma once
// Records the scheduler keeps per target: per-frame entries and the timers of a target.

#include "gx/base/gx_array.h"
#include "gx/base/scheduler.h"

#include <cstdint>

namespace gx::detail {

// One per-frame update, linked into the list of its priority's sign.
// While the scheduler walks, a removed entry stays linked (marked) until the timers phase is over,
// so the walk can always step to a live successor.
struct UpdateEntry
{
    UpdateEntry* prev = nullptr;
    UpdateEntry* next = nullptr;
    ScheduleCallback callback;
    void* target = nullptr;
    int priority = 0;
    bool paused = false;
    bool markedForDeletion = false;
};

// The timers of one target, linked into the timer index in insertion order.
// Zero-filled from the memory pool, so every field must be valid as all zero bits.
struct TargetTimers
{
    TargetTimers* prev;
    TargetTimers* next;
    gxArray* timers;
    void* target;
    // Position of the timer being stepped; removals before it shift it down.
    int64_t timerIndex;
    Timer* currentTimer;
    // Set when the current timer was unscheduled during its own step and retained until the step ends.
    bool currentTimerSalvaged;
    bool paused;
};

} // namespace gx::detail
