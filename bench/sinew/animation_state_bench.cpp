// Sinew animation state: one frame of 100 "rig-basic" skeletons, each played by its own state on two tracks.
//
// BM_AnimationFrameCrossFading: every state's track 0 cross-fades "walk" into "idle" and track 1 "idle" into
// "walk" (track 1 layered at half weight), with mixes long enough never to finish; a frame is
// snAnimationState_update, snAnimationState_apply and snSkeleton_updateWorldTransform for each skeleton.
// BM_AnimationFrameNoMixing: the same with mix durations of 0, so after the first frames each track applies its
// one entry: the difference is what cross-fading costs. per_frame is the time for all 100; pool_bytes over the
// timed frames must be 0 (after untimed frames that size the event queues and rotation memory, a frame allocates
// nothing).

#include "gx/sinew/animation_state.h"
#include "gx/sinew/animation_state_data.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/base/memory_pool.h"
#include "tests/support/sinew_rigs.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kSkeletons = 100;
constexpr float kFrame = 1.0f / 60.0f;

size_t poolBytes()
{
    return gx::MemoryPool::smallBytesInUse() + gx::MemoryPool::buddyBytesInUse() + gx::MemoryPool::largeBytesInUse();
}

struct Players {
    snSkeletonData* data = nullptr;
    snAnimationStateData* mixes = nullptr;
    snSkeleton* skeletons[kSkeletons] = {};
    snAnimationState* states[kSkeletons] = {};

    explicit Players(float mixDuration)
    {
        data = gx::test::buildRigBasic();
        mixes = snAnimationStateData_create(data);
        snAnimation* walk = snSkeletonData_findAnimation(data, "walk");
        snAnimation* idle = snSkeletonData_findAnimation(data, "idle");
        snAnimationStateData_setMix(mixes, walk, idle, mixDuration);
        snAnimationStateData_setMix(mixes, idle, walk, mixDuration);
        for (int i = 0; i < kSkeletons; ++i) {
            skeletons[i] = snSkeleton_create(data);
            states[i] = snAnimationState_create(mixes);
            snAnimationState_setAnimation(states[i], 0, walk, 1);
            snAnimationState_setAnimation(states[i], 1, idle, 1);
            // Stagger the skeletons so they do not all fire and loop in the same frame.
            snAnimationState_update(states[i], 0.01f * static_cast<float>(i));
            snAnimationState_apply(states[i], skeletons[i]);
            snAnimationState_setAnimation(states[i], 0, idle, 1);
            snAnimationState_setAnimation(states[i], 1, walk, 1)->alpha = 0.5f;
        }
    }
    ~Players()
    {
        for (int i = 0; i < kSkeletons; ++i) {
            snAnimationState_dispose(states[i]);
            snSkeleton_dispose(skeletons[i]);
        }
        snAnimationStateData_dispose(mixes);
        snSkeletonData_dispose(data);
    }

    void frame()
    {
        for (int i = 0; i < kSkeletons; ++i) {
            snAnimationState_update(states[i], kFrame);
            snAnimationState_apply(states[i], skeletons[i]);
            snSkeleton_updateWorldTransform(skeletons[i]);
        }
    }
};

void runFrames(benchmark::State& state, float mixDuration)
{
    Players players(mixDuration);
    // Untimed frames: mixes of 0 end, the queues and rotation memory reach their sizes.
    for (int i = 0; i < 120; ++i)
        players.frame();
    const size_t before = poolBytes();
    for (auto _ : state) {
        players.frame();
        benchmark::ClobberMemory();
    }
    state.counters["pool_bytes"] = static_cast<double>(poolBytes()) - static_cast<double>(before);
    state.counters["per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_AnimationFrameCrossFading(benchmark::State& state)
{
    runFrames(state, 1.0e6f);
}
BENCHMARK(BM_AnimationFrameCrossFading)->Unit(benchmark::kMicrosecond);

void BM_AnimationFrameNoMixing(benchmark::State& state)
{
    runFrames(state, 0.0f);
}
BENCHMARK(BM_AnimationFrameNoMixing)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
