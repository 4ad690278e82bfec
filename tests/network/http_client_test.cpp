// HttpClient against the loopback server: methods, bodies and headers as sent, responses as delivered, failures,
// TLS with a CA made at set-up, and cookies kept, sent and written.
#include "gx/network/http_client.h"

#include "gx/files/file_utils.h"
#include "gx/network/http_request.h"
#include "gx/network/http_response.h"
#include "tests/files/file_test_support.h"
#include "tests/network/network_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/test_certificates.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace gx::network {
namespace {

using namespace std::chrono_literals;
using test::HttpFault;
using test::LoopbackHttpServer;

// What a delivery brought, copied out of the response.
struct Delivered
{
    // Set inside the callback and polled by the waiting test; it stays false when nothing was
    // delivered before the wait ended.
    bool arrived = false;
    bool onMainThread = false;
    bool succeeded = false;
    // Starts at 0, which is neither an HTTP status nor the -1 of a failed exchange, so a missing
    // delivery can't pass for either.
    int64_t code = 0;
    std::string header;
    std::string data;
    std::string error;
    std::string tag;
};

// The client is one shared instance, while the server and the other members belong to the fixture
// object that gtest builds anew for each test. Handlers and logs therefore never carry over, but
// client settings do unless TearDown puts them back.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Tests run on the thread that calls SetUp, so this is the id a delivery must show to
        // count as made on the main thread.
        m_mainThread = std::this_thread::get_id();
        m_client = HttpClient::getInstance();
        ASSERT_TRUE(m_server.isRunning());
    }

    void TearDown() override
    {
        // Every worker has finished before the next test changes the client's settings.
        EXPECT_TRUE(test::pumpUntil([this] { return m_client->getRunningRequestCount() == 0; }));
        // The setters below undo what single tests change on the shared client. Without them a
        // later test could inherit a timeout of 1 or a limit of 1000 bytes and fail for no reason
        // of its own.
        m_client->setTimeoutForConnect(30);
        m_client->setCookieFilename("");
        m_client->setSSLVerification("");
        m_client->setMaxResponseBytes(HttpClient::kDefaultMaxResponseBytes);
    }

    // Builds an autoreleased request, so callers don't release it. The callback writes through a
    // reference to `out`, which must therefore still exist when the response is delivered.
    HttpRequest* makeRequest(HttpRequest::Type type, const std::string& url, Delivered& out)
    {
        auto* request = new HttpRequest();
        request->autorelease();
        request->setRequestType(type);
        request->setUrl(url);
        request->setResponseCallback([this, &out](HttpClient*, HttpResponse* response) {
            out.arrived = true;
            out.onMainThread = std::this_thread::get_id() == m_mainThread;
            out.succeeded = response->isSucceed();
            out.code = response->getResponseCode();
            // Header and data are copied by range, not as C strings, so a zero byte in the middle
            // of a body survives the copy.
            out.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            out.data.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            out.error = response->getErrorBuffer();
            out.tag = response->getHttpRequest()->getTag();
        });
        return request;
    }

    // Sends one request and waits for its delivery.
    Delivered exchange(HttpRequest::Type type, const std::string& url, const std::string& body = std::string(),
                       const std::vector<std::string>& headers = {})
    {
        Delivered out;
        HttpRequest* request = makeRequest(type, url, out);
        // Pointer and length are passed separately, so a body holding a zero byte goes out whole.
        request->setRequestData(body.data(), body.size());
        request->setHeaders(headers);
        m_client->sendImmediate(request);
        // The wait pumps instead of blocking because the delivery is expected on this very thread.
        // It is an EXPECT since ASSERT macros can't be used in a function that returns a value;
        // callers check `arrived` themselves.
        EXPECT_TRUE(test::pumpUntil([&] { return out.arrived; }));
        return out;
    }

    LoopbackHttpServer m_server;
    // Borrowed from getInstance(); the fixture never deletes it.
    HttpClient* m_client = nullptr;
    std::thread::id m_mainThread;
};

