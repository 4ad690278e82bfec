// A whole patch of 500 files x 256 KiB over the loopback, from the "@check" event to event 8 (downloads, MD5 checks
// on the file worker, installation, the "@verify" step), beside the downloader alone fetching the same files and
// plain OpenSSL MD5 of the same bytes, with the longest main-thread frame as a counter. Also the peak memory of
// checking one 100 MiB file, beside streaming MD5 of it.

#include "gx/events/event_dispatcher.h"
#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"
#include "gx/files/repository_file.h"
#include "gx/network/downloader.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/services/user_default.h"
#include "gx/update/assets_manager_ex.h"
#include "gx/update/event_assets_manager_ex.h"
#include "gx/update/event_listener_assets_manager_ex.h"
#include "gx/update/updater_config.h"
#include "tests/files/file_test_support.h"
#include "tests/files/resource_packer.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/patch_service.h"
#include "tests/support/patch_fixture.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using gx::update::AssetsManagerEx;
using gx::update::EventAssetsManagerEx;
using gx::update::EventListenerAssetsManagerEx;

constexpr int kFiles = 500;
constexpr size_t kFileBytes = 256 * 1024;
constexpr size_t kLargeBytes = 100 * 1024 * 1024;

// The number modulo 20 picks the folder, so the 500 files fall into 20 folders of 25: index 27
// gives "res/d07/027.bin". The patch folder, the service's file path and the downloader's target
// all build the name here, so they agree.
std::string fileName(int index)
{
    char name[32];
    std::snprintf(name, sizeof(name), "res/d%02d/%03d.bin", index % 20, index);
    return name;
}

// On Linux ru_maxrss is in KiB and is the highest resident size the process has reached so far. It
// does not fall when memory is freed, so a difference of two readings shows only growth beyond
// every earlier peak.
long peakRssKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Settings, a bundle at patch 3 whose version URL is a patch service, and patch 4 of 500 files on it.
struct Fixture
{
    gx::test::TempDir settings;
    gx::test::TempDir bundle;
    gx::test::TempDir writable;
    gx::test::TempDir patches;
    gx::test::LoopbackHttpServer server;
    // The service is built from the server and the patches folder, so both are declared above it:
    // members are constructed in declaration order and destroyed in reverse.
    gx::test::PatchService service{server, patches.path(), gx::test::kTestUpdaterKey};
    std::vector<std::string> bytes;

    // The two environment variables are set before this fixture first asks for a singleton. The
    // bundle's plist carries the service's version URL, which exists by now because members are
    // built before this body runs.
    Fixture()
    {
        ::setenv("GX_CONFIG_PATH", settings.at("config/").c_str(), 1);
        ::setenv("GX_CACHE_PATH", settings.at("caches/").c_str(), 1);
        bundle.write("res/version.plist",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                     "<key>app_version</key><string>1.2.3</string><key>patch</key><string>3</string>"
                     "<key>versionUrl</key><string>" + service.versionUrl() + "</string></dict></plist>\n");
        patches.write("4/res/version.plist",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                      "<key>app_version</key><string>1.2.4</string><key>patch</key><string>4</string>"
                      "<key>versionUrl</key><string>@versionUrl@</string></dict></plist>\n");
        for (int i = 0; i < kFiles; ++i) {
            // Seeds 1 to 500 give the files different contents. The bytes also stay in memory for
            // the MD5 baseline: 500 x 256 KiB is 125 MiB held for as long as the fixture lives.
            bytes.push_back(gx::test::packer::noise(kFileBytes, uint32_t(i + 1)));
            patches.write("4/" + fileName(i), bytes.back());
        }
        gx::Director::getInstance()->getEventDispatcher()->setEnabled(true);
    }

    // A fresh launch: the file singleton over the bundle, no patch installed.
    void relaunch()
    {
        // The old instance goes before the resource root changes, so the one made next starts over
        // the bundle. Deleting the patch folder and the two stored values then takes away what an
        // earlier iteration installed; without that, the next run would not start from patch 3.
        gx::FileUtils::destroyInstance();
        gx::FileUtilsLinux::setResourceRoot(bundle.path());
        gx::FileUtils* files = gx::FileUtils::getInstance();
        files->setWritablePath(writable.path());
        files->removeDirectory(writable.at("patch/"));
        gx::UserDefault* stored = gx::UserDefault::getInstance();
        stored->deleteValueForKey(gx::update::hashedKey("korvel_app1").c_str());
        stored->deleteValueForKey(gx::update::hashedKey("korvel_version2").c_str());
    }
};

Fixture& fixture()
{
    // Built at the first call and shared by the benchmarks after it, so a benchmark that never
    // calls this does not pay for the 125 MiB of files.
    static Fixture s_fixture;
    return s_fixture;
}

