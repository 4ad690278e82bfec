// 500 text widgets (font file, area, alignments, outline, colour, custom size) loaded from one scene file, against
// the same widgets built in code with each final value set once. The reader calls the label setters several times a
// widget (size, area, font, text), so the gap shows what those repeated layouts cost. Counter: widgets per second.

#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/node.h"
#include "gx/ui/text.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/test_font.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kWidgets = 500;
// One name for the file the fixture writes, the reference inside the scene and the font the
// baseline asks for; they must agree for both runs to use the same font.
const char* const kFont = "font.ttf";

// Covers the space and ASCII 33 to 126, which includes every character label() produces. All
// visible glyphs share the same numbers, so no widget's text is dearer for its shapes.
gx::test::TestFont squareFont()
{
    gx::test::TestFont font;
    font.glyphs.push_back({' ', 0, 0, 0, 0, 32});
    for (uint32_t c = 33; c < 127; ++c)
        font.glyphs.push_back({c, 0, 0, 32, 32, 32});
    return font;
}

std::string label(int i)
{
    return "Score " + std::to_string(i);
}

// Lays the widgets out 20 to a row: number 45 gets x 5 and y 2. All of them hang directly under
// one root, which is why the benchmark can check the load by the root's child count.
std::string textScene()
{
    std::vector<gx::test::Entry> texts;
    for (int i = 0; i < kWidgets; ++i) {
        gx::test::Common c;
        c.name = "t";
        c.x = static_cast<float>(i % 20);
        c.y = static_cast<float>(i / 20);
        c.width = 120;
        c.height = 24;
        c.r = 200;
        texts.push_back({"Text",
                         [c, i](gx::test::Builder& b) {
                             // FlatBuffers can't nest one table's construction in another's, so
                             // the common part and the font reference are written before the text
                             // table that points to them.
                             auto base = gx::test::writeCommon(b, c);
                             auto font = gx::test::schema::CreateResourceRefDirect(b, kFont, "", 0);
                             // 255 stands first here but last in the baseline's Color4B(0, 0, 0,
                             // 255).
                             const gx::test::schema::ColorValue black(255, 0, 0, 0);
                             return gx::test::TableOffset(gx::test::schema::CreateTextPropsDirect(
                                                              b, base, font, "", 20, label(i).c_str(), 120, 24, 1,
                                                              1, false, true, true, &black, 1)
                                                              .o);
                         },
                         {},
                         {}});
    }
    return gx::test::sceneBytes(gx::test::nodeEntry(gx::test::Common(), std::move(texts)));
}

// Without a GL context nothing is written, so a benchmark must ask isValid() before loading. The
// files belong to the fixture, which therefore has to live through the whole loop.
class Fixture
{
public:
    Fixture()
    {
        if (!m_files.isValid())
            return;
        const std::vector<unsigned char> font = squareFont().build();
        m_files.write(kFont, std::string(font.begin(), font.end()));
        m_files.write("texts.gsb", textScene());
    }
    bool isValid() const { return m_files.isValid(); }

private:
    gx::test::SpriteScreen m_files;
};

void BM_TextWidgetsFromSceneFile(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    gx::StudioLoader loader;
    loader.createNode("texts.gsb"); // the font's first use is not measured
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        gx::Node* root = loader.createNode("texts.gsb");
        if (!root || root->getChildrenCount() != static_cast<size_t>(kWidgets))
            state.SkipWithError("the scene did not load");
        // Frees the tree just loaded, so root is dead from here on. Both benchmarks do this inside
        // the timed loop, so each includes the cost of destroying its widgets.
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    // The rate flag multiplies by the iterations and divides by the time: 5 loads of 500 widgets
    // in 0.1 s show as 25,000.
    state.counters["widgets/s"] =
        benchmark::Counter(static_cast<double>(kWidgets), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_TextWidgetsInCodeBaseline(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.isValid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    // Plays the part of the other benchmark's first load: the font is opened at size 20 before
    // timing starts.
    gx::ui::Text::create("warm", kFont, 20);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    for (auto _ : state) {
        gx::Node* root = gx::Node::create();
        for (int i = 0; i < kWidgets; ++i) {
            gx::ui::Text* text = gx::ui::Text::create(label(i), kFont, 20);
            // These values repeat those in textScene (area and size 120 by 24, outline 1, colour,
            // position). Change both places together, or the gap no longer shows the reader's cost
            // alone.
            text->setTextAreaSize(gx::Size(120, 24));
            text->setTextHorizontalAlignment(gx::TextHAlignment::CENTER);
            text->setTextVerticalAlignment(gx::TextVAlignment::CENTER);
            text->enableOutline(gx::Color4B(0, 0, 0, 255), 1);
            text->setTextColor(gx::Color4B(200, 255, 255, 255));
            text->setName("t");
            text->setPosition(gx::Vec2(static_cast<float>(i % 20), static_cast<float>(i / 20)));
            text->ignoreContentAdaptWithSize(false);
            text->setContentSize(gx::Size(120, 24));
            root->addChild(text);
        }
        benchmark::DoNotOptimize(root);
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
    }
    state.counters["widgets/s"] =
        benchmark::Counter(static_cast<double>(kWidgets), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

// Five timed loads per run, and three runs, each with its own fixture and warm-up, so the spread
// between them can be seen.
BENCHMARK(BM_TextWidgetsFromSceneFile)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);
BENCHMARK(BM_TextWidgetsInCodeBaseline)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

BENCHMARK_MAIN();