// Checks each exchange from both ends: what the server logged and what the callback received. A
// new case needs only a table row.
TEST_F(HttpClientTest, SendsWhatTheRequestSaysAndDeliversWhatCameBack)
{
    // Returns the received body behind a fixed prefix, so "a=1&b=2" comes back as "body:a=1&b=2"
    // and a request without a body still yields the non-empty "body:".
    m_server.setHandler("/echo", [](const test::HttpRequest& request) {
        return test::HttpResponse{200, {{"X-Seen", request.method}}, "body:" + request.body};
    });
    m_server.setFault("/missing", HttpFault::answering(404, "<h1>no such page</h1>"));

    struct Case
    {
        const char* name;
        HttpRequest::Type type;
        std::string path;
        std::string body;
        std::vector<std::string> headers;
        // What the server saw; an empty value means the field was not sent.
        std::string method;
        std::string sentBody;
        // Names are in lower case here whatever the case sent: "X-Mode:fast" is looked up as
        // "x-mode".
        std::vector<std::pair<std::string, std::string>> sentHeaders;
        // What the response holds.
        int64_t code;
        // Compared as a prefix of the header text. The line feed directly after "OK" means that a
        // carriage return left in the text would fail the case.
        std::string statusLine;
        std::string data;
    };
    // The length must be given: built from the literal alone, the string would end at the zero
    // byte and hold just "bin".
    const std::string binary("bin\0ary", 7);
    // The header rows fix the parsing rules. "X-Solo" arrives as x-solo with the value "X-Solo",
    // and of two X-Twice texts only "two" arrives. A refused text is dropped whole: "X-Evil:
    // a\r\nX-Injected: b" must yield neither field, while "X-Kept: d" in the same list still goes
    // out.
    const Case cases[] = {
        {"GET with a header text split at its first colon", HttpRequest::Type::GET, "/echo", "", {"X-Mode:fast"},
         "GET", "", {{"x-mode", "fast"}}, 200, "HTTP/1.1 200 OK\n", "body:"},
        {"GET sends no body even when one is set", HttpRequest::Type::GET, "/echo", "ignored", {}, "GET", "", {}, 200,
         "HTTP/1.1 200 OK\n", "body:"},
        {"POST sends its body", HttpRequest::Type::POST, "/echo", "a=1&b=2", {"Content-Type: text/plain"}, "POST",
         "a=1&b=2", {{"content-type", "text/plain"}}, 200, "HTTP/1.1 200 OK\n", "body:a=1&b=2"},
        {"POST with empty data sends no body", HttpRequest::Type::POST, "/echo", "", {}, "POST", "",
         {{"content-length", ""}}, 200, "HTTP/1.1 200 OK\n", "body:"},
        {"PUT sends its body, zero bytes included", HttpRequest::Type::PUT, "/echo", binary, {}, "PUT", binary, {},
         200, "HTTP/1.1 200 OK\n", "body:" + binary},
        {"DELETE sends no body", HttpRequest::Type::DELETE, "/echo", "ignored", {}, "DELETE", "", {}, 200,
         "HTTP/1.1 200 OK\n", "body:"},
        {"an unknown type goes as GET", HttpRequest::Type::UNKNOWN, "/echo", "", {}, "GET", "", {}, 200,
         "HTTP/1.1 200 OK\n", "body:"},
        {"a text without a colon names and values itself; a later field replaces an earlier one",
         HttpRequest::Type::GET, "/echo", "", {"X-Solo", "X-Twice: one", "X-Twice: two"}, "GET", "",
         {{"x-solo", "X-Solo"}, {"x-twice", "two"}}, 200, "HTTP/1.1 200 OK\n", "body:"},
        {"texts with line breaks, without a valid name or framing the body are refused; the rest still go",
         HttpRequest::Type::GET, "/echo", "", {"X-Evil: a\r\nX-Injected: b", "Bad Name: c", "Content-Length: 99",
         "X-Kept: d"}, "GET", "", {{"x-injected", ""}, {"x-evil", ""}, {"bad name", ""}, {"content-length", ""},
         {"x-kept", "d"}}, 200, "HTTP/1.1 200 OK\n", "body:"},
        {"404 is a completed exchange with the error page", HttpRequest::Type::GET, "/missing", "", {}, "GET", "", {},
         404, "HTTP/1.1 404 Not Found\n", "<h1>no such page</h1>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one server, so the log is emptied first; otherwise the count of one
        // request below would fail from the second case on.
        m_server.clearLog();
        const Delivered got = exchange(c.type, m_server.url(c.path), c.body, c.headers);
        ASSERT_TRUE(got.arrived);
        EXPECT_TRUE(got.onMainThread);
        // Holds for the 404 row too: success means that the exchange completed, not that the
        // status was a good one.
        EXPECT_TRUE(got.succeeded);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.header.compare(0, c.statusLine.size(), c.statusLine), 0) << got.header;
        EXPECT_NE(got.header.back(), '\n') << "the last line feed is removed";
        EXPECT_EQ(got.data, c.data);
        EXPECT_TRUE(got.error.empty());

        const std::vector<test::HttpRequest> seen = m_server.requests();
        // Fatal because seen[0] is read next; it also shows that the client sent the request
        // exactly once.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].method, c.method);
        EXPECT_EQ(seen[0].body, c.sentBody);
        for (const auto& header : c.sentHeaders)
            EXPECT_EQ(seen[0].header(header.first), header.second) << header.first;
    }
}

