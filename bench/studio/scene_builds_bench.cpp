// What a scene load's entries build, against how many there are, in the same run:
// - a scene of N entries of one kind, each building its part (a 60-pixel text's bitmap, a 200-glyph bitmap-font
//   text, a 30 × 6 map of 121 tiles, a 60-particle system; files named by every entry are read once a load), beside
//   N plain nodes, the baseline that builds nothing; past the load's budget the entries are left out;
// - the same loaded and drawn once for widgets (a text in a box, a titled button, a text field showing its
//   placeholder in its box, a scroll view), beside N plain nodes drawn;
// - 16 entries of a full map of S × S tiles, what each builds growing with S²;
// - a map naming one external tileset R times beside one naming R copies of it, each parsed.
// Counters: entries (or references), built (KiB, as the load's budget weighs it), left_out (entries), and the time
// per entry (or reference).
#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/problem_log.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "gx/tilemap/tmx_map_info.h"
#include "tests/particles/particle_test_support.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/built_counts.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/base/log_capture.h"
#include "tests/tilemap/tmx_test_support.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// A refused load logs a line: kept out of the output (in a log file started anew now and then, so it stays small).
constexpr int kLogRestart = 64;

// A screen with the files the entries name: the map, its tiles, the emitter and the bitmap font.
struct Files
{
    gx::test::SpriteScreen screen;

    Files()
    {
        if (!screen.isValid())
            return;
        std::vector<uint32_t> ground(180, 0);
        for (size_t i = 59; i < ground.size(); ++i)
            ground[i] = 1 + static_cast<uint32_t>(i % 4);
        screen.write("tiles.png", gx::test::tilesetPng(16));
        screen.write("level.tmx", gx::test::mapDocument(30, 6, 16,
                                                        gx::test::tilesetElement("tiles.png", 1, 16, 64, 64) +
                                                            gx::test::layerElement("ground", 30, 6, ground)));
        screen.write("sparks.plist", gx::test::plistFile(gx::test::basicEmitter(60)));
        screen.write("font.fnt", gx::test::textFnt("font.png"));
        screen.write("font.png", gx::test::bitmapFontImage());
    }
};

