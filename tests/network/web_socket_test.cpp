// WebSocket against the loopback WebSocket server: opening, echoes, the chunks outgoing messages are cut into,
// reassembly, the ways a connection ends, TLS, and the network thread's life.
#include "gx/network/web_socket.h"

#include "gx/events/event_dispatcher.h"
#include "gx/director/director.h"
#include "tests/network/network_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/process_threads.h"
#include "tests/support/http/loopback_websocket_server.h"
#include "tests/support/http/test_certificates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace gx::network {
namespace {

using namespace std::chrono_literals;
using test::LoopbackWebSocketServer;
using test::WebSocketFrame;
using test::WebSocketOutgoingFrame;

// The delegate's calls in order, with the thread each ran on.
class Recorder : public WebSocket::Delegate
{
public:
    // One delegate call. For opens, closes and errors only kind and onMainThread carry
    // information; the other members keep their defaults.
    struct Event
    {
        char kind = 0; // 'o'pen, 'm'essage, 'c'lose, 'e'rror
        std::string bytes;
        int64_t length = 0;
        bool binary = false;
        // Starts at 1 so that a zero found here was really read from the payload and is not just
        // the default.
        char after = 1; // the byte after a message's counted bytes
        bool onMainThread = false;
    };

    void onOpen(WebSocket*) override { add('o'); }
    void onMessage(WebSocket*, const WebSocket::Payload& data) override
    {
        // The reference points into the events vector and holds only until the next add, so it is
        // filled in at once and not kept.
        Event& event = add('m');
        event.bytes.assign(data.bytes, static_cast<size_t>(data.length));
        event.length = data.length;
        event.binary = data.isBinary;
        // The byte past the end is read for text only. Binary messages are checked by their length
        // alone, so their events keep the default.
        if (!data.isBinary)
            event.after = data.bytes[data.length];
    }
    void onClose(WebSocket*) override { add('c'); }
    void onError(WebSocket*, const WebSocket::ErrorCode& error) override
    {
        // This is the one error code the tests provoke. Any other code fails the running test but
        // the event is still recorded, so the order checks keep their meaning.
        EXPECT_EQ(error, WebSocket::ErrorCode::CONNECT_FAILED);
        add('e');
    }

    // Joins the events into one string so that order and count are checked together: an open, two
    // messages and a close read "ommc".
    std::string kinds() const
    {
        std::string text;
        for (const Event& e : events)
            text += e.kind;
        return text;
    }
    size_t count(char kind) const
    {
        return static_cast<size_t>(
            std::count_if(events.begin(), events.end(), [kind](const Event& e) { return e.kind == kind; }));
    }
    // Returns copies, so a test may hold on to the result while further events arrive and the
    // vector grows.
    std::vector<Event> messages() const
    {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.kind == 'm')
                found.push_back(e);
        return found;
    }

    std::vector<Event> events;
    // Taken when the recorder is constructed, so a recorder has to be created on the thread that
    // is expected to receive the calls.
    std::thread::id mainThread = std::this_thread::get_id();

private:
    Event& add(char kind)
    {
        Event event;
        event.kind = kind;
        event.onMainThread = std::this_thread::get_id() == mainThread;
        events.push_back(event);
        return events.back();
    }
};

class WebSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The director (its console takes the log file, its pools start threads) exists before any test looks.
        Director::getInstance();
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a server that did not start.
        ASSERT_TRUE(m_server.isRunning());
    }

    // A socket opened on the server, with its recorder.
    bool open(WebSocket& socket, Recorder& recorder, const std::string& url = std::string(),
              const std::vector<std::string>* protocols = nullptr)
    {
        // An empty url selects the fixture's server. When init itself fails there will be no event
        // to wait for, so the wait is skipped.
        if (!socket.init(recorder, url.empty() ? m_server.url() : url, protocols))
            return false;
        // Waits for an open or a close, so a refused connection ends the wait as soon as it is
        // reported. The comparison then accepts "o" alone and turns down a result such as "ec".
        return test::pumpUntil([&] { return recorder.count('o') + recorder.count('c') > 0; }) &&
               recorder.kinds() == "o";
    }

    // Belongs to the fixture, so it outlives the sockets that test bodies declare as locals.
    LoopbackWebSocketServer m_server;
};

