// The same armature (big_armature.h) loaded from its JSON text and from its binary file, stored and compressed, side
// by side. Each format is timed twice: the parse alone (rapidjson's document; the binary container read and checked)
// and the whole decode into records, so the record-building phase is the difference. Counter: the file's size.

#include "bench/studio/big_armature.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/studio/format/binary_document.h"
#include "tests/studio/armature_formats.h"

#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <string>

namespace {

const std::string& jsonText()
{
    static const std::string text = gx::bench::bigArmature();
    return text;
}

const std::string& binaryFile(bool compressed)
{
    static const std::string stored = gx::test::armatureBinary(jsonText(), false);
    static const std::string packed = gx::test::armatureBinary(jsonText(), true);
    return compressed ? packed : stored;
}

void setSize(benchmark::State& state, const std::string& file)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["file_MB"] = static_cast<double>(file.size()) / 1e6;
}

void BM_JsonParse(benchmark::State& state)
{
    const std::string& text = jsonText();
    for (auto _ : state) {
        rapidjson::Document document;
        document.Parse<rapidjson::kParseIterativeFlag>(text.data(), text.size());
        benchmark::DoNotOptimize(document.IsObject());
    }
    setSize(state, text);
}
BENCHMARK(BM_JsonParse)->Unit(benchmark::kMillisecond);

void BM_JsonDecode(benchmark::State& state)
{
    const std::string& text = jsonText();
    for (auto _ : state) {
        studio::LoadContext context;
        context.filePath = "big.json";
        studio::DataReaderHelper::readJsonText(text, &context);
        benchmark::DoNotOptimize(context.armatures.size());
    }
    setSize(state, text);
}
BENCHMARK(BM_JsonDecode)->Unit(benchmark::kMillisecond);

// Argument: 1 for the compressed file.
void BM_BinaryParse(benchmark::State& state)
{
    const std::string& file = binaryFile(state.range(0) != 0);
    for (auto _ : state) {
        studio::BinaryDocument loader;
        const bool read = loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size());
        benchmark::DoNotOptimize(read);
    }
    setSize(state, file);
}
BENCHMARK(BM_BinaryParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_BinaryDecode(benchmark::State& state)
{
    const std::string& file = binaryFile(state.range(0) != 0);
    for (auto _ : state) {
        studio::LoadContext context;
        context.filePath = "big.gsb";
        studio::DataReaderHelper::readBinaryData(file, &context);
        benchmark::DoNotOptimize(context.armatures.size());
    }
    setSize(state, file);
}
BENCHMARK(BM_BinaryDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
