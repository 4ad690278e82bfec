// A full orthogonal layer of 8-pixel tiles on a 480 × 320 screen, the camera panning one pixel per frame: the fast
// layer (visible indices rebuilt every frame) beside the classic layer as the baseline, same map, same run. A frame
// is the scene's render and glFinish, so the software rasteriser's work counts. Sides 128 (16,384 cells, all in
// the classic atlas), 256 and 512 (the classic atlas holds the first 16,384 cells, drawn all the same). Counters:
// draw commands and vertices (indices) per frame. The fast layer's frame must not grow with the side.
// Then building the quads of L full 128 × 128 layers, up to the map's quad budget: the classic map as it is made
// beside the fast map when first drawn. Counters: quads, time per quad.

#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/configuration.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"
#include "gx/tilemap/fast_tmx_layer.h"
#include "gx/tilemap/fast_tmx_tiled_map.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/tilemap/tmx_test_support.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::string fullMap(int side)
{
    std::vector<uint32_t> gids(static_cast<size_t>(side) * static_cast<size_t>(side));
    for (size_t i = 0; i < gids.size(); ++i)
        gids[i] = static_cast<uint32_t>(1 + i % 16);
    return gx::test::mapDocument(side, side, 8,
                                 gx::test::tilesetElement("tiles.png", 1, 8, 32, 32) +
                                     gx::test::layerElement("l", side, side, gids, gx::test::Encoding::Base64Zlib));
}

// A 480 × 320 screen in 2D with a fresh folder as the only search path.
struct Screen
{
    gx::test::ScreenDirector screen{480.0f, 320.0f};
    gx::test::TempDir dir;

    Screen()
    {
        if (!screen.isValid())
            return;
        screen.director()->setProjection(gx::Director::Projection::k2D);
        gx::FileUtils::getInstance()->setSearchPaths({dir.path()});
        gx::Configuration::getInstance()->gatherGPUInfo();
        dir.write("tiles.png", gx::test::tilesetPng(8));
    }
    ~Screen() { gx::FileUtils::destroyInstance(); }
};

template <class Map>
void panFrames(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    Screen files;
    if (!files.screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    Map* map = Map::createWithXML(fullMap(side), files.dir.path());
    if (!map) {
        state.SkipWithError("no map");
        return;
    }
    // The view starts at the map's top left, where the classic atlas has its cells.
    map->setPosition(gx::Vec2(0.0f, 320.0f - static_cast<float>(side) * 8.0f));
    gx::Scene* scene = gx::Scene::create();
    scene->addChild(map);
    files.screen.run(scene);
    gx::Renderer* renderer = files.screen.renderer();
    gx::Camera* camera = gx::Camera::getDefaultCamera();
    const gx::Vec2 eye = camera->getPosition();
    int step = 0;
    double draws = 0;
    double vertices = 0;
    for (auto _ : state) {
        // One pixel per frame, back to the start after 512.
        step = (step + 1) % 512;
        camera->setPosition(eye + gx::Vec2(static_cast<float>(step), 0.0f));
        renderer->clear();
        renderer->clearDrawStats();
        scene->render(renderer, gx::Mat4::IDENTITY, nullptr);
        glFinish();
        draws = static_cast<double>(renderer->getDrawnBatches());
        vertices = static_cast<double>(renderer->getDrawnVertices());
    }
    state.counters["draws/frame"] = draws;
    state.counters["vertices/frame"] = vertices;
}

void BM_PanClassicLayer(benchmark::State& state)
{
    panFrames<gx::TMXTiledMap>(state);
}

void BM_PanFastLayer(benchmark::State& state)
{
    panFrames<gx::experimental::TMXTiledMap>(state);
}

// L full layers of 128 × 128 tiles of every id and flip, one data element: past 21 layers the map's quad budget ends
// the build.
std::string fullLayers(int layers)
{
    std::vector<uint32_t> gids(128 * 128);
    for (size_t i = 0; i < gids.size(); ++i)
        gids[i] = static_cast<uint32_t>(1 + i % 16) | static_cast<uint32_t>(i % 8) << 29;
    const std::string layer = gx::test::layerElement("", 128, 128, gids, gx::test::Encoding::Base64Zlib);
    const std::string data = layer.substr(layer.find("<data"));
    std::string all;
    for (int i = 0; i < layers; ++i)
        all += "<layer name=\"l" + std::to_string(i) + "\" width=\"128\" height=\"128\">" + data;
    return gx::test::mapDocument(128, 128, 8, gx::test::tilesetElement("tiles.png", 1, 8, 32, 32) + all);
}

// Builds the map's quads from its text: the classic map as it is made, the fast map when first drawn.
template <class Map, class Layer>
void buildQuads(benchmark::State& state, const std::function<int(Layer*)>& quadsOf)
{
    Screen files;
    if (!files.screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::string text = fullLayers(static_cast<int>(state.range(0)));
    gx::Renderer* renderer = files.screen.renderer();
    int quads = 0;
    for (auto _ : state) {
        gx::Scene* scene = gx::Scene::create();
        Map* map = Map::createWithXML(text, files.dir.path());
        scene->addChild(map);
        files.screen.run(scene);
        scene->render(renderer, gx::Mat4::IDENTITY, nullptr);
        quads = 0;
        for (gx::Node* child : map->getChildren())
            quads += quadsOf(static_cast<Layer*>(child));
        renderer->clean();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["quads"] = quads;
    state.counters["per_quad"] = benchmark::Counter(static_cast<double>(quads),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_BuildClassicMap(benchmark::State& state)
{
    buildQuads<gx::TMXTiledMap, gx::TMXLayer>(
        state, [](gx::TMXLayer* layer) { return static_cast<int>(layer->getTextureAtlas()->getTotalQuads()); });
}

void BM_BuildFastMap(benchmark::State& state)
{
    buildQuads<gx::experimental::TMXTiledMap, gx::experimental::TMXLayer>(
        state, [](gx::experimental::TMXLayer* layer) { return layer->getQuadCount(); });
}

BENCHMARK(BM_PanClassicLayer)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PanFastLayer)->Arg(128)->Arg(256)->Arg(512)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildClassicMap)->Arg(1)->Arg(6)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildFastMap)->Arg(1)->Arg(6)->Arg(12)->Arg(24)->Arg(48)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
