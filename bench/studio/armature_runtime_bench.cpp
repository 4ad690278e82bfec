// One frame of 100 armatures of 20 bones each, every one looping a movement (update, then visit with its commands
// queued), against the baseline of 2,000 plain sprites moved by their setters to the same poses, in the same run.
// Counters: heap allocations per frame (none are expected while no listener hears events) and, for the armature
// rows, the heap bytes one armature instance takes when created.

#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/armature_builder.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "bench/counting_new.h"

namespace {

// Times one frame of many looping armatures against the same number of sprites posed by hand, with
// both rows going through the same visit helper. The armature row first registers a skeleton and a
// movement by name, since its instances are created and played through those names. Each benchmark
// brings up its own screen before making a texture, and tears down the scene and singletons while
// that screen still exists. Allocation counts are read just before and after the timed loop, so
// setup stays out of the per-frame figure.
constexpr int kArmatures = 100;
constexpr int kBones = 20;
constexpr int kDuration = 30;
constexpr float kDt = 1.0f / 60.0f;

/** The pose key frame k of bone b: a small sway. */
studio::FrameData* swayFrame(int b, int k)
{
    // Integer division puts keys 0, 1 and 2 at frames 0, 14 and 29, so the last key lands on the
    // last frame of the 30-frame movement.
    studio::FrameData* frame = gx::test::keyFrame(k * (kDuration - 1) / 2, static_cast<float>(b + k * 3));
    frame->skewX = 0.1f * static_cast<float>(k);
    // Opposite signs with equal size describe a turn rather than a shear. Key 2 reaches 0.2
    // radians, about 11.5 degrees, the figure the sprite baseline turns by.
    frame->skewY = -frame->skewX;
    return frame;
}

void registerBenchArmature()
{
    std::vector<gx::Ref*> keep;
    studio::ArmatureData* armature = studio::ArmatureData::create();
    armature->name = "bench";
    studio::MovementData* loop = gx::test::movement("loop", kDuration, true, {});
    for (int b = 0; b < kBones; ++b) {
        const std::string name = "b" + std::to_string(b);
        // Parents form a binary tree: bones 1 and 2 hang from b0, 3 and 4 from b1, and 19 from b9.
        // Since (b - 1) / 2 is less than b, a parent is added before its children. The root's
        // parent name is left empty.
        const std::string parent = b == 0 ? "" : "b" + std::to_string((b - 1) / 2);
        armature->addBoneData(gx::test::boneRecord(name, parent, {"bone.png"}));
        // The track carries the bone's own name, which is what pairs it with the bone record added
        // above.
        loop->addMovementBoneData(gx::test::track(name, {swayFrame(b, 0), swayFrame(b, 1), swayFrame(b, 2)}));
    }
    studio::AnimationData* animation = studio::AnimationData::create();
    animation->name = "bench";
    animation->addMovement(loop);
    // The skeleton and the animation go in under the same name, the one the benchmark passes to
    // Armature::create.
    studio::ArmatureDataManager::getInstance()->addArmatureData("bench", armature);
    studio::ArmatureDataManager::getInstance()->addAnimationData("bench", animation);
}

void addBoneFrame()
{
    // 256 bytes of 255 make an opaque white 8 by 8 image.
    std::vector<unsigned char> pixels(8 * 8 * 4, 255);
    auto* texture = new gx::Texture2D();
    texture->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()), gx::Texture2D::PixelFormat::RGBA8888, 8,
                          8, gx::Size(8, 8), true);
    texture->autorelease();
    // The name must equal the display name in the bone records, and the baseline creates its
    // sprites from it too.
    gx::SpriteFrameCache::getInstance()->addSpriteFrame(
        gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 8, 8)), "bone.png");
}

/** Visits the scene, queueing its commands, then drops them undrawn. */
void visit(gx::Scene* scene, gx::Renderer* renderer)
{
    scene->visit(renderer, gx::Mat4::IDENTITY, 0);
    renderer->clear();
}