// Frames of fakeDt scheduler seconds until done() holds; the longest frame goes into longest (seconds).
template <typename Done>
bool pumpUntil(Done done, float fakeDt, double& longest)
{
    // The condition is tested before each frame, so one that already holds returns true without
    // running the scheduler. After 60 real seconds it gives up and returns false; the limit is
    // looked at between frames only, so it cannot cut short an update that blocks. A fakeDt of 0
    // runs frames without moving scheduler time on.
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (Clock::now() > deadline)
            return false;
        const auto start = Clock::now();
        scheduler->update(fakeDt);
        // Only ever raised, never reset here, so a caller can carry one maximum over several
        // calls. The sleep below is outside the measured frame but still inside the benchmark's
        // real time.
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void BM_PatchRun_CheckEventToInstalled(benchmark::State& state)
{
    Fixture& f = fixture();
    double longestFrame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.relaunch();
        auto* updater = new AssetsManagerEx(f.writable.at("patch/"), gx::test::kTestUpdaterKey);
        // Stays -1 until an event arrives that is neither progress, an installed file, a status
        // text nor an available patch; the event's code is then kept. So "last >= 0" means the run
        // has ended, well or badly.
        int last = -1;
        bool checked = false;
        auto* listener = EventListenerAssetsManagerEx::create(updater, [&](EventAssetsManagerEx* event) {
            const auto code = event->getEventCode();
            if (code == EventAssetsManagerEx::EventCode::STATUS_TEXT && event->getAssetId() == "@check")
                checked = true;
            else if (code != EventAssetsManagerEx::EventCode::PROGRESS_CHANGED &&
                     code != EventAssetsManagerEx::EventCode::FILE_INSTALLED &&
                     code != EventAssetsManagerEx::EventCode::STATUS_TEXT &&
                     code != EventAssetsManagerEx::EventCode::PATCH_AVAILABLE)
                last = int(code);
        });
        gx::EventDispatcher* dispatcher = gx::Director::getInstance()->getEventDispatcher();
        dispatcher->addEventListenerWithFixedPriority(listener, 1);
        updater->update();
        double ignored = 0;
        // The untimed first half: the first update() call runs until "@check" is reported. An
        // ending event also stops the wait, so a failed check is told at once instead of after 60
        // seconds. These frames go into a throwaway maximum and leave the counter alone.
        if (!pumpUntil([&] { return checked || last >= 0; }, 0.0f, ignored) || !checked) {
            state.SkipWithError("the check did not end");
            break;
        }
        state.ResumeTiming();

        // The second call, made after "@check", starts the timed part: downloads, checks and
        // installation.
        updater->update();
        // Scheduler time runs a frame's worth per pump, so the one-second "@verify" wait costs about 50 frames.
        const bool ended = pumpUntil([&] { return last >= 0; }, 0.02f, longestFrame);

        state.PauseTiming();
        if (!ended || last != int(EventAssetsManagerEx::EventCode::PATCH_INSTALLED))
            state.SkipWithError("the patch was not installed");
        dispatcher->removeEventListener(listener);
        updater->release();
        state.ResumeTiming();
    }
    // The maximum runs over all iterations, so this is the single worst frame of the whole
    // benchmark and not an average.
    state.counters["longest_frame_ms"] = longestFrame * 1000.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}

// The downloader alone: the same 500 files, 64 at a time, into a folder.
void BM_Baseline_DownloaderOnly(benchmark::State& state)
{
    Fixture& f = fixture();
    // The service registers the files at a query; ask once.
    f.relaunch();
    {
        // This updater serves only for its query: the frames run until it leaves the QUERYING
        // state. Functions still queued for the main thread are then dropped before it is
        // released, so they do not run in the timed loop's frames.
        auto* updater = new AssetsManagerEx(f.writable.at("patch/"), gx::test::kTestUpdaterKey);
        updater->update();
        double ignored = 0;
        pumpUntil([&] { return updater->getState() != int32_t(AssetsManagerEx::State::QUERYING); }, 0.0f, ignored);
        gx::Director::getInstance()->getScheduler()->removeAllFunctionsToBePerformedInGxThread();
        updater->release();
    }
    gx::test::TempDir target;
    for (auto _ : state) {
        gx::network::Downloader downloader(gx::network::DownloaderHints{64, 30, ".tmp"});
        int finished = 0;
        downloader.onFileTaskSuccess = [&](const gx::network::DownloadTask&) { ++finished; };
        // A failure counts as finished too: with 499 successes and one error the count still
        // reaches 500, and the wait below ends without running into its time limit.
        downloader.onTaskError = [&](const gx::network::DownloadTask&, int, int, const std::string&) {
            ++finished;
            state.SkipWithError("a download failed");
        };
        for (int i = 0; i < kFiles; ++i)
            downloader.createDownloadFileTask(f.server.url(f.service.filePath(4, fileName(i))),
                                              target.at(fileName(i)), fileName(i));
        double ignored = 0;
        pumpUntil([&] { return finished == kFiles; }, 0.0f, ignored);
        state.PauseTiming();
        // Emptied outside the timing, so each iteration downloads into a folder without the files
        // of the one before.
        gx::FileUtils::getInstance()->removeDirectory(target.at("res/"));
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}

// MD5 of the same bytes in memory, as OpenSSL computes it.
void BM_Baseline_OpenSslMd5(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const std::string& file : f.bytes) {
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int length = 0;
            // One digest per file, 500 in each iteration, over bytes already in memory: no disk,
            // network or thread hand-over is in this figure.
            EVP_Digest(file.data(), file.size(), digest, &length, EVP_md5(), nullptr);
            benchmark::DoNotOptimize(digest);
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileBytes));
}

