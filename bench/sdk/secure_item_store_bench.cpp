// Saving a 64 KB record (a receipt) to the secure item store, beside a plain file write and an atomic (synced and
// renamed) write of the same bytes in the same folder.

#include "gx/files/linux/user_directories_linux.h"
#include "sdk/platform/secure_item_store.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Times three ways of putting the same 65,536 bytes on disk, each writing under its own name in
// one shared temporary folder. The folder and the text are function statics, made on first use and
// kept for the run, so the benchmarks need no set order and one can run alone.
std::string benchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/gx_secure_bench_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        // The closing slash lets callers append a bare name; if no folder can be made, the names
        // land directly in /tmp.
        return made ? std::string(made) + "/" : std::string("/tmp/");
    }();
    return folder;
}

const std::string& receiptText()
{
    static const std::string text(64 * 1024, 'r');
    return text;
}

void BM_SecureItemStoreSave64K(benchmark::State& state)
{
    sdk::SecureItemStore store(benchFolder() + "items");
    const sdk::SdkValue value = sdk::SdkValue::text(receiptText());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.write("com.keychainKeyCZ", value));
}
BENCHMARK(BM_SecureItemStoreSave64K)->Unit(benchmark::kMillisecond);

void BM_PlainFileWrite64K(benchmark::State& state)
{
    const std::string path = benchFolder() + "plain";
    for (auto _ : state) {
        // The stream is flushed and closed at the end of each pass, so the time covers open, write
        // and close, but no sync.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(receiptText().data(), static_cast<std::streamsize>(receiptText().size()));
    }
}
BENCHMARK(BM_PlainFileWrite64K)->Unit(benchmark::kMillisecond);

void BM_AtomicFileWrite64K(benchmark::State& state)
{
    const std::string path = benchFolder() + "atomic";
    for (auto _ : state)
        benchmark::DoNotOptimize(
            gx::detail::replaceFileAtomically(path, receiptText().data(), receiptText().size(), 0600));
}
BENCHMARK(BM_AtomicFileWrite64K)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