TEST_F(WebSocketTest, OpensEchoesTextAndBinaryAndClosesOnRequest)
{
    WebSocket socket;
    Recorder recorder;
    // The state before init is already CONNECTING, so it cannot tell an idle socket from one whose
    // handshake is under way.
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CONNECTING);
    ASSERT_TRUE(open(socket, recorder));
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::OPEN);

    socket.send("hello");
    // Zero bytes at the start and in the middle show that the given size, not a terminator,
    // decides how much is sent.
    const unsigned char binary[] = {0, 1, 2, 0, 255};
    socket.send(binary, sizeof(binary));
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('m') == 2; }));
    const auto messages = recorder.messages();
    EXPECT_EQ(messages[0].bytes, "hello");
    EXPECT_FALSE(messages[0].binary);
    EXPECT_EQ(messages[0].after, '\0') << "a zero byte follows a text message, outside its length";
    // The explicit count of 5 is needed: built from the literal alone, the string would stop at
    // the first zero byte and be empty.
    EXPECT_EQ(messages[1].bytes, std::string("\0\1\2\0\xff", 5));
    EXPECT_TRUE(messages[1].binary);
    for (const auto& event : recorder.events)
        EXPECT_TRUE(event.onMainThread);

    socket.close();
    // Nothing is pumped between close and this check, so close itself must have delivered the
    // onClose call.
    EXPECT_EQ(recorder.kinds(), "ommc") << "close returns after onClose";
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    socket.close();
    socket.closeAsync();
    // Gives a second onClose the time to turn up; without this the check below could pass before a
    // late one arrived.
    test::pumpFor(50ms);
    EXPECT_EQ(recorder.kinds(), "ommc") << "one close request per socket";
    ASSERT_TRUE(test::pumpUntil([&] { return m_server.openConnections() == 0; }));
}

TEST_F(WebSocketTest, OutgoingMessagesGoOutInChunksOfAtMost65536Bytes)
{
    WebSocket socket;
    Recorder recorder;
    ASSERT_TRUE(open(socket, recorder));
    // With the echo off, large messages are only logged by the server and do not travel back to
    // the recorder.
    m_server.setEcho(false);

    struct Case
    {
        const char* name;
        bool binary;
        size_t size;
        // Opcode 1 starts a text message, 2 a binary one, and 0 continues the message before it.
        // Only the last frame of a message has fin set.
        std::vector<WebSocketFrame> frames; // fin, opcode, length
    };
    // The sizes lie on and just past the chunk limit. For the long text, 3 * 65536 = 196608, which
    // leaves 200000 - 196608 = 3392 bytes for the final frame.
    const Case cases[] = {
        {"65536 binary bytes: one frame", true, 65536, {{true, 2, 65536}}},
        {"65537 bytes: a full chunk, then one byte", true, 65537, {{false, 2, 65536}, {true, 0, 1}}},
        {"200000 text bytes: three full chunks, then the rest",
         false,
         200000,
         {{false, 1, 65536}, {false, 0, 65536}, {false, 0, 65536}, {true, 0, 3392}}},
        {"an empty binary message: one empty frame", true, 0, {{true, 2, 0}}},
        {"an empty text message: one empty frame", false, 0, {{true, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the send: the wait below expects exactly one message, and the frame
        // list must hold this row's frames only.
        m_server.clearLog();
        std::string bytes(c.size, 'x');
        // The alphabet repeats every 26 bytes, which does not divide 65536, so the second chunk
        // starts with 'q' rather than 'a'. Chunks that were swapped or sent twice would therefore
        // change the compared bytes.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        if (c.binary)
            socket.send(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned int>(bytes.size()));
        else
            socket.send(bytes);
        ASSERT_TRUE(test::pumpUntil([&] { return m_server.messages().size() == 1; }));
        const auto frames = m_server.frames();
        // Fatal because the loop below indexes both lists with the same counter.
        ASSERT_EQ(frames.size(), c.frames.size());
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].fin, c.frames[i].fin) << i;
            EXPECT_EQ(frames[i].opcode, c.frames[i].opcode) << i;
            EXPECT_EQ(frames[i].length, c.frames[i].length) << i;
            // The WebSocket protocol requires masking on every frame a client sends, continuations
            // and empty frames included, so this does not depend on the row.
            EXPECT_TRUE(frames[i].masked) << "client frames are masked";
        }
        EXPECT_EQ(m_server.messages()[0].bytes, bytes);
        EXPECT_EQ(m_server.messages()[0].binary, c.binary);
    }
}