void BM_ArmatureFrame(benchmark::State& state)
{
    // Declared first so that it is destroyed last, after the scene and textures that need its GL
    // context are gone.
    gx::test::SpriteScreen screen;
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    addBoneFrame();
    registerBenchArmature();
    gx::Scene* scene = gx::Scene::create();
    scene->retain();
    std::vector<studio::Armature*> armatures;
    long bytesPerArmature = 0;
    for (int i = 0; i < kArmatures; ++i) {
        const long before = gx::bench::allocatedBytes;
        studio::Armature* armature = studio::Armature::create("bench");
        // Overwritten on every pass, so the counter reports the last armature created, and
        // one-time costs paid by the first do not distort it. It is read before play and addChild,
        // so it covers creation alone.
        bytesPerArmature = gx::bench::allocatedBytes - before;
        // A grid of ten per row, 60 units apart: armature 37 stands at (420, 180).
        armature->setPosition(static_cast<float>(i % 10) * 60.0f, static_cast<float>(i / 10) * 60.0f);
        armature->getAnimation()->play("loop", 0);
        scene->addChild(armature);
        armatures.push_back(armature);
    }
    gx::Renderer* renderer = screen.screen.renderer();
    // Two loops to reach the steady state (segments found, caches warm).
    for (int frame = 0; frame < 2 * kDuration; ++frame) {
        for (studio::Armature* armature : armatures)
            armature->update(kDt);
        visit(scene, renderer);
    }
    // Read after 60 warm-up frames, so buffers that grew during them are not charged to the timed
    // ones.
    const long allocationsBefore = gx::bench::allocations;
    for (auto _ : state) {
        for (studio::Armature* armature : armatures)
            armature->update(kDt);
        visit(scene, renderer);
    }
    // kAvgIterations divides the total by the iteration count, and one iteration is one frame.
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(gx::bench::allocations - allocationsBefore), benchmark::Counter::kAvgIterations);
    state.counters["bytes/armature"] = static_cast<double>(bytesPerArmature);
    // 2,000 bones are posed per iteration. The baseline reports the same count for its sprites, so
    // the two rates compare directly.
    state.counters["bones/s"] =
        benchmark::Counter(static_cast<double>(kArmatures * kBones), benchmark::Counter::kIsIterationInvariantRate);
    // Gives up the reference taken by retain before the singletons go. Clearing the pool last
    // frees autoreleased objects while the screen is still alive.
    scene->release();
    studio::ArmatureDataManager::destroyInstance();
    gx::SpriteFrameCache::destroyInstance();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

void BM_SpritesMovedBySettersBaseline(benchmark::State& state)
{
    gx::test::SpriteScreen screen;
    if (!screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    addBoneFrame();
    gx::Scene* scene = gx::Scene::create();
    scene->retain();
    std::vector<gx::Sprite*> sprites;
    // One sprite for each bone of the other benchmark: 100 * 20 = 2,000.
    for (int i = 0; i < kArmatures * kBones; ++i) {
        gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName("bone.png");
        scene->addChild(sprite);
        sprites.push_back(sprite);
    }
    gx::Renderer* renderer = screen.screen.renderer();
    int frame = 0;
    const long allocationsBefore = gx::bench::allocations;
    for (auto _ : state) {
        // The same sway the armatures play, set through the node setters.
        const float phase = static_cast<float>(frame++ % kDuration) / static_cast<float>(kDuration - 1);
        // The index splits into a bone and a row: sprite 45 is bone 5 of row 2, so at phase 0.5 it
        // sits at (8, 12). Phase runs from 0 at frame 0 to exactly 1 at frame 29, then starts
        // over. The 6-unit travel equals the sway between the first and last armature keys.
        for (std::size_t i = 0; i < sprites.size(); ++i) {
            const int b = static_cast<int>(i) % kBones;
            sprites[i]->setPosition(static_cast<float>(b) + phase * 6.0f, static_cast<float>(i / kBones) * 6.0f);
            sprites[i]->setRotation(phase * 11.5f);
            sprites[i]->setScale(1.0f);
        }
        visit(scene, renderer);
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(static_cast<double>(gx::bench::allocations - allocationsBefore), benchmark::Counter::kAvgIterations);
    state.counters["bones/s"] =
        benchmark::Counter(static_cast<double>(kArmatures * kBones), benchmark::Counter::kIsIterationInvariantRate);
    scene->release();
    // Emptying the frame cache makes the next benchmark build its texture in its own context
    // instead of finding one from a screen that no longer exists.
    gx::SpriteFrameCache::destroyInstance();
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

BENCHMARK(BM_ArmatureFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SpritesMovedBySettersBaseline)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
