// gx.WebSocket from scripts against a loopback echo server: the create forms and their bad input, text and binary
// messages both ways, the asynchronous close, and collection while messages are on their way.
#include "tests/network/network_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/http/loopback_websocket_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace gx {
namespace {

using namespace std::chrono_literals;

class LuaWebSocketTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        ASSERT_TRUE(m_server.isRunning());
        lua_pushstring(L, m_server.url("/").c_str());
        lua_setglobal(L, "URL");
        // Each report is recorded as "<kind>:<argument>", a table argument as its numbers joined by ",".
        run("events = {}\n"
            "function watch(ws)\n"
            "  for kind = 0, 3 do\n"
            "    ws:registerScriptHandler(function(arg)\n"
            "      if type(arg) == 'table' then arg = '{' .. table.concat(arg, ',') .. '}' end\n"
            "      events[#events + 1] = kind .. ':' .. arg:gsub('%z', '\\\\0')\n"
            "    end, kind)\n"
            "  end\n"
            "end");
    }

    void TearDown() override
    {
        run("ws = nil collectgarbage() collectgarbage()");
        LuaBindingTest::TearDown();
    }

    std::string events() { return outcome("return table.concat(events, ' ')"); }
    bool waitForEvents(const std::string& expected)
    {
        // Generous: under ThreadSanitizer on a loaded two-core machine an open alone has taken seconds.
        return test::pumpUntil([&] { return events() == expected; }, 20s);
    }

    test::LoopbackWebSocketServer m_server;
};

TEST_F(LuaWebSocketTest, MessagesGoBothWaysAndTheCloseReportsLater)
{
    run("ws = gx.WebSocket:create(URL) watch(ws)");
    ASSERT_TRUE(waitForEvents("0:")) << events();
    EXPECT_EQ(outcome("return ws:getReadyState()"), "1");
    run("ws:sendString('hi') ws:sendString('a\\0b')");
    ASSERT_TRUE(waitForEvents("0: 1:hi 1:{97,0,98}")) << events();
    const auto messages = m_server.messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_FALSE(messages[0].binary);
    EXPECT_TRUE(messages[1].binary);
    EXPECT_EQ(messages[1].bytes, std::string("a\0b", 3));

    m_server.sendFrames({{true, 2, std::string("\x01\x00\xff", 3)}, {true, 1, std::string("t\0x", 3)}});
    ASSERT_TRUE(waitForEvents("0: 1:hi 1:{97,0,98} 1:{1,0,255} 1:t\\0x")) << events();

    run("ws:close() closedAtOnce = #events");
    EXPECT_EQ(outcome("return closedAtOnce"), "5");
    ASSERT_TRUE(waitForEvents("0: 1:hi 1:{97,0,98} 1:{1,0,255} 1:t\\0x 2:")) << events();
    EXPECT_EQ(outcome("return ws.url"), m_server.url("/"));
}

TEST_F(LuaWebSocketTest, CreateFormsPassProtocolsAndHandlersGoByKind)
{
    run("ws = gx.WebSocket:create(URL, {'p1', 'p2'}) watch(ws)");
    ASSERT_TRUE(waitForEvents("0:")) << events();
    EXPECT_EQ(outcome("return ws.protocol"), "p1");
    run("ws2 = gx.WebSocket:createByAProtocol(URL, 'only')");
    ASSERT_TRUE(test::pumpUntil([&] { return m_server.handshakes().size() == 2; }, 5s));
    // An array's strings in order; an element that is no string is left out with a log line.
    test::LogCapture log;
    run("local a = GXArray:create()\n"
        "a:addObject(GXString:create('a')) a:addObject(gx.Node:create()) a:addObject(GXString:create('b'))\n"
        "ws3 = gx.WebSocket:createByProtocolArray(URL, a)");
    ASSERT_TRUE(test::pumpUntil([&] { return m_server.handshakes().size() == 3; }, 5s));
    EXPECT_NE(log.text().find("createByProtocolArray: element 1 is not a string"), std::string::npos) << log.text();
    const auto handshakes = m_server.handshakes();
    EXPECT_EQ(handshakes[0].header("sec-websocket-protocol"), "p1,p2");
    EXPECT_EQ(handshakes[1].header("sec-websocket-protocol"), "only");
    EXPECT_EQ(handshakes[2].header("sec-websocket-protocol"), "a,b");
    // A second handler of a kind replaces the first; unregistering silences the kind; kind 5 is never called.
    run("events = {}\n"
        "ws:registerScriptHandler(function(arg) events[#events + 1] = 'new:' .. arg end, 1)\n"
        "ws:registerScriptHandler(function() events[#events + 1] = 'never' end, 5)\n"
        "ws:unregisterScriptHandler(2)\n"
        "ws:sendString('x')");
    ASSERT_TRUE(waitForEvents("new:x")) << events();
    run("ws:close()");
    ASSERT_TRUE(test::pumpUntil([&] { return outcome("return ws:getReadyState()") == "3"; }, 5s));
    test::pumpFor(50ms);
    EXPECT_EQ(events(), "new:x");
    run("ws2 = nil ws3 = nil");
}