TEST_F(WebSocketTest, AFragmentedIncomingMessageIsDeliveredOnceWhole)
{
    WebSocket socket;
    Recorder recorder;
    ASSERT_TRUE(open(socket, recorder));
    const std::string big(100000, 'q');
    // The pieces "fir", "st " and "message" join to 13 bytes. Opcode 1 on the first frame makes
    // the whole message text; the continuations carry no type of their own.
    m_server.sendFrames({{false, 1, "fir"}, {false, 0, "st "}, {true, 0, "message"}});
    // 2 + 100000 + 1 bytes in three frames of very different size. The leading zero byte shows
    // that joining goes by length and not by string end.
    m_server.sendFrames({{false, 2, std::string("\0\1", 2)}, {false, 0, big}, {true, 0, std::string("\2", 1)}});
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('m') == 2; }));
    // The wait above ends at the second message. Pumping on lets a fragment delivered separately
    // show up as a third.
    test::pumpFor(20ms);
    const auto messages = recorder.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].bytes, "first message");
    EXPECT_EQ(messages[0].length, 13);
    EXPECT_EQ(messages[0].after, '\0');
    EXPECT_FALSE(messages[0].binary);
    EXPECT_EQ(messages[1].bytes, std::string("\0\1", 2) + big + std::string("\2", 1));
    EXPECT_TRUE(messages[1].binary);
}

TEST_F(WebSocketTest, TheOpeningHandshakeCarriesPathProtocolsExtensionsAndACredentialFreeOrigin)
{
    struct Case
    {
        const char* name;
        std::string url;
        std::vector<std::string> protocols;
        const char* target;
        const char* protocolHeader;
        const char* selected;
    };
    // The loopback server's port is known only at run time, so the URLs and the expected origin
    // are built from it.
    const std::string port = std::to_string(m_server.port());
    const Case cases[] = {
        {"no path is the root; no protocols, no header", "ws://127.0.0.1:" + port, {}, "/", "", ""},
        {"path and query go as the target", "ws://127.0.0.1:" + port + "/a?b", {}, "/a?b", "", ""},
        {"protocols are joined without blanks; the server's choice is kept",
         "ws://user:secret@127.0.0.1:" + port + "/chat", {"chat", "superchat"}, "/chat", "chat,superchat", "chat"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearLog();
        WebSocket socket;
        Recorder recorder;
        // Without protocols a null pointer is passed instead of an empty list, and the request
        // must then carry no protocol header.
        ASSERT_TRUE(open(socket, recorder, c.url, c.protocols.empty() ? nullptr : &c.protocols));
        const auto handshakes = m_server.handshakes();
        ASSERT_EQ(handshakes.size(), 1u);
        EXPECT_EQ(handshakes[0].target, c.target);
        EXPECT_EQ(handshakes[0].header("sec-websocket-protocol"), c.protocolHeader);
        EXPECT_EQ(socket.getProtocol(), c.selected);
        // The origin uses http although the URL says ws. In the last row the URL contains
        // "user:secret@", and none of it may appear here.
        EXPECT_EQ(handshakes[0].header("origin"), "http://127.0.0.1:" + port) << "never the user part";
        EXPECT_NE(handshakes[0].header("sec-websocket-extensions").find("permessage-deflate"), std::string::npos);
        // A result of 0 means that the header begins with the address; what follows it is left
        // open.
        EXPECT_EQ(handshakes[0].header("host").find("127.0.0.1"), 0u);
    }
}

// A later close, or the director's reset at the game's end, does not report the close again (#179: a socket the server
// had closed ran its close handler a second time at the end).
TEST_F(WebSocketTest, EveryWayAConnectionEndsGivesOneOnClose)
{
    struct Case
    {
        const char* name;
        // Ends the connection from either side. It gets the socket, but the rows that act through
        // the server or the director ignore it.
        std::function<void(WebSocket&)> end;
    };
    const Case cases[] = {
        {"closeAsync", [](WebSocket& s) { s.closeAsync(); }},
        {"close", [](WebSocket& s) { s.close(); }},
        {"the server closes", [this](WebSocket&) { m_server.sendClose(1000); }},
        {"the server drops the connection", [this](WebSocket&) { m_server.dropConnections(); }},
        {"a director reset",
         [](WebSocket&) { Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("director_reset"); }},
    };
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    // The dispatcher belongs to the director and is shared beyond this test, so its setting is
    // noted here and written back after the loop. Events have to be enabled for the reset row to
    // reach the sockets.
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WebSocket socket;
        Recorder recorder;
        ASSERT_TRUE(open(socket, recorder));
        c.end(socket);
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('c') == 1; }));
        // The wait above stops at the first close, so this extra time is what would expose a
        // second one, or a late onError.
        test::pumpFor(20ms);
        EXPECT_EQ(recorder.kinds(), "oc") << "no onError";
        EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
        // Three calls on a socket that has already closed: the send must be dropped, and neither
        // the close nor the reset may add an event. The dropped text is checked for after the
        // loop, where the server must have logged no message from any row.
        socket.send("after the end");
        socket.close();
        dispatcher->dispatchCustomEvent("director_reset");
        test::pumpFor(20ms);
        EXPECT_EQ(recorder.kinds(), "oc");
        ASSERT_TRUE(test::pumpUntil([&] { return m_server.openConnections() == 0; }));
    }
    dispatcher->setEnabled(wasEnabled);
    EXPECT_TRUE(m_server.messages().empty());
}

