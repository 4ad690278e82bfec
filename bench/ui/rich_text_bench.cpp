// The rich text's layout pass on a 5,000-character run at width 300, wrapped per character and per word, and on
// 200 mixed elements, beside one label of dimensions (300, 0) wrapping the same run (the baseline). The
// measures_per_row counter shows how many label measurements each row (renderer) costs: a handful, not one per
// character, because the split starts from a proportional guess.

#include "gx/files/file_utils.h"
#include "gx/scene/label.h"
#include "gx/ui/rich_text.h"
#include "tests/support/screen_director.h"
#include "tests/support/test_font.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr float kWidth = 300.0f;
constexpr float kFontSize = 16.0f;
constexpr std::size_t kRunLength = 5000;

// Letters and the space of one advance; words of 3 to 9 letters.
std::string writeFont()
{
    gx::test::TestFont font;
    font.glyphs.push_back({' ', 0, 0, 0, 0, 32});
    for (uint32_t c = 'a'; c <= 'z'; ++c)
        font.glyphs.push_back({c, 0, 0, 32, 40, 32});
    char folder[] = "/tmp/gx_rich_text_bench_XXXXXX";
    if (!::mkdtemp(folder))
        return {};
    const std::string path = std::string(folder) + "/mono.ttf";
    return font.writeTo(path) ? path : std::string();
}

std::string words(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; text.size() < length; ++i) {
        const std::size_t word = 3 + i % 7;
        for (std::size_t j = 0; j < word && text.size() < length; ++j)
            text += static_cast<char>('a' + (i + j) % 26);
        if (text.size() < length)
            text += ' ';
    }
    return text;
}

// Counts the renderers of the last pass.
class CountedRichText : public gx::ui::RichText
{
public:
    static CountedRichText* make(float width)
    {
        auto* richText = new CountedRichText();
        richText->init();
        richText->setContentSize(gx::Size(width, 0.0f));
        return richText;
    }
    std::size_t rendererCount() const { return m_protectedChildren.size(); }
};

struct Setup
{
    gx::test::ScreenDirector screen{480.0f, 320.0f};
    std::string font = writeFont();
    bool valid() const { return screen.isValid() && !font.empty(); }
};

// Lays the text out again each iteration: removing and re-adding the first element marks it dirty.
void relayout(benchmark::State& state, CountedRichText* richText)
{
    std::size_t rows = 0;
    for (auto _ : state) {
        gx::ui::RichElement* first = richText->getElement(0);
        first->retain();
        richText->removeElement(0);
        richText->insertElement(first, 0);
        first->release();
        richText->formatText();
        rows = richText->rendererCount();
    }
    state.counters["measures_per_row"] =
        rows ? static_cast<double>(richText->getMeasureCount()) / static_cast<double>(rows) : 0.0;
}

void runWrapped(benchmark::State& state, gx::ui::RichText::WrapMode mode)
{
    Setup setup;
    if (!setup.valid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CountedRichText* richText = CountedRichText::make(kWidth);
    richText->setWrapMode(mode);
    richText->pushBackElement(gx::ui::RichElementText::create(0, gx::Color4B::WHITE, 255, words(kRunLength),
                                                              setup.font, kFontSize));
    relayout(state, richText);
    richText->release();
}

void BM_RichTextPerChar(benchmark::State& state)
{
    runWrapped(state, gx::ui::RichText::WrapMode::WRAP_PER_CHAR);
}

void BM_RichTextPerWord(benchmark::State& state)
{
    runWrapped(state, gx::ui::RichText::WrapMode::WRAP_PER_WORD);
}

void BM_RichTextMixed(benchmark::State& state)
{
    Setup setup;
    if (!setup.valid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    CountedRichText* richText = CountedRichText::make(kWidth);
    for (int i = 0; i < 200; ++i) {
        if (i % 10 == 9) {
            richText->pushBackElement(gx::ui::RichElementNewLine::create(0));
        } else if (i % 5 == 2) {
            gx::Node* node = gx::Node::create();
            node->setContentSize(gx::Size(24.0f, 16.0f));
            richText->pushBackElement(gx::ui::RichElementCustomNode::create(0, gx::Color4B::WHITE, 255, node));
        } else {
            richText->pushBackElement(gx::ui::RichElementText::create(
                0, gx::Color4B::WHITE, 255, words(20 + static_cast<std::size_t>(i % 30)), setup.font, kFontSize,
                i % 3 == 0 ? gx::ui::RichElementText::BOLD_FLAG : 0u));
        }
    }
    relayout(state, richText);
    richText->release();
}

// The baseline: one label wrapping the same run in its own box.
void BM_LabelWrapping(benchmark::State& state)
{
    Setup setup;
    if (!setup.valid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const std::string text = words(kRunLength);
    std::string changed = text;
    changed.back() = changed.back() == 'a' ? 'b' : 'a';
    gx::Label* label = gx::Label::createWithTTF(text, setup.font, kFontSize, gx::Size(kWidth, 0.0f));
    label->retain();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        label->setString(flip ? changed : text);
        benchmark::DoNotOptimize(label->getContentSize().height);
    }
    label->release();
}

BENCHMARK(BM_RichTextPerChar)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextPerWord)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RichTextMixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabelWrapping)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
