// Sinew setup data and posed skeletons.
//
// BM_RigBasicData/{Pool,System}: builds 1,000 copies of "rig-basic" (3 bones, 3 slots, 2 skins with 5
// attachments, 2 events, 2 animations with 11 timelines between them) and disposes them, with the hooks taking
// blocks from the memory pool or from malloc. per_copy is one build and dispose; pool_bytes must stay 0 after the
// dispose.
//
// BM_WorldTransform: snSkeleton_updateWorldTransform on 100 posed "rig-constraints" skeletons (13 bones; a one-bone
// and a two-bone IK, the four transform-constraint variants and a path constraint over two bones) each frame,
// beside BM_WorldTransformMixesZero, the same with every constraint's mixes at 0 (the solvers skip their work, so
// the difference is what the constraints cost), and BM_WorldTransformBonesOnly, a flat loop updating the same bones
// in bone order (no update cache, no constraints). per_frame is the time for all 100; pool_bytes over the timed
// frames, after one untimed frame that sizes the path constraints' buffers, must be 0 (a frame allocates nothing).

#include "gx/sinew/allocation_hooks.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/ik_constraint.h"
#include "gx/sinew/path_constraint.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/transform_constraint.h"
#include "gx/base/memory_pool.h"
#include "tests/support/sinew_rigs.h"

#include <benchmark/benchmark.h>

namespace {

constexpr int kCopies = 1000;
constexpr int kSkeletons = 100;

size_t poolBytes()
{
    return gx::MemoryPool::smallBytesInUse() + gx::MemoryPool::buddyBytesInUse() + gx::MemoryPool::largeBytesInUse();
}

void reportBytes(benchmark::State& state, size_t before)
{
    state.counters["pool_bytes"] = static_cast<double>(poolBytes()) - static_cast<double>(before);
}

void rigBasicData(benchmark::State& state, snAllocator allocator)
{
    static snSkeletonData* copies[kCopies];
    _snSetAllocator(allocator);
    const size_t before = poolBytes();
    for (auto _ : state) {
        for (snSkeletonData*& data : copies)
            data = gx::test::buildRigBasic();
        for (snSkeletonData* data : copies)
            snSkeletonData_dispose(data);
        benchmark::ClobberMemory();
    }
    reportBytes(state, before);
    _snSetAllocator(SN_ALLOCATOR_POOL);
    state.counters["per_copy"] = benchmark::Counter(
        kCopies, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_RigBasicData_Pool(benchmark::State& state)
{
    rigBasicData(state, SN_ALLOCATOR_POOL);
}
BENCHMARK(BM_RigBasicData_Pool)->Unit(benchmark::kMicrosecond);

void BM_RigBasicData_System(benchmark::State& state)
{
    rigBasicData(state, SN_ALLOCATOR_SYSTEM);
}
BENCHMARK(BM_RigBasicData_System)->Unit(benchmark::kMicrosecond);

struct Skeletons {
    snSkeletonData* data = nullptr;
    snSkeleton* skeletons[kSkeletons] = {};

    Skeletons()
    {
        data = gx::test::buildRigConstraints();
        for (int i = 0; i < kSkeletons; ++i) {
            skeletons[i] = snSkeleton_create(data);
            skeletons[i]->x = static_cast<float>(i);
        }
    }
    ~Skeletons()
    {
        for (snSkeleton* skeleton : skeletons)
            snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }

    /** Every constraint of every skeleton with its mixes at 0. */
    void turnConstraintsOff()
    {
        for (snSkeleton* skeleton : skeletons) {
            for (int i = 0; i < skeleton->ikConstraintsCount; ++i)
                skeleton->ikConstraints[i]->mix = 0;
            for (int i = 0; i < skeleton->transformConstraintsCount; ++i) {
                snTransformConstraint* constraint = skeleton->transformConstraints[i];
                constraint->rotateMix = constraint->translateMix = constraint->scaleMix = constraint->shearMix = 0;
            }
            for (int i = 0; i < skeleton->pathConstraintsCount; ++i)
                skeleton->pathConstraints[i]->rotateMix = skeleton->pathConstraints[i]->translateMix = 0;
        }
    }

    /** Moves every bone a little, as an animation would, so no frame repeats the last one's input. */
    void animate(float time)
    {
        for (snSkeleton* skeleton : skeletons) {
            for (int i = 0; i < skeleton->bonesCount; ++i)
                skeleton->bones[i]->rotation = skeleton->bones[i]->data->rotation + time;
        }
    }
};

/** Times frames of the 100 skeletons: animate, then update each one with update. */
template <class Update>
void runFrames(benchmark::State& state, Update update, bool constraintsOff = false)
{
    Skeletons scene;
    if (constraintsOff)
        scene.turnConstraintsOff();
    // One frame first: the path constraints size their scratch buffers on their first pass.
    for (snSkeleton* skeleton : scene.skeletons)
        update(skeleton);
    float time = 0;
    const size_t before = poolBytes();
    for (auto _ : state) {
        scene.animate(time += 0.5f);
        for (snSkeleton* skeleton : scene.skeletons)
            update(skeleton);
        benchmark::ClobberMemory();
    }
    reportBytes(state, before);
    state.counters["per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WorldTransform(benchmark::State& state)
{
    runFrames(state, [](snSkeleton* skeleton) { snSkeleton_updateWorldTransform(skeleton); });
}
BENCHMARK(BM_WorldTransform)->Unit(benchmark::kMicrosecond);

void BM_WorldTransformMixesZero(benchmark::State& state)
{
    runFrames(state, [](snSkeleton* skeleton) { snSkeleton_updateWorldTransform(skeleton); }, true);
}
BENCHMARK(BM_WorldTransformMixesZero)->Unit(benchmark::kMicrosecond);

void BM_WorldTransformBonesOnly(benchmark::State& state)
{
    runFrames(state, [](snSkeleton* skeleton) {
        for (int i = 0; i < skeleton->bonesCount; ++i)
            snBone_updateWorldTransform(skeleton->bones[i]);
    });
}
BENCHMARK(BM_WorldTransformBonesOnly)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
