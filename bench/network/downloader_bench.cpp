// Downloader costs beside a bare curl multi loop doing the same transfers from the loopback server: 64 concurrent
// 1 MiB downloads into files (written, then renamed into place) and into memory, with the main thread's time in
// callbacks as a counter; and the peak memory of one 50 MiB data download next to a bare curl download into a
// string.

#include "gx/network/downloader.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/support/http/loopback_http_server.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Used both as the number of downloads started per pass and as the count that ends the wait.
constexpr int kTransfers = 64;
constexpr size_t kFileBytes = 1024 * 1024;
constexpr size_t kLargeBytes = 50 * 1024 * 1024;

struct Fixture
{
    gx::test::LoopbackHttpServer server;
    gx::test::TempDir dir;

    Fixture()
    {
        server.setFile("/mib", std::string(kFileBytes, 'm'));
        server.setFile("/large", std::string(kLargeBytes, 'l'));
    }
};

// One server and one directory serve all benchmarks here; the bodies are made on the first call,
// outside the timed loops.
Fixture& fixture()
{
    static Fixture s_fixture;
    return s_fixture;
}

using Clock = std::chrono::steady_clock;

// Runs the main thread's queue until done() holds; returns the seconds spent inside the scheduler's updates.
template <typename Done>
double pumpUntil(Done done)
{
    // There is no timeout: done() has to become true through callbacks run by update(), so callers
    // must count failures as well as successes or this loops forever.
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    double inside = 0;
    while (!done()) {
        const auto start = Clock::now();
        scheduler->update(0.0f);
        inside += std::chrono::duration<double>(Clock::now() - start).count();
        // Asked again after the update so that the pass which finishes the work does not add a 100
        // µs sleep to the measured time.
        if (!done())
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return inside;
}

// Each pass builds a new Downloader, starts 64 tasks and pumps until all have ended. The callbacks
// hold references to locals of the pass, so the pump must not return while a task is outstanding.
// The counters are plain variables, which relies on the callbacks running on the pumping thread.
void runDownloader(benchmark::State& state, bool files)
{
    Fixture& f = fixture();
    const std::string url = f.server.url("/mib");
    double mainSeconds = 0;
    for (auto _ : state) {
        gx::network::Downloader downloader(gx::network::DownloaderHints{kTransfers, 30, ".tmp"});
        int finished = 0;
        size_t bytes = 0;
        downloader.onFileTaskSuccess = [&](const gx::network::DownloadTask&) { ++finished; };
        downloader.onDataTaskSuccess = [&](const gx::network::DownloadTask&, std::vector<unsigned char>& data) {
            bytes += data.size();
            ++finished;
        };
        // SkipWithError stops later passes but not the current one, so a failed task still has to
        // raise finished or the pump would never end.
        downloader.onTaskError = [&](const gx::network::DownloadTask&, int, int, const std::string& text) {
            state.SkipWithError(text.c_str());
            ++finished;
        };
        for (int i = 0; i < kTransfers; ++i) {
            // Names run from ours0 to ours63 and the bare loop uses bare0 to bare63, so the two
            // never write the same path. Later passes reuse the names and replace the files.
            if (files)
                downloader.createDownloadFileTask(url, f.dir.at("ours" + std::to_string(i)));
            else
                downloader.createDownloadDataTask(url);
        }
        mainSeconds += pumpUntil([&] { return finished == kTransfers; });
        benchmark::DoNotOptimize(bytes);
    }
    // kAvgIterations divides the sum by the number of passes: 0.05 s inside updates over 10 passes
    // is 50 ms in total, reported as 5.
    state.counters["main_ms"] = benchmark::Counter(mainSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTransfers * kFileBytes);
}

// State of one bare curl transfer. curl keeps a raw pointer to it as write data, so it must stay
// at the same address until its easy handle is cleaned up. fd is opened only in file runs, body
// filled only in memory runs.
struct BareTransfer
{
    CURL* easy = nullptr;
    int fd = -1;
    std::string path;
    std::string body;
};

// curl treats any return other than size * count as a write error and ends the transfer, so a
// short write is reported as 0 and not retried.
size_t bareToFile(char* bytes, size_t size, size_t count, void* user)
{
    auto* t = static_cast<BareTransfer*>(user);
    return ::write(t->fd, bytes, size * count) == static_cast<ssize_t>(size * count) ? size * count : 0;
}

// The string grows as data arrives with no size reserved, so its reallocations belong to the
// baseline's time and peak memory.
size_t bareToMemory(char* bytes, size_t size, size_t count, void* user)
{
    static_cast<BareTransfer*>(user)->body.append(bytes, size * count);
    return size * count;
}

void runBareMulti(benchmark::State& state, bool files)
{
    Fixture& f = fixture();
    const std::string url = f.server.url("/mib");
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        CURLM* multi = curl_multi_init();
        // Sized once and never grown, so the &t pointers given to curl below stay valid.
        std::vector<BareTransfer> transfers(kTransfers);
        for (int i = 0; i < kTransfers; ++i) {
            BareTransfer& t = transfers[i];
            t.easy = curl_easy_init();
            curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(t.easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
            if (files) {
                t.path = f.dir.at("bare" + std::to_string(i));
                // Written under a .tmp name and renamed after closing, to match the file work of
                // the downloader. O_TRUNC drops whatever a broken run left there.
                t.fd = ::open((t.path + ".tmp").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, bareToFile);
            } else {
                curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, bareToMemory);
            }
            curl_multi_add_handle(multi, t.easy);
        }
        // Starts at 64 only to enter the loop; each perform call then overwrites it with the
        // number of transfers still active.
        int running = kTransfers;
        while (running > 0) {
            curl_multi_perform(multi, &running);
            // The wait, at most 1000 ms, is skipped once nothing is running, so the last
            // transfer's end is not followed by an idle poll.
            if (running > 0)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        for (BareTransfer& t : transfers) {
            // libcurl's order: take the handle out of the multi, clean it up, and clean up the
            // multi last.
            curl_multi_remove_handle(multi, t.easy);
            curl_easy_cleanup(t.easy);
            if (files) {
                ::close(t.fd);
                std::rename((t.path + ".tmp").c_str(), t.path.c_str());
            }
            benchmark::DoNotOptimize(t.body.size());
        }
        curl_multi_cleanup(multi);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTransfers * kFileBytes);
}

void BM_Downloader_64FilesOf1MiB(benchmark::State& state)
{
    runDownloader(state, true);
}
void BM_BareCurlMulti_64FilesOf1MiB(benchmark::State& state)
{
    runBareMulti(state, true);
}
void BM_Downloader_64DataOf1MiB(benchmark::State& state)
{
    runDownloader(state, false);
}
void BM_BareCurlMulti_64DataOf1MiB(benchmark::State& state)
{
    runBareMulti(state, false);
}

// Resident memory now, and at its peak since resetPeak(), in bytes.
int64_t statusValue(const char* key)
{
    // The kernel gives these values in kB. For key "VmRSS:" and a line holding 2048 kB, strtoll
    // skips the blanks, stops at the unit and yields 2048, returned as 2,097,152 bytes. A key that
    // is not found gives 0.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, std::strlen(key), key) == 0)
            return std::strtoll(line.c_str() + std::strlen(key), nullptr, 10) * 1024;
    }
    return 0;
}

