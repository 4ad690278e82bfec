// Self-rendered sprites, one frame each.
// Batching: 10,000 sprites sharing one texture (runs of one material merge into one draw per full vertex buffer),
// beside the same sprites alternating two textures (the baseline: every sprite breaks the run). Timed: visit and
// render on the CPU, after the previous frame has finished rasterising. Counters: draw calls per frame.
// Fill: 2,000 sprites of a 64 × 64 disc drawn as quads (the baseline) beside the same drawn as traced meshes.
// Timed: visit, render and glFinish, so the rasteriser's fill counts. Counters: pixels covered per frame.

#include "gx/files/file_utils.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/auto_polygon.h"
#include "gx/scene/sprite.h"
#include "tests/support/headless_gl.h"
#include "tests/support/image_encoders.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Measures two separate costs of sprites that draw themselves: how well neighbouring sprites merge
// into draws, and how many pixels their shapes make the rasteriser fill. Both parts set up their
// context, renderer and root through one helper structure, fill the root with sprites, and draw
// one untimed frame first. They differ in where glFinish stands: outside the timed part for
// merging, inside it for filling.
constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kBatchSprites = 10000;
constexpr int kFillSprites = 2000;
constexpr int kDisc = 64;

// The key must differ for each shade, because the texture cache files the image under it.
gx::Texture2D* solidTexture(const std::string& key, unsigned char shade)
{
    const std::vector<unsigned char> pixels(16 * 16 * 4, shade);
    auto* image = new gx::Image();
    image->initWithRawData(pixels.data(), static_cast<int64_t>(pixels.size()), 16, 16, 8);
    gx::Texture2D* texture = gx::Director::getInstance()->getTextureCache()->addImage(image, key);
    image->release();
    return texture;
}

// A 64 × 64 PNG of an opaque disc on transparent pixels, in a fresh folder; its path.
std::string writeDisc()
{
    char folder[] = "/tmp/gx_sprite_bench_XXXXXX";
    if (!mkdtemp(folder))
        return std::string();
    gx::test::Bytes pixels;
    for (int y = 0; y < kDisc; ++y) {
        for (int x = 0; x < kDisc; ++x) {
            // Measured from the pixel's centre. Pixel (0, 31) gives 31.5² + 0.5² = 992.5, within
            // 32² = 1024, so it is opaque; the corner (0, 0) gives 1984.5 and is transparent.
            const float dx = x + 0.5f - kDisc / 2.0f;
            const float dy = y + 0.5f - kDisc / 2.0f;
            const unsigned char a = dx * dx + dy * dy <= (kDisc / 2.0f) * (kDisc / 2.0f) ? 255 : 0;
            // Colour equals alpha, either all 255 or all 0, so the pixels are the same whether or
            // not colour is premultiplied by alpha.
            pixels.insert(pixels.end(), {a, a, a, a});
        }
    }
    const gx::test::Bytes png = gx::test::encodePng(kDisc, kDisc, gx::test::PngColour::Rgba, pixels);
    const std::string path = std::string(folder) + "/disc.png";
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                 static_cast<std::streamsize>(png.size()));
    return path;
}

// Member order matters: the context is built before the renderer and destroyed after it. The
// destructor's body runs before either goes, so nodes and textures are released while the context
// exists.
struct Frame
{
    gx::test::HeadlessGL context{kWidth, kHeight};
    gx::Renderer renderer;
    gx::Node* root = nullptr;