TEST_F(WebSocketTest, ADirectorResetClosesEverySocketBeforeItReturns)
{
    EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher();
    const bool wasEnabled = dispatcher->isEnabled();
    dispatcher->setEnabled(true);
    WebSocket first;
    WebSocket second;
    Recorder firstRecorder;
    Recorder secondRecorder;
    ASSERT_TRUE(open(first, firstRecorder));
    ASSERT_TRUE(open(second, secondRecorder));
    // Two sockets are open so that a reset handling just one of them would show. The checks follow
    // without pumping, so both onClose calls must happen inside this dispatch.
    dispatcher->dispatchCustomEvent("director_reset");
    EXPECT_EQ(firstRecorder.kinds(), "oc");
    EXPECT_EQ(secondRecorder.kinds(), "oc");
    dispatcher->setEnabled(wasEnabled);
}

TEST_F(WebSocketTest, ConnectionsThatNeverOpenGiveOnErrorThenOnClose)
{
    struct Case
    {
        const char* name;
        std::string url;
        // The HTTP status the server answers the handshake with; 0 lets it accept.
        int refusal;
        const char* logged;
    };
    // The first two rows fail while connecting, the others are turned down for their URL. Both
    // groups must look the same to the delegate and differ only in the logged text.
    const Case cases[] = {
        {"nobody listens", "ws://127.0.0.1:" + std::to_string(test::unusedPort()) + "/", 0, "cannot connect"},
        {"the server refuses the handshake", m_server.url("/"), 403, "cannot connect"},
        {"a port above 65535", "ws://127.0.0.1:70000/", 0, "not a ws or wss URL"},
        {"an empty host", "ws://:80/", 0, "not a ws or wss URL"},
        {"another scheme", "ftp://127.0.0.1/", 0, "not a ws or wss URL"},
        {"no scheme", "127.0.0.1:80/", 0, "not a ws or wss URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.setRefusal(c.refusal);
        // Created anew for each row and before init, so it catches messages logged during init and
        // holds nothing from the row before.
        test::LogCapture log;
        WebSocket socket;
        Recorder recorder;
        // Init returns true even for a URL it cannot use. The failure arrives later through the
        // delegate, as onError followed by onClose.
        ASSERT_TRUE(socket.init(recorder, c.url));
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('c') == 1; }));
        test::pumpFor(20ms);
        EXPECT_EQ(recorder.kinds(), "ec");
        // Closed already: neither a later close nor the director's reset reports it again.
        socket.close();
        Director::getInstance()->getEventDispatcher()->dispatchCustomEvent("director_reset");
        EXPECT_EQ(recorder.kinds(), "ec");
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
        for (const auto& event : recorder.events)
            EXPECT_TRUE(event.onMainThread);
    }
    m_server.setRefusal(0);

    WebSocket socket;
    Recorder recorder;
    // The exception to the rows above: an empty URL is refused by the return value itself.
    EXPECT_FALSE(socket.init(recorder, "")) << "an empty URL";
}

