// Scheduler costs that must grow with the number of entries, not faster: N script entries unscheduled one id at a
// time (shuffled) and dropped by the next update, all of them or every other one (the survivors stay between the
// dropped ones), beside unscheduling them all at once; N per-frame updates
// scheduled at non-zero priorities (each insertion lands behind most of the list), beside the same at priority 0.
// Compare per_item at 1k and 64k on each row: it should stay about the same.

#include "gx/base/scheduler.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

void setPerItem(benchmark::State& state)
{
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(state.iterations() * state.range(0)),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

enum class Unscheduling
{
    kAllAtOnce,
    kOneByOne,
    kEveryOtherOneByOne,
};

void unscheduleScriptEntries(benchmark::State& state, Unscheduling how)
{
    const int count = static_cast<int>(state.range(0));
    std::mt19937 random(42);
    for (auto _ : state) {
        state.PauseTiming();
        auto* scheduler = new gx::Scheduler();
        std::vector<int> ids;
        ids.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            ids.push_back(scheduler->scheduleScriptFunc(i + 1, 1.0f, false));
        if (how == Unscheduling::kEveryOtherOneByOne) {
            for (size_t i = 0; i < ids.size() / 2; ++i)
                ids[i] = ids[2 * i];
            ids.resize(ids.size() / 2);
        }
        std::shuffle(ids.begin(), ids.end(), random);
        state.ResumeTiming();
        if (how != Unscheduling::kAllAtOnce) {
            for (int id : ids)
                scheduler->unscheduleScriptEntry(id);
            scheduler->update(0.0f);
        } else {
            scheduler->unscheduleAllScriptEntries();
        }
        state.PauseTiming();
        delete scheduler;
        state.ResumeTiming();
    }
    setPerItem(state);
}

void BM_UnscheduleScriptEntriesOneByOne(benchmark::State& state)
{
    unscheduleScriptEntries(state, Unscheduling::kOneByOne);
}

void BM_UnscheduleEveryOtherScriptEntryOneByOne(benchmark::State& state)
{
    unscheduleScriptEntries(state, Unscheduling::kEveryOtherOneByOne);
}

void BM_UnscheduleAllScriptEntriesBaseline(benchmark::State& state)
{
    unscheduleScriptEntries(state, Unscheduling::kAllAtOnce);
}

void schedulePerFrame(benchmark::State& state, bool withPriorities)
{
    const int count = static_cast<int>(state.range(0));
    std::vector<int> targets(static_cast<size_t>(count));
    long calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto* scheduler = new gx::Scheduler();
        state.ResumeTiming();
        for (int i = 0; i < count; ++i) {
            // Priorities 1..64 in turn, so most insertions belong before the list's end.
            const int priority = withPriorities ? 64 - i % 64 : 0;
            scheduler->schedulePerFrame([&calls](float) { ++calls; }, &targets[static_cast<size_t>(i)], priority,
                                        false);
        }
        state.PauseTiming();
        delete scheduler;
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(calls);
    setPerItem(state);
}

void BM_SchedulePerFrameWithPriorities(benchmark::State& state)
{
    schedulePerFrame(state, true);
}

void BM_SchedulePerFramePriorityZeroBaseline(benchmark::State& state)
{
    schedulePerFrame(state, false);
}

} // namespace

// A short minimum time: each iteration's untimed set-up makes N entries.
#define GX_GROWTH_SIZES                                                                                          \
    ->Arg(1 << 10)->Arg(1 << 12)->Arg(1 << 14)->Arg(1 << 16)->Unit(benchmark::kMillisecond)->MinTime(0.05)

BENCHMARK(BM_UnscheduleScriptEntriesOneByOne) GX_GROWTH_SIZES;
BENCHMARK(BM_UnscheduleEveryOtherScriptEntryOneByOne) GX_GROWTH_SIZES;
BENCHMARK(BM_UnscheduleAllScriptEntriesBaseline) GX_GROWTH_SIZES;
BENCHMARK(BM_SchedulePerFrameWithPriorities) GX_GROWTH_SIZES;
BENCHMARK(BM_SchedulePerFramePriorityZeroBaseline) GX_GROWTH_SIZES;

BENCHMARK_MAIN();
