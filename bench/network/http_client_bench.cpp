// HttpClient's one thread per request beside a bare curl multi loop on one thread, in the same run: 200 requests
// launched at once against the loopback server, with the completion time and the peak number of threads.

#include "gx/network/http_client.h"
#include "gx/network/http_request.h"
#include "gx/network/http_response.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/support/http/loopback_http_server.h"

#include <benchmark/benchmark.h>

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Launched per pass in both benchmarks, and the number of 200 responses a pass needs to count as
// good.
constexpr int kRequests = 200;

gx::test::LoopbackHttpServer& server()
{
    static gx::test::LoopbackHttpServer s_server;
    // The initialiser of this second static runs once, after the server exists, so the 1024-byte
    // file is registered before anyone gets a URL.
    static bool s_ready = [] {
        s_server.setFile("/small", std::string(1024, 's'));
        return true;
    }();
    (void)s_ready;
    return s_server;
}

// Takes the number after the 8 characters of "Threads:"; stoi skips the tab, so a line ending in
// 12 gives 12. Returns 0 if the line is not found.
int threadCount()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, 8, "Threads:") == 0)
            return std::stoi(line.substr(8));
    }
    return 0;
}

// Samples the process's thread count every 200 µs while it lives; peak() is the highest seen.
class ThreadSampler
{
public:
    ThreadSampler()
        : m_thread([this] {
              while (!m_stop.load()) {
                  // Only the sampler thread writes m_peak, so a separate load and store lose no
                  // update. A burst shorter than the sampling gap can be missed.
                  m_peak.store(std::max(m_peak.load(), threadCount()));
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          })
    {
    }
    ~ThreadSampler() { stop(); }
    // Can be called again, as the destructor does after an explicit stop: the thread is then no
    // longer joinable and the same value comes back. Joining before the read makes the peak final.
    int stop()
    {
        m_stop.store(true);
        if (m_thread.joinable())
            m_thread.join();
        // Not counting the sampler itself.
        return m_peak.load() - 1;
    }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_peak{0};
    // Must stay the last member: the thread starts as soon as it is constructed and uses both
    // atomics, which have to be initialised by then.
    std::thread m_thread;
};

void BM_HttpClientThreadPerRequest(benchmark::State& state)
{
    const std::string url = server().url("/small");
    gx::network::HttpClient* client = gx::network::HttpClient::getInstance();
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    // Taken after the server, client and director exist, so threads they already run are not
    // charged to the requests.
    const int baseline = threadCount();
    int peak = 0;
    for (auto _ : state) {
        // The callbacks hold references to these plain counters, so a pass must not end before all
        // 200 have been called, and they must run on this thread, from the scheduler's update.
        int delivered = 0;
        int ok = 0;
        ThreadSampler sampler;
        for (int i = 0; i < kRequests; ++i) {
            auto* request = new gx::network::HttpRequest();
            request->setRequestType(gx::network::HttpRequest::Type::GET);
            request->setUrl(url);
            request->setResponseCallback([&](gx::network::HttpClient*, gx::network::HttpResponse* response) {
                ++delivered;
                ok += response->getResponseCode() == 200;
            });
            client->sendImmediate(request);
            // Drops the reference that new gave; the loop does not touch the request afterwards.
            request->release();
        }
        // Waits for responses of any status, while ok counts only the 200s, so a bad status ends
        // the wait and is reported below.
        while (delivered < kRequests) {
            scheduler->update(0.0f);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        // With a baseline of 3 and a highest sample of 204, stop() gives 203 and the result is 200
        // extra threads.
        peak = std::max(peak, sampler.stop() - baseline);
        if (ok != kRequests)
            state.SkipWithError("a request failed");
        // The next round starts with every worker gone.
        while (client->getRunningRequestCount() > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    state.counters["peak_extra_threads"] = peak;
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kRequests) * state.iterations(), benchmark::Counter::kIsRate);
}

// Reports every byte as consumed, since curl aborts a transfer on a smaller count. Without a write
// function curl would print the bodies to stdout.
size_t discard(char*, size_t size, size_t count, void*)
{
    return size * count;
}

// Runs the same sampler as the client benchmark, so both carry its load and their thread counts
// are obtained alike.
void BM_CurlMultiOneThread(benchmark::State& state)
{
    const std::string url = server().url("/small");
    const int baseline = threadCount();
    int peak = 0;
    for (auto _ : state) {
        ThreadSampler sampler;
        CURLM* multi = curl_multi_init();
        std::vector<CURL*> handles;
        for (int i = 0; i < kRequests; ++i) {
            CURL* easy = curl_easy_init();
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
            curl_multi_add_handle(multi, easy);
            handles.push_back(easy);
        }
        int running = 0;
        // Perform has to run before the test, because running holds no real count until the first
        // call sets it.
        do {
            curl_multi_perform(multi, &running);
            // A short cap: curl's own timers (connects under way) otherwise leave the poll waiting.
            curl_multi_poll(multi, nullptr, 0, 1, nullptr);
        } while (running > 0);
        int ok = 0;
        for (CURL* easy : handles) {
            // curl writes a long here. It stays 0 when no response arrived, so such a transfer is
            // not counted as ok. The code must be read before the handle is cleaned up.
            long status = 0;
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            ok += status == 200;
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
        }
        curl_multi_cleanup(multi);
        peak = std::max(peak, sampler.stop() - baseline);
        if (ok != kRequests)
            state.SkipWithError("a request failed");
    }
    state.counters["peak_extra_threads"] = peak;
    // kIsRate divides by the elapsed time, which UseRealTime makes wall time: 10 passes of 200
    // requests in 2 s give 1000.
    state.counters["requests_per_s"] =
        benchmark::Counter(static_cast<double>(kRequests) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_HttpClientThreadPerRequest)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurlMultiOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
