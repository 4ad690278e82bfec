// Regressions of the networking area.
#include "gx/network/downloader.h"
#include "gx/network/http_client.h"
#include "gx/network/http_request.h"
#include "gx/network/http_response.h"
#include "gx/network/network_end.h"
#include "gx/network/web_socket.h"
#include "gx/platform/linux/stand_in_control.h"

#include "tests/files/file_test_support.h"
#include "tests/network/network_test_support.h"
#include "tests/support/base/run_and_end.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/process_threads.h"
#include "tests/support/http/loopback_http_server.h"
#include "tests/support/http/loopback_websocket_server.h"
#include "tests/support/http/test_certificates.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace gx::network {
namespace {

// The one final report of each task, by identifier.
struct Finals
{
    void attach(Downloader& downloader)
    {
        downloader.onFileTaskSuccess = [this](const DownloadTask& task) { ended.push_back({task.identifier, 0, ""}); };
        downloader.onTaskError = [this](const DownloadTask& task, int code, int, const std::string& text) {
            ended.push_back({task.identifier, code, text});
        };
    }
    struct End
    {
        std::string id;
        int code;
        std::string text;
    };
    std::vector<End> ended;
};

bool isLink(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool exists(const std::string& path)
{
    struct stat info{};
    return ::lstat(path.c_str(), &info) == 0;
}

// A link planted at a download's partial file or resume record received the download (or fed the resume) outside
// the folder; the link is removed and the download lands where it belongs.
TEST(Regression, DownloadsNeverGoThroughALinkAtTheirPartialFileOrRecord)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    const std::string content(64 * 1024, 'c');
    server.setFile("/f", content);
    const struct
    {
        const char* what;
        bool linkedPartial;
        bool linkedRecord;
        // A partial file of other bytes beside a linked record that names the file's URL and validator.
        bool strayPartial;
    } cases[] = {
        {"partial file", true, false, false},
        {"resume record", false, true, false},
        {"both", true, true, false},
        {"a linked record over a stray partial file", false, true, true},
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        const std::string storage = dir.at("patch/f.bin");
        const std::string victim = dir.at("outside/victim");
        const std::string original =
            c.strayPartial ? server.url("/f") + "\n" + server.etagOf("/f") + "\n" : std::string("untouched");
        dir.write("outside/victim", original);
        dir.makeDirectory("patch");
        if (c.linkedPartial) {
            ASSERT_EQ(::symlink(victim.c_str(), (storage + ".tmp").c_str()), 0);
        }
        if (c.linkedRecord) {
            ASSERT_EQ(::symlink(victim.c_str(), (storage + ".tmp.resume").c_str()), 0);
        }
        if (c.strayPartial)
            dir.write("patch/f.bin.tmp", std::string(100, 'x'));

        Finals finals;
        {
            Downloader downloader;
            finals.attach(downloader);
            downloader.createDownloadFileTask(server.url("/f"), storage, "f");
            ASSERT_TRUE(test::pumpUntil([&] { return !finals.ended.empty(); })) << c.what;
        }
        ASSERT_EQ(finals.ended.size(), 1u) << c.what;
        EXPECT_EQ(finals.ended[0].code, DownloadTask::ERROR_NONE) << c.what << ": " << finals.ended[0].text;
        EXPECT_TRUE(test::TempDir::read(victim) == original) << c.what << ": the file outside changed";
        EXPECT_FALSE(isLink(storage)) << c.what;
        EXPECT_TRUE(test::TempDir::read(storage) == content) << c.what << ": the download is not whole";
        EXPECT_FALSE(exists(storage + ".tmp")) << c.what;
        EXPECT_FALSE(exists(storage + ".tmp.resume")) << c.what;
        EXPECT_TRUE(server.requests().back().header("range").empty()) << c.what << ": resumed through the link";
        server.clearLog();
    }
}

// A task's own limit (the updater's listed size) stops a file served larger, or without end, and nothing of it is
// kept to resume; a file of exactly the limit lands.
TEST(Regression, AFileTaskStopsAtItsOwnLimitAndKeepsNothing)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setFile("/exact", std::string(1000, 'e'));
    server.setFile("/larger", std::string(400 * 1024, 'l'));
    server.setFile("/chunked", std::string(400 * 1024, 'u'));
    test::HttpFault chunked;
    chunked.chunked = true;
    server.setFault("/chunked", chunked);

