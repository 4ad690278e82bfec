// Loading a generated scene of about 2,000 entries (plain nodes, sprites showing sheet frames and, every third,
// a file), side by side:
// - with buffer verification (as shipped) against without it, to show what verification costs;
// - with a warm full-path cache against a cold one (each resource looked up on disk again);
// - the same tree as a JSON scene file against the binary file as the baseline.
// A tile-map entry is measured against a plain TMXTiledMap::create of the same file, since the reader parses the
// map once more for its gid check. Counter: entries per second.

#include "gx/studio/loader/studio_loader.h"
#include "gx/files/file_utils.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "tests/studio/scene_writer.h"
#include "tests/tilemap/tmx_test_support.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using gx::test::Common;
using gx::test::Entry;

constexpr int kGroups = 200;
constexpr int kSpritesPerGroup = 9;
constexpr int kEntries = 1 + kGroups * (1 + kSpritesPerGroup);

Common named(const std::string& name, float x, float y)
{
    Common c;
    c.name = name;
    c.x = x;
    c.y = y;
    c.tag = static_cast<int>(x);
    return c;
}

std::string sheetPlist()
{
    std::string frames;
    for (int i = 0; i < 16; ++i) {
        const int x = (i % 4) * 8;
        const int y = (i / 4) * 8;
        frames += "<key>f" + std::to_string(i) + "</key><dict>" +
                  gx::test::plistKey("frame", "string", "{{" + std::to_string(x) + "," + std::to_string(y) + "},{8,8}}") +
                  gx::test::plistKey("offset", "string", "{0,0}") + "<key>rotated</key><false/>" +
                  gx::test::plistKey("sourceSize", "string", "{8,8}") + "</dict>";
    }
    return gx::test::plist("<key>frames</key><dict>" + frames + "</dict><key>metadata</key><dict>" +
                           gx::test::plistKey("format", "integer", "2") +
                           gx::test::plistKey("textureFileName", "string", "tiles.png") + "</dict>");
}

std::string bigScene()
{
    std::vector<Entry> groups;
    for (int g = 0; g < kGroups; ++g) {
        std::vector<Entry> sprites;
        for (int s = 0; s < kSpritesPerGroup; ++s) {
            // Every third sprite shows a file, which the loader looks up before it loads it.
            if (s % 3 == 0)
                sprites.push_back(gx::test::spriteEntry(named("s", float(s), float(g)), "tiles.png", 0));
            else
                sprites.push_back(gx::test::spriteEntry(named("s", float(s), float(g)),
                                                        "f" + std::to_string(s % 16), 1, "sheet.plist"));
        }
        groups.push_back(gx::test::nodeEntry(named("group", float(g), 0), std::move(sprites)));
    }
    return gx::test::sceneBytes(gx::test::nodeEntry(named("root", 0, 0), std::move(groups)), {"sheet.plist"});
}

// The same tree as a JSON scene file: the sprite files resolve under the JSON path, the frames through the sheet.
std::string bigJsonScene()
{
    const auto common = [](float x, float y) {
        return "\"x\": " + std::to_string(int(x)) + ", \"y\": " + std::to_string(int(y)) +
               ", \"tag\": " + std::to_string(int(x)) + ", \"visible\": true";
    };
    std::string groups;
    for (int g = 0; g < kGroups; ++g) {
        std::string sprites;
        for (int s = 0; s < kSpritesPerGroup; ++s) {
            const std::string file = s % 3 == 0 ? "tiles.png" : "f" + std::to_string(s % 16);
            sprites += std::string(s ? "," : "") + R"({"classname": "Sprite", "options": {"fileName": ")" + file +
                       "\", " + common(float(s), float(g)) + "}}";
        }
        groups += std::string(g ? "," : "") + R"({"classname": "Node", "options": {)" + common(float(g), 0) +
                  R"(}, "children": [)" + sprites + "]}";
    }
    return R"({"gxVersion": "3.x", "textures": ["sheet.plist"], "texturesPng": ["tiles.png"], "nodeTree": )"
           R"({"classname": "Node", "options": {)" +
           common(0, 0) + R"(}, "children": [)" + groups + "]}}";
}

// A screen and a search folder holding the sheet, the scene and a small map.
class Fixture
{
public:
    Fixture()
    {
        if (!m_files.isValid())
            return;
        m_files.write("tiles.png", gx::test::tilesetPng(8));
        m_files.write("sheet.plist", sheetPlist());
        m_files.write("scene.gsb", bigScene());
        m_files.write("scene.json", bigJsonScene());
        m_files.write("map.tmx", gx::test::mapDocument(16, 16, 8,
                                                       gx::test::tilesetElement("tiles.png", 1, 8, 32, 32) +
                                                           gx::test::layerElement("ground", 16, 16,
                                                                                  std::vector<uint32_t>(256, 3))));
        Common c = named("map", 0, 0);
        m_files.write("map.gsb", gx::test::sceneBytes(gx::test::gameMapEntry(c, "map.tmx")));
    }
    bool isValid() const { return m_files.isValid(); }

private:
    gx::test::SpriteScreen m_files;
};

void loadScene(benchmark::State& state, bool verify, bool coldPaths)
{
    Fixture fixture;
    if (!fixture.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::StudioLoader loader;
    studio::detail::setSceneVerificationForBenchmark(verify);
    // The first load also reads the sheet and makes its texture; every later one finds them cached.
    loader.createNode("scene.gsb");
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        if (coldPaths)
            gx::FileUtils::getInstance()->purgeCachedEntries();
        gx::Node* root = loader.createNode("scene.gsb");
        if (!root || root->getChildrenCount() != static_cast<size_t>(kGroups))
            state.SkipWithError("the scene did not load");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    studio::detail::setSceneVerificationForBenchmark(true);
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(kEntries), benchmark::Counter::kIsIterationInvariantRate);
}

// The JSON road; BM_LoadSceneVerified is its baseline.
void BM_LoadJsonScene(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::StudioLoader loader;
    loader.init();
    loader.createNode("scene.json");
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        gx::Node* root = loader.createNode("scene.json");
        if (!root || root->getChildrenCount() != static_cast<size_t>(kGroups) ||
            root->getChildren().at(0)->getChildrenCount() != static_cast<size_t>(kSpritesPerGroup))
            state.SkipWithError("the scene did not load");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["entries/s"] =
        benchmark::Counter(static_cast<double>(kEntries), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_LoadSceneVerified(benchmark::State& state)
{
    loadScene(state, true, false);
}

void BM_LoadSceneUnverifiedBaseline(benchmark::State& state)
{
    loadScene(state, false, false);
}

void BM_LoadSceneColdPathCache(benchmark::State& state)
{
    loadScene(state, true, true);
}

void BM_LoadMapEntry(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::StudioLoader loader;
    for (auto _ : state) {
        if (!loader.createNode("map.gsb"))
            state.SkipWithError("the map did not load");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

void BM_CreateMapBaseline(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    for (auto _ : state) {
        if (!gx::TMXTiledMap::create("map.tmx"))
            state.SkipWithError("the map did not load");
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace

BENCHMARK(BM_LoadSceneVerified)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_LoadSceneUnverifiedBaseline)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_LoadJsonScene)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_LoadSceneColdPathCache)->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(3);
BENCHMARK(BM_LoadMapEntry)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CreateMapBaseline)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