TEST_F(LuaWebSocketTest, BadInputRaisesItsTexts)
{
    const struct
    {
        const char* snippet;
        const char* expected;
    } rows[] = {
        {"gx.WebSocket:create(URL, true)",
         "The second parameter should be a table contains protocols of string type or a string indicates ca "
         "certificate path!"},
        {"gx.WebSocket:create()", "error in function 'create'.\n     argument #2 is '[no object]'; 'string' expected.\n"},
        {"gx.WebSocket:create({})", "error in function 'create'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"gx.WebSocket:create(URL, 'ca.pem', 5)",
         "error in function 'create'.\n     argument #3 is 'string'; 'table' expected.\n"},
        {"gx.WebSocket:createByAProtocol(URL)",
         "error in function 'createByAProtocol'.\n     argument #3 is '[no object]'; 'string' expected.\n"},
        {"gx.WebSocket:createByProtocolArray(URL, {})",
         "error in function 'createByProtocolArray'.\n     argument #3 is 'table'; 'GXArray' expected.\n"},
        {"gx.WebSocket:createByProtocolArray(URL, 5)",
         "error in function 'createByProtocolArray'.\n     argument #3 is 'number'; 'GXArray' expected.\n"},
        {"gx.WebSocket:createByProtocolArray(URL, GXArray:create(), 1)",
         "error in function 'createByProtocolArray'.\n     argument #4 is 'number'; '[no object]' expected.\n"},
        {"gx.WebSocket:createByProtocolArray({}, GXArray:create())",
         "error in function 'createByProtocolArray'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"gx.WebSocket.getReadyState({})",
         "error in function 'getReadyState'.\n     argument #1 is 'table'; 'gx.WebSocket' expected.\n"},
        {"gx.WebSocket.close({})",
         "error in function 'getReadyState'.\n     argument #1 is 'table'; 'gx.WebSocket' expected.\n"},
        {"local ws = gx.WebSocket:create(URL) ws:sendString({})",
         "error in function 'sendString'.\n     argument #2 is 'table'; 'string' expected.\n"},
        {"local ws = gx.WebSocket:create(URL) ws:registerScriptHandler(5, 0)",
         "error in function 'registerScriptHandler'.\n     argument #2 is 'number'; '[not function]' expected.\n"},
        {"local ws = gx.WebSocket:create(URL) ws:sendString(nil) return ws:getReadyState()", "0"},
        // A nil url or protocol reads as empty: the socket exists and reports its failure later.
        {"return tolua.type(gx.WebSocket:createByAProtocol(nil, nil))", "gx.WebSocket"},
        {"return gx.WebSocket:createByAProtocol(URL, nil).protocol", ""},
        // A kind past what the handler registry holds must not wrap around into another type.
        {"local ws = gx.WebSocket:create(URL) ws:registerScriptHandler(function() end, 2^31)",
         "gx.WebSocket: the handler kind 2147483648 is out of range"},
        {"local ws = gx.WebSocket:create(URL) ws:unregisterScriptHandler(-17)",
         "gx.WebSocket: the handler kind -17 is out of range"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    run("collectgarbage() collectgarbage()");
}

TEST_F(LuaWebSocketTest, CollectingTheSocketWhileMessagesArriveIsSafe)
{
    // Held until it opens: the polling runs Lua, whose collector would otherwise take a slow socket before its open.
    run("ws = gx.WebSocket:create(URL) watch(ws) ws:sendString('one')");
    ASSERT_TRUE(waitForEvents("0:")) << events();
    run("ws = nil");
    std::vector<test::WebSocketOutgoingFrame> frames(50, test::WebSocketOutgoingFrame{true, 2, "abc"});
    m_server.sendFrames(frames);
    run("collectgarbage() collectgarbage()");
    test::pumpFor(100ms);
    run("events = {}");
    m_server.sendFrames(frames);
    test::pumpFor(100ms);
    EXPECT_EQ(events(), "");
}

} // namespace
} // namespace gx