// Runs run once an iteration with the log kept aside, and sets the counters for count items.
template <typename Run>
void measure(benchmark::State& state, Files& files, size_t count, Run run)
{
    if (!files.screen.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::test::LogCapture log;
    gx::detail::setQuietStandardOutput(true);
    int runs = 0;
    for (auto _ : state) {
        run();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        if (++runs % kLogRestart == 0)
            log.restart();
    }
    gx::detail::setQuietStandardOutput(false);
    state.counters["per_item"] = benchmark::Counter(static_cast<double>(count),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

// A scene of N entries of the kind under one plain node (builds: whether the kind builds anything); drawn once
// when drawn asks, as a screen shows it (a text in a box draws its bitmap there).
void loadEntries(benchmark::State& state, const gx::test::Entry& entry, bool builds = true,
                 const std::function<void(Files&)>& write = nullptr, bool drawn = false)
{
    const auto entries = static_cast<size_t>(state.range(state.range(1) > 0 ? 1 : 0));
    Files files;
    if (write && files.screen.isValid())
        write(files);
    const std::string bytes =
        gx::test::sceneBytes(gx::test::nodeEntry(gx::test::Common{}, std::vector<gx::test::Entry>(entries, entry)));
    size_t built = 0;
    size_t made = 0;
    gx::StudioLoader loader;
    measure(state, files, entries, [&] {
        gx::Node* node =
            loader.createNodeFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr);
        if (drawn && node) {
            gx::Scene* scene = gx::Scene::create();
            scene->addChild(node);
            files.screen.screen.run(scene);
            files.screen.screen.drawFrame();
        }
        built = node ? gx::test::bytesBuiltUnder(node) : 0;
        made = node ? gx::test::entriesBuiltUnder(node) : 0;
        if (drawn)
            files.screen.screen.run(gx::Scene::create());
    });
    state.counters["entries"] = static_cast<double>(entries);
    state.counters["built"] = static_cast<double>(built) / 1024.0;
    state.counters["left_out"] = builds ? static_cast<double>(entries - std::min(made, entries)) : 0.0;
}

void BM_LoadPlainNodes(benchmark::State& state)
{
    loadEntries(state, gx::test::nodeEntry(gx::test::Common{}), false);
}

void BM_LoadTexts(benchmark::State& state)
{
    loadEntries(state, gx::test::textEntry(gx::test::Common{}, "WWWW", 60));
}

void BM_LoadBitmapFontTexts(benchmark::State& state)
{
    loadEntries(state, gx::test::textBMFontEntry(gx::test::Common{}, "font.fnt", std::string(200, 'A')));
}

void BM_LoadMaps(benchmark::State& state)
{
    loadEntries(state, gx::test::gameMapEntry(gx::test::Common{}, "level.tmx"));
}

void BM_LoadParticles(benchmark::State& state)
{
    loadEntries(state, gx::test::particleEntry(gx::test::Common{}, "sparks.plist"));
}

// Entries drawn once: what widgets show and make.
void BM_DrawPlainNodes(benchmark::State& state)
{
    loadEntries(state, gx::test::nodeEntry(gx::test::Common{}), false, nullptr, true);
}

// "a" at 20 points in a 64-point box: its bitmap is the box's.
void BM_DrawBoxedTexts(benchmark::State& state)
{
    gx::test::Common box;
    box.width = box.height = 64.0f;
    loadEntries(state,
                gx::test::propsEntry("Text", box,
                                     [](gx::test::Builder& b, auto base) {
                                         return gx::test::TableOffset(gx::test::schema::CreateTextPropsDirect(
                                                                          b, base, 0, "", 20, "a", 0, 0, 0, 0, false,
                                                                          true)
                                                                          .o);
                                     }),
                true, nullptr, true);
}

// A button titled "Play" at 24 points: its images and title label, and the title's bitmap.
void BM_DrawButtons(benchmark::State& state)
{
    loadEntries(state,
                gx::test::propsEntry("Button", {},
                                     [](gx::test::Builder& b, auto base) {
                                         return gx::test::TableOffset(gx::test::schema::CreateButtonPropsDirect(
                                                                          b, base, 0, 0, 0, 0, "Play", "", 24)
                                                                          .o);
                                     }),
                true, nullptr, true);
}

// A text field showing its placeholder at 20 points in a 200 × 40 box.
void BM_DrawTextFields(benchmark::State& state)
{
    gx::test::Common box;
    box.width = 200.0f;
    box.height = 40.0f;
    loadEntries(state,
                gx::test::propsEntry("TextField", box,
                                     [](gx::test::Builder& b, auto base) {
                                         return gx::test::TableOffset(gx::test::schema::CreateTextFieldPropsDirect(
                                                                          b, base, 0, "", 20, "", "your name")
                                                                          .o);
                                     }),
                true, nullptr, true);
}

// A scroll view: its inner container and two scroll bars of sprites.
void BM_DrawScrollViews(benchmark::State& state)
{
    loadEntries(state,
                gx::test::propsEntry("ScrollView", {},
                                     [](gx::test::Builder& b, auto base) {
                                         return gx::test::TableOffset(
                                             gx::test::schema::CreateScrollViewProps(b, base).o);
                                     }),
                true, nullptr, true);
}

// 16 entries of one full map of S × S tiles: what each builds grows with S².
void BM_LoadMapsOfSide(benchmark::State& state)
{
    const int side = static_cast<int>(state.range(0));
    const std::string file = "side" + std::to_string(side) + ".tmx";
    loadEntries(state, gx::test::gameMapEntry(gx::test::Common{}, file), true, [side, &file](Files& files) {
        const std::vector<uint32_t> full(static_cast<size_t>(side) * static_cast<size_t>(side), 1);
        files.screen.write(file, gx::test::mapDocument(side, side, 16,
                                                       gx::test::tilesetElement("tiles.png", 1, 16, 64, 64) +
                                                           gx::test::layerElement("ground", side, side, full,
                                                                                  gx::test::Encoding::Base64Zlib)));
    });
}

// A map naming a tileset of 2,000 tiles with properties R times: one file (parsed once) or R copies (each parsed).
void nameTileset(benchmark::State& state, bool copies)
{
    const int references = static_cast<int>(state.range(0));
    Files files;
    std::string tileset = R"(<tileset name="big" tilewidth="16" tileheight="16">)"
                          R"(<image source="tiles.png" width="64" height="64"/>)";
    for (int id = 0; id < 2000; ++id)
        tileset += R"(<tile id=")" + std::to_string(id) + R"("><properties><property name="cost" value=")" +
                   std::to_string(id) + R"("/></properties></tile>)";
    tileset += "</tileset>";
    std::string named;
    for (int i = 0; i < references; ++i) {
        const std::string file = copies ? "copy" + std::to_string(i) + ".tsx" : std::string("big.tsx");
        if (files.screen.isValid() && (copies || i == 0))
            files.screen.write(file, tileset);
        named += R"(<tileset firstgid=")" + std::to_string(1 + i * 2000) + R"(" source=")" + file + R"("/>)";
    }
    if (files.screen.isValid())
        files.screen.write("named.tmx", gx::test::mapDocument(2, 2, 16, named));
    size_t tilesets = 0;
    measure(state, files, static_cast<size_t>(references), [&] {
        gx::TMXMapInfo* info = gx::TMXMapInfo::create("named.tmx");
        tilesets = info ? info->getTilesets().size() : 0;
    });
    state.counters["references"] = references;
    state.counters["tilesets"] = static_cast<double>(tilesets);
}

void BM_TilesetNamedManyTimes(benchmark::State& state)
{
    nameTileset(state, false);
}

void BM_TilesetCopiesEachParsed(benchmark::State& state)
{
    nameTileset(state, true);
}

} // namespace

// 16,383 entries: the most a load's nodes allow, as the shared tables of the fuzzed files make.
#define GX_ENTRY_COUNTS ->Arg(16)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Arg(16383)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_LoadPlainNodes) GX_ENTRY_COUNTS;
BENCHMARK(BM_LoadTexts) GX_ENTRY_COUNTS;
BENCHMARK(BM_LoadBitmapFontTexts) GX_ENTRY_COUNTS;
BENCHMARK(BM_LoadMaps) GX_ENTRY_COUNTS;
BENCHMARK(BM_LoadParticles) GX_ENTRY_COUNTS;
BENCHMARK(BM_DrawPlainNodes) GX_ENTRY_COUNTS;
BENCHMARK(BM_DrawBoxedTexts) GX_ENTRY_COUNTS;
BENCHMARK(BM_DrawButtons) GX_ENTRY_COUNTS;
BENCHMARK(BM_DrawTextFields) GX_ENTRY_COUNTS;
BENCHMARK(BM_DrawScrollViews) GX_ENTRY_COUNTS;
BENCHMARK(BM_LoadMapsOfSide)
    ->Args({8, 16})
    ->Args({16, 16})
    ->Args({32, 16})
    ->Args({64, 16})
    ->Args({128, 16})
    ->Args({256, 16})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesetNamedManyTimes)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TilesetCopiesEachParsed)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
