// The loopback test server that every networking area relies on: ranges, faults, held answers and the request log.
#include "tests/support/http/loopback_http_server.h"

#include "tests/files/file_test_support.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <mutex>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace gx::test {
namespace {

using namespace std::chrono_literals;

// What one fetch saw. Status, headers and body keep whatever arrived before a failure: the reset
// row expects CURLE_RECV_ERROR together with status 200 and the body "0123".
struct Fetched
{
    CURLcode result = CURLE_OK;
    long status = 0;
    // Keyed by lower-case name, so look names up in lower case. After a redirect it holds the
    // headers of both answers, the later value winning.
    std::map<std::string, std::string> headers;
    std::string body;
};

// libcurl may deliver a body in several pieces, so each is appended. Returning any count other
// than the one received makes libcurl abort the transfer.
size_t appendBody(char* bytes, size_t size, size_t count, void* out)
{
    static_cast<std::string*>(out)->append(bytes, size * count);
    return size * count;
}

// libcurl hands over one whole header line per call, without a terminating null, hence the string
// built from an explicit length.
size_t recordHeader(char* bytes, size_t size, size_t count, void* out)
{
    const std::string line(bytes, size * count);
    const size_t colon = line.find(':');
    // The status line and the blank line that ends the headers have no colon and are passed over.
    // For "Content-Length: 10\r\n" the colon is at 14 and the last character before the line break
    // at 17, so the value is the 17 - 14 - 1 = 2 characters from 16 on: "10". This counts on one
    // space after the colon.
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        (*static_cast<std::map<std::string, std::string>*>(out))[name] =
            line.substr(colon + 2, line.find_last_not_of("\r\n") - colon - 1);
    }
    return size * count;
}

// One request on a handle of its own, or on the given one (which keeps its connection).
Fetched fetch(const std::string& url, const std::vector<std::string>& headers = {}, bool head = false,
              long timeoutMs = 10000, CURL* reuse = nullptr)
{
    Fetched out;
    CURL* curl = reuse ? reuse : curl_easy_init();
    curl_slist* list = nullptr;
    for (const std::string& h : headers)
        list = curl_slist_append(list, h.c_str());
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // Set both ways, since a reused handle keeps the options of its previous request.
    curl_easy_setopt(curl, CURLOPT_NOBODY, head ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // Without this libcurl would fold "/../secret.txt" into "/secret.txt" before sending, and the
    // server's own guard would never be put to the test.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Fetches also run on several threads at once, where libcurl's signal-based timeouts must not
    // be used.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    // The handle keeps these pointers into a local after the return, so every fetch must set them
    // again before it performs.
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, recordHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &out.headers);
    out.result = curl_easy_perform(curl);
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &out.status);
    // libcurl does not copy the list; a reused handle would otherwise go on pointing at freed
    // memory.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    // A handle passed in stays the caller's: cleaning it up here would close the connection it is
    // meant to keep.
    if (!reuse)
        curl_easy_cleanup(curl);
    return out;
}

