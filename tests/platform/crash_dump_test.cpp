// Report set-up: the parameter store and "url" rule, the client's start, and exception uploads to a local listener.
#include "gx/platform/crash_dump.h"

#include "gx/runtime/base/scheduler.h"
#include "gx/runtime/director.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace gx {
namespace {

using namespace std::chrono_literals;

// Every wait in these tests gives up after this long, so a fault fails the test instead of hanging it.
constexpr int kWaitCapMs = 20000;

// One-connection HTTP listener on 127.0.0.1 with an ephemeral port. It reads one request, then answers at once,
// answers once released, or never answers and waits for the client to hang up.
class LocalHttpServer
{
public:
    enum class Mode
    {
        Answer,
        AnswerWhenReleased,
        Silent,
    };

    /** onRequest, when given, runs on the listener's thread once the whole request is in. */
    explicit LocalHttpServer(Mode mode, std::function<void()> onRequest = nullptr)
        : m_mode(mode), m_onRequest(std::move(onRequest))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_listener, 4) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }

    ~LocalHttpServer()
    {
        release();
        if (m_thread.joinable())
            m_thread.join();
        if (m_listener >= 0)
            ::close(m_listener);
    }

    int port() const { return m_port; }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void release() { m_released = true; }

    /** Waits for the serving thread to finish; the request (empty when none came) is then readable. */
    void finish()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::string& request() const { return m_request; }
    /** In Silent mode: whether the client hung up before the listener gave up. */
    bool clientHungUp() const { return m_clientHungUp; }

private:
    static bool waitReadable(int fd, int timeoutMs)
    {
        pollfd entry{fd, POLLIN, 0};
        return ::poll(&entry, 1, timeoutMs) == 1;
    }

    void serve()
    {
        if (!waitReadable(m_listener, kWaitCapMs))
            return;
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        readRequest(client);
        if (m_onRequest)
            m_onRequest();
        if (m_mode == Mode::Silent) {
            char byte;
            m_clientHungUp = waitReadable(client, kWaitCapMs) && ::recv(client, &byte, 1, 0) <= 0;
        } else {
            for (int waited = 0; m_mode == Mode::AnswerWhenReleased && !m_released && waited < kWaitCapMs; waited += 5)
                std::this_thread::sleep_for(5ms);
            const std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(client, answer.data(), answer.size(), MSG_NOSIGNAL);
        }
        ::close(client);
    }

    void readRequest(int client)
    {
        size_t bodyStart = std::string::npos;
        size_t contentLength = 0;
        char buffer[4096];
        while (waitReadable(client, kWaitCapMs)) {
            const ssize_t got = ::recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            m_request.append(buffer, static_cast<size_t>(got));
            if (bodyStart == std::string::npos) {
                const size_t end = m_request.find("\r\n\r\n");
                if (end == std::string::npos)
                    continue;
                bodyStart = end + 4;
                const size_t header = m_request.find("Content-Length: ");
                if (header == std::string::npos || header > end)
                    return;
                contentLength = std::strtoul(m_request.c_str() + header + 16, nullptr, 10);
            }
            if (m_request.size() >= bodyStart + contentLength)
                return;
        }
    }

    Mode m_mode;
    std::function<void()> m_onRequest;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_released{false};
    std::string m_request;
    bool m_clientHungUp = false;
};

// The request line's target, the form fields of a multipart/form-data body, or nothing when it is not one.
struct Form
{
    std::string target;
    CrashReportParameters fields;
};

