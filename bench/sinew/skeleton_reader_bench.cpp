// Reading "rig-mesh" (3 bones, 3 slots, 2 skins, plain, weighted and linked meshes, an animation with deform keys)
// 100 times from each form, side by side: BM_ReadJson parses the text and builds the data, BM_ReadPlainBinary reads
// the plain binary made from it, BM_ReadScrambledBinary the same file scrambled (every 4-byte value unmixed through
// the hook). per_100 is the time for 100 reads; data_bytes is what the memory pool holds for one read's data.
// Expect scrambled within a few percent of plain, and JSON several times slower.
//
// Names a file refers to: BM_ReadReferences/N reads a JSON skeleton of N bones named "r", a bone "t" and an IK
// constraint naming "t" N times, so bones and references grow together; BM_ReadSameSizeNoReferences/N reads a file
// of the same bones and the same size whose constraint names no bone (the references' bytes are an unread member),
// the baseline of the same run; BM_BuildReferences/N builds a posed skeleton from the first file's data.
// per_reference is each row's time divided by N: it stays flat from 1,000 to 64,000 when every name costs one
// lookup, and grew with N while each was a scan of the bones.
//
// The update order: BM_UpdateOrderIkChains/L builds the order of a chain of L bones with 1,000 IK constraints that
// each move the root and aim the tip, so every constraint moves the whole chain again; BM_UpdateOrderBaseline/L the
// same bones and constraints, each moving the tip and aiming at the root, which moves nothing below it.
// per_record is each row's time divided by the bones and constraint entries: flat as L grows when the order is
// built in linear time, and growing with L while each constraint placed the chain again; entries is the order's
// length (L × 1,000 then, at most kSnUpdateEntriesPerRecord per record now).

#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/skeleton_binary.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skeleton_json.h"
#include "gx/base/memory_pool.h"
#include "tests/support/sinew/bare_attachment_loader.h"
#include "tests/support/sinew/plain_writer.h"
#include "tests/support/sinew/scrambler.h"

#include "gx/sinew/skeleton.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr int kReads = 100;

size_t poolBytes()
{
    return gx::MemoryPool::smallBytesInUse() + gx::MemoryPool::buddyBytesInUse() + gx::MemoryPool::largeBytesInUse();
}

const std::string& rigMeshJson()
{
    static const std::string text = [] {
        std::ifstream in(std::string(GX_SINEW_FIXTURES) + "/rig-mesh.json");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }();
    return text;
}

const gx::test::SkeletonBytes& rigMeshBinary(bool scrambled)
{
    static const gx::test::SkeletonBytes plain = gx::test::plainSkeletonFromJson(rigMeshJson(), nullptr);
    static const gx::test::SkeletonBytes mixed = gx::test::convertSkeletonBinary(plain, nullptr);
    return scrambled ? mixed : plain;
}