    test::TempDir dir;
    Finals finals;
    Downloader downloader;
    finals.attach(downloader);
    for (const char* name : {"exact", "larger", "chunked"})
        downloader.createDownloadFileTask(server.url(std::string("/") + name), dir.at(name), name, 1000);
    ASSERT_TRUE(test::pumpUntil([&] { return finals.ended.size() == 3; }));
    for (const Finals::End& end : finals.ended) {
        SCOPED_TRACE(end.id);
        const std::string storage = dir.at(end.id);
        EXPECT_FALSE(exists(storage + ".tmp"));
        EXPECT_FALSE(exists(storage + ".tmp.resume"));
        if (end.id == "exact") {
            EXPECT_EQ(end.code, DownloadTask::ERROR_NONE) << end.text;
            EXPECT_EQ(test::TempDir::read(storage), std::string(1000, 'e'));
        } else {
            EXPECT_EQ(end.code, DownloadTask::ERROR_PLATFORM);
            EXPECT_FALSE(exists(storage));
        }
    }
}

// A request's delivery came, its test passed, and the process exited while the request's thread was still ending:
// what the TLS library held for that thread was reported lost. The client's end cancels what still runs and leaves
// no thread of its requests behind, with every response posted by then; later requests run as before.
TEST(Regression, Issue194_TheHttpClientsEndLeavesNoThreadOfItsRequestsBehind)
{
    test::TestCertificates certificates;
    ASSERT_TRUE(certificates.isReady());
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    ASSERT_TRUE(server.useTls(certificates.certificate("server"), certificates.key("server")));
    server.setFile("/quick", "reply");
    server.setFault("/held", test::HttpFault::holding());
    HttpClient* client = HttpClient::getInstance();
    client->setSSLVerification(certificates.caPem());
    const size_t before = test::processThreadCount();

    std::vector<std::string> delivered;
    const auto send = [&](const char* path) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(server.url(path));
        request->setResponseCallback([&delivered, path](HttpClient*, HttpResponse* response) {
            delivered.push_back(std::string(path) + " " + std::to_string(response->getResponseCode()) + " " +
                                response->getErrorBuffer());
        });
        client->sendImmediate(request);
        request->release();
    };
    send("/held");
    send("/quick");
    ASSERT_TRUE(test::pumpUntil([&] { return !delivered.empty(); }));
    ASSERT_TRUE(server.waitFor([](const std::vector<test::HttpRequest>& log) {
        return std::any_of(log.begin(), log.end(), [](const test::HttpRequest& r) { return r.path == "/held"; });
    }));
    HttpClient::endRequests();
    EXPECT_EQ(test::processThreadCountAfterJoins(before), before) << "a request's thread outlived the client's end";
    EXPECT_EQ(client->getRunningRequestCount(), 0);
    ASSERT_TRUE(test::pumpUntil([&] { return delivered.size() == 2; }));
    EXPECT_EQ(delivered, (std::vector<std::string>{"/quick 200 ", "/held -1 cancelled"}));

    delivered.clear();
    send("/quick");
    ASSERT_TRUE(test::pumpUntil([&] { return delivered.size() == 1; }));
    EXPECT_EQ(delivered[0], "/quick 200 ");
    HttpClient::endRequests();
    EXPECT_EQ(test::processThreadCountAfterJoins(before), before);
    client->setSSLVerification("");
}

