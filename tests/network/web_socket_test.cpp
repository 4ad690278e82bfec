// WebSocket against the loopback WebSocket server: opening, echoes, the pieces outgoing messages are cut into,
// reassembly, the ways a connection ends, TLS, and the network thread's life.
#include "gx/network/web_socket.h"

#include "gx/events/event_dispatcher.h"
#include "gx/runtime/director.h"
#include "tests/network/network_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/loopback_websocket_server.h"
#include "tests/support/http/test_certificates.h"

#include <gtest/gtest.h>

#include <dirent.h>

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
    struct Event
    {
        char kind = 0; // 'o'pen, 'm'essage, 'c'lose, 'e'rror
        std::string bytes;
        int64_t length = 0;
        bool binary = false;
        char after = 1; // the byte after a message's counted bytes
        bool onMainThread = false;
    };

    void onOpen(WebSocket*) override { add('o'); }
    void onMessage(WebSocket*, const WebSocket::Payload& data) override
    {
        Event& event = add('m');
        event.bytes.assign(data.bytes, static_cast<size_t>(data.length));
        event.length = data.length;
        event.binary = data.isBinary;
        if (!data.isBinary)
            event.after = data.bytes[data.length];
    }
    void onClose(WebSocket*) override { add('c'); }
    void onError(WebSocket*, const WebSocket::ErrorCode& error) override
    {
        EXPECT_EQ(error, WebSocket::ErrorCode::CONNECT_FAILED);
        add('e');
    }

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
    std::vector<Event> messages() const
    {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.kind == 'm')
                found.push_back(e);
        return found;
    }

    std::vector<Event> events;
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
    void SetUp() override { ASSERT_TRUE(m_server.isRunning()); }

    // A socket opened on the server, with its recorder.
    bool open(WebSocket& socket, Recorder& recorder, const std::string& url = std::string(),
              const std::vector<std::string>* protocols = nullptr)
    {
        if (!socket.init(recorder, url.empty() ? m_server.url() : url, protocols))
            return false;
        return test::pumpUntil([&] { return recorder.count('o') + recorder.count('c') > 0; }) &&
               recorder.kinds() == "o";
    }

    LoopbackWebSocketServer m_server;
};

TEST_F(WebSocketTest, OpensEchoesTextAndBinaryAndClosesOnRequest)
{
    WebSocket socket;
    Recorder recorder;
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CONNECTING);
    ASSERT_TRUE(open(socket, recorder));
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::OPEN);

    socket.send("hello");
    const unsigned char binary[] = {0, 1, 2, 0, 255};
    socket.send(binary, sizeof(binary));
    ASSERT_TRUE(test::pumpUntil([&] { return recorder.count('m') == 2; }));
    const auto messages = recorder.messages();
    EXPECT_EQ(messages[0].bytes, "hello");
    EXPECT_FALSE(messages[0].binary);
    EXPECT_EQ(messages[0].after, '\0') << "a zero byte follows a text message, outside its length";
    EXPECT_EQ(messages[1].bytes, std::string("\0\1\2\0\xff", 5));
    EXPECT_TRUE(messages[1].binary);
    for (const auto& event : recorder.events)
        EXPECT_TRUE(event.onMainThread);

    socket.close();
    EXPECT_EQ(recorder.kinds(), "ommc") << "close returns after onClose";
    EXPECT_EQ(socket.getReadyState(), WebSocket::State::CLOSED);
    socket.close();
    socket.closeAsync();
    test::pumpFor(50ms);
    EXPECT_EQ(recorder.kinds(), "ommc") << "one close request per socket";
    ASSERT_TRUE(test::pumpUntil([&] { return m_server.openConnections() == 0; }));
}

} // namespace
} // namespace gx::network
