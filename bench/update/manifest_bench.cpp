// The patch list's local check beside a direct read-and-hash of the same files (5,000 files, 200 MB), the check
// when every listed size differs, and the memory a 50,000-file list holds once read, beside a plain manifest that
// keeps its document.

#include "gx/files/file_utils.h"
#include "gx/update/difflist.h"
#include "gx/update/manifest.h"
#include "tests/support/patch_fixture.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using gx::update::Difflist;
using gx::update::DownloadUnits;
using gx::update::Manifest;
using gx::test::kTestUpdaterKey;

constexpr int kFiles = 5000;
// Five thousand of these make 5,000 × 40,000 = 200,000,000 bytes, the amount the byte rates count
// for one pass.
constexpr size_t kFileSize = 40000;
constexpr int kLargeList = 50000;

// Spreads the files over 64 folders: index 70 becomes f/06/00070.bin, since 70 % 64 is 6. The full
// index in the name keeps every path unique.
std::string fileName(int index)
{
    char name[32];
    std::snprintf(name, sizeof(name), "f/%02d/%05d.bin", index % 64, index);
    return name;
}

// The stored files and two lists over them: one that matches every file, one whose sizes all differ.
struct Fixture
{
    gx::test::TempDir dir;
    std::vector<std::string> paths;
    // In the same order as paths; the baseline compares its own hex text with these as strings.
    std::vector<std::string> digests;
    std::unique_ptr<Difflist> matching{new Difflist(kTestUpdaterKey)};
    std::unique_ptr<Difflist> resized{new Difflist(kTestUpdaterKey)};

    Fixture()
    {
        gx::test::PatchListBuilder same;
        gx::test::PatchListBuilder other;
        for (int i = 0; i < kFiles; ++i) {
            const std::string bytes = gx::test::packer::noise(kFileSize, uint32_t(i + 1));
            dir.write(fileName(i), bytes);
            paths.push_back(dir.at(fileName(i)));
            digests.push_back(gx::test::md5Hex(bytes));
            same.file(fileName(i), bytes, 1);
            // Half a byte longer, half shorter: neither is hashed.
            const int64_t size = int64_t(kFileSize) + (i % 2 == 0 ? 1 : -1);
            other.entry({fileName(i), digests.back(), size, 1, std::nullopt, std::nullopt});
        }
        // Both lists take the stored files' folder as their root.
        dir.write("_rvd", same.reply());
        // Parsed before the next write, because both lists go to the same _rvd path and the second
        // replaces the first.
        matching->parseFile(dir.at("_rvd"));
        dir.write("_rvd", other.reply());
        resized->parseFile(dir.at("_rvd"));
    }
    ~Fixture() { gx::FileUtils::destroyInstance(); }
};

// Built on the first call and shared by the benchmarks that use it. They fetch it before their
// timed loop, so writing the 5,000 files is not measured.
Fixture& fixture()
{
    static Fixture s_fixture;
    return s_fixture;
}

