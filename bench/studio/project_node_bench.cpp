// A scene of 200 nested-scene entries that all name one inner file (12 nodes), against the same scene with the 200
// copies of the inner tree written inline, side by side: what a nested reference costs, since every reference
// reads and verifies the inner file again. A third run gives the inner file a timeline, which every reference
// clones from the cache and runs. Counter: nested scenes per second.

#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/timeline_writer.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using gx::test::Common;
using gx::test::Entry;

constexpr int kReferences = 200;
constexpr int kInnerChildren = 11;

Common named(const std::string& name, float x)
{
    Common c;
    c.name = name;
    c.x = x;
    c.actionTag = 1;
    return c;
}

Entry innerTree()
{
    std::vector<Entry> children;
    for (int i = 0; i < kInnerChildren; ++i)
        children.push_back(gx::test::nodeEntry(named("leaf", float(i))));
    return gx::test::nodeEntry(named("inner", 0), std::move(children));
}

std::string outerScene(bool inlined, const std::string& innerFile)
{
    std::vector<Entry> entries;
    for (int i = 0; i < kReferences; ++i) {
        if (inlined) {
            Entry copy = innerTree();
            copy.options = gx::test::nodeEntry(named("ref", float(i))).options;
            entries.push_back(std::move(copy));
        } else {
            entries.push_back(gx::test::projectNodeEntry(named("ref", float(i)), innerFile));
        }
    }
    return gx::test::sceneBytes(gx::test::nodeEntry(named("root", 0), std::move(entries)));
}

void loadScene(benchmark::State& state, const char* file)
{
    gx::test::SpriteScreen files;
    if (!files.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::test::ActionPlan action;
    action.timelines = {{"Position", 1, {gx::test::pointFrame(0, 0, 0), gx::test::pointFrame(60, 10, 0)}}};
    files.write("inner.gsb", gx::test::sceneBytes(innerTree()));
    files.write("animated.gsb", gx::test::actionSceneBytes(action, innerTree()));
    files.write("nested.gsb", outerScene(false, "inner.gsb"));
    files.write("nested-animated.gsb", outerScene(false, "animated.gsb"));
    files.write("inlined.gsb", outerScene(true, ""));

    gx::StudioLoader loader;
    for (auto _ : state) {
        gx::Node* root = loader.createNode(file);
        if (!root || root->getChildrenCount() != static_cast<size_t>(kReferences) ||
            root->getChildren().at(0)->getChildrenCount() != static_cast<size_t>(kInnerChildren))
            state.SkipWithError("the scene did not load");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    studio::timeline::ActionTimelineCache::destroyInstance();
    state.counters["nested/s"] =
        benchmark::Counter(static_cast<double>(kReferences), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_NestedReferences(benchmark::State& state)
{
    loadScene(state, "nested.gsb");
}

void BM_InlinedCopiesBaseline(benchmark::State& state)
{
    loadScene(state, "inlined.gsb");
}

void BM_NestedReferencesWithTimeline(benchmark::State& state)
{
    loadScene(state, "nested-animated.gsb");
}

} // namespace

BENCHMARK(BM_NestedReferences)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_InlinedCopiesBaseline)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
BENCHMARK(BM_NestedReferencesWithTimeline)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);

BENCHMARK_MAIN();
