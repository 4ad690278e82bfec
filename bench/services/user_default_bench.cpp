// UserDefault getters and setters while the old "UserDefault.xml" holds 100 other keys, beside the same calls
// without the file (found missing once, then the database alone) and beside a bare database read. A file changed in the
// last 2 s is read and parsed at every call; an older one ("settled", as a file left by an earlier version of the
// game is) answers lookups of other keys from its remembered key names.

#include "gx/services/internal/old_user_defaults_file.h"
#include "gx/services/user_default.h"
#include "gx/services/user_defaults_store.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace {

std::string s_directory;

void writeXml(int keys, bool settled)
{
    const std::string& path = gx::UserDefault::getXMLFilePath();
    if (keys == 0) {
        std::remove(path.c_str());
        return;
    }
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>\n";
    for (int i = 0; i < keys; ++i) {
        const std::string name = "old_setting_" + std::to_string(i);
        text += "    <" + name + ">" + std::to_string(i * 7919) + "</" + name + ">\n";
    }
    text += "</userDefaultRoot>\n";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    if (settled) {
        const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - 3600, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // A frame passes: the store looks for the file again.
    gx::detail::lookAgainForOldUserDefaultsFile();
}

// The key read is not in the file, so the file stays as it is and every call pays the full lookup.
void BM_GetIntegerForKey(benchmark::State& state)
{
    gx::UserDefault* store = gx::UserDefault::getInstance();
    store->setIntegerForKey("level", 12);
    writeXml(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->getIntegerForKey("level", 0));
    writeXml(0, false);
}
BENCHMARK(BM_GetIntegerForKey)->ArgNames({"xmlKeys", "settled"})->Args({0, 0})->Args({100, 0})->Args({100, 1});

void BM_SetIntegerForKey(benchmark::State& state)
{
    gx::UserDefault* store = gx::UserDefault::getInstance();
    writeXml(static_cast<int>(state.range(0)), state.range(1) != 0);
    int value = 0;
    for (auto _ : state)
        store->setIntegerForKey("level", ++value);
    writeXml(0, false);
}
BENCHMARK(BM_SetIntegerForKey)->ArgNames({"xmlKeys", "settled"})->Args({0, 0})->Args({100, 0})->Args({100, 1});

// Baseline: the database read alone.
void BM_Baseline_DatabaseRead(benchmark::State& state)
{
    gx::UserDefaultsStore* database = gx::UserDefaultsStore::getStandard();
    database->setInteger("level", 12);
    int32_t value = 0;
    for (auto _ : state) {
        database->getInteger("level", &value);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_Baseline_DatabaseRead);

} // namespace

int main(int argc, char** argv)
{
    char pattern[] = "/tmp/gx_user_default_bench_XXXXXX";
    if (::mkdtemp(pattern) == nullptr)
        return 1;
    s_directory = pattern;
    // Before the first getInstance, which fixes both folders for the process.
    ::setenv("GX_CACHE_PATH", s_directory.c_str(), 1);
    ::setenv("GX_CONFIG_PATH", s_directory.c_str(), 1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    gx::UserDefault::destroyInstance();
    gx::UserDefaultsStore::getStandard()->removeKey("level");
    gx::UserDefaultsStore::getStandard()->synchronize();
    std::remove((s_directory + "/user_defaults.store").c_str());
    ::rmdir(s_directory.c_str());
    return 0;
}