// The client follows the redirect itself, and the caller gets a single delivery that describes the
// final page.
TEST_F(HttpClientTest, TheHeaderTextHoldsTheLastResponseOfARedirect)
{
    m_server.setHandler("/target", [](const test::HttpRequest&) {
        return test::HttpResponse{200, {{"X-Final", "yes"}}, "arrived"};
    });
    HttpFault redirect;
    redirect.redirectTo = m_server.url("/target");
    m_server.setFault("/start", redirect);

    const Delivered got = exchange(HttpRequest::Type::GET, m_server.url("/start"));
    EXPECT_EQ(got.code, 200);
    // 16 is the length of "HTTP/1.1 200 OK\n". Had the header texts of both responses been joined,
    // the text would begin with the redirect's status line instead.
    EXPECT_EQ(got.header.compare(0, 16, "HTTP/1.1 200 OK\n"), 0) << got.header;
    // The leading line feed ties the match to the start of a line. No trailing one is searched
    // for, because the field may be last and the final line feed is removed.
    EXPECT_NE(got.header.find("\nX-Final: yes"), std::string::npos) << got.header;
    EXPECT_EQ(got.header.find("Location:"), std::string::npos) << "the redirect's own fields are gone";
    EXPECT_EQ(got.data, "arrived");
}