// Each pass fills a fresh DownloadUnits, so units of one pass cannot add to the count of the next.
// A count other than expectedUnits marks the run as failed, so a check that judged files
// differently is not reported as a valid time.
void collect(benchmark::State& state, Difflist& list, size_t expectedUnits)
{
    for (auto _ : state) {
        DownloadUnits units;
        list.collectDownloadUnits(units);
        if (units.size() != expectedUnits)
            state.SkipWithError("unexpected units");
        benchmark::DoNotOptimize(units);
    }
    // Counts the full stored size per pass for both lists. Where every size differs no file is
    // hashed, so the figure there is files checked, expressed in bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

void BM_CollectDownloadUnits_AllMatch(benchmark::State& state)
{
    collect(state, *fixture().matching, 0);
}

void BM_CollectDownloadUnits_EverySizeDiffers(benchmark::State& state)
{
    collect(state, *fixture().resized, kFiles);
}

// What the check cannot avoid: read each file whole and hash it.
void BM_Baseline_ReadAndHashWithOpenSsl(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        int matches = 0;
        for (size_t i = 0; i < f.paths.size(); ++i) {
            const int fd = ::open(f.paths[i].c_str(), O_RDONLY);
            std::vector<unsigned char> bytes(kFileSize);
            const ssize_t got = ::read(fd, bytes.data(), bytes.size());
            ::close(fd);
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            EVP_Digest(bytes.data(), size_t(got), digest, &length, EVP_md5(), nullptr);
            static const char kHex[] = "0123456789abcdef";
            std::string hex;
            // Each byte gives two digits, high half first: 0xA7 becomes a7, and the 16 bytes of an
            // MD5 give 32 characters.
            for (unsigned int b = 0; b < length; ++b) {
                hex.push_back(kHex[digest[b] >> 4]);
                hex.push_back(kHex[digest[b] & 15]);
            }
            // Adds 1 or 0, so a single differing file leaves matches below kFiles and fails the
            // run.
            matches += hex == f.digests[i];
        }
        if (matches != kFiles)
            state.SkipWithError("baseline mismatch");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

// Resident memory in KB, from the second field of statm, which counts pages: 250 pages of 4,096
// bytes give 250 × 4 = 1,000. It is 0 when the file cannot be opened or parsed. malloc_trim runs
// first so that heap memory already freed is handed back where possible instead of counting as
// held.
long residentKb()
{
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(statm);
    }
    return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

// The same 50,000 files as a patch list and as a plain manifest.
struct LargeLists
{
    gx::test::TempDir dir;
    LargeLists()
    {
        gx::test::PatchListBuilder list;
        std::string plain = R"({"version":"1","packageUrl":"http://p.example/","assets":{)";
        for (int i = 0; i < kLargeList; ++i) {
            const std::string name = "src/app/views/module" + std::to_string(i) + ".lua";
            // The digest is of the name, not of a file: these entries are only parsed, so no such
            // files are written.
            const std::string md5 = gx::test::md5Hex(name);
            list.entry({name, md5, 1000 + i, 3, std::nullopt, std::nullopt});
            plain += (i == 0 ? "\"" : ",\"") + name + R"(":{"md5":")" + md5 + R"(","size":)" +
                     std::to_string(1000 + i) + "}";
        }
        dir.write("list/_rvd", list.reply());
        dir.write("plain/project.manifest", plain + "}}");
    }
};

template <typename Kind>
void parseLargeList(benchmark::State& state, const char* file)
{
    // A static in a template exists once per Kind, so each of the two benchmarks writes its own
    // pair of lists, before its timed loop.
    static LargeLists s_lists;
    const std::string path = s_lists.dir.at(file);
    for (auto _ : state) {
        const long before = residentKb();
        auto* manifest = new Kind(std::string(), kTestUpdaterKey);
        manifest->parseFile(path);
        // Taken while the manifest is still alive, so it shows what the parsed list keeps. The
        // counter is overwritten in each iteration and ends with the last value.
        const long held = residentKb() - before;
        if (manifest->getAssetMap().size() != size_t(kLargeList))
            state.SkipWithError("list not read");
        state.counters["held_kb"] = double(held);
        manifest->release();
    }
}

// Constructs the patch list the way the updater does, with only the key.
struct KeyedDifflist : Difflist
{
    // Ignores the first string, so that parseLargeList can construct either kind with the same two
    // arguments.
    KeyedDifflist(const std::string&, const std::string& key) : Difflist(key) {}
};

void BM_ParseLargeList_PatchListDropsItsDocument(benchmark::State& state)
{
    parseLargeList<KeyedDifflist>(state, "list/_rvd");
}

void BM_Baseline_ParseLargeList_PlainManifestKeepsItsDocument(benchmark::State& state)
{
    parseLargeList<Manifest>(state, "plain/project.manifest");
}

} // namespace

BENCHMARK(BM_CollectDownloadUnits_AllMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_ReadAndHashWithOpenSsl)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollectDownloadUnits_EverySizeDiffers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseLargeList_PatchListDropsItsDocument)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Baseline_ParseLargeList_PlainManifestKeepsItsDocument)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
