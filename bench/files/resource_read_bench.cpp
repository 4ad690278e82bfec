// Read-path costs beside their baselines: container unpacking next to a bare LZ4 decode of the same payload,
// header restoration next to memcpy, a known-size section read of a 20 MB two-section file (untagged and
// scrambled) next to a direct read of those bytes, and inflation with an exact hint next to the default one.

#include "gx/files/file_utils.h"
#include "gx/files/zip_utils.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"
#include "gx/base/utils.h"
#include "tests/files/resource_packer.h"

#include <benchmark/benchmark.h>

#include <lz4.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

namespace packer = gx::test::packer;

// 4 << 20 is 4,194,304 bytes, small enough for the int sizes that LZ4_decompress_safe takes.
constexpr size_t kPayload = 4 << 20;
constexpr size_t kStoredFile = 20 << 20;
constexpr size_t kSmallSection = 64 << 10;
// Sixteen characters, the length passed to setResourceKey. The packer enciphers with this same
// string, so the two uses must change together.
const std::string kKey = "0123456789abcdef";

// The payloads and stored files, made once.
struct Fixture {
    // Members are initialised in declaration order, and several initialisers read earlier members:
    // root needs dir, while lz4, compressed, scrambled and zlib need payload. Moving one above its
    // source would read an unconstructed object.
    gx::test::TempDir dir;
    std::string root = dir.path();
    std::string payload = packer::prose(kPayload);
    std::string lz4 = packer::lz4Block(payload);
    std::string compressed = packer::compressedContainer(payload);
    std::string both;
    std::string scrambled = packer::scrambleHeader(packer::realHeader(packer::TagKind::Plain, 0) + payload,
                                                   packer::TagKind::Plain, 0);
    std::string zlib = packer::zlibStream(payload, 15, 6);
    // Start of the small section within the stored files, filled in by the constructor along with
    // the digest and size below.
    int32_t smallOffset = 0;
    std::string storedMd5;
    int64_t storedSize = 0;

    Fixture()
    {
        // The reader's key is set here, so any benchmark that calls fixture() first can unpack the
        // enciphered container, whichever benchmarks are selected to run.
        gx::FileUtils::setResourceKey(kKey.data(), 16, 0);
        both = packer::bothContainer(payload, kKey);
        // The sizes count 20 bytes of framing for each of the two sections: 20,971,520 - 65,536 -
        // 40 leaves 20,905,944 bytes of noise for the big one.
        const std::string big = packer::noise(kStoredFile - kSmallSection - 40, 5);
        const std::string small = packer::noise(kSmallSection, 6);
        // The second section starts after the first one's data and its 20 bytes of framing:
        // 20,905,944 + 20 = 20,905,964, which fits an int32_t.
        smallOffset = int32_t(big.size() + 20);
        const std::string stored = packer::section(big) + packer::section(small);
        const std::string tagged = packer::scrambleHeader(stored, packer::TagKind::Tail, 1);
        dir.write("plain.rep", stored);
        dir.write("tagged.rep", tagged);
        // Raw reads restore headers, so a scrambled file is verified by its restored bytes.
        storedMd5 = gx::utils::getMD5Hex(stored.data(), stored.size());
        storedSize = int64_t(stored.size());
    }
    // The singleton lets go of the files before the directory goes.
    ~Fixture() { gx::FileUtils::destroyInstance(); }
};

// Built on the first call and kept until the process exits. The benchmark library may call a
// benchmark function several times while it settles on an iteration count, so the payloads must
// not be remade per call. Callers fetch the fixture before their timed loop, which keeps the
// packing out of the results.
Fixture& fixture()
{
    static Fixture s_fixture;
    return s_fixture;
}

// Shared loop of the two container benchmarks. The reader hands back a pool buffer through out,
// and each pass frees it, so both allocation and release are part of the time.
void unpackContainer(benchmark::State& state, const std::string& container)
{
    for (auto _ : state) {
        unsigned char* out = nullptr;
        const int64_t length = gx::FileUtils::decryptResourceContainer(
            reinterpret_cast<const unsigned char*>(container.data()), int64_t(container.size()), &out);
        benchmark::DoNotOptimize(length);
        gx::MemoryPool::free(out);
    }
    // The rate counts unpacked bytes, not container bytes, so it compares directly with the bare
    // LZ4 decode.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPayload));
}

void BM_UnpackCompressedContainer(benchmark::State& state)
{
    unpackContainer(state, fixture().compressed);
}

void BM_UnpackEncipheredCompressedContainer(benchmark::State& state)
{
    unpackContainer(state, fixture().both);
}

void BM_Baseline_Lz4DecompressSafe(benchmark::State& state)
{
    const std::string& block = fixture().lz4;
    for (auto _ : state) {
        // Allocated per call, as the container reader must.
        auto* out = static_cast<char*>(gx::MemoryPool::allocate(kPayload + 1));
        // The capacity passed is kPayload, one less than the allocation, so the decoder never
        // touches the spare last byte.
        benchmark::DoNotOptimize(LZ4_decompress_safe(block.data(), out, int(block.size()), int(kPayload)));
        gx::MemoryPool::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPayload));
}

