// Report set-up: the parameter store and "url" rule, the client's start, and exception uploads to the loopback server.
#include "gx/platform/crash_dump.h"

#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/support/http/loopback_http_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

namespace gx {
namespace {

using namespace std::chrono_literals;

// Every wait in these tests gives up after this long, so a fault fails the test instead of hanging it.
constexpr int kWaitCapMs = 20000;

// The form fields of a multipart/form-data request, or nothing when it is not one.
std::optional<CrashReportParameters> parseForm(const test::HttpRequest& request)
{
    const std::string type = request.header("content-type");
    const std::string marker = "multipart/form-data; boundary=";
    // A header shorter than the marker, or an absent one read as empty, also compares unequal and
    // ends here.
    if (type.compare(0, marker.size(), marker) != 0)
        return std::nullopt;
    // In the body, each delimiter is the boundary from the header with two more dashes in front.
    const std::string delimiter = "--" + type.substr(marker.size());
    const std::string& body = request.body;
    CrashReportParameters fields;

    // The first delimiter may open the body with no line break before it, so it is searched for
    // alone. Later ones are searched for together with their leading CRLF, which belongs to the
    // delimiter and not to the value.
    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        const size_t partStart = at + delimiter.size();
        // Two dashes after a delimiter mark the end of the form. This is the only way out with
        // fields, so a truncated body yields nothing.
        if (body.compare(partStart, 2, "--") == 0)
            return fields;
        const size_t next = body.find("\r\n" + delimiter, partStart);
        if (next == std::string::npos)
            return std::nullopt;
        // Skips the CRLF after the delimiter and stops before the CRLF of the next one, so line
        // breaks inside the value survive and none is added.
        const std::string part = body.substr(partStart + 2, next - partStart - 2);
        const size_t partHeaderEnd = part.find("\r\n\r\n");
        const size_t nameStart = part.find("name=\"");
        if (partHeaderEnd == std::string::npos || nameStart == std::string::npos)
            return std::nullopt;
        // The 6 is the length of name=" and the name runs to the next quote: name="arch" gives
        // arch. The 4 used for the value below is the length of the blank line that ends the
        // part's headers.
        const std::string name = part.substr(nameStart + 6, part.find('"', nameStart + 6) - nameStart - 6);
        if (fields.count(name))
            return std::nullopt; // one field per name
        fields[name] = part.substr(partHeaderEnd + 4);
        // Steps over the CRLF so that the position is again at the start of a delimiter, as the
        // top of the loop expects.
        at = next + 2;
    }
    // Reached only when the body holds no delimiter at all.
    return std::nullopt;
}

// Answers with a default response, which the upload tests expect the client to count as a success.
test::HttpResponse emptyOk(const test::HttpRequest&)
{
    return {};
}

// Base address, parameters and client state are process-wide. They are reset on both sides of a
// test, so neither an earlier test nor this one can leak a base or a parameter.
class CrashDumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        detail::resetCrashDump();
    }
    void TearDown() override { detail::resetCrashDump(); }
};

TEST_F(CrashDumpTest, StartTakesTheAddressAsGivenAndStartsTheClientOnDump)
{
    EXPECT_TRUE(CrashDump::start("https://reports.example/r/"));
    EXPECT_EQ(CrashDump::getBaseAddress(), "https://reports.example/r/");
    EXPECT_TRUE(CrashDump::getUserInfo().empty());
    const CrashReportClientState client = getCrashReportClientState();
    EXPECT_TRUE(client.started);
    // start keeps the trailing slash and "/dump" is appended as it is, hence the double slash. The
    // "url" parameter behaves differently: it loses one trailing slash when set.
    EXPECT_EQ(client.uploadAddress, "https://reports.example/r//dump");
    EXPECT_TRUE(client.uploadEnabled);
}

