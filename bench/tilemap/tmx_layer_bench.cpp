// Building a classic layer's quads (create + setupTiles): 65,536 cells of which a quarter hold tiles (16,384
// quads, as many as one atlas takes) and 16,384 cells that all hold tiles (the atlas is made at the size its tiles
// need), beside the baseline of the same quads written into a batch node made at full size from one reused sprite,
// without GIDs or cell keys. Counters: quads, atlas resizes (none now that the atlas is made at its size). Then
// drawing a map of four layers: draw calls per frame.

#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/math/mat4.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_map_info.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "tests/files/file_test_support.h"
#include "tests/support/headless_gl.h"
#include "tests/tilemap/tmx_test_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

struct Scene
{
    gx::test::HeadlessGL context{480, 320};
    gx::test::TempDir dir;

    Scene()
    {
        if (!context.isValid())
            return;
        gx::Configuration::getInstance()->gatherGPUInfo();
        context.loadPixelProjection();
        dir.write("tiles.png", gx::test::tilesetPng(8));
    }
};

std::string layerMap(int side, int every)
{
    std::vector<uint32_t> gids(static_cast<size_t>(side * side), 0);
    for (size_t i = 0; i < gids.size(); i += static_cast<size_t>(every))
        gids[i] = static_cast<uint32_t>(1 + i % 16);
    return gx::test::mapDocument(side, side, 8,
                                 gx::test::tilesetElement("tiles.png", 1, 8, 32, 32) +
                                     gx::test::layerElement("l", side, side, gids, gx::test::Encoding::Base64Zlib));
}

// Atlas growth steps from the first capacity to the last, as the batch node grows it.
int resizes(ssize_t from, ssize_t to)
{
    int steps = 0;
    while (from < to) {
        from = std::min<ssize_t>((from + 1) * 4 / 3, gx::TextureAtlas::kMaxCapacity);
        ++steps;
    }
    return steps;
}

void setupLayer(benchmark::State& state, int side, int every)
{
    Scene scene;
    if (!scene.context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::TMXMapInfo* info = gx::TMXMapInfo::createWithXML(layerMap(side, every), scene.dir.path());
    info->retain();
    gx::TMXLayerInfo* layerInfo = info->getLayers().at(0);
    gx::TMXTilesetInfo* tileset = info->getTilesets().at(0);
    ssize_t quads = 0;
    ssize_t first = 0;
    ssize_t last = 0;
    for (auto _ : state) {
        auto* layer = new gx::TMXLayer();
        layer->initWithTilesetInfo(tileset, layerInfo, info);
        first = layer->getTextureAtlas()->getCapacity();
        layer->setupTiles();
        quads = layer->getTextureAtlas()->getTotalQuads();
        last = layer->getTextureAtlas()->getCapacity();
        layer->release();
    }
    info->release();
    state.counters["quads"] = static_cast<double>(quads);
    state.counters["resizes"] = resizes(first, last);
}

void BM_SetupTiles65536CellsQuarterFull(benchmark::State& state)
{
    setupLayer(state, 256, 4);
}

void BM_SetupTiles16384CellsFull(benchmark::State& state)
{
    setupLayer(state, 128, 1);
}

void BM_BaselineQuadsFromOneSprite(benchmark::State& state)
{
    Scene scene;
    if (!scene.context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::FileUtils::getInstance()->setSearchPaths({scene.dir.path()});
    gx::Texture2D* texture = gx::Director::getInstance()->getTextureCache()->addImage("tiles.png");
    const int count = static_cast<int>(gx::TextureAtlas::kMaxCapacity);
    for (auto _ : state) {
        gx::SpriteBatchNode* batch = gx::SpriteBatchNode::createWithTexture(texture, count);
        batch->retain();
        gx::Sprite* tile = gx::Sprite::createWithTexture(texture, gx::Rect(0, 0, 8, 8));
        tile->retain();
        tile->setBatchNode(batch);
        for (int i = 0; i < count; ++i) {
            tile->setBatchNode(nullptr);
            tile->setTextureRect(gx::Rect(static_cast<float>(i % 4 * 8), 0, 8, 8), false, gx::Size(8, 8));
            tile->setBatchNode(batch);
            tile->setPosition(static_cast<float>(i % 128 * 8), static_cast<float>(i / 128 * 8));
            batch->insertQuadFromSprite(tile, i);
        }
        tile->release();
        batch->release();
    }
    state.counters["quads"] = count;
    gx::FileUtils::destroyInstance();
}

void BM_DrawFourLayers(benchmark::State& state)
{
    Scene scene;
    if (!scene.context.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    std::string body = gx::test::tilesetElement("tiles.png", 1, 8, 32, 32);
    std::vector<uint32_t> gids(60 * 40);
    for (int layer = 0; layer < 4; ++layer) {
        for (size_t i = 0; i < gids.size(); ++i)
            gids[i] = (i + static_cast<size_t>(layer)) % 4 == 0 ? static_cast<uint32_t>(1 + (i + layer) % 16) : 0;
        body += gx::test::layerElement("l" + std::to_string(layer), 60, 40, gids, gx::test::Encoding::Base64);
    }
    gx::TMXTiledMap* map = gx::TMXTiledMap::createWithXML(gx::test::mapDocument(60, 40, 8, body), scene.dir.path());
    map->retain();
    gx::Renderer local;
    local.initGLView();
    // Atlases count their draws in the director's renderer.
    gx::Renderer* counts = gx::Director::getInstance()->getRenderer();
    double draws = 0;
    for (auto _ : state) {
        counts->clearDrawStats();
        map->visit(&local, gx::Mat4::IDENTITY, 0);
        local.render();
        draws = static_cast<double>(counts->getDrawnBatches());
    }
    map->release();
    state.counters["draws/frame"] = draws;
    state.counters["layers"] = static_cast<double>(map->getLayerNum());
}

BENCHMARK(BM_BaselineQuadsFromOneSprite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupTiles65536CellsQuarterFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetupTiles16384CellsFull)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFourLayers)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