// Restoration works in place and changes the buffer, so each pass must start from a fresh
// scrambled copy. That copy is timed too; BM_Baseline_Memcpy measures it alone, and the difference
// is the cost of the restoration.
void BM_RestoreFileHeader(benchmark::State& state)
{
    const std::string& stored = fixture().scrambled;
    std::vector<unsigned char> work(stored.size());
    gx::FileUtils* files = gx::FileUtils::getInstance();
    for (auto _ : state) {
        std::memcpy(work.data(), stored.data(), stored.size());
        benchmark::DoNotOptimize(files->restoreFileHeader(work.data(), int64_t(work.size())));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
}

void BM_Baseline_Memcpy(benchmark::State& state)
{
    const std::string& stored = fixture().scrambled;
    std::vector<unsigned char> work(stored.size());
    for (auto _ : state) {
        std::memcpy(work.data(), stored.data(), stored.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(stored.size()));
}

// Reads the small section through a mapping entry. The singleton is recreated first, so that
// mappings and cached state of the previous run, which used the other stored file or an already
// measured entry, do not carry over.
void readKnownSection(benchmark::State& state, bool tagged)
{
    Fixture& f = fixture();
    gx::FileUtils::destroyInstance();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    // A sampled verification of the entry hashes the stored file, so the entry carries its real digest.
    files->addFileMappingEntry("small.bin", tagged ? "tagged.rep" : "plain.rep", f.storedMd5, f.storedSize,
                               f.smallOffset, f.root, false);
    // Resolves the name once before the timing starts.
    files->fullPathForFilename("small.bin");
    // The first read measures the section; the loop takes the known-size road.
    if (files->getDataFromFile("small.bin").getSize() != int64_t(kSmallSection))
        state.SkipWithError("section not read");
    for (auto _ : state) {
        // The Data object dies at the end of each pass, so giving back its bytes is timed as well.
        gx::Data data = files->getDataFromFile("small.bin");
        benchmark::DoNotOptimize(data.getBytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSmallSection));
}

void BM_KnownSizeSection_Untagged(benchmark::State& state)
{
    readKnownSection(state, false);
}

void BM_KnownSizeSection_Scrambled(benchmark::State& state)
{
    readKnownSection(state, true);
}

// Opening, allocating, seeking, reading and closing are all repeated per pass, to stand against a
// complete getDataFromFile call. The offset is the one the mapping entries use.
void BM_Baseline_DirectSectionRead(benchmark::State& state)
{
    Fixture& f = fixture();
    // Joined without a separator, so root has to end in one.
    const std::string path = f.root + "plain.rep";
    for (auto _ : state) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        auto* bytes = static_cast<unsigned char*>(gx::MemoryPool::allocate(kSmallSection));
        ::fseeko(file, f.smallOffset, SEEK_SET);
        benchmark::DoNotOptimize(std::fread(bytes, 1, kSmallSection, file));
        std::fclose(file);
        gx::MemoryPool::free(bytes);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSmallSection));
}

// Both inflate benchmarks run this loop on the same stream and differ only in the hint, so a gap
// between their rates comes from the hint alone. The output buffer is freed in each pass.
void inflateWithHint(benchmark::State& state, int64_t hint)
{
    const std::string& stream = fixture().zlib;
    for (auto _ : state) {
        unsigned char* out = nullptr;
        benchmark::DoNotOptimize(gx::ZipUtils::inflateMemoryWithHint(
            reinterpret_cast<const unsigned char*>(stream.data()), int64_t(stream.size()), &out, hint));
        gx::MemoryPool::free(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPayload));
}

void BM_Inflate_ExactHint(benchmark::State& state)
{
    inflateWithHint(state, int64_t(kPayload));
}

void BM_Inflate_DefaultHint(benchmark::State& state)
{
    inflateWithHint(state, gx::ZipUtils::kDefaultInflateHint);
}

// Registration runs during static initialisation, but the fixture is not built until the first
// selected benchmark asks for it.
BENCHMARK(BM_UnpackCompressedContainer);
BENCHMARK(BM_UnpackEncipheredCompressedContainer);
BENCHMARK(BM_Baseline_Lz4DecompressSafe);
BENCHMARK(BM_RestoreFileHeader);
BENCHMARK(BM_Baseline_Memcpy);
BENCHMARK(BM_KnownSizeSection_Untagged);
BENCHMARK(BM_KnownSizeSection_Scrambled);
BENCHMARK(BM_Baseline_DirectSectionRead);
BENCHMARK(BM_Inflate_ExactHint);
BENCHMARK(BM_Inflate_DefaultHint);

} // namespace

BENCHMARK_MAIN();