TEST_F(CrashDumpTest, SetUserInfoStoresParametersAndMovesTheBaseOnUrl)
{
    struct Step
    {
        const char* key;
        const char* value;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::string base;
        // Compared as a whole map, so a parameter that should have been filtered out fails the row
        // just as a missing one does. Mixed-case keys such as SessionId and accountName are
        // dropped like password.
        CrashReportParameters parameters;
    };
    const Case cases[] = {
        {"url loses one trailing slash and stores nothing", {{"url", "http://h/r/"}}, "http://h/r", {}},
        {"url keeps one of two trailing slashes", {{"url", "http://h/r//"}}, "http://h/r/", {}},
        {"url without a trailing slash is taken unchanged", {{"url", "http://h/r"}}, "http://h/r", {}},
        {"a later url replaces the base", {{"url", "http://a/"}, {"url", "http://b"}}, "http://b", {}},
        {"launch parameters, a later value replaces an earlier one",
         {{"arch", "x64"}, {"platform_id", "1"}, {"platform", "ios"}, {"version", "1.2.0"}, {"patch", "3"},
          {"patch", "5"}},
         "",
         {{"arch", "x64"}, {"patch", "5"}, {"platform", "ios"}, {"platform_id", "1"}, {"version", "1.2.0"}}},
        {"account data and secrets stay out",
         {{"password", "p"}, {"auth_token", "t"}, {"SessionId", "s"}, {"user_email", "e"}, {"accountName", "a"},
          {"channel", "store"}},
         "",
         {{"channel", "store"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        detail::resetCrashDump();
        for (const Step& step : c.steps)
            CrashDump::setUserInfo(step.key, step.value);
        EXPECT_EQ(CrashDump::getBaseAddress(), c.base);
        EXPECT_EQ(CrashDump::getUserInfo(), c.parameters);
    }
}

TEST_F(CrashDumpTest, UploadsTheMultipartFormToExceptionWithParametersAfterTheText)
{
    struct Case
    {
        const char* name;
        CrashReportParameters parameters;
        // The complete form, text included. Because parseForm rejects a repeated name, the second
        // row also shows that the parameter takes the place of the text instead of being sent
        // beside it.
        CrashReportParameters expectedFields;
    };
    const Case cases[] = {
        {"the text and every parameter",
         {{"arch", "x64"}, {"patch", "7"}, {"platform", "ios"}},
         {{"arch", "x64"}, {"exception", "attempt to index nil\nstack:\n\tmain.lua:3"}, {"patch", "7"},
          {"platform", "ios"}}},
        {"a parameter named exception replaces the text",
         {{"exception", "from the parameters"}, {"version", "1.0"}},
         {{"exception", "from the parameters"}, {"version", "1.0"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row keeps its request log to the one upload of that row.
        test::LoopbackHttpServer server;
        ASSERT_TRUE(server.isRunning());
        server.setHandler("/report/exception", emptyOk);
        const bool sent = sendExceptionReport(server.url("/report"), "attempt to index nil\nstack:\n\tmain.lua:3",
                                              c.parameters, 5000ms);
        EXPECT_TRUE(sent);
        const std::vector<test::HttpRequest> requests = server.requests();
        // Stops the test here when nothing arrived, since the lines below index the first request.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].target, "/report/exception");
        const std::optional<CrashReportParameters> form = parseForm(requests[0]);
        ASSERT_TRUE(form) << requests[0].body;
        EXPECT_EQ(*form, c.expectedFields);
    }
}

TEST_F(CrashDumpTest, SendExceptionUploadsOffTheMainThreadAndCompletesThroughTheScheduler)
{
    // Completions are delivered by this scheduler, so the test has to update it by hand to see
    // one.
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    ASSERT_NE(scheduler, nullptr);
    const std::thread::id mainThread = std::this_thread::get_id();

    // Without a base nothing is queued, so this completion never runs.
    bool unsentDone = false;
    // The flag is read only at the end, after the scheduler has run many times or at least once,
    // so a late completion would be noticed too.
    CrashDump::sendException("lost", [&](bool) { unsentDone = true; });

    // The server answers only after sendException has returned: a blocking upload would never get there.
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setHandler("/exception", emptyOk);
    // Set before the upload starts, or the server could answer at once and the test would no
    // longer prove that sendException does not block.
    server.setFault("/exception", test::HttpFault::holding());
    // The server's address ends in a slash that is dropped here, so the target becomes
    // "/exception" and not "//exception".
    CrashDump::setUserInfo("url", server.url("/"));
    CrashDump::setUserInfo("arch", "x64");
    CrashDump::setUserInfo("patch", "2");
    std::optional<bool> result;
    std::thread::id completionThread;
    // Writes to locals by reference without a lock. That works because the completion runs inside
    // scheduler->update on this same thread, which the thread id check below confirms.
    CrashDump::sendException("boom", [&](bool sent) {
        result = sent;
        completionThread = std::this_thread::get_id();
    });
    // The request has reached the server while its answer is still held; only then is the answer
    // let go.
    ASSERT_TRUE(server.waitForRequests(1));
    server.release("/exception");

    // Each round waits 10 ms, so the loop gives up after 20000 / 10 = 2000 rounds.
    for (int waited = 0; !result && waited < kWaitCapMs; waited += 10) {
        scheduler->update(0.0f);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(completionThread, mainThread);
    EXPECT_FALSE(unsentDone);

    const std::vector<test::HttpRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/exception");
    const std::optional<CrashReportParameters> form = parseForm(requests[0]);
    ASSERT_TRUE(form) << requests[0].body;
    EXPECT_EQ(*form, (CrashReportParameters{{"arch", "x64"}, {"exception", "boom"}, {"patch", "2"}}));
}

TEST_F(CrashDumpTest, AServerThatNeverAnswersIsAbandoned)
{
    struct Case
    {
        const char* name;
        std::chrono::milliseconds timeout;
        bool cancelled;
    };
    const Case cases[] = {
        {"after the timeout", 300ms, false},
        {"when cancelled mid-upload, long before the timeout", 60000ms, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Atomic because the observer sets it while sendExceptionReport keeps this thread busy.
        std::atomic<bool> cancel{false};
        test::LoopbackHttpServer server;
        ASSERT_TRUE(server.isRunning());
        server.setFault("/exception", test::HttpFault::holding());
        // Setting the flag on arrival of the request makes the cancel fall in the middle of the
        // exchange and not before it. In the timeout row this stores false and changes nothing.
        server.setRequestObserver([&](const test::HttpRequest&) { cancel = c.cancelled; });
        // Both ways of giving up return false; the caller cannot tell a timeout from a cancel by
        // the result.
        EXPECT_FALSE(sendExceptionReport(server.url(""), "x", {}, c.timeout, &cancel));
        // The client hung up on the held answer.
        EXPECT_TRUE(server.waitFor([](const std::vector<test::HttpRequest>& log) {
            return log.size() == 1 && log[0].clientClosed;
        }));
    }
}

TEST_F(CrashDumpTest, RefusesBasesThatAreNotWebAddresses)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("gx_crash_dump_" + std::to_string(::getpid()));
    // The folder must exist: otherwise a client that did accept file addresses would fail to
    // write, and the test would pass for the wrong reason.
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(sendExceptionReport("file://" + folder.string(), "x", {{"arch", "x64"}}, 2000ms));
    EXPECT_FALSE(std::filesystem::exists(folder / "exception"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace gx