TEST_F(WebSocketTest, SendBeforeOpenIsIgnoredAndCloseBeforeOpenDoesNotWait)
{
    // The server receives the request but leaves it unanswered, which keeps the socket connecting
    // for as long as the test needs.
    m_server.setHoldHandshakes(true);
    test::LogCapture log;
    WebSocket socket;
    Recorder recorder;
    ASSERT_TRUE(socket.init(recorder, m_server.url()));
    socket.send("too early");
    // Waits until the request has reached the server, so the close below hits a handshake in
    // progress and not a connection still to be made.
    ASSERT_TRUE(test::pumpUntil([&] { return m_server.handshakes().size() == 1; }));
    socket.close();
    // One onClose without an onOpen or onError: giving up a pending connection does not count as a
    // failure. It is there as soon as close returns, since nothing was pumped.
    EXPECT_EQ(recorder.kinds(), "c");
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    EXPECT_EQ(log.text().find("did not close within"), std::string::npos) << "the pending connection was ended";
    ASSERT_TRUE(test::pumpUntil([&] { return m_server.openConnections() == 0; }));
    test::pumpFor(20ms);
    EXPECT_EQ(recorder.kinds(), "c");
    // The early text was dropped, not queued: no frame of any kind reached the server.
    EXPECT_TRUE(m_server.frames().empty());

    // A socket that never started has nothing to wait for.
    WebSocket idle;
    idle.close();
    EXPECT_EQ(idle.getReadyState(), WebSocket::State::CLOSED);
}

TEST_F(WebSocketTest, OversizedAndInvalidIncomingMessagesCloseTheConnection)
{
    struct Case
    {
        const char* name;
        std::vector<WebSocketOutgoingFrame> frames;
        // By the WebSocket protocol, 1009 means a message too big to process and 1007 data that
        // does not fit the message's type, such as text that is not UTF-8.
        uint16_t closeCode;
        const char* logged;
    };
    // 600 + 401 = 1001 bytes, one over the limit, while each fragment alone is within it, so the
    // sum has to be checked. In the text rows, C3 needs a continuation byte that 28 is not, C0 AF
    // spells "/" in two bytes, ED A0 80 encodes U+D800, and E2 82 lacks its third byte.
    const Case cases[] = {
        {"over the limit across fragments", {{false, 2, std::string(600, 'a')}, {true, 0, std::string(401, 'b')}},
         1009, "larger than 1000 bytes"},
        {"text that is not UTF-8", {{true, 1, "bad \xC3\x28 text"}}, 1007, "not UTF-8"},
        {"an overlong encoding", {{true, 1, "\xC0\xAF"}}, 1007, "not UTF-8"},
        {"a surrogate", {{true, 1, "\xED\xA0\x80"}}, 1007, "not UTF-8"},
        {"a truncated sequence", {{true, 1, "ok\xE2\x82"}}, 1007, "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.clearLog();
        test::LogCapture log;
        WebSocket socket;
        // Set before the socket is opened, so the limit holds from the first message on.
        socket.setMaxMessageBytes(1000);
        Recorder recorder;
        ASSERT_TRUE(open(socket, recorder));
        // Two messages that must pass first: text with a two-byte and a four-byte character, and a
        // binary message of exactly 1000 bytes, which shows that the limit itself is still
        // allowed.
        m_server.sendFrames({{true, 1, "h\xC3\xA9llo \xF0\x9F\x98\x80"}, {true, 2, std::string(1000, 'z')}});
        m_server.sendFrames(c.frames);
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('c') == 1; }));
        // The two m's are the valid messages; the offending one never reaches the delegate. The
        // connection had opened, so its end is a plain onClose without onError.
        EXPECT_EQ(recorder.kinds(), "ommc") << "valid messages up to the limit still arrive";
        EXPECT_EQ(m_server.closeCodes(), std::vector<uint16_t>{c.closeCode});
        EXPECT_NE(log.text().find(c.logged), std::string::npos) << log.text();
    }
}