TEST(LoopbackHttpServer, AnswersRangesAndFaultsAsConfigured)
{
    LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setFile("/a", "0123456789");
    server.setFile("/b", "bbbb");
    TempDir folder;
    // The secret lies beside the served folder, so a single step up from "site" would reach it.
    folder.write("site/page.txt", "from the folder");
    folder.write("secret.txt", "outside");
    server.serveDirectory(folder.at("site"));
    const std::string etag = server.etagOf("/a");
    ASSERT_FALSE(etag.empty());

    HttpFault once = HttpFault::answering(503, "busy");
    // One answer only; the request after it gets the normal one again.
    once.times = 1;
    HttpFault redirect;
    redirect.redirectTo = "/b";
    HttpFault chunked;
    chunked.chunked = true;
    HttpFault ignoreRange;
    ignoreRange.ignoreRange = true;
    HttpFault surplus;
    surplus.surplus = "EXTRA";

    struct Case
    {
        const char* name;
        const char* path;
        std::vector<std::string> headers;
        HttpFault fault;
        bool head;
        CURLcode result;
        long status;
        std::string body;
        // Only the headers listed here are checked; others may be present.
        std::map<std::string, std::string> expectedHeaders;
    };
    // Range positions count from zero and include both ends: 2-5 of "0123456789" is the four bytes
    // "2345", and 10 is already one past the last. Both cuts let four bytes through but fail
    // differently: a reset is a receive error, while a plain close shows only because ten bytes
    // had been promised.
    const Case cases[] = {
        {"whole", "/a", {}, {}, false, CURLE_OK, 200, "0123456789",
         {{"etag", etag}, {"accept-ranges", "bytes"}, {"content-length", "10"}}},
        {"closed range", "/a", {"Range: bytes=2-5"}, {}, false, CURLE_OK, 206, "2345",
         {{"content-range", "bytes 2-5/10"}}},
        {"open range", "/a", {"Range: bytes=4-"}, {}, false, CURLE_OK, 206, "456789", {}},
        {"suffix range", "/a", {"Range: bytes=-3"}, {}, false, CURLE_OK, 206, "789", {}},
        {"range past the end", "/a", {"Range: bytes=10-"}, {}, false, CURLE_OK, 416, "",
         {{"content-range", "bytes */10"}}},
        {"If-Range naming this content", "/a", {"Range: bytes=8-", "If-Range: " + etag}, {}, false, CURLE_OK, 206,
         "89", {}},
        {"If-Range naming other content", "/a", {"Range: bytes=8-", "If-Range: \"old\""}, {}, false, CURLE_OK, 200,
         "0123456789", {}},
        {"range ignored", "/a", {"Range: bytes=8-"}, ignoreRange, false, CURLE_OK, 200, "0123456789", {}},
        {"head", "/a", {}, {}, true, CURLE_OK, 200, "", {{"content-length", "10"}}},
        {"status", "/a", {}, once, false, CURLE_OK, 503, "busy", {}},
        {"redirect", "/a", {}, redirect, false, CURLE_OK, 200, "bbbb", {}},
        {"chunked", "/a", {}, chunked, false, CURLE_OK, 200, "0123456789", {{"transfer-encoding", "chunked"}}},
        {"surplus after the body", "/a", {}, surplus, false, CURLE_OK, 200, "0123456789", {{"connection", "close"}}},
        {"reset", "/a", {}, HttpFault::cutting(HttpFault::Cut::Reset, 4), false, CURLE_RECV_ERROR, 200, "0123", {}},
        {"truncated", "/a", {}, HttpFault::cutting(HttpFault::Cut::Close, 4), false, CURLE_PARTIAL_FILE, 200, "0123",
         {{"content-length", "10"}}},
        {"missing", "/nothing", {}, {}, false, CURLE_OK, 404, "not found\n", {}},
        {"folder", "/page.txt", {}, {}, false, CURLE_OK, 200, "from the folder", {}},
        {"out of the folder", "/../secret.txt", {}, {}, false, CURLE_OK, 404, "not found\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Most rows install a default HttpFault, which leaves the answer as it is.
        server.setFault(c.path, c.fault);
        Fetched got = fetch(server.url(c.path), c.headers, c.head);
        server.clearFaults();
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.status, c.status);
        EXPECT_EQ(got.body, c.body);
        // A header that never came reads as an empty string here and so fails the comparison.
        for (const auto& header : c.expectedHeaders)
            EXPECT_EQ(got.headers[header.first], header.second) << header.first;
    }
    // "times" lapsed: the status fault answered once.
    server.setFault("/a", once);
    EXPECT_EQ(fetch(server.url("/a")).status, 503);
    EXPECT_EQ(fetch(server.url("/a")).status, 200);
    // New content, new validator.
    server.setFile("/a", "changed");
    EXPECT_NE(server.etagOf("/a"), etag);
}

