// The rich text's layout pass beside one label laying out the same text (the baseline), in the same run: a
// 5,000-character run of short words at width 300, wrapped per character and per word, and 200 mixed elements;
// one word of 1,000, 4,000 and 16,000 letters at 16 points in a 60-point box, and a paragraph of about 2,000 words
// at width 300, in the test font and (up to what a system-font label can draw) in the system font; and, in the system
// font at width 300, "a" with 1,000, 4,000 and 16,000 combining acute accents stacked on it, then 100 words, beside
// "a" with as many letters after it, then the same words. A rich text measures each line's characters once and
// finds every row's end from those widths, so it costs about what the label does, growing with the text's length;
// measures_per_row counts the label measurements a row (renderer) took.

#include "gx/files/file_utils.h"
#include "gx/scene/label.h"
#include "gx/ui/rich_text.h"
#include "tests/support/mark_stacks.h"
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

// One word of the letters a to z over and over.
std::string longWord(std::size_t length)
{
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text += static_cast<char>('a' + i % 26);
    return text;
}

constexpr float kNarrowWidth = 60.0f;
// About 2,000 words.
constexpr std::size_t kParagraphLength = 14000;
const char* const kSystemFont = "DejaVu Sans";

enum class Font
{
    File,
    System,
};

enum class Sample
{
    // A word of the state's range(0) letters in the narrow box.
    LongWord,
    Paragraph,
    // "a" and range(0) combining marks stacked on it, then 100 words, at width 300.
    MarkStack,
    // "a" and range(0) letters, then the same 100 words.
    LetterWord,
};

struct Text
{
    std::string text;
    float width;
};

Text textOf(const benchmark::State& state, Sample sample)
{
    if (sample == Sample::Paragraph)
        return {words(kParagraphLength), kWidth};
    const auto length = static_cast<std::size_t>(state.range(0));
    if (sample == Sample::LongWord)
        return {longWord(length), kNarrowWidth};
    return {gx::test::repeatedAfter("a", sample == Sample::MarkStack ? "\u0301" : "b", length) + gx::test::hundredWords(),
            kWidth};
}

void BM_RichText(benchmark::State& state, Sample sample, Font font)
{
    Setup setup;
    if (!setup.valid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const Text text = textOf(state, sample);
    CountedRichText* richText = CountedRichText::make(text.width);
    richText->pushBackElement(gx::ui::RichElementText::create(
        0, gx::Color4B::WHITE, 255, text.text, font == Font::File ? setup.font : kSystemFont, kFontSize));
    relayout(state, richText);
    richText->release();
}

// The baseline: a label wrapping the same text in the same box, laid out anew each iteration.
void BM_Label(benchmark::State& state, Sample sample, Font font)
{
    Setup setup;
    if (!setup.valid()) {
        state.SkipWithError("no headless GL context");
        return;
    }
    const Text text = textOf(state, sample);
    const gx::Size box(text.width, 0.0f);
    gx::Label* label = font == Font::File ? gx::Label::createWithTTF(text.text, setup.font, kFontSize, box)
                                          : gx::Label::createWithSystemFont(text.text, kSystemFont, kFontSize, box);
    label->retain();
    std::string changed = text.text;
    changed.back() = changed.back() == 'a' ? 'b' : 'a';
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        label->setString(flip ? changed : text.text);
        benchmark::DoNotOptimize(label->getContentSize().height);
    }
    label->release();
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
BENCHMARK_CAPTURE(BM_RichText, LongWord, Sample::LongWord, Font::File)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Label, LongWord, Sample::LongWord, Font::File)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RichText, Paragraph, Sample::Paragraph, Font::File)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Label, Paragraph, Sample::Paragraph, Font::File)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RichText, LongWordSystemFont, Sample::LongWord, Font::System)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
// A system-font label draws one bitmap of its text: past about 1,300 letters in the box the bitmap would be higher
// than a text bitmap may be, and the label refuses it.
BENCHMARK_CAPTURE(BM_Label, LongWordSystemFont, Sample::LongWord, Font::System)
    ->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RichText, MarkStack, Sample::MarkStack, Font::System)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Label, MarkStack, Sample::MarkStack, Font::System)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_RichText, LetterWord, Sample::LetterWord, Font::System)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Label, LetterWord, Sample::LetterWord, Font::System)
    ->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