// The client's end gave up on requests still running ten seconds after their cancel and cleared the cancel: a request
// that had not looked at it yet then ran on, uncancelled, through the exit. A cancel stays asked until its request has
// ended: past the limit the end names in one line each request it leaves and where it is, and the request stops at
// its first look, without reaching the server. The limit is the caller's (ten seconds at the client's end).
TEST(Regression, Issue200_ARequestThatLooksAtItsCancelOnlyPastTheEndsLimitStillStops)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setFile("/quick", "reply");
    HttpClient* client = HttpClient::getInstance();
    const size_t before = test::processThreadCount();
    std::vector<std::string> delivered;
    const auto send = [&](const std::string& url) {
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(url);
        request->setResponseCallback([&delivered](HttpClient*, HttpResponse* response) {
            delivered.push_back(std::to_string(response->getResponseCode()) + " " + response->getErrorBuffer());
        });
        client->sendImmediate(request);
        request->release();
    };
    const struct
    {
        const char* what;
        std::chrono::milliseconds limit;
    } cases[] = {
        {"no patience at all", std::chrono::milliseconds(0)},
        {"some patience", std::chrono::milliseconds(20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        delivered.clear();
        // The exchange waits at its start, deaf to its cancel, as one that looks at it only later.
        StandInControl::holdHttpExchanges(true);
        send(server.url("/quick?token=secret"));
        ASSERT_TRUE(StandInControl::waitForHeldHttpExchanges(1, std::chrono::seconds(20)));
        test::LogCapture log;
        EXPECT_FALSE(HttpClient::endRequests(c.limit));
        EXPECT_EQ(log.text(), "HttpClient: the end leaves 1 request still running " +
                                  std::to_string(c.limit.count()) + " ms after the cancel, which stays asked: GET " +
                                  server.url("/quick") + " (its exchange runs)\n");
        EXPECT_EQ(client->getRunningRequestCount(), 1);
        StandInControl::holdHttpExchanges(false);
        EXPECT_TRUE(HttpClient::endRequests());
        EXPECT_EQ(test::processThreadCountAfterJoins(before), before) << "the request's thread outlived the end";
        ASSERT_TRUE(test::pumpUntil([&] { return !delivered.empty(); }));
        EXPECT_EQ(delivered, std::vector<std::string>{"-1 cancelled"});
        EXPECT_TRUE(server.requests().empty()) << "the cancelled request reached the server";
    }
    // Later requests get a cancel of their own.
    delivered.clear();
    send(server.url("/quick"));
    ASSERT_TRUE(test::pumpUntil([&] { return !delivered.empty(); }));
    EXPECT_EQ(delivered, std::vector<std::string>{"200 "});
    EXPECT_TRUE(HttpClient::endRequests());
}

// The client's end refused the requests of an HTTP client made before it only: a game's first request, asked by its
// last scene's exit handler, made the client then, and it reached the server; so did every downloader task and web
// socket those handlers asked. Once the network has ended no connection of any kind starts, whoever made its client,
// downloader or socket and whenever: each fails on its own road with one log line. Downloads and sockets under way
// stop with the end, and every thread that used the network has ended when it returns. The end is for good, so the
// test runs in a fresh copy of the program.
TEST(Regression, Issue204_OnceTheNetworkHasEndedNoConnectionOfAnyKindStarts)
{
    const auto body = [] {
        test::LoopbackHttpServer http;
        http.setFault("/held", test::HttpFault::holding());
        test::LoopbackWebSocketServer ws;
        ASSERT_TRUE(http.isRunning() && ws.isRunning());
        const size_t before = test::processThreadCount();

        // What each connection was told, in order.
        std::vector<std::string> told;
        struct Socket : WebSocket::Delegate
        {
            explicit Socket(std::vector<std::string>& told, const char* name) : told(told), name(name) {}
            void onOpen(WebSocket*) override { told.push_back(name + " open"); }
            void onMessage(WebSocket*, const WebSocket::Payload&) override { told.push_back(name + " message"); }
            void onClose(WebSocket*) override { told.push_back(name + " close"); }
            void onError(WebSocket*, const WebSocket::ErrorCode&) override { told.push_back(name + " error"); }
            std::vector<std::string>& told;
            std::string name;
        };
        const auto attach = [&told](Downloader& downloader) {
            downloader.onDataTaskSuccess = [&told](const DownloadTask& task, std::vector<unsigned char>&) {
                told.push_back(task.identifier + " done");
            };
            downloader.onFileTaskSuccess = [&told](const DownloadTask& task) {
                told.push_back(task.identifier + " done");
            };
            downloader.onTaskError = [&told](const DownloadTask& task, int code, int internal,
                                             const std::string& text) {
                told.push_back(task.identifier + " " + std::to_string(code) + " " + std::to_string(internal) + " " +
                               text);
            };
        };

        // Made before the end: a download under way and an open socket.
        Downloader early;
        attach(early);
        early.createDownloadDataTask(http.url("/held"), "held");
        Socket openDelegate(told, "open");
        WebSocket open;
        ASSERT_TRUE(open.init(openDelegate, ws.url("/open")));
        ASSERT_TRUE(test::pumpUntil([&] { return !told.empty(); }));
        ASSERT_TRUE(http.waitForRequests(1));
        ASSERT_EQ(told, std::vector<std::string>{"open open"});
        told.clear();

        test::LogCapture log;
        EXPECT_TRUE(endNetwork());
        EXPECT_TRUE(hasNetworkEnded());
        EXPECT_EQ(test::processThreadCountAfterJoins(before), before) << "a thread of the network outlived the end";
        EXPECT_EQ(open.getReadyState(), WebSocket::State::CLOSED);

        // Asked after the end: through a client first made now, the old downloader and socket, and new ones.
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::POST);
        request->setUrl(http.url("/stats"));
        request->setRequestData("played", 6);
        request->setResponseCallback([&told](HttpClient*, HttpResponse* response) {
            told.push_back("request " + std::to_string(response->getResponseCode()) + " " + response->getErrorBuffer());
        });
        HttpClient::getInstance()->sendImmediate(request);
        request->release();
        early.createDownloadDataTask(http.url("/early"), "early");
        Downloader late;
        attach(late);
        const test::TempDir folder;
        late.createDownloadFileTask(http.url("/late"), folder.at("late"), "late");
        open.send("after the end");
        Socket lateDelegate(told, "late");
        WebSocket lateSocket;
        EXPECT_TRUE(lateSocket.init(lateDelegate, ws.url("/late")));
        EXPECT_EQ(lateSocket.getReadyState(), WebSocket::State::CLOSED);
        ASSERT_TRUE(test::pumpUntil([&] { return told.size() >= 6; }));
        test::pumpFor(std::chrono::milliseconds(50));
        const std::string refused = std::string(" ") + std::to_string(DownloadTask::ERROR_PLATFORM) +
                                    " 0 refused: the network has ended";
        // The download under way stops as at its downloader's destruction: it reports nothing.
        EXPECT_EQ(told, (std::vector<std::string>{"open close", "request -1 refused: the client's requests have ended",
                                                  "early" + refused, "late" + refused, "late error", "late close"}));
        EXPECT_EQ(log.text(), "network: ended; no connection of any kind starts from here\n"
                              "HttpClient: POST " + http.url("/stats") + ": refused: the client's requests have ended\n"
                              "Downloader: " + http.url("/early") + " is refused: the network has ended\n"
                              "Downloader: " + http.url("/late") + " is refused: the network has ended\n"
                              "WebSocket: " + ws.url("/late") + " is refused: the network has ended\n");
        http.releaseAll();
        EXPECT_EQ(http.requests().size(), 1u) << "only the download asked before the end reached the server";
        EXPECT_EQ(ws.handshakes().size(), 1u) << "only the socket opened before the end reached the server";
        EXPECT_TRUE(ws.messages().empty()) << "a message sent after the end reached the server";
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(test::runAndEnd(body), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace gx::network
