// How fast the SDK's answers and requests come back, each beside its baseline in the same run:
// - answer latency in frame-pump fires, from a worker thread's post to the main thread, through the main dispatch
//   queue against the scheduler's main-thread queue, with the director idle (skipping unchanged frames) and paused;
// - 20 form POSTs to a route that answers after 200 ms, sent together against one after the other.

#include "gx/platform/gx_director_caller.h"
#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/sdk_form.h"
#include "sdk/linux/sdk_stand_in_control.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/test_certificates.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

namespace {

constexpr int kTickLimit = 120;

enum Queue
{
    kSchedulerQueue = 0,
    kMainDispatchQueue = 1,
};

enum DirectorState
{
    kIdle = 0,
    kPaused = 1,
};

// Fires until the posted function ran, at most kTickLimit times; the number of fires.
int firesUntilRun(gx::GXDirectorCaller* caller, double& clock, Queue queue)
{
    std::atomic<bool> ran{false};
    std::thread worker([&] {
        if (queue == kMainDispatchQueue)
            gx::MainDispatchQueue::async([&] { ran = true; });
        else
            gx::Director::getInstance()->getScheduler()->performFunctionInGxThread([&] { ran = true; });
    });
    worker.join();
    int fires = 0;
    while (!ran.load() && fires < kTickLimit) {
        clock += 1.0 / 60.0;
        caller->tick(clock);
        ++fires;
    }
    if (!ran.load()) {
        // Still queued: it must not outlive this frame's variables.
        gx::Director* director = gx::Director::getInstance();
        director->resume();
        while (!ran.load()) {
            clock += 1.0 / 60.0;
            caller->tick(clock);
        }
    }
    return fires;
}

void BM_AnswerLatencyInFires(benchmark::State& state)
{
    const auto queue = static_cast<Queue>(state.range(0));
    const auto directorState = static_cast<DirectorState>(state.range(1));
    gx::GXDirectorCaller::destroy();
    gx::GXDirectorCaller* caller = gx::GXDirectorCaller::getInstance();
    caller->startMainLoop();
    gx::Director* director = gx::Director::getInstance();
    if (!director->isValid())
        director->startAnimation();
    director->resume();
    director->setDirtyDrawEnable(true);
    double clock = caller->getLastDisplayTime();
    // Enough unchanged frames that the director skips drawing.
    for (int i = 0; i < 30; ++i) {
        clock += 1.0 / 60.0;
        caller->tick(clock);
    }

    int64_t fires = 0;
    int64_t answers = 0;
    int64_t never = 0;
    for (auto _ : state) {
        if (directorState == kPaused)
            director->pause();
        const int count = firesUntilRun(caller, clock, queue);
        if (count >= kTickLimit)
            ++never;
        fires += count;
        ++answers;
        director->resume();
    }
    state.counters["fires"] = benchmark::Counter(static_cast<double>(fires) / static_cast<double>(answers));
    state.counters["unanswered"] = benchmark::Counter(static_cast<double>(never));
    state.SetLabel(std::string(queue == kMainDispatchQueue ? "main dispatch queue" : "scheduler queue") +
                   (directorState == kPaused ? ", paused" : ", idle"));
    gx::GXDirectorCaller::destroy();
}
BENCHMARK(BM_AnswerLatencyInFires)
    ->ArgsProduct({{kSchedulerQueue, kMainDispatchQueue}, {kIdle, kPaused}})
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

// The loopback server over TLS, trusted alone by the URL session, with a route that answers after 200 ms.
struct SlowServer
{
    gx::test::TestCertificates certificates;
    gx::test::LoopbackHttpServer server;

    SlowServer()
    {
        server.useTls(certificates.certificate("server"), certificates.key("server"));
        std::ifstream der(certificates.caDer(), std::ios::binary);
        SdkStandInControl::setTrustAnchor(
            std::vector<unsigned char>((std::istreambuf_iterator<char>(der)), std::istreambuf_iterator<char>()));
        server.setHandler("/delayed", [](const gx::test::HttpRequest&) {
            gx::test::HttpResponse response;
            response.body = R"({"code":"1"})";
            return response;
        });
        // The server's loop waits without blocking, so requests that arrive together are answered together.
        gx::test::HttpFault delay;
        delay.delay = std::chrono::milliseconds(200);
        server.setFault("/delayed", delay);
    }
};

// Sends count POSTs, in batches of `together`, each batch waiting for its replies.
void sendPosts(const std::string& url, int count, int together)
{
    std::mutex mutex;
    std::condition_variable done;
    for (int sent = 0; sent < count; sent += together) {
        int waiting = together;
        for (int i = 0; i < together; ++i) {
            auto finish = [&] {
                std::lock_guard<std::mutex> lock(mutex);
                if (--waiting == 0)
                    done.notify_one();
            };
            sdk::SdkRequests().sendPost(
                url, sdk::SdkForm().add("os", "ios"), [finish](const std::string&, const sdk::URLResponse&) { finish(); },
                [finish](const std::string&) { finish(); });
        }
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return waiting == 0; });
    }
}

void BM_TwentyPosts(benchmark::State& state)
{
    static SlowServer* s_server = new SlowServer();
    const bool together = state.range(0) == 1;
    const std::string url = s_server->server.url("/delayed");
    for (auto _ : state)
        sendPosts(url, 20, together ? 20 : 1);
    state.SetLabel(together ? "20 at once" : "one after the other");
}
BENCHMARK(BM_TwentyPosts)->Arg(0)->Arg(1)->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
