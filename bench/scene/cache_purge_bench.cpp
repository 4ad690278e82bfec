// Purges asked every frame while N entries are in use: N sprite frames and N textures cached, each also held by
// something else, and a frame that opens a turn, lets one object go (so the turn's end repeats the purges, as a
// game's frames do) and asks SpriteFrameCache::removeUnusedSpriteFrames and TextureCache::removeUnusedTextures.
// The baseline frame does the least a purge can do instead: the plain scan for entries only the cache holds, at the
// call and again at the turn's end, over maps of the same kinds holding the same objects.
// The lookup rows add, after the purges, a level asking for 1,000 frames and 1,000 textures by name, beside the
// same finds in the baseline's maps.

#include "gx/base/autorelease_pool.h"
#include "gx/base/map.h"
#include "gx/base/turn.h"
#include "gx/director/director.h"
#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/support/headless_gl.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr int kLookUps = 1000;

std::string frameName(int i)
{
    return "frame" + std::to_string(i);
}

std::string textureKey(int i)
{
    return "texture" + std::to_string(i);
}

// N frames and N textures in the caches, each held once more by the fixture; the same objects in maps of the
// caches' kinds for the baseline.
struct Cached
{
    explicit Cached(int n)
    {
        gx::Director::getInstance();
        frames = gx::SpriteFrameCache::getInstance();
        textures = new gx::TextureCache();
        const unsigned char pixel[4] = {255, 255, 255, 255};
        auto* image = new gx::Image();
        image->initWithRawData(pixel, 4, 1, 1, 8);
        for (int i = 0; i < n; ++i) {
            gx::Texture2D* texture = textures->addImage(image, textureKey(i));
            gx::SpriteFrame* frame = gx::SpriteFrame::createWithTexture(texture, gx::Rect(0, 0, 1, 1));
            frames->addSpriteFrame(frame, frameName(i));
            texture->retain();
            frame->retain();
            held.push_back(texture);
            held.push_back(frame);
            frameMap.insert(frameName(i), frame);
            textureMap.emplace(textureKey(i), texture);
            texture->retain();
        }
        image->release();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        for (int i = 0; i < kLookUps; ++i) {
            const int at = static_cast<int>(static_cast<long>(i) * n / kLookUps);
            lookUps.push_back({frameName(at), textureKey(at)});
        }
    }
    ~Cached()
    {
        frameMap.clear();
        for (auto& entry : textureMap)
            entry.second->release();
        for (gx::Ref* object : held)
            object->release();
        frames->removeSpriteFrames();
        textures->release();
    }

    gx::SpriteFrameCache* frames;
    gx::TextureCache* textures;
    std::vector<gx::Ref*> held;
    gx::Map<std::string, gx::SpriteFrame*> frameMap;
    std::unordered_map<std::string, gx::Texture2D*> textureMap;
    struct Names
    {
        std::string frame;
        std::string texture;
    };
    std::vector<Names> lookUps;
};

// What the least purge does: lists the entries only the map holds.
template <typename Map>
size_t scanUnused(const Map& map)
{
    std::vector<std::string> unused;
    for (const auto& entry : map) {
        if (entry.second->getReferenceCount() == 1)
            unused.push_back(entry.first);
    }
    return unused.size();
}

// Frames of the purges, or of the baseline's scans, each with or without the lookups after them.
void everyFrame(benchmark::State& state, bool baseline, bool lookUps)
{
    const gx::test::HeadlessGL gl(16, 16);
    if (!gl.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Cached cached(static_cast<int>(state.range(0)));
    static const char kFrames = 0;
    static const char kTextures = 0;
    for (auto _ : state) {
        const gx::Turn turn;
        (new gx::SpriteFrame())->release();
        if (baseline) {
            benchmark::DoNotOptimize(scanUnused(cached.frameMap));
            gx::Turn::repeatAfterDrain(&cached.frameMap, &kFrames, [&] {
                benchmark::DoNotOptimize(scanUnused(cached.frameMap));
                return true;
            });
            benchmark::DoNotOptimize(scanUnused(cached.textureMap));
            gx::Turn::repeatAfterDrain(&cached.textureMap, &kTextures, [&] {
                benchmark::DoNotOptimize(scanUnused(cached.textureMap));
                return true;
            });
        } else {
            cached.frames->removeUnusedSpriteFrames();
            cached.textures->removeUnusedTextures();
        }
        for (size_t i = 0; lookUps && i < cached.lookUps.size(); ++i) {
            const Cached::Names& names = cached.lookUps[i];
            if (baseline) {
                benchmark::DoNotOptimize(cached.frameMap.at(names.frame));
                benchmark::DoNotOptimize(cached.textureMap.find(names.texture)->second);
            } else {
                benchmark::DoNotOptimize(cached.frames->getSpriteFrameByName(names.frame));
                benchmark::DoNotOptimize(cached.textures->getTextureForKey(names.texture));
            }
        }
    }
    if (cached.frames->getSpriteFrameCount() != static_cast<size_t>(state.range(0)))
        state.SkipWithError("a purge freed a frame in use");
}

void BM_PurgeEveryFrame(benchmark::State& state)
{
    everyFrame(state, false, false);
}

void BM_Baseline_ScanEveryFrame(benchmark::State& state)
{
    everyFrame(state, true, false);
}

void BM_PurgeThenLookUpEveryFrame(benchmark::State& state)
{
    everyFrame(state, false, true);
}

void BM_Baseline_ScanThenFindEveryFrame(benchmark::State& state)
{
    everyFrame(state, true, true);
}

} // namespace

BENCHMARK(BM_PurgeEveryFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_ScanEveryFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PurgeThenLookUpEveryFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Baseline_ScanThenFindEveryFrame)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
