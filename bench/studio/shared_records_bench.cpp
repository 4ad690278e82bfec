// What few records build when they nest or are shared, against same-size files that do neither, in the same run:
// - an armature whose one bone shows itself K times (K displays nest it eight levels deep) against one bone with K
//   sprite displays;
// - a scene file of L levels that each list the level below twice (one table reached from two parents) against L
//   levels of one child each.
// Counters: records (displays and bones, or scene tables) in the file, what the build made from them (bones and
// displays, or nodes; 0 when refused) and the time per record.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/armature_builder.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/base/log_capture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Nested armatures past the depth cap log a line each: kept out of the output, and the file started anew now and
// then so it stays small.
constexpr int kLogRestart = 64;

size_t partsOf(studio::Armature* armature)
{
    size_t parts = 0;
    for (const auto& entry : armature->getBoneDic()) {
        ++parts;
        for (studio::DecorativeDisplay* display : entry.second->getDisplayManager()->getDecorativeDisplayList()) {
            ++parts;
            if (auto* nested = dynamic_cast<studio::Armature*>(display->getDisplay()))
                parts += partsOf(nested);
        }
    }
    return parts;
}

size_t nodesUnder(gx::Node* node)
{
    size_t nodes = 1;
    for (gx::Node* child : node->getChildren())
        nodes += nodesUnder(child);
    return nodes;
}

void perRecord(benchmark::State& state, size_t records, size_t built)
{
    state.counters["records"] = static_cast<double>(records);
    state.counters["built"] = static_cast<double>(built);
    state.counters["per_record"] = benchmark::Counter(static_cast<double>(records),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

// One bone with K displays, each showing the armature itself (nested) or an empty sprite (the baseline).
void buildArmature(benchmark::State& state, bool nested)
{
    gx::test::SpriteScreen screen;
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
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

    gx::test::LogCapture log;
    size_t built = 0;
    int runs = 0;
    for (auto _ : state) {
        studio::Armature* armature = studio::Armature::create(name);
        built = armature ? partsOf(armature) : 0;
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        if (++runs % kLogRestart == 0)
            log.restart();
    }
    perRecord(state, static_cast<size_t>(displays) + 1, built);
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
    gx::test::SpriteScreen screen;
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const int levels = static_cast<int>(state.range(0));
    const std::string bytes = gx::test::sharedLevelsBytes(levels, fan);
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    gx::test::LogCapture log;
    gx::StudioLoader loader;
    size_t built = 0;
    int runs = 0;
    for (auto _ : state) {
        gx::Node* node = loader.createNodeFromBuffer(data, bytes.size(), nullptr);
        built = node ? nodesUnder(node) : 0;
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        if (++runs % kLogRestart == 0)
            log.restart();
    }
    perRecord(state, static_cast<size_t>(levels), built);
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
BENCHMARK(BM_SceneSharingTables)->DenseRange(6, 18, 2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SceneOfDistinctTables)->DenseRange(6, 18, 2)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
