// A frame of 500 static image views of one 32 × 32 image, beside the same picture as 500 plain sprites (the
// baseline), and beside 500 image views that are all resized every frame. The static row should cost about what
// the sprites cost: an image view re-fits its renderer only when a load or a size change marked it.

#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/ui/image_view.h"
#include "tests/support/image_encoders.h"
#include "tests/support/screen_director.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

constexpr int kCount = 500;
constexpr int kSide = 32;

enum class Kind
{
    Sprites,
    StaticImageViews,
    ResizedImageViews,
};

// A 32 × 32 opaque grey PNG in a fresh folder; its path, empty on failure.
std::string writeImage()
{
    char folder[] = "/tmp/gx_image_view_bench_XXXXXX";
    if (!mkdtemp(folder))
        return std::string();
    const gx::test::Bytes pixels(kSide * kSide * 4, 160);
    const gx::test::Bytes png = gx::test::encodePng(kSide, kSide, gx::test::PngColour::Rgba, pixels);
    const std::string path = std::string(folder) + "/image.png";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
    return path;
}

void run(benchmark::State& state, Kind kind)
{
    gx::test::ScreenDirector screen(960.0f, 640.0f);
    const std::string image = writeImage();
    if (!screen.isValid() || image.empty()) {
        state.SkipWithError("no headless GL context or no temporary folder");
        return;
    }
    gx::Scene* scene = gx::Scene::create();
    gx::ui::ImageView* views[kCount] = {};
    for (int i = 0; i < kCount; ++i) {
        gx::Node* node = nullptr;
        if (kind == Kind::Sprites) {
            node = gx::Sprite::create(image);
        } else {
            views[i] = gx::ui::ImageView::create(image);
            views[i]->ignoreContentAdaptWithSize(false);
            views[i]->setContentSize(gx::Size(kSide, kSide));
            node = views[i];
        }
        node->setPosition(gx::Vec2(static_cast<float>(i * 37 % 960), static_cast<float>(i * 53 % 640)));
        scene->addChild(node);
    }
    screen.run(scene);
    int frame = 0;
    for (auto _ : state) {
        if (kind == Kind::ResizedImageViews) {
            const float side = static_cast<float>(kSide + frame % 2);
            for (gx::ui::ImageView* view : views)
                view->setContentSize(gx::Size(side, side));
        }
        ++frame;
        screen.drawFrame();
    }
    state.counters["per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    std::remove(image.c_str());
}

void BM_PlainSprites(benchmark::State& state)
{
    run(state, Kind::Sprites);
}

void BM_StaticImageViews(benchmark::State& state)
{
    run(state, Kind::StaticImageViews);
}

void BM_ResizedImageViews(benchmark::State& state)
{
    run(state, Kind::ResizedImageViews);
}

BENCHMARK(BM_PlainSprites)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StaticImageViews)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResizedImageViews)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
