// Regressions of the SDK area.
#include "sdk/platform/url_session.h"

#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/process_threads.h"

#include <algorithm>
#include <future>
#include <memory>
#include <string>
#include <vector>

namespace gx::test {
namespace {

using sdk::URLRequest;
using sdk::URLResponse;
using sdk::URLSession;

class Regression : public SdkServerTest
{
};

// A test passed and its process exited while the thread of its last transfer was still ending: the TLS library's
// state of that thread was then reported lost. The session's end leaves no thread of it behind: transfers done by
// then end, one past the patience is cancelled, every completion runs first, and the next transfer starts the
// session again.
TEST_F(Regression, Issue194_TheURLSessionsEndLeavesNoThreadOfItBehind)
{
    const size_t before = processThreadCount();
    m_server.setFile("/quick", "reply");
    m_server.setFault("/held", HttpFault::holding());

    const auto send = [this](const std::string& path) {
        auto reply = std::make_shared<std::promise<URLResponse>>();
        URLRequest request;
        request.url = m_server.url(path);
        URLSession::dataTask(request, [reply](const URLResponse& response) { reply->set_value(response); });
        return reply->get_future();
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::future<URLResponse> quick = send("/quick");
        std::future<URLResponse> held = send("/held");
        ASSERT_TRUE(m_server.waitFor([](const std::vector<HttpRequest>& log) {
            return std::count_if(log.begin(), log.end(), [](const HttpRequest& r) { return r.path == "/held"; }) > 0;
        }));
        EXPECT_TRUE(SdkStandInControl::endUrlSession(std::chrono::milliseconds(0)));
        // Both completions ran before the end returned.
        ASSERT_EQ(quick.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        ASSERT_EQ(held.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        const URLResponse cancelled = held.get();
        EXPECT_FALSE(cancelled.completed);
        EXPECT_EQ(cancelled.error, "cancelled");
        EXPECT_EQ(processThreadCount(), before) << "a thread of the session outlived its end";
        m_server.clearLog();
    }

    // Patience lets a transfer that answers in time complete as it would have.
    HttpFault delay;
    delay.delay = std::chrono::milliseconds(100);
    m_server.setFault("/quick", delay);
    std::future<URLResponse> slow = send("/quick");
    EXPECT_TRUE(SdkStandInControl::endUrlSession(std::chrono::seconds(20)));
    ASSERT_EQ(slow.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    const URLResponse answered = slow.get();
    EXPECT_TRUE(answered.completed);
    EXPECT_EQ(answered.body, "reply");
    EXPECT_EQ(processThreadCount(), before);
}

} // namespace
} // namespace gx::test
