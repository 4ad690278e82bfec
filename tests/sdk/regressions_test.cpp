// Regressions of the SDK area.
#include "sdk/platform/url_session.h"

#include "gx/network/network_end.h"
#include "gx/platform/linux/stand_in_control.h"

#include "tests/sdk/sdk_test_support.h"
#include "tests/support/base/run_and_end.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/process_threads.h"

#include <algorithm>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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
        EXPECT_EQ(processThreadCountAfterJoins(before), before) << "a thread of the session outlived its end";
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
    EXPECT_EQ(processThreadCountAfterJoins(before), before);
}

// The session's end gave up on transfers still running ten seconds after their cancel and cleared the cancel: one
// that had not looked at it yet ran on, uncancelled, through the exit. A cancel stays asked until the transfer has
// ended: past the limit the end names in one line each transfer it leaves and where it is (its exchange, or its
// completion on the queue), and the transfer stops at its first look, without reaching the server.
TEST_F(Regression, Issue200_ATransferThatLooksAtItsCancelOnlyPastTheEndsLimitStillStops)
{
    const size_t before = processThreadCount();
    m_server.setFile("/quick", "reply");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    const struct
    {
        const char* what;
        bool exchangeHeld;
        const char* stage;
    } cases[] = {
        {"its exchange looks at its cancel late", true, "its exchange runs"},
        {"its completion runs past the limit", false, "its completion runs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StandInControl::holdHttpExchanges(c.exchangeHeld);
        std::promise<void> completing;
        auto reply = std::make_shared<std::promise<URLResponse>>();
        URLRequest request;
        request.url = m_server.url("/quick?token=secret");
        URLSession::dataTask(request, [&, reply](const URLResponse& response) {
            completing.set_value();
            if (!c.exchangeHeld)
                released.wait();
            reply->set_value(response);
        });
        if (c.exchangeHeld)
            ASSERT_TRUE(StandInControl::waitForHeldHttpExchanges(1, std::chrono::seconds(20)));
        else
            completing.get_future().wait();
        LogCapture log;
        EXPECT_FALSE(SdkStandInControl::endUrlSession(std::chrono::milliseconds(0), std::chrono::milliseconds(0)));
        EXPECT_EQ(log.text(), "URLSession: the end leaves 1 transfer still running 0 ms after the cancel, which stays "
                              "asked: GET " + m_server.url("/quick") + " (" + c.stage + ")\n");
        if (c.exchangeHeld)
            StandInControl::holdHttpExchanges(false);
        else
            release.set_value();
        EXPECT_TRUE(SdkStandInControl::endUrlSession(std::chrono::milliseconds(0)));
        EXPECT_EQ(processThreadCountAfterJoins(before), before) << "a thread of the session outlived its end";
        std::future<URLResponse> answer = reply->get_future();
        ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
        const URLResponse response = answer.get();
        EXPECT_EQ(response.completed, !c.exchangeHeld);
        EXPECT_EQ(response.error, c.exchangeHeld ? "cancelled" : "");
        EXPECT_EQ(m_server.requests().size(), c.exchangeHeld ? 0u : 1u);
        m_server.clearLog();
    }
}

// A completion that asked a new transfer while the session ended kept the session open until the patience ran out
// (the transfer hung on a silent server). A transfer asked while the session ends is refused: its completion is told
// so, it never reaches the network, and the end returns once what it waited for is done. After the end, transfers
// run as before.
TEST_F(Regression, Issue200_ATransferAskedWhileTheSessionEndsIsRefusedWithAFailure)
{
    const size_t before = processThreadCount();
    m_server.setFile("/quick", "reply");
    m_server.setFault("/held", HttpFault::holding());
    m_server.setFault("/silent", HttpFault::holding());
    const struct
    {
        const char* what;
        // The first transfer's path and the end's patience: the first's completion runs while the end waits,
        // answered in time or cancelled, and asks for "/silent".
        const char* first;
        std::chrono::milliseconds patience;
        bool download;
    } cases[] = {
        {"from the completion of a transfer that answers in time", "/quick", std::chrono::minutes(10), false},
        {"from the completion of a transfer the end cancelled", "/held", std::chrono::milliseconds(0), false},
        {"a download from the completion of a transfer that answers in time", "/quick", std::chrono::minutes(10),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> told;
        std::mutex toldMutex;
        const auto tell = [&](const std::string& what) {
            std::lock_guard<std::mutex> lock(toldMutex);
            told.push_back(what);
        };
        URLRequest first;
        first.url = m_server.url(c.first);
        URLRequest asked;
        asked.url = m_server.url("/silent");
        // The first transfer waits at its start until the end has begun.
        StandInControl::holdHttpExchanges(true);
        URLSession::dataTask(first, [&, asked](const URLResponse& response) {
            tell("first " + response.error);
            if (c.download)
                URLSession::downloadTask(asked, [&](const std::string& file, const URLResponse& answer) {
                    tell("download " + answer.error + (file.empty() ? "" : " with a file"));
                });
            else
                URLSession::dataTask(asked, [&](const URLResponse& answer) { tell("asked " + answer.error); });
        });
        ASSERT_TRUE(StandInControl::waitForHeldHttpExchanges(1, std::chrono::seconds(20)));
        std::thread letGo([] {
            while (!SdkStandInControl::isUrlSessionEnding())
                std::this_thread::yield();
            StandInControl::holdHttpExchanges(false);
        });
        LogCapture log;
        EXPECT_TRUE(SdkStandInControl::endUrlSession(c.patience));
        letGo.join();
        const std::string refusal = "refused: the session is ending";
        EXPECT_EQ(told, (std::vector<std::string>{std::string("first ") + (c.patience.count() ? "" : "cancelled"),
                                                  (c.download ? "download " : "asked ") + refusal}));
        EXPECT_NE(log.text().find("URLSession: GET " + m_server.url("/silent") + " is refused: the session is ending\n"),
                  std::string::npos)
            << log.text();
        EXPECT_TRUE(m_server.requestsFor("/silent").empty()) << "the refused transfer reached the server";
        EXPECT_EQ(processThreadCountAfterJoins(before), before) << "a thread of the session outlived its end";
        m_server.clearLog();
    }
    // Transfers run as before once the end is over.
    auto reply = std::make_shared<std::promise<URLResponse>>();
    URLRequest request;
    request.url = m_server.url("/quick");
    URLSession::dataTask(request, [reply](const URLResponse& response) { reply->set_value(response); });
    EXPECT_TRUE(SdkStandInControl::endUrlSession(std::chrono::minutes(10)));
    EXPECT_EQ(reply->get_future().get().body, "reply");
}

// The URL session had a refusal of its own, set only by the end that named it closed, and its synchronous requests
// asked nothing at all; the other kinds of connection had none. Once the network has ended, a transfer is refused
// whatever the session is doing: with its completion while the session's queue still runs, without it once the
// session's end has closed it for good, and a synchronous request too; none reaches the server. The end is for good,
// so the test runs in a fresh copy of the program.
TEST_F(Regression, Issue204_OnceTheNetworkHasEndedNoTransferOfTheURLSessionStarts)
{
    const auto body = [this] {
        m_server.setFile("/state", "open");
        URLRequest request;
        request.method = "POST";
        request.url = m_server.url("/state?token=secret");
        LogCapture log;
        gx::network::endNetwork();

        std::promise<URLResponse> refused;
        URLSession::dataTask(request, [&refused](const URLResponse& response) { refused.set_value(response); });
        const URLResponse told = refused.get_future().get();
        EXPECT_FALSE(told.completed);
        EXPECT_EQ(told.error, "refused: the network has ended");

        EXPECT_TRUE(SdkStandInControl::endUrlSession(std::chrono::milliseconds(0)));
        bool completed = false;
        URLSession::dataTask(request, [&completed](const URLResponse&) { completed = true; });
        URLSession::downloadTask(request, [&completed](const std::string&, const URLResponse&) { completed = true; });
        EXPECT_FALSE(completed) << "a completion ran after the session ended for good";
        const URLResponse synchronous = URLSession::sendSynchronousRequest(request);
        EXPECT_FALSE(synchronous.completed);
        EXPECT_EQ(synchronous.error, "refused: the network has ended");

        const std::string shown = "POST " + m_server.url("/state");
        EXPECT_EQ(log.text(), "network: ended; no connection of any kind starts from here\n"
                              "URLSession: " + shown + " is refused: the network has ended\n"
                              "URLSession: " + shown + " is refused and its completion not run: the session has "
                              "ended with the network\n"
                              "URLSession: " + shown + " is refused and its completion not run: the session has "
                              "ended with the network\n"
                              "URLSession: " + shown + " is refused: the network has ended\n");
        EXPECT_TRUE(m_server.requests().empty()) << "a transfer asked after the network's end reached the server";
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runAndEnd(body), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace gx::test
