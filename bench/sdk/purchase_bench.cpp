// What a purchase costs the game, each beside its baseline in the same run:
// - the longest frame while the shop's order request waits 2 s for its reply: a blocking GET on the main thread
//   against the request in the background with the frame loop running (60 frames a second);
// - keeping one more purchase-log record: a log of 50 receipts of 30 KB, unbounded in the user-defaults file,
//   against the log of the last 20 in the secure store.

#include "gx/platform/linux/stand_in_control.h"
#include "gx/platform/main_dispatch_queue.h"
#include "gx/base/log.h"
#include "sdk/core/sdk_requests.h"
#include "sdk/core/sdk_defaults.h"
#include "sdk/linux/sdk_stand_in_control.h"
#include "sdk/platform/secure_item_store.h"
#include "sdk/platform/url_session.h"
#include "sdk/store/store_purchases.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/test_certificates.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

std::string benchFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/tmp/gx_purchase_bench_XXXXXX";
        const char* made = ::mkdtemp(pattern);
        return made ? std::string(made) + "/" : std::string("/tmp/");
    }();
    return folder;
}

// The order route answers after 2 s.
struct OrderServer
{
    gx::test::TestCertificates certificates;
    gx::test::LoopbackHttpServer server;

    OrderServer()
    {
        server.useTls(certificates.certificate("server"), certificates.key("server"));
        std::ifstream der(certificates.caDer(), std::ios::binary);
        SdkStandInControl::setTrustAnchor(
            std::vector<unsigned char>((std::istreambuf_iterator<char>(der)), std::istreambuf_iterator<char>()));
        server.setHandler("/order", [](const gx::test::HttpRequest&) {
            gx::test::HttpResponse response;
            response.body = R"({"code":"9","orvastaOrderId":"o"})";
            return response;
        });
        gx::test::HttpFault delay;
        delay.delay = std::chrono::milliseconds(2000);
        server.setFault("/order", delay);
    }
};

void BM_LongestFrameDuringTheOrderStep(benchmark::State& state)
{
    static OrderServer* s_server = new OrderServer();
    gx::detail::setMainThread();
    const bool background = state.range(0) == 1;
    const std::string url = s_server->server.url("/order");
    double longest = 0.0;
    for (auto _ : state) {
        if (!background) {
            // The whole wait is one frame.
            const auto start = Clock::now();
            benchmark::DoNotOptimize(sdk::SdkRequests().fetchJson(url));
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            continue;
        }
        std::atomic<bool> answered{false};
        sdk::URLRequest request;
        request.url = url;
        request.timeoutSeconds = sdk::SdkRequests::kPostTimeoutSeconds;
        sdk::URLSession::dataTask(std::move(request), [&answered](const sdk::URLResponse&) {
            gx::MainDispatchQueue::async([&answered] { answered = true; });
        });
        while (!answered) {
            const auto start = Clock::now();
            gx::StandInControl::drainMainQueue();
            std::this_thread::sleep_until(start + std::chrono::microseconds(16667));
            longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    }
    state.counters["longest_frame_ms"] = longest;
    state.SetLabel(background ? "in the background" : "blocking GET");
}
BENCHMARK(BM_LongestFrameDuringTheOrderStep)->Arg(0)->Arg(1)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

sdk::SdkValue receiptRecord(int i)
{
    sdk::SdkValue record = sdk::SdkValue::dictionary();
    record.set("orderID", sdk::SdkValue::text("order-" + std::to_string(i)));
    record.set("transactionReceiptString", sdk::SdkValue::text(std::string(30 * 1024, static_cast<char>('a' + i % 26))));
    return record;
}

void BM_PurchaseLogWrite(benchmark::State& state)
{
    const bool bounded = state.range(0) == 1;
    sdk::SdkDefaults::setSecretStore(std::make_shared<sdk::SecureItemStore>(benchFolder() + "items/"));
    // The unbounded log goes to the user-defaults file, as a key that is no secret would.
    const char* key = bounded ? "IPComeChuZhi" : "IPComeChuZhiUnbounded";
    sdk::SdkValue::Array log;
    const size_t kept = bounded ? sdk::StorePurchases::kPurchaseLogLimit : 50;
    for (size_t i = 0; i < kept; ++i)
        log.push_back(receiptRecord(static_cast<int>(i)));
    sdk::SdkDefaults::setObject(key, sdk::SdkValue::array(log));
    int next = static_cast<int>(kept);
    for (auto _ : state) {
        log.push_back(receiptRecord(next++));
        if (log.size() > kept)
            log.erase(log.begin());
        sdk::SdkDefaults::setObject(key, sdk::SdkValue::array(log));
        sdk::SdkDefaults::synchronize();
    }
    sdk::SdkDefaults::removeObject(key);
    sdk::SdkDefaults::synchronize();
    state.SetLabel(bounded ? "last 20 in the secure store" : "50 in the user defaults");
}
BENCHMARK(BM_PurchaseLogWrite)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("GX_CONFIG_PATH", (benchFolder() + "config/").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
