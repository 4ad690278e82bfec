// Wakeups per second while 50 "getShenHeState" requests wait for a review state that has not come yet, then the
// state is stored: one 50 ms timer per request, each waking to read the user defaults (baseline), against the one
// waiter that the user defaults' change notice wakes.

#include "gx/base/log.h"
#include "sdk/bridge/script_request_handlers.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/entry/publisher_sdk.h"
#include "sdk/platform/notification_center.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

constexpr int kWaiting = 50;
constexpr auto kWait = std::chrono::milliseconds(500);
constexpr auto kTick = std::chrono::milliseconds(50);

bool stateStored()
{
    return sdk::SdkDefaults::objectForKey(sdk::PublisherSdk::kStateKey).has_value();
}

void BM_ReviewStateWait(benchmark::State& state)
{
    const bool shared = state.range(0) == 1;
    std::atomic<long> wakeups{0};
    for (auto _ : state) {
        sdk::SdkDefaults::removeObject(sdk::PublisherSdk::kStateKey);
        if (shared) {
            // Each notice wakes the waiter once: count them beside it.
            sdk::NotificationCenter::Token counter = sdk::NotificationCenter::addObserver(
                sdk::SdkDefaults::kDidChangeNotification, [&](const sdk::Notification&) { ++wakeups; });
            // Handles no script made: their answers are dropped.
            for (int i = 0; i < kWaiting; ++i)
                sdk::ScriptRequestHandlers::reviewState(
                    {static_cast<sdk::SDKRequestHandle>(1u << 30) + static_cast<sdk::SDKRequestHandle>(i), std::nullopt});
            std::this_thread::sleep_for(kWait);
            sdk::SdkDefaults::setObject(sdk::PublisherSdk::kStateKey, sdk::SdkValue::text("2"));
            counter.reset();
            if (sdk::ScriptRequestHandlers::waitingForState() != 0)
                state.SkipWithError("requests still waiting");
        } else {
            std::vector<std::thread> timers;
            for (int i = 0; i < kWaiting; ++i) {
                timers.emplace_back([&] {
                    for (;;) {
                        ++wakeups;
                        if (stateStored())
                            return;
                        std::this_thread::sleep_for(kTick);
                    }
                });
            }
            std::this_thread::sleep_for(kWait);
            sdk::SdkDefaults::setObject(sdk::PublisherSdk::kStateKey, sdk::SdkValue::text("2"));
            for (std::thread& timer : timers)
                timer.join();
        }
    }
    state.counters["wakeups_per_s"] = benchmark::Counter(static_cast<double>(wakeups), benchmark::Counter::kIsRate);
    state.SetLabel(shared ? "one waiter on the change notice" : "a 50 ms timer per request");
}
BENCHMARK(BM_ReviewStateWait)->Arg(0)->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The user defaults of a throwaway folder, never the user's own.
    char pattern[] = "/tmp/gx_review_state_bench_XXXXXX";
    if (const char* folder = ::mkdtemp(pattern))
        ::setenv("GX_CONFIG_PATH", (std::string(folder) + "/").c_str(), 1);
    gx::detail::setMainThread();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
