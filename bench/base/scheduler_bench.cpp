// Scheduler costs: one update at 10 and 10,000 targets beside a plain loop of the same calls, and the
// per-target operations, which should cost the same at both sizes.

#include "gx/base/scheduler.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

namespace {

// The address of each element in ids serves as one distinct target key; the stored ints are never
// read. The vector is sized once and must not grow while a scheduler holds these addresses, since
// reallocation would change them. Callbacks capture the struct by reference and share the calls
// counter.
struct Targets
{
    explicit Targets(int count) : ids(static_cast<size_t>(count)) {}
    std::vector<int> ids;
    long calls = 0;
};

void addPerFrame(gx::Scheduler& scheduler, Targets& targets)
{
    for (int& id : targets.ids)
        scheduler.schedulePerFrame([&targets](float) { ++targets.calls; }, &id, 0, false);
}

// Every timer has the same key, "tick", so only the target address tells them apart. The interval
// is 0 and the timers start unpaused.
void addTimers(gx::Scheduler& scheduler, Targets& targets)
{
    for (int& id : targets.ids)
        scheduler.schedule([&targets](float) { ++targets.calls; }, &id, 0.0f, false, "tick");
}

// Baseline: the same callbacks called straight from a vector, no scheduler.
void BM_Baseline_DirectCalls(benchmark::State& state)
{
    Targets targets(static_cast<int>(state.range(0)));
    // Holding the lambdas as std::function keeps the indirect call in the baseline, so the
    // difference from the scheduler runs is not merely inlining.
    std::vector<std::function<void(float)>> callbacks;
    for (size_t i = 0; i < targets.ids.size(); ++i)
        callbacks.emplace_back([&targets](float) { ++targets.calls; });
    for (auto _ : state) {
        for (auto& callback : callbacks)
            callback(0.016f);
        // Stops the compiler from keeping the counter in a register or merging increments across
        // passes.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(targets.calls);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Baseline_DirectCalls)->Arg(10)->Arg(10000);

void BM_UpdatePerFrame(benchmark::State& state)
{
    gx::Scheduler scheduler;
    Targets targets(static_cast<int>(state.range(0)));
    addPerFrame(scheduler, targets);
    for (auto _ : state)
        scheduler.update(0.016f);
    benchmark::DoNotOptimize(targets.calls);
    // One item is one target per update: 1,000 iterations at 10 targets report 10,000 items, which
    // makes the rates comparable between sizes and with the baseline.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdatePerFrame)->Arg(10)->Arg(10000);

void BM_UpdateTimers(benchmark::State& state)
{
    gx::Scheduler scheduler;
    Targets targets(static_cast<int>(state.range(0)));
    addTimers(scheduler, targets);
    for (auto _ : state)
        scheduler.update(0.016f);
    benchmark::DoNotOptimize(targets.calls);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateTimers)->Arg(10)->Arg(10000);

void BM_PauseResumeTarget(benchmark::State& state)
{
    gx::Scheduler scheduler;
    Targets targets(static_cast<int>(state.range(0)));
    addPerFrame(scheduler, targets);
    addTimers(scheduler, targets);
    // Takes a target from the middle, index 5 of 10 or 5,000 of 10,000, which has both a per-frame
    // callback and a timer. No update runs in the loop, and each pause is undone by its resume, so
    // every iteration starts from the same state.
    void* target = &targets.ids[targets.ids.size() / 2];
    for (auto _ : state) {
        scheduler.pauseTarget(target);
        scheduler.resumeTarget(target);
    }
}
BENCHMARK(BM_PauseResumeTarget)->Arg(10)->Arg(10000);

// Removing a target and adding it back, so the count stays the same across iterations.
void BM_UnscheduleAllForTargetAndReschedule(benchmark::State& state)
{
    gx::Scheduler scheduler;
    Targets targets(static_cast<int>(state.range(0)));
    addPerFrame(scheduler, targets);
    addTimers(scheduler, targets);
    void* target = &targets.ids[targets.ids.size() / 2];
    auto callback = [&targets](float) { ++targets.calls; };
    for (auto _ : state) {
        scheduler.unscheduleAllForTarget(target);
        // Both registrations have to be restored, because the call above drops the target's
        // per-frame callback and its timer; otherwise later iterations would have less to remove.
        scheduler.schedulePerFrame(callback, target, 0, false);
        scheduler.schedule(callback, target, 0.0f, false, "tick");
    }
}
BENCHMARK(BM_UnscheduleAllForTargetAndReschedule)->Arg(10)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
