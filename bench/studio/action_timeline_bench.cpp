// Timeline actions, side by side with their floors:
// - stepping 500 tagged nodes × 6 timelines for 600 frames, against a loop that sets the same node properties
//   directly (the ratio is what the timelines cost over the work they cause); pool_bytes shows that steady steps
//   allocate nothing;
// - handing out a cached action (a clone) against reading the same scene bytes afresh, which the cache saves.

#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"
#include "tests/studio/timeline_test_support.h"
#include "tests/studio/timeline_writer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace studio::timeline;

// Builds one scene tree with a long tweened action and times 600 frames of it, then times plain
// setter calls that give the same nodes the same values. Both rows share the tree through a
// function-local static, so building it is never timed, and both report through the same helper,
// so their counters compare directly. A second pair of rows works from serialized scene bytes
// instead: one asks the cache for an action under a fixed name, the other has the bytes read on
// every pass. Those two destroy the cache singleton when they finish, so neither inherits entries
// from the other.
constexpr int kNodes = 500;
constexpr int kTimelinesPerNode = 6;
constexpr int kFrames = 600;
constexpr float kFrame = 1.0f / 60.0f;

// Sums the small, buddy and large counters, so growth in any one of them shows up in the
// difference that reportSteps takes.
size_t poolBytes()
{
    return gx::MemoryPool::smallBytesInUse() + gx::MemoryPool::buddyBytesInUse() + gx::MemoryPool::largeBytesInUse();
}

// Builds one timeline for a tag, with 11 keys at frames 0, 60, ..., 600. The value handed to set
// alternates 0, 1, 0, ..., and key 600 gives 600 / 60 % 2 = 0, the same as key 0, so a looping
// playback wraps without a jump.
template <typename T, typename Set>
Timeline* timelineOf(int tag, Set set)
{
    Timeline* timeline = Timeline::create();
    timeline->setActionTag(tag);
    // Key frames every 60 frames, tweened between.
    for (int key = 0; key <= kFrames; key += 60) {
        T* frame = T::create();
        frame->setFrameIndex(static_cast<unsigned int>(key));
        set(frame, static_cast<float>(key / 60 % 2));
        timeline->addFrame(frame);
    }
    return timeline;
}