TEST_F(WebSocketTest, TheNetworkThreadLivesFromTheFirstInitToTheLastSocket)
{
    // Taken after SetUp has created the director, so the threads started there are part of the
    // baseline and do not disturb the differences below.
    const size_t before = test::processThreadCount();
    {
        // Held by pointer so that it can be destroyed in mid-scope while the second socket lives
        // on.
        auto first = std::make_unique<WebSocket>();
        WebSocket second;
        Recorder firstRecorder;
        Recorder secondRecorder;
        EXPECT_EQ(test::processThreadCount(), before) << "constructing starts nothing";
        ASSERT_TRUE(open(*first, firstRecorder));
        ASSERT_TRUE(open(second, secondRecorder));
        EXPECT_EQ(test::processThreadCount(), before + 1) << "one thread serves every socket";

        // Destroyed while open: its connection ends, nothing more reaches its delegate, the thread stays.
        first->send("queued before the end");
        m_server.sendFrames({{true, 1, "pending for the first"}});
        // A sleep and not a pump: the server's message gets time to arrive, but nothing hands it
        // to the delegate. The socket is then destroyed with that delivery still outstanding.
        std::this_thread::sleep_for(100ms);
        first.reset();
        ASSERT_TRUE(test::pumpUntil([&] { return m_server.openConnections() == 1; }));
        test::pumpFor(20ms);
        // Still just the open: neither the waiting message, nor an echo, nor an onClose for the
        // destroyed socket.
        EXPECT_EQ(firstRecorder.kinds(), "o");
        EXPECT_EQ(test::processThreadCount(), before + 1);

        // Shows that the shared thread is still working and not merely still counted after the
        // first socket's connection was taken down.
        second.send("still served");
        ASSERT_TRUE(test::pumpUntil([&] { return secondRecorder.count('m') >= 1; }));
    }
    EXPECT_EQ(test::processThreadCountAfterJoins(before), before) << "the last socket took the thread with it";

    // Begins a second life of the thread. The echo at the end shows that the new thread carries
    // traffic, beyond raising the count.
    WebSocket again;
    Recorder recorder;
    ASSERT_TRUE(open(again, recorder));
    EXPECT_EQ(test::processThreadCount(), before + 1) << "the next init starts a new one";
    again.send("echo");
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('m') == 1; }));
}

class SecureWebSocketTest : public WebSocketTest
{
protected:
    void SetUp() override
    {
        WebSocketTest::SetUp();
        // Without the generated certificates the rows would fail for the wrong reason, so the test
        // body is not entered.
        ASSERT_TRUE(m_certificates.isReady());
    }
    test::TestCertificates m_certificates;
};

TEST_F(SecureWebSocketTest, OnlyAServerThatChainsToTheCaFileAndNamesTheHostIsTrusted)
{
    struct Case
    {
        const char* name;
        // Picks both the certificate and its matching key from the generated set.
        const char* serverCertificate;
        std::string caFile;
        const char* host;
        bool trusted;
    };
    // The first two rows use one certificate under two names, so it must be valid for both the
    // address and "localhost". The wrong_host row shows that a certificate can be refused although
    // the CA file is the right one.
    const Case cases[] = {
        {"the CA file is the trust store", "server", m_certificates.caPem(), "127.0.0.1", true},
        {"by host name too", "server", m_certificates.caPem(), "localhost", true},
        {"without a CA file the system's authorities do not know the test CA", "server", "", "127.0.0.1", false},
        {"a CA file that is not there leaves the system's authorities", "server",
         m_certificates.folder() + "absent.pem", "127.0.0.1", false},
        {"a certificate for another host is refused", "wrong_host", m_certificates.caPem(), "127.0.0.1", false},
        {"a self-signed certificate is refused", "self_signed", m_certificates.caPem(), "127.0.0.1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts its own server because the certificate differs; the fixture's plain
        // server takes no part in these connections.
        LoopbackWebSocketServer server;
        ASSERT_TRUE(server.useTls(m_certificates.certificate(c.serverCertificate),
                                  m_certificates.key(c.serverCertificate)));
        WebSocket socket;
        Recorder recorder;
        // The host goes into the URL because that is the name the server's certificate is checked
        // against.
        ASSERT_TRUE(socket.init(recorder, server.url("/secure", c.host), nullptr, c.caFile));
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('o') + recorder.count('c') > 0; }));
        // A certificate that is not accepted is reported like any failed connection: onError, then
        // onClose, and never an onOpen.
        EXPECT_EQ(recorder.kinds(), c.trusted ? "o" : "ec");
        if (!c.trusted) {
            // TLS is set up before the HTTP upgrade request is sent, so a client that stops at the
            // certificate has not yet revealed the path or any header.
            EXPECT_TRUE(server.handshakes().empty()) << "a refused server never sees the handshake";
            continue;
        }
        socket.send("over TLS");
        ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('m') == 1; }));
        EXPECT_EQ(recorder.messages()[0].bytes, "over TLS");
        socket.close();
        EXPECT_EQ(recorder.kinds(), "omc");
    }
}

} // namespace
} // namespace gx::network