TEST(LoopbackHttpServer, LogsRequestsHoldsAnswersAndCountsConnections)
{
    LoopbackHttpServer server;
    server.setFile("/f", "content");
    server.setFault("/held", HttpFault::holding());
    server.setFile("/held", "held content");
    std::vector<std::string> observed;
    std::mutex observedMutex;
    // The observer records the target, which keeps the query, and does so under the lock that the
    // final check takes too.
    server.setRequestObserver([&](const HttpRequest& r) {
        std::lock_guard<std::mutex> lock(observedMutex);
        observed.push_back(r.target);
    });

    // Two requests on one handle share a kept-alive connection.
    CURL* curl = curl_easy_init();
    EXPECT_EQ(fetch(server.url("/f?x=1"), {"X-Mode: fast"}, false, 10000, curl).status, 200);
    EXPECT_EQ(fetch(server.url("/f"), {}, false, 10000, curl).status, 200);
    curl_easy_cleanup(curl);
    std::vector<HttpRequest> log = server.requests();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/f");
    EXPECT_EQ(log[0].query, "x=1");
    EXPECT_EQ(log[0].header("x-mode"), "fast");
    EXPECT_TRUE(log[0].completed);
    // Equal connection values show that the second request opened no connection of its own.
    EXPECT_EQ(log[0].connection, log[1].connection);

    // Held answers wait for release; the counters see them all at once.
    server.clearLog();
    // Starts the maxima afresh, so the connection used above does not count towards the three
    // expected below.
    server.resetCounters();
    std::vector<std::future<Fetched>> pending;
    // launch::async forces a thread for each fetch. Under the default policy they could be put off
    // until get(), and the wait for three requests would never be met.
    for (int i = 0; i < 3; ++i)
        pending.push_back(std::async(std::launch::async, [&] { return fetch(server.url("/held")); }));
    // Once all three have arrived and none is answered, the maxima are exactly three; reading them
    // sooner would be a race.
    ASSERT_TRUE(server.waitForRequests(3));
    EXPECT_EQ(server.maxConcurrentRequests(), 3);
    EXPECT_EQ(server.maxConcurrentConnections(), 3);
    for (const HttpRequest& r : server.requests())
        EXPECT_FALSE(r.completed);
    server.release("/held");
    for (auto& f : pending)
        EXPECT_EQ(f.get().body, "held content");
    // A client can have its whole body before the server marks the request completed, so this
    // waits instead of checking at once.
    ASSERT_TRUE(server.waitFor([](const std::vector<HttpRequest>& l) {
        return l.size() == 3 && l[0].completed && l[1].completed && l[2].completed;
    }));

    // A client that gives up on a held answer is seen hanging up.
    server.clearLog();
    // The release above freed only the answers waiting then; the fault still stands, so this
    // request is held until its 200 ms run out.
    EXPECT_EQ(fetch(server.url("/held"), {}, false, 200).result, CURLE_OPERATION_TIMEDOUT);
    EXPECT_TRUE(server.waitFor([](const std::vector<HttpRequest>& l) { return l.size() == 1 && l[0].clientClosed; }));
    std::lock_guard<std::mutex> lock(observedMutex);
    // Clearing the log does not touch this list: it has the two requests for "/f", the three
    // released ones and the one that timed out.
    EXPECT_EQ(observed, (std::vector<std::string>{"/f?x=1", "/f", "/held", "/held", "/held", "/held"}));
}

TEST(LoopbackHttpServer, SettleReturnsOnceWhatGoneClientsSentIsRead)
{
    LoopbackHttpServer server;
    server.setFile("/f", "content");
    // Clients that send a request and leave at once, before the server may even have taken their connections.
    const int kClients = 20;
    for (int i = 0; i < kClients; ++i) {
        // Plain sockets, because a client here must leave without reading its answer. The kernel
        // completes a connect as soon as the connection is queued, before the server accepts it.
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(server.port());
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
        const std::string request = "GET /f?client=" + std::to_string(i) + " HTTP/1.1\r\nHost: x\r\n\r\n";
        ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
        ::close(fd);
    }
    // Without this wait the count below would race with connections still queued or unread.
    ASSERT_TRUE(server.settle());
    EXPECT_EQ(server.requests().size(), static_cast<size_t>(kClients)) << "every request read, settle's own not logged";
}

// Under ThreadSanitizer: the loop closes sockets behind the sanitizer's back unless told, and a directory opened on
// this thread under a freed socket's number then read as a race with the loop's last use of that socket.
TEST(LoopbackHttpServer, SocketNumbersItClosedAreFreeForOtherThreads)
{
    LoopbackHttpServer server;
    server.setFile("/f", "content");
    for (int round = 0; round < 5; ++round) {
        ASSERT_EQ(fetch(server.url("/f")).status, 200);
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        // fetch returns before the server has noticed the hang-up, so its count is polled. The
        // deadline turns a connection that never closes into a failure below instead of a hang.
        while (server.openConnections() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(server.openConnections(), 0);
        // opendir is one of the opens the sanitizer does not see; several take the lowest free numbers.
        DIR* folders[4] = {};
        // All four are opened before any is closed, so they hold four different numbers at once
        // and one is likely to be the number just freed.
        for (DIR*& folder : folders)
            folder = ::opendir("/");
        for (DIR* folder : folders) {
            ASSERT_NE(folder, nullptr);
            ::closedir(folder);
        }
    }
}

} // namespace
} // namespace gx::test