std::optional<Form> parseForm(const std::string& request)
{
    const size_t headerEnd = request.find("\r\n\r\n");
    const size_t marker = request.find("multipart/form-data; boundary=");
    if (headerEnd == std::string::npos || marker == std::string::npos || marker > headerEnd)
        return std::nullopt;
    Form form;
    const size_t targetStart = request.find(' ') + 1;
    form.target = request.substr(targetStart, request.find(' ', targetStart) - targetStart);
    const size_t boundaryStart = marker + 30;
    const std::string delimiter =
        "--" + request.substr(boundaryStart, request.find("\r\n", boundaryStart) - boundaryStart);
    const std::string body = request.substr(headerEnd + 4);

    size_t at = body.find(delimiter);
    while (at != std::string::npos) {
        const size_t partStart = at + delimiter.size();
        if (body.compare(partStart, 2, "--") == 0)
            return form;
        const size_t next = body.find("\r\n" + delimiter, partStart);
        if (next == std::string::npos)
            return std::nullopt;
        const std::string part = body.substr(partStart + 2, next - partStart - 2);
        const size_t partHeaderEnd = part.find("\r\n\r\n");
        const size_t nameStart = part.find("name=\"");
        if (partHeaderEnd == std::string::npos || nameStart == std::string::npos)
            return std::nullopt;
        const std::string name = part.substr(nameStart + 6, part.find('"', nameStart + 6) - nameStart - 6);
        if (form.fields.count(name))
            return std::nullopt; // one field per name
        form.fields[name] = part.substr(partHeaderEnd + 4);
        at = next + 2;
    }
    return std::nullopt;
}

class CrashDumpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        detail::resetCrashDump();
        // A proxy from the environment must not take the loopback traffic elsewhere.
        ::setenv("no_proxy", "127.0.0.1,localhost", 1);
        ::setenv("NO_PROXY", "127.0.0.1,localhost", 1);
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
        LocalHttpServer server(LocalHttpServer::Mode::Answer);
        ASSERT_NE(server.port(), 0);
        const bool sent = sendExceptionReport(server.base() + "/report", "attempt to index nil\nstack:\n\tmain.lua:3",
                                              c.parameters, 5000ms);
        server.finish();
        EXPECT_TRUE(sent);
        const std::optional<Form> form = parseForm(server.request());
        ASSERT_TRUE(form) << server.request();
        EXPECT_EQ(form->target, "/report/exception");
        EXPECT_EQ(form->fields, c.expectedFields);
    }
}

TEST_F(CrashDumpTest, SendExceptionUploadsOffTheMainThreadAndCompletesThroughTheScheduler)
{
    Scheduler* scheduler = Director::getInstance()->getScheduler();
    ASSERT_NE(scheduler, nullptr);
    const std::thread::id mainThread = std::this_thread::get_id();

    // Without a base nothing is queued, so this completion never runs.
    bool unsentDone = false;
    CrashDump::sendException("lost", [&](bool) { unsentDone = true; });

    // The listener answers only after sendException has returned: a blocking upload would time out instead.
    LocalHttpServer server(LocalHttpServer::Mode::AnswerWhenReleased);
    ASSERT_NE(server.port(), 0);
    CrashDump::setUserInfo("url", server.base() + "/");
    CrashDump::setUserInfo("arch", "x64");
    CrashDump::setUserInfo("patch", "2");
    std::optional<bool> result;
    std::thread::id completionThread;
    CrashDump::sendException("boom", [&](bool sent) {
        result = sent;
        completionThread = std::this_thread::get_id();
    });
    server.release();

    for (int waited = 0; !result && waited < kWaitCapMs; waited += 10) {
        scheduler->update(0.0f);
        std::this_thread::sleep_for(10ms);
    }
    server.finish();
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    EXPECT_EQ(completionThread, mainThread);
    EXPECT_FALSE(unsentDone);

    const std::optional<Form> form = parseForm(server.request());
    ASSERT_TRUE(form) << server.request();
    EXPECT_EQ(form->target, "/exception");
    EXPECT_EQ(form->fields, (CrashReportParameters{{"arch", "x64"}, {"exception", "boom"}, {"patch", "2"}}));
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
        std::atomic<bool> cancel{false};
        LocalHttpServer server(LocalHttpServer::Mode::Silent, [&] { cancel = c.cancelled; });
        ASSERT_NE(server.port(), 0);
        EXPECT_FALSE(sendExceptionReport(server.base(), "x", {}, c.timeout, &cancel));
        server.finish();
        // The client hung up first: the listener's own cap was not what ended the exchange.
        EXPECT_TRUE(server.clientHungUp());
    }
}

TEST_F(CrashDumpTest, RefusesBasesThatAreNotWebAddresses)
{
    const std::filesystem::path folder =
        std::filesystem::path(testing::TempDir()) / ("gx_crash_dump_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(sendExceptionReport("file://" + folder.string(), "x", {{"arch", "x64"}}, 2000ms));
    EXPECT_FALSE(std::filesystem::exists(folder / "exception"));
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace gx