    // Must return true before draw is called, since draw uses the root without a check. On failure
    // the root stays null, which the destructor allows for.
    bool start()
    {
        if (!context.isValid())
            return false;
        gx::Director::getInstance();
        gx::Configuration::getInstance()->gatherGPUInfo();
        context.loadPixelProjection();
        renderer.initGLView();
        root = gx::Node::create();
        root->retain();
        return true;
    }
    void draw()
    {
        renderer.clear();
        // Resets the counts for each frame, so what is read after the loop describes the last
        // frame only.
        renderer.clearDrawStats();
        root->visit(&renderer, gx::Mat4::IDENTITY, 0);
        renderer.render();
    }
    ~Frame()
    {
        if (root)
            root->release();
        gx::Director::getInstance()->getTextureCache()->removeAllTextures();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

void renderSprites(benchmark::State& state, bool alternate)
{
    Frame frame;
    if (!frame.start()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::Texture2D* textures[2] = {solidTexture("light", 200), solidTexture("dark", 100)};
    for (int i = 0; i < kBatchSprites; ++i) {
        // With alternate set, even sprites take the light texture and odd ones the dark, so no two
        // neighbours in the root share one. Otherwise all use the light one, though both textures
        // are created.
        gx::Sprite* sprite = gx::Sprite::createWithTexture(textures[alternate ? i % 2 : 0], gx::Rect(0, 0, 8, 8));
        sprite->setPosition(static_cast<float>(i * 37 % kWidth), static_cast<float>(i * 53 % kHeight));
        frame.root->addChild(sprite);
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    frame.draw();
    for (auto _ : state) {
        state.PauseTiming();
        // Waits for the previous frame with the clock stopped, so its rasterising is not charged
        // to the next one.
        glFinish();
        state.ResumeTiming();
        frame.draw();
    }
    state.counters["draws_per_frame"] = static_cast<double>(frame.renderer.getDrawnBatches());
    state.SetItemsProcessed(state.iterations() * kBatchSprites);
}

void BM_Sprites_OneTexture(benchmark::State& state)
{
    renderSprites(state, false);
}
void BM_Sprites_AlternatingTextures_Baseline(benchmark::State& state)
{
    renderSprites(state, true);
}

void fillSprites(benchmark::State& state, bool polygons)
{
    Frame frame;
    if (!frame.start()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::string disc = writeDisc();
    // Traced in both modes and outside the loop, so the cost of tracing does not enter the
    // comparison.
    const gx::PolygonInfo mesh = gx::AutoPolygon::generatePolygon(disc);
    double covered = 0;
    for (int i = 0; i < kFillSprites; ++i) {
        gx::Sprite* sprite = polygons ? gx::Sprite::create(mesh) : gx::Sprite::create(disc);
        if (!sprite) {
            state.SkipWithError("disc not loaded");
            return;
        }
        sprite->setPosition(static_cast<float>(i * 37 % kWidth), static_cast<float>(i * 53 % kHeight));
        frame.root->addChild(sprite);
        // Sums the shapes' areas, counting overlaps again and including parts beyond the screen's
        // edge. For quads this comes to 2,000 × 4,096 = 8,192,000.
        covered += polygons ? mesh.getArea() : kDisc * kDisc;
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    frame.draw();
    glFinish();
    for (auto _ : state) {
        frame.draw();
        // Inside the timing on purpose: without it the clock could stop before the queued drawing
        // is finished, and the fill would go unmeasured.
        glFinish();
    }
    state.counters["pixels_per_frame"] = covered;
    state.counters["vertices_per_frame"] = static_cast<double>(frame.renderer.getDrawnVertices());
    state.SetItemsProcessed(state.iterations() * kFillSprites);
    // The file has to go before its folder, as remove deletes a directory only when it is empty.
    // The folder is the path up to its last slash.
    std::remove(disc.c_str());
    std::remove(disc.substr(0, disc.rfind('/')).c_str());
}

void BM_DiscSprites_Quads_Baseline(benchmark::State& state)
{
    fillSprites(state, false);
}
void BM_DiscSprites_Polygons(benchmark::State& state)
{
    fillSprites(state, true);
}

// The library may call a benchmark function several times while it settles on an iteration count,
// so each call builds its own scene and takes it down again.
BENCHMARK(BM_Sprites_OneTexture)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sprites_AlternatingTextures_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscSprites_Quads_Baseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiscSprites_Polygons)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