struct Tree
{
    Tree()
    {
        root = gx::Node::create();
        // The retain must come before the pool is cleared at the end of the constructor, or the
        // new root would be freed there. The raw pointers in nodes rely on the root keeping its
        // children.
        root->retain();
        for (int i = 0; i < kNodes; ++i) {
            // Tags run from 1 to kNodes, matching the tag loop below that ties six timelines to
            // each node.
            gx::Node* node = gx::test::tagged(gx::Node::create(), i + 1);
            root->addChild(node);
            nodes.push_back(node);
        }
        action = ActionTimeline::create();
        action->retain();
        action->setDuration(kFrames);
        for (int tag = 1; tag <= kNodes; ++tag) {
            action->addTimeline(timelineOf<PositionFrame>(
                tag, [](PositionFrame* f, float v) { f->setPosition(gx::Vec2(v * 100, v * 50)); }));
            action->addTimeline(timelineOf<ScaleFrame>(tag, [](ScaleFrame* f, float v) { f->setScale(1 + v); }));
            action->addTimeline(timelineOf<RotationSkewFrame>(tag, [](RotationSkewFrame* f, float v) {
                f->setSkewX(v * 90);
                f->setSkewY(v * 90);
            }));
            action->addTimeline(timelineOf<ColorFrame>(
                tag, [](ColorFrame* f, float v) { f->setColor(gx::Color3B(255, uint8_t(v * 255), 0)); }));
            action->addTimeline(
                timelineOf<AlphaFrame>(tag, [](AlphaFrame* f, float v) { f->setAlpha(uint8_t(255 - v * 200)); }));
            action->addTimeline(timelineOf<SkewFrame>(tag, [](SkewFrame* f, float v) { f->setSkewX(v * 10); }));
        }
        action->startWithTarget(root);
        // Drops the temporary references left by construction now, so they are not released during
        // a measurement and do not disturb pool_bytes.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static Tree& get()
    {
        static Tree tree;
        return tree;
    }

    gx::Node* root = nullptr;
    std::vector<gx::Node*> nodes;
    ActionTimeline* action = nullptr;
};

void reportSteps(benchmark::State& state, size_t bytesBefore)
{
    // One iteration counts 500 * 6 * 600 = 1,800,000 timeline steps. The rate flag scales that by
    // iterations over time, and kInvert turns it into seconds per step.
    state.counters["per_timeline_step"] =
        benchmark::Counter(static_cast<double>(kNodes) * kTimelinesPerNode * kFrames,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    // Both sides become double before subtracting, because a size_t difference would wrap if the
    // pool had shrunk.
    state.counters["pool_bytes"] = static_cast<double>(poolBytes()) - static_cast<double>(bytesBefore);
}

void BM_TimelineActionSteps(benchmark::State& state)
{
    Tree& tree = Tree::get();
    tree.action->gotoFrameAndPlay(0, kFrames, true);
    tree.action->step(kFrame); // the first enters; what follows is steady
    // Taken after the first step, so whatever entering the action allocates is not counted as
    // steady growth.
    const size_t before = poolBytes();
    for (auto _ : state) {
        // Rewinds every iteration to frame 0, so each one plays the same 600 frames.
        tree.action->gotoFrameAndPlay(0, kFrames, true);
        for (int frame = 0; frame < kFrames; ++frame)
            tree.action->step(kFrame);
    }
    reportSteps(state, before);
}
BENCHMARK(BM_TimelineActionSteps)->Unit(benchmark::kMillisecond);

// Floor: the same property changes made directly, with the same interpolation arithmetic.
void BM_DirectPropertySets(benchmark::State& state)
{
    Tree& tree = Tree::get();
    const size_t before = poolBytes();
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            const float p = static_cast<float>(frame % 60) / 60.0f;
            const float v = static_cast<float>(frame / 60 % 2);
            // The direction of the tween: +1 when the segment starts at 0, -1 when it starts at 1.
            // At frame 90, p = 0.5, v = 1 and d = -1, so v + d * p = 0.5, which gives position
            // (50, 25), scale 1.5 and opacity 155.
            const float d = 1.0f - 2.0f * v;
            for (gx::Node* node : tree.nodes) {
                node->setPosition(gx::Vec2((v + d * p) * 100, (v + d * p) * 50));
                node->setScaleX(1 + v + d * p);
                node->setScaleY(1 + v + d * p);
                node->setRotationSkewX((v + d * p) * 90);
                node->setRotationSkewY((v + d * p) * 90);
                node->setColor(gx::Color3B(255, uint8_t((v + d * p) * 255), 0));
                node->setOpacity(uint8_t(255 - (v + d * p) * 200));
                node->setSkewX((v + d * p) * 10);
                node->setSkewY(0);
            }
        }
    }
    reportSteps(state, before);
}
BENCHMARK(BM_DirectPropertySets)->Unit(benchmark::kMillisecond);

// A scene file's action: the twelve properties on 40 tags, so the two roads have work to show.
std::string sceneBytes()
{
    gx::test::ActionPlan plan = gx::test::fullActionSpec();
    std::vector<gx::test::TimelinePlan> timelines;
    for (int tag = 1; tag <= 40; ++tag) {
        // Iterates by value, so setting the tag changes a copy and the plan's own timelines stay
        // intact as the pattern for the next tag. That is also why the enlarged list replaces them
        // only after both loops.
        for (gx::test::TimelinePlan timeline : plan.timelines) {
            timeline.actionTag = tag;
            timelines.push_back(timeline);
        }
    }
    plan.timelines = timelines;
    return gx::test::actionSceneBytes(plan);
}

void BM_CacheHandsOutAClone(benchmark::State& state)
{
    const std::string bytes = sceneBytes();
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    gx::Data data;
    data.copy(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int64_t>(bytes.size()));
    for (auto _ : state) {
        // The name stays the same on every pass, so only the first one can find the cache without
        // this action.
        benchmark::DoNotOptimize(cache->createActionWithData(data, "bench.gsb"));
        // Runs inside the timed loop in both cache rows, so freeing the temporaries is part of
        // both costs and they do not pile up over the iterations.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ActionTimelineCache::destroyInstance();
}
BENCHMARK(BM_CacheHandsOutAClone)->Unit(benchmark::kMicrosecond);

// Baseline: what every caller would pay without the cache.
void BM_ReadActionAfresh(benchmark::State& state)
{
    const std::string bytes = sceneBytes();
    ActionTimelineCache* cache = ActionTimelineCache::getInstance();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            cache->readActionWithData(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    ActionTimelineCache::destroyInstance();
}
BENCHMARK(BM_ReadActionAfresh)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