// Hands freed heap back first, so the start leaves out what an earlier run freed, then restarts the peak there.
void resetPeak()
{
    ::malloc_trim(0);
    // On Linux, writing 5 here resets VmHWM to the current resident size. The temporary stream
    // closes at the end of the statement, so the reset is done before the caller reads its start
    // value.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Expresses growth in bodies per pass. With 3 passes that each peak 100 MiB above their start, the
// sum is 300 MiB; divided by 50 MiB that is 6, averaged to 2.0.
void reportPeak(benchmark::State& state, int64_t peakOverStart)
{
    state.counters["peak_over_body"] =
        benchmark::Counter(static_cast<double>(peakOverStart) / kLargeBytes, benchmark::Counter::kAvgIterations);
}

void BM_Downloader_Data50MiBPeakMemory(benchmark::State& state)
{
    const std::string url = fixture().server.url("/large");
    int64_t peaks = 0;
    for (auto _ : state) {
        // Constructed before the start reading, so what the constructor makes resident is not
        // counted as growth.
        gx::network::Downloader downloader;
        bool done = false;
        resetPeak();
        const int64_t start = statusValue("VmRSS:");
        downloader.onDataTaskSuccess = [&](const gx::network::DownloadTask&, std::vector<unsigned char>& data) {
            // Read inside the callback, while the delivered body is still held.
            peaks += statusValue("VmHWM:") - start;
            benchmark::DoNotOptimize(data.data());
            done = true;
        };
        downloader.onTaskError = [&](const gx::network::DownloadTask&, int, int, const std::string& text) {
            state.SkipWithError(text.c_str());
            done = true;
        };
        downloader.createDownloadDataTask(url);
        pumpUntil([&] { return done; });
    }
    reportPeak(state, peaks);
}

void BM_BareCurl_Data50MiBPeakMemory(benchmark::State& state)
{
    const std::string url = fixture().server.url("/large");
    int64_t peaks = 0;
    for (auto _ : state) {
        BareTransfer t;
        resetPeak();
        const int64_t start = statusValue("VmRSS:");
        t.easy = curl_easy_init();
        curl_easy_setopt(t.easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(t.easy, CURLOPT_WRITEFUNCTION, bareToMemory);
        curl_easy_setopt(t.easy, CURLOPT_WRITEDATA, &t);
        curl_easy_perform(t.easy);
        curl_easy_cleanup(t.easy);
        // VmHWM is a high-water mark, so reading it after the easy handle is gone still includes
        // curl's buffers. The body itself lives until the end of the pass.
        peaks += statusValue("VmHWM:") - start;
        benchmark::DoNotOptimize(t.body.data());
    }
    reportPeak(state, peaks);
}

} // namespace

// Real time, because much of a pass is spent sleeping or waiting for sockets, which the main
// thread's CPU time would leave out.
BENCHMARK(BM_Downloader_64FilesOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCurlMulti_64FilesOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Downloader_64DataOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCurlMulti_64DataOf1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
// A fixed count of 3 keeps the library from repeating the 50 MiB download while it searches for a
// suitable number of passes.
BENCHMARK(BM_Downloader_Data50MiBPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareCurl_Data50MiBPeakMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
