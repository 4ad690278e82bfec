// Cost of one curve evaluation for every easing type through tweenTo, beside the linear type in the same run.
// Each iteration evaluates 1,024 progress values from 0 to 1; the counter per_eval is the time per evaluation.

#include "gx/actions/tween_function.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSamples = 1024;

void BM_TweenTo(benchmark::State& state)
{
    const int type = static_cast<int>(state.range(0));
    const float params[8] = {0, 0, 0.3f, 0.25f, 0.6f, 0.75f, 1, 1};
    float sum = 0.0f;
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i)
            sum += gx::tweenfunc::tweenTo(static_cast<float>(i) * (1.0f / kSamples), type, params);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["per_eval"] = benchmark::Counter(
        kSamples, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// Type 0 (linear) is the baseline; −1 is the custom Bezier; 22–24 read the period from the list.
BENCHMARK(BM_TweenTo)->DenseRange(-1, 30);

} // namespace

BENCHMARK_MAIN();