template <class Read>
void readMany(benchmark::State& state, Read read)
{
    snAttachmentLoader* loader = gx::test::createBareAttachmentLoader();
    size_t held = 0;
    for (auto _ : state) {
        for (int i = 0; i < kReads; ++i) {
            const size_t before = poolBytes();
            snSkeletonData* data = read(loader);
            if (data == nullptr) {
                state.SkipWithError("the fixture did not read");
                break;
            }
            held = poolBytes() - before;
            snSkeletonData_dispose(data);
        }
    }
    snAttachmentLoader_dispose(loader);
    state.counters["data_bytes"] = static_cast<double>(held);
    state.counters["per_100"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}

void BM_ReadJson(benchmark::State& state)
{
    readMany(state, [](snAttachmentLoader* loader) {
        snSkeletonJson* reader = snSkeletonJson_createWithLoader(loader);
        const std::string& text = rigMeshJson();
        snSkeletonData* data = snSkeletonJson_readSkeletonDataWithLength(reader, text.data(), text.size());
        snSkeletonJson_dispose(reader);
        return data;
    });
}

void readBinary(benchmark::State& state, bool scrambled)
{
    readMany(state, [scrambled](snAttachmentLoader* loader) {
        snSkeletonBinary* reader = snSkeletonBinary_create(loader);
        const gx::test::SkeletonBytes& bytes = rigMeshBinary(scrambled);
        snSkeletonData* data = snSkeletonBinary_readSkeletonData(reader, bytes.data(), static_cast<int>(bytes.size()));
        snSkeletonBinary_dispose(reader);
        return data;
    });
}

void BM_ReadPlainBinary(benchmark::State& state)
{
    readBinary(state, false);
}

void BM_ReadScrambledBinary(benchmark::State& state)
{
    readBinary(state, true);
}

/** N bones "r", then "t", then an IK constraint whose bones are N references to "t", or (references false) no
 *  bones and an unread member of the same bytes. */
std::string referencesJson(int n, bool references)
{
    std::string text = "{\"skeleton\":{},\"bones\":[";
    for (int i = 0; i < n; ++i)
        text += "{\"name\":\"r\"},";
    std::string names;
    for (int i = 0; i < n; ++i)
        names += i > 0 ? ",\"t\"" : "\"t\"";
    text += "{\"name\":\"t\"}],\"ik\":[{\"name\":\"c\",\"target\":\"t\",";
    text += references ? "\"bones\":[" + names + "]" : "\"bones\":[],\"x\":[" + names.substr(4) + "]";
    return text + "}]}";
}

snSkeletonData* readReferences(snAttachmentLoader* loader, const std::string& text)
{
    snSkeletonJson* reader = snSkeletonJson_createWithLoader(loader);
    snSkeletonData* data = snSkeletonJson_readSkeletonDataWithLength(reader, text.data(), text.size());
    snSkeletonJson_dispose(reader);
    return data;
}

void perReference(benchmark::State& state, const std::string& text)
{
    state.counters["file_bytes"] = static_cast<double>(text.size());
    state.counters["per_reference"] =
        benchmark::Counter(static_cast<double>(state.range(0)),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void readReferencesBench(benchmark::State& state, bool references)
{
    const std::string text = referencesJson(static_cast<int>(state.range(0)), references);
    snAttachmentLoader* loader = gx::test::createBareAttachmentLoader();
    for (auto _ : state) {
        snSkeletonData* data = readReferences(loader, text);
        if (data == nullptr) {
            state.SkipWithError("the skeleton did not read");
            break;
        }
        snSkeletonData_dispose(data);
    }
    snAttachmentLoader_dispose(loader);
    perReference(state, text);
}

void BM_ReadReferences(benchmark::State& state)
{
    readReferencesBench(state, true);
}

void BM_ReadSameSizeNoReferences(benchmark::State& state)
{
    readReferencesBench(state, false);
}

void BM_BuildReferences(benchmark::State& state)
{
    const std::string text = referencesJson(static_cast<int>(state.range(0)), true);
    snAttachmentLoader* loader = gx::test::createBareAttachmentLoader();
    snSkeletonData* data = readReferences(loader, text);
    for (auto _ : state) {
        snSkeleton* skeleton = data != nullptr ? snSkeleton_create(data) : nullptr;
        if (skeleton == nullptr) {
            state.SkipWithError("the skeleton was not built");
            break;
        }
        snSkeleton_dispose(skeleton);
    }
    snSkeletonData_dispose(data);
    snAttachmentLoader_dispose(loader);
    perReference(state, text);
}

constexpr int kChainConstraints = 1000;

/** A chain of `length` bones and kChainConstraints IK constraints of one bone: the root aiming the tip (moving the
 *  chain), or the tip aiming the root (moving nothing). */
std::string chainJson(int length, bool movingTheChain)
{
    std::string text = "{\"skeleton\":{},\"bones\":[{\"name\":\"b0\"}";
    for (int i = 1; i < length; ++i)
        text += ",{\"name\":\"b" + std::to_string(i) + "\",\"parent\":\"b" + std::to_string(i - 1) + "\"}";
    const std::string root = "\"b0\"";
    const std::string tip = "\"b" + std::to_string(length - 1) + "\"";
    text += "],\"ik\":[";
    for (int i = 0; i < kChainConstraints; ++i) {
        text += i > 0 ? "," : "";
        text += "{\"name\":\"c" + std::to_string(i) + "\",\"order\":" + std::to_string(i) + ",\"bones\":[" +
                (movingTheChain ? root : tip) + "],\"target\":" + (movingTheChain ? tip : root) + "}";
    }
    return text + "]}";
}

void updateOrderBench(benchmark::State& state, bool movingTheChain)
{
    const int length = static_cast<int>(state.range(0));
    snAttachmentLoader* loader = gx::test::createBareAttachmentLoader();
    snSkeletonData* data = readReferences(loader, chainJson(length, movingTheChain));
    snSkeleton* skeleton = data != nullptr ? snSkeleton_create(data) : nullptr;
    if (skeleton == nullptr)
        state.SkipWithError("the skeleton was not built");
    else
        for (auto _ : state)
            snSkeleton_updateCache(skeleton);
    state.counters["entries"] = skeleton != nullptr ? skeleton->updateCacheCount : 0;
    state.counters["per_record"] =
        benchmark::Counter(static_cast<double>(length + 2 * kChainConstraints),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
    snAttachmentLoader_dispose(loader);
}

void BM_UpdateOrderIkChains(benchmark::State& state)
{
    updateOrderBench(state, true);
}

void BM_UpdateOrderBaseline(benchmark::State& state)
{
    updateOrderBench(state, false);
}

} // namespace

BENCHMARK(BM_UpdateOrderBaseline)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpdateOrderIkChains)->Arg(1000)->Arg(2000)->Arg(4000)->Arg(8000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSameSizeNoReferences)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadReferences)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildReferences)->Arg(1000)->Arg(4000)->Arg(16000)->Arg(64000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadPlainBinary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadScrambledBinary)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