// Very different causes must look the same to the caller: code -1, a short error text, and neither
// header nor data. The log tells them apart.
TEST_F(HttpClientTest, FailedExchangesGiveCodeMinusOneAnErrorTextAndNoData)
{
    // The answer is held until releaseAll(), so only the client's timeout can end this exchange.
    m_server.setFault("/stall", HttpFault::holding());
    m_server.setFile("/big", std::string(4096, 'x'));

    struct Case
    {
        const char* name;
        std::string url;
        // Only the stalling case uses 1; the others keep 30 so that they fail for their own reason
        // and not by running out of time.
        int timeout;
        // Matters in the last case, where a 4096-byte body meets a limit of 1000. The other cases
        // never get as far as a body.
        int64_t maxBytes;
        const char* logged;
    };
    const Case cases[] = {
        {"nobody listens", "http://127.0.0.1:" + std::to_string(test::unusedPort()) + "/", 30, 0, "failed"},
        {"no scheme", "127.0.0.1:" + std::to_string(m_server.port()) + "/big", 30, 0, "unsupported URL"},
        {"another scheme", "file:///etc/passwd", 30, 0, "unsupported URL"},
        {"a server that stalls past the timeout", m_server.url("/stall"), 1, 0, "failed"},
        {"a body over the limit", m_server.url("/big"), 30, 1000, "larger than the limit of 1000 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Created anew in each round, so a message logged by one case can't satisfy the next; two
        // neighbouring cases expect the same "unsupported URL".
        test::LogCapture log;
        m_client->setTimeoutForConnect(c.timeout);
        m_client->setMaxResponseBytes(c.maxBytes);
        const Delivered got = exchange(HttpRequest::Type::GET, c.url);
        ASSERT_TRUE(got.arrived);
        EXPECT_TRUE(got.onMainThread);
        EXPECT_FALSE(got.succeeded);
        EXPECT_EQ(got.code, -1);
        EXPECT_FALSE(got.error.empty());
        EXPECT_LT(got.error.size(), 256u);
        EXPECT_TRUE(got.header.empty());
        EXPECT_TRUE(got.data.empty());
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
    // The answer for /stall is still held after the client gave up on it, so it is let go before
    // the test ends.
    m_server.releaseAll();
}

// Proves that requests run side by side: the one sent second must be delivered while the first is
// still waiting for its answer.
TEST_F(HttpClientTest, ConcurrentRequestsAllArriveAndATargetSelectorAlsoReceives)
{
    // The target is a Ref whose member function receives the response.
    struct Receiver : Ref
    {
        void onResponse(HttpClient*, HttpResponse* response) { codes.push_back(response->getResponseCode()); }
        std::vector<int64_t> codes;
    };
    m_server.setFile("/a", "a");
    m_server.setFault("/slow", HttpFault::holding());

    auto* receiver = new Receiver();
    Delivered first;
    HttpRequest* slow = makeRequest(HttpRequest::Type::GET, m_server.url("/slow"), first);
    auto* second = new HttpRequest();
    second->autorelease();
    second->setUrl(m_server.url("/a"));
    // The cast is needed because a pointer to a member of a derived class doesn't convert
    // implicitly to one of its base.
    second->setResponseCallback(receiver, static_cast<HttpRequest::Selector>(&Receiver::onResponse));
    receiver->release(); // the request holds it now

    // The held request goes first on purpose. If requests were handled one after another, the
    // second would be stuck behind it and the wait for its code would fail.
    m_client->sendImmediate(slow);
    m_client->sendImmediate(second);
    // A null request must be ignored: no crash, and nothing added to the two requests the server
    // waits for.
    m_client->sendImmediate(nullptr);
    // Both requests have reached the server before any delivery is checked, so the slow one is
    // known to be under way and not merely queued.
    ASSERT_TRUE(m_server.waitForRequests(2));
    ASSERT_TRUE(test::pumpUntil([&] { return receiver->codes.size() == 1; }));
    EXPECT_FALSE(first.arrived) << "the held answer has not gone out";
    m_server.releaseAll();
    ASSERT_TRUE(test::pumpUntil([&] { return first.arrived; }));
    EXPECT_EQ(receiver->codes, std::vector<int64_t>{200});
    EXPECT_EQ(first.code, 404) << "the held path has no content";
}

// Adds certificates to the plain fixture and makes their folder searchable, so tests can name CA
// files without a path.
class HttpsTest : public HttpClientTest
{
protected:
    void SetUp() override
    {
        HttpClientTest::SetUp();
        ASSERT_TRUE(m_certificates.isReady());
        // FileUtils is shared like the client, so its paths are saved here and put back in
        // TearDown.
        m_searchPaths = FileUtils::getInstance()->getSearchPaths();
        FileUtils::getInstance()->addSearchPath(m_certificates.folder(), true);
    }
    void TearDown() override
    {
        // The base class goes first because it waits until no request is running; the search paths
        // then don't change under a request in progress.
        HttpClientTest::TearDown();
        FileUtils::getInstance()->setSearchPaths(m_searchPaths);
    }

    test::TestCertificates m_certificates;
    std::vector<std::string> m_searchPaths;
};

// Trust needs two things at once: a chain to the configured anchor and a certificate that names
// the host. Each refused row breaks at least one of them.
TEST_F(HttpsTest, OnlyAServerThatChainsToTheConfiguredAnchorAndNamesTheHostIsTrusted)
{
    struct Case
    {
        const char* name;
        // Selects both the certificate and its matching key.
        const char* serverCertificate;
        const char* caFile;
        bool trusted;
    };
    const Case cases[] = {
        {"no CA file: the system's authorities do not know the test CA", "server", "", false},
        {"the CA file's DER certificate is the anchor", "server", "ca.pem", true},
        {"a name without an extension finds the same DER file", "server", "ca", true},
        {"a certificate for another host is refused", "wrong_host", "ca.pem", false},
        {"a self-signed certificate is refused", "self_signed", "ca.pem", false},
        {"a CA file that is not there leaves the system's authorities", "server", "absent.der", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server because each may present a different certificate.
        LoopbackHttpServer server;
        ASSERT_TRUE(server.useTls(m_certificates.certificate(c.serverCertificate),
                                  m_certificates.key(c.serverCertificate)));
        server.setFile("/secret", "over TLS");
        m_client->setSSLVerification(c.caFile);
        const Delivered got = exchange(HttpRequest::Type::GET, server.url("/secret"));
        EXPECT_EQ(got.succeeded, c.trusted) << got.error;
        EXPECT_EQ(got.code, c.trusted ? 200 : -1);
        EXPECT_EQ(got.data, c.trusted ? "over TLS" : "");
        // For a trusted case the second half makes this true whatever was logged. For a refused
        // one the log must be empty, as the handshake fails before the GET is sent.
        EXPECT_TRUE(server.requests().empty() || c.trusted) << "a refused server never sees the request";
    }
}

// Unlike an absent CA file, which leaves the system's authorities in charge, a file that is
// present but unreadable as a certificate must fail the request.
TEST_F(HttpsTest, BytesThatAreNoCertificateFailTheRequestInsteadOfTrustingAnyone)
{
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the client looks for it. The name is appended directly, so folder() has to end
    // in a separator.
    std::ofstream(m_certificates.folder() + "junk.der") << "not a certificate";
    LoopbackHttpServer server;
    // The server presents its good certificate, which leaves the junk anchor as the reason for the
    // failure.
    ASSERT_TRUE(server.useTls(m_certificates.certificate("server"), m_certificates.key("server")));
    server.setFile("/x", "x");
    m_client->setSSLVerification("junk.der");
    const Delivered got = exchange(HttpRequest::Type::GET, server.url("/x"));
    EXPECT_EQ(got.code, -1);
    EXPECT_NE(got.error.find("not a DER certificate"), std::string::npos) << got.error;
}

// ---- Cookies

std::string readFile(const std::string& path)
{
    // Binary mode keeps the bytes as written. A file that can't be opened gives an empty string,
    // which the callers' content checks then report.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST_F(HttpClientTest, CookiesAreKeptByDomainPathAndNameAndGoOnlyWhereTheyBelong)
{
    test::TempDir dir;
    const std::string file = dir.at("cookies.txt");
    m_client->setCookieFilename(file);
    // Of these six cookies three are kept: a, b and d. "s" is Secure but came over plain HTTP,
    // "foreign" names a domain that isn't this host, and "gone" has already expired.
    m_server.setHandler("/app/login", [](const test::HttpRequest&) {
        return test::HttpResponse{200,
                                  {{"Set-Cookie", "a=1; Path=/"},
                                   {"Set-Cookie", "b=2; Path=/app; Max-Age=3600"},
                                   {"Set-Cookie", "d=4"},
                                   {"Set-Cookie", "s=3; Secure"},
                                   {"Set-Cookie", "foreign=4; Domain=example.com"},
                                   {"Set-Cookie", "gone=5; Expires=Thu, 01 Jan 1970 00:00:01 GMT"}},
                                  "ok"};
    });
    // Same name, domain and path as the first "a", so it replaces that cookie instead of adding a
    // second one.
    m_server.setHandler("/again", [](const test::HttpRequest&) {
        return test::HttpResponse{200, {{"Set-Cookie", "a=replaced; Path=/"}}, "ok"};
    });
    // "/application" starts with the text "/app" but is not inside that folder, so it catches path
    // matching done by bare prefix.
    for (const char* path : {"/app/page", "/other", "/application"})
        m_server.setFile(path, path);
    exchange(HttpRequest::Type::GET, m_server.url("/app/login"));
    exchange(HttpRequest::Type::GET, m_server.url("/again"));

    struct Case
    {
        std::string url;
        const char* cookieHeader;
    };
    // For /app/page, b and d share the path /app and go in the order they arrived; "a", with the
    // shorter path /, comes last although it was set first.
    const Case cases[] = {
        // Longer paths first; "d" took the folder of the page that set it.
        {m_server.url("/app/page"), "b=2; d=4; a=replaced"},
        {m_server.url("/other"), "a=replaced"},
        {m_server.url("/application"), "a=replaced"},
        // The same server under another host name: host-only cookies stay with 127.0.0.1.
        {"http://localhost:" + std::to_string(m_server.port()) + "/app/page", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Also drops the login and replacement requests, which would otherwise be counted in the
        // first round.
        m_server.clearLog();
        exchange(HttpRequest::Type::GET, c.url);
        const auto seen = m_server.requests();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].header("cookie"), c.cookieHeader);
    }

    const std::string written = readFile(file);
    // 28 is the length of the signature line with its line feed.
    EXPECT_EQ(written.compare(0, 28, "# Netscape HTTP Cookie File\n"), 0) << written;
    // In arrival order; the replaced cookie kept its place.
    const size_t a = written.find("\n\n127.0.0.1\tFALSE\t/\tFALSE\t0\ta\treplaced\n");
    // Stops before the expiry column, because Max-Age=3600 gives a time that depends on the clock;
    // b's name and value are checked separately below. The pattern fits d's row as well, so if b
    // were missing both searches would find the same place and the strict b < d would fail.
    const size_t b = written.find("\n127.0.0.1\tFALSE\t/app\tFALSE\t");
    // The 0 is the expiry column of a cookie that was set without a lifetime.
    const size_t d = written.find("\n127.0.0.1\tFALSE\t/app\tFALSE\t0\td\t4\n");
    EXPECT_NE(a, std::string::npos) << written;
    EXPECT_LT(a, b) << written;
    EXPECT_LT(b, d) << written;
    EXPECT_NE(written.find("\tb\t2\n"), std::string::npos) << written;
    // The tabs on both sides limit the match to a whole column, and the last entry makes sure that
    // the old value of "a" is gone.
    for (const char* refused : {"\ts\t", "\tforeign\t", "\tgone\t", "\ta\t1\n"})
        EXPECT_EQ(written.find(refused), std::string::npos) << refused;
    struct stat info{};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask drops the file-type bits; what remains must be read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "cookies are credentials";
}

} // namespace
} // namespace gx::network
