// Lookup costs of FileUtils beside their baselines: a cached hit, a first lookup through 3 search paths x 2
// resolutions on disk next to one plain stat, a mapped lookup among 50,000 mapping entries next to a linear scan,
// and the text pool's memory for 100,000 distinct names next to the same names held as std::string.

#include "gx/files/file_utils.h"
#include "gx/files/path_string_pool.h"
#include "tests/files/file_test_support.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kMappingEntries = 50000;
constexpr int kPoolNames = 100000;

// A resource tree made at start: p1/, p2/ and the root, resolutions hd/ and none; "a.png" lies only in the root.
struct Tree {
    gx::test::TempDir dir;
    std::string root = dir.path();

    Tree()
    {
        for (const char* folder : {"p1/hd", "p2/hd", "hd"})
            dir.makeDirectory(folder);
        dir.write("a.png", "a");
    }
};

Tree& tree()
{
    static Tree s_tree;
    return s_tree;
}

gx::FileUtils* freshFileUtils()
{
    gx::FileUtils::destroyInstance();
    gx::FileUtils* files = gx::FileUtils::getInstance();
    files->setDefaultResourceRootPath(tree().root);
    files->setSearchPaths({"p1", "p2"});
    files->setSearchResolutionsOrder({"hd"});
    return files;
}

std::string mappedName(int i)
{
    // Five folders share each base name, so lists hold five entries.
    return "ui/d" + std::to_string(i % 5) + "/img" + std::to_string(i / 5) + ".png";
}

void BM_FullPath_CachedHit(benchmark::State& state)
{
    gx::FileUtils* files = freshFileUtils();
    const std::string name = "a.png";
    files->fullPathForFilename(name);
    for (auto _ : state)
        benchmark::DoNotOptimize(files->fullPathForFilename(name));
    gx::FileUtils::destroyInstance();
}

// Each pass purges the caches first, so every lookup walks all 6 candidates; the purge is counted.
void BM_FullPath_FirstLookupOnDisk(benchmark::State& state)
{
    gx::FileUtils* files = freshFileUtils();
    const std::string name = "a.png";
    for (auto _ : state) {
        files->purgeCachedEntries();
        benchmark::DoNotOptimize(files->fullPathForFilename(name));
    }
    gx::FileUtils::destroyInstance();
}

void BM_Baseline_OneStat(benchmark::State& state)
{
    const std::string path = tree().root + "a.png";
    struct stat info;
    for (auto _ : state)
        benchmark::DoNotOptimize(::stat(path.c_str(), &info));
}

void BM_Baseline_Purge(benchmark::State& state)
{
    gx::FileUtils* files = freshFileUtils();
    for (auto _ : state)
        files->purgeCachedEntries();
    gx::FileUtils::destroyInstance();
}

// Absolute stored paths: the cost is the base-name probe and list scan, not the disk.
void BM_FullPath_MappedLookup50k(benchmark::State& state)
{
    gx::FileUtils* files = freshFileUtils();
    for (int i = 0; i < kMappingEntries; ++i)
        files->addFileMapping(mappedName(i), "/repo/stored" + std::to_string(i), false);
    const std::string name = mappedName(kMappingEntries - 1);
    for (auto _ : state) {
        files->purgeCachedEntries();
        benchmark::DoNotOptimize(files->fullPathForFilename(name));
    }
    gx::FileUtils::destroyInstance();
}

void BM_Baseline_MappedLinearScan50k(benchmark::State& state)
{
    std::vector<std::pair<std::string, std::string>> entries;
    for (int i = 0; i < kMappingEntries; ++i)
        entries.emplace_back(mappedName(i), "/repo/stored" + std::to_string(i));
    const std::string name = mappedName(kMappingEntries - 1);
    for (auto _ : state) {
        for (const auto& entry : entries) {
            if (entry.first == name) {
                benchmark::DoNotOptimize(entry.second);
                break;
            }
        }
    }
}

std::string poolName(int i)
{
    return "res/ui/panel_" + std::to_string(i) + "/button_normal.png";
}

void BM_PathStringPool_Memory100k(benchmark::State& state)
{
    for (auto _ : state) {
        gx::PathStringPool pool;
        for (int i = 0; i < kPoolNames; ++i)
            benchmark::DoNotOptimize(pool.intern(poolName(i)));
        state.counters["pool_text_bytes"] = double(pool.getBytesUsed());
        state.counters["pool_footprint_bytes"] = double(pool.getMemoryFootprint());
    }
}

// The same names as a set of strings: each node holds a std::string (heap text past the short-string buffer),
// a cached hash and a next pointer, plus the bucket array.
void BM_Baseline_StringSetMemory100k(benchmark::State& state)
{
    for (auto _ : state) {
        std::unordered_set<std::string> names;
        size_t heapText = 0;
        for (int i = 0; i < kPoolNames; ++i) {
            auto inserted = names.insert(poolName(i)).first;
            if (inserted->capacity() > 15)
                heapText += inserted->capacity() + 1;
        }
        const size_t nodes = names.size() * (sizeof(std::string) + sizeof(size_t) + sizeof(void*));
        state.counters["set_footprint_bytes"] = double(nodes + heapText + names.bucket_count() * sizeof(void*));
    }
}

} // namespace

BENCHMARK(BM_FullPath_CachedHit);
BENCHMARK(BM_FullPath_FirstLookupOnDisk);
BENCHMARK(BM_Baseline_OneStat);
BENCHMARK(BM_Baseline_Purge);
BENCHMARK(BM_FullPath_MappedLookup50k);
BENCHMARK(BM_Baseline_MappedLinearScan50k);
BENCHMARK(BM_PathStringPool_Memory100k)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Baseline_StringSetMemory100k)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