// The memory one 100 MiB file's check holds at its peak: it reads the whole file first.
struct LargeFile
{
    gx::test::TempDir dir;
    std::string path = dir.at("large.bin");
    std::string md5;
    LargeFile()
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        const std::string block = gx::test::packer::noise(1024 * 1024, 7);
        // Written and hashed in the same pass, one 1 MiB block 100 times over, so making the file
        // does not itself raise the memory peak by 100 MiB. The block size divides kLargeBytes
        // exactly, so the file has just the length that the check is given.
        for (size_t written = 0; written < kLargeBytes; written += block.size()) {
            std::fwrite(block.data(), 1, block.size(), file);
            EVP_DigestUpdate(context, block.data(), block.size());
        }
        std::fclose(file);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        static const char kHex[] = "0123456789abcdef";
        for (unsigned int i = 0; i < length; ++i) {
            // High four bits first, in lower case: the byte 0xa7 becomes "a7", and the 16 bytes of
            // an MD5 become 32 characters.
            md5 += kHex[digest[i] >> 4];
            md5 += kHex[digest[i] & 15];
        }
    }
};

LargeFile& largeFile()
{
    static LargeFile s_file;
    return s_file;
}

void BM_VerifyLargeFile_PeakRss(benchmark::State& state)
{
    // The file is made before the first reading, so its cost stays out of the growth.
    LargeFile& large = largeFile();
    const long before = peakRssKb();
    for (auto _ : state) {
        int64_t length = 0;
        std::string md5;
        if (!gx::verifyRepositoryFile(large.path, int64_t(kLargeBytes), large.md5, -1, length, md5))
            state.SkipWithError("the file did not verify");
    }
    state.counters["peak_rss_growth_mib"] = double(peakRssKb() - before) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBytes));
}

// The same check streamed in 64 KiB blocks.
void BM_Baseline_StreamedMd5_PeakRss(benchmark::State& state)
{
    LargeFile& large = largeFile();
    const long before = peakRssKb();
    std::vector<unsigned char> block(64 * 1024);
    for (auto _ : state) {
        std::FILE* file = std::fopen(large.path.c_str(), "rb");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        EVP_DigestInit_ex(context, EVP_md5(), nullptr);
        // A short last block is hashed by the count actually read, and a count of 0 ends the loop.
        // The 100 MiB file takes 1,600 full blocks.
        for (size_t got; (got = std::fread(block.data(), 1, block.size(), file)) > 0;)
            EVP_DigestUpdate(context, block.data(), got);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(context, digest, &length);
        EVP_MD_CTX_free(context);
        std::fclose(file);
        benchmark::DoNotOptimize(digest);
    }
    state.counters["peak_rss_growth_mib"] = double(peakRssKb() - before) / 1024.0;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeBytes));
}

} // namespace

// The peak-memory pair first, before the patch fixture raises the process's high-water mark; streaming first of
// the two for the same reason.
BENCHMARK(BM_Baseline_StreamedMd5_PeakRss)->Unit(benchmark::kMillisecond)->Iterations(1);
// One iteration is enough: the peak does not fall, so a repeat needing the same memory would add
// nothing to the growth.
BENCHMARK(BM_VerifyLargeFile_PeakRss)->Unit(benchmark::kMillisecond)->Iterations(1);
// Real time, because much of the work is done or waited for outside the main thread, whose CPU
// time would leave it out.
BENCHMARK(BM_PatchRun_CheckEventToInstalled)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Baseline_DownloaderOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Baseline_OpenSslMd5)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
