// What few records build when they nest or are shared, against same-size files that do neither, in the same run:
// - an armature whose one bone shows itself K times (K displays nest it eight levels deep) against one bone with K
//   sprite displays;
// - a scene file of L levels that each list the level below twice (one table reached from two parents) against L
//   levels of one child each.
// Counters: records (displays and bones, or scene tables) in the file, what the build made from them (bones and
// displays, or nodes; 0 when refused) and the time per record.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/problem_log.h"
#include "gx/scene/node.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/armature_builder.h"
#include "tests/studio/built_counts.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/base/log_capture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Nested armatures past the depth cap and refused scenes log a line each: kept out of the output (in a log file
// started anew now and then, so it stays small).
constexpr int kLogRestart = 64;

// Runs build (which answers what it made) once an iteration on a GL screen, the log kept aside, and sets the
// counters for a file of the given records.
template <typename Build>
void measure(benchmark::State& state, size_t records, Build build)
{
    gx::test::SpriteScreen screen;
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::test::LogCapture log;
    gx::detail::setQuietStandardOutput(true);
    size_t built = 0;
    int runs = 0;
    for (auto _ : state) {
        built = build();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        if (++runs % kLogRestart == 0)
            log.restart();
    }
    gx::detail::setQuietStandardOutput(false);
    state.counters["records"] = static_cast<double>(records);
    state.counters["built"] = static_cast<double>(built);
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// One bone with K displays, each showing the armature itself (nested) or an empty sprite (the baseline).
void buildArmature(benchmark::State& state, bool nested)
{
    const int displays = static_cast<int>(state.range(0));
    const std::string name = nested ? "nested" : "flat";
    studio::BoneData* bone = gx::test::boneRecord("b", "", {});
    for (int i = 0; i < displays; ++i) {
        studio::DisplayData* display = nested ? static_cast<studio::DisplayData*>(studio::ArmatureDisplayData::create())
                                              : studio::SpriteDisplayData::create();
        if (nested)
            display->displayName = name;
        bone->addDisplayData(display);
    }
    gx::test::registerArmature(name, {bone}, {});
    measure(state, static_cast<size_t>(displays) + 1, [&name] {
        studio::Armature* armature = studio::Armature::create(name);
        return armature ? gx::test::partsOf(armature) : 0;
    });
    studio::ArmatureDataManager::destroyInstance();
}

void BM_ArmatureNestingItself(benchmark::State& state)
{
    buildArmature(state, true);
}

void BM_ArmatureOfSprites(benchmark::State& state)
{
    buildArmature(state, false);
}

// L levels, each listing the level below twice (shared) or once (the baseline, the same tables without sharing).
void loadScene(benchmark::State& state, int fan)
{
    const int levels = static_cast<int>(state.range(0));
    const std::string bytes = gx::test::sharedLevelsBytes(levels, fan);
    gx::StudioLoader loader;
    measure(state, static_cast<size_t>(levels), [&] {
        gx::Node* node = loader.createNodeFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()),
                                                     bytes.size(), nullptr);
        return node ? gx::test::nodesUnder(node) : 0;
    });
}

void BM_SceneSharingTables(benchmark::State& state)
{
    loadScene(state, 2);
}

void BM_SceneOfDistinctTables(benchmark::State& state)
{
    loadScene(state, 1);
}

} // namespace

BENCHMARK(BM_ArmatureNestingItself)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArmatureOfSprites)->DenseRange(1, 6)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneSharingTables)->DenseRange(6, 22, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneOfDistinctTables)->DenseRange(6, 22, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
