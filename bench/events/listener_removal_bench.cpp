// Removing every listener at once, as the director's reset does at the end of a run and at a restart: N listeners
// under each of two custom IDs at priorities 1 and 2, the two a label files. Beside it, the baseline: the same
// listeners removed one by one (removeEventListener, then the cleanup that applies the removals). Set-up and the
// destruction of the listeners are outside the timed part.

#include "gx/director/director.h"
#include "gx/events/event_dispatcher.h"
#include "gx/events/event_listener_custom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr const char* kIds[] = {"bench_purge_textures", "bench_reset_textures"};

// A dispatcher of its own, so the director's internal listeners are not part of the count.
struct Filed
{
    gx::EventDispatcher* dispatcher = nullptr;
    std::vector<gx::EventListenerCustom*> listeners;
};

Filed fileListeners(int perId)
{
    gx::Director::getInstance();
    Filed filed;
    filed.dispatcher = new gx::EventDispatcher();
    filed.listeners.reserve(static_cast<size_t>(perId) * 2);
    for (int i = 0; i < perId; ++i) {
        for (int id = 0; id < 2; ++id) {
            auto* listener = new gx::EventListenerCustom();
            listener->init(kIds[id], [](gx::EventCustom*) {});
            // The bench keeps a reference, so the listener outlives its removal and is destroyed untimed.
            filed.dispatcher->addEventListenerWithFixedPriority(listener, id + 1);
            filed.listeners.push_back(listener);
        }
    }
    return filed;
}

void dropListeners(Filed& filed)
{
    for (gx::EventListenerCustom* listener : filed.listeners)
        listener->release();
    filed.dispatcher->release();
}

// Times remove over freshly filed listeners, N under each ID.
template <class Remove>
void timeRemoval(benchmark::State& state, const Remove& remove)
{
    const int perId = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Filed filed = fileListeners(perId);
        state.ResumeTiming();
        remove(filed);
        state.PauseTiming();
        dropListeners(filed);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * perId * 2);
}

void BM_RemoveAllEventListeners(benchmark::State& state)
{
    timeRemoval(state, [](Filed& filed) { filed.dispatcher->removeAllEventListeners(); });
}
BENCHMARK(BM_RemoveAllEventListeners)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_Baseline_RemoveOneByOne(benchmark::State& state)
{
    timeRemoval(state, [](Filed& filed) {
        for (gx::EventListenerCustom* listener : filed.listeners)
            filed.dispatcher->removeEventListener(listener);
        filed.dispatcher->updateListeners();
    });
}
BENCHMARK(BM_Baseline_RemoveOneByOne)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
