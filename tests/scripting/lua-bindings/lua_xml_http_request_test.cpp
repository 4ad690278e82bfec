// gx.XMLHttpRequest from scripts against a loopback server: requests by method, body and headers with the answers
// read back, status lines, abort, a refused connection, collection, and the binding's bad input.
#include "gx/network/http_client.h"
#include "gx/network/http_request.h"
#include "gx/network/http_response.h"
#include "gx/scripting/lua-bindings/handwritten/lua_network_entries.h"
#include "gx/scripting/lua/lua_script_handler_mgr.h"
#include "gx/scripting/lua/lua_xml_http_request.h"
#include "tests/network/network_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/http/loopback_http_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace gx {
namespace {

using namespace std::chrono_literals;

// Scripts count completions in the global calls, and the tests pump until that count moves,
// because an answer arrives after send has returned. The server belongs to the fixture, so each
// test gets its own handlers and faults.
class LuaXmlHttpRequestTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        // The base goes first because the lines below already use the Lua state.
        LuaBindingTest::SetUp();
        // A fatal failure in SetUp makes the test framework skip the test body, so no test waits
        // for a server that is not there.
        ASSERT_TRUE(m_server.isRunning());
        // The echo answers "<method>|<body>|<X-A header>" and names itself in a header.
        m_server.setHandler("/echo", [](const test::HttpRequest& request) {
            test::HttpResponse response;
            response.headers.push_back({"X-Gx", "echo"});
            response.body = request.method + "|" + request.body + "|" + request.header("x-a");
            return response;
        });
        m_server.setFault("/missing", test::HttpFault::answering(404, "no such page"));
        // The explicit length of 2 is needed: read as a C string, the literal would end at its
        // leading zero byte and the file would be empty.
        m_server.setFile("/bytes", std::string("\0\xff", 2));
        m_server.setFile("/data.json", "{\"a\": 1}");
        // Scripts build their addresses as URL .. 'echo', so the value ends with a slash.
        lua_pushstring(L, m_server.url("/").c_str());
        lua_setglobal(L, "URL");
        run("calls = 0");
    }

    void TearDown() override
    {
        // An object with a finalizer takes two collections: the first runs the finalizer, the
        // second frees the memory.
        run("xhr = nil collectgarbage() collectgarbage()");
        // Requests are ended before the base tear-down because a completion calls a script
        // function, which needs the state.
        network::HttpClient::endRequests();
        LuaBindingTest::TearDown();
    }

    // Goes through the text of outcome, so the script global must hold a number; std::stoi throws
    // on anything else.
    int calls() { return std::stoi(outcome("return calls")); }

    test::LoopbackHttpServer m_server;
};

// Sends one request per row and folds what the script sees into one string. The bars at the end of
// an echo row are the echo's own: a GET without body or X-A header answers 'GET||'. A third part
// is added just when response differs from responseText.
TEST_F(LuaXmlHttpRequestTest, RequestsGoOutAsScriptedAndTheAnswerReadsBack)
{
    struct Row
    {
        const char* setup; // runs after open, before send
        const char* method;
        const char* path;
        const char* body;
        const char* expected; // status readyState statusText | responseText | response
    };
    // A body given to GET or DELETE does not arrive. Lower-case 'put' is recognised, mixed-case
    // 'Post' is not. Setting a request header twice joins the values with a comma. A 404 still
    // delivers its text, but readyState stays at 1 instead of 4. The data.json row sets no
    // responseType: opening a .json address selects 4.
    const Row rows[] = {
        {"", "GET", "echo", "abc", "200 4 200 OK|GET||"},
        {"", "POST", "echo", "abc", "200 4 200 OK|POST|abc|"},
        {"", "put", "echo", "abc", "200 4 200 OK|PUT|abc|"},
        {"", "DELETE", "echo", "abc", "200 4 200 OK|DELETE||"},
        // An unknown method text sends the client's default.
        {"", "Post", "echo", "abc", "200 4 200 OK|GET||"},
        {"xhr:setRequestHeader('X-A', 'a') xhr:setRequestHeader('X-A', 'b')", "GET", "echo", "",
         "200 4 200 OK|GET||a,b"},
        {"", "GET", "missing", "", "404 1 404 Not Found|no such page"},
        {"xhr.responseType = 1", "GET", "bytes", "", "200 4 200 OK|\\0\\255|0,255"},
        {"", "GET", "data.json", "", "200 4 200 OK|{\"a\": 1}|{\"a\": 1} 4"},
    };
    // The value of response before send is expected by the first letter of the path, 'b' for bytes
    // and 'd' for data.json, so a new path starting with either letter is expected to give nil
    // there.
    for (const Row& row : rows) {
        // The counter goes back to 0 in each round; otherwise the wait below would be satisfied by
        // the previous row's completion.
        run("calls = 0\n"
            "xhr = gx.XMLHttpRequest:new()\n"
            "xhr:registerScriptHandler(function(arg) calls = calls + 1 handlerArg = arg end)\n"
            "xhr:open('"
            + std::string(row.method) + "', URL .. '" + row.path + "')\n" + row.setup + "\nbefore = xhr.response\n"
            + "xhr:send('" + row.body + "')");
        ASSERT_TRUE(test::pumpUntil([&] { return calls() == 1; })) << row.path;
        // Zero and 255 bytes are written out as \0 and \255 so that they can be compared as text.
        // Assigning to a single local drops gsub's second result, the replacement count. The ' 4'
        // suffix makes the JSON response differ from the text, which brings it into the result.
        const std::string seen = outcome(
            "local text = xhr.responseText:gsub('%z', '\\\\0'):gsub('\\255', '\\\\255')\n"
            "local response = xhr.response\n"
            "if type(response) == 'table' then response = table.concat(response, ',') end\n"
            "if xhr.responseType == 4 then response = response .. ' 4' end\n"
            "local parts = {xhr.status .. ' ' .. xhr.readyState .. ' ' .. xhr.statusText, text}\n"
            "if response ~= xhr.responseText then parts[#parts + 1] = response end\n"
            "return table.concat(parts, '|')");
        EXPECT_EQ(seen, row.expected) << row.method << " " << row.path;
        EXPECT_EQ(outcome("return handlerArg"), "");
        // Byte arrays and JSON text wait for a completed transfer; text is there from the start.
        EXPECT_EQ(outcome("return tostring(before)"), row.path[0] == 'b' || row.path[0] == 'd' ? "nil" : "");
    }
}

TEST_F(LuaXmlHttpRequestTest, ResponseHeadersAreKeptExactlyAndRequestHeadersEndWithOpen)
{
    // The second open discards the header set after the first, so the echo shows nothing after its
    // last bar.
    run("xhr = gx.XMLHttpRequest:new()\n"
        "xhr:registerScriptHandler(function() calls = calls + 1 end)\n"
        "xhr:open('GET', URL .. 'echo')\n"
        "xhr:setRequestHeader('X-A', 'secret')\n"
        "xhr:open('GET', URL .. 'echo')\n"
        "xhr:send()");
    ASSERT_TRUE(test::pumpUntil([&] { return calls() == 1; }));
    EXPECT_EQ(outcome("return xhr.responseText"), "GET||");
    // The value keeps the blank that follows the colon on the wire, and the name is matched with
    // its case, so 'x-gx' finds nothing.
    EXPECT_EQ(outcome("return xhr:getResponseHeader('X-Gx')"), " echo");
    EXPECT_EQ(outcome("return tostring(xhr:getResponseHeader('x-gx'))"), "nil");
    // The listing puts its own colon and blank before the stored value, which starts with a blank
    // already, hence two.
    EXPECT_NE(outcome("return xhr:getAllResponseHeaders()").find("X-Gx:  echo\n"), std::string::npos);
}

// Hands made-up responses straight to onResponse. Nothing is sent, so the address given to open is
// never contacted.
TEST_F(LuaXmlHttpRequestTest, StatusLinesWithAndWithoutAReasonPhrase)
{
    // The status text is what follows the first blank of the first line: 'HTTP/1.1 201 Created'
    // gives '201 Created'. A trailing blank is dropped, and a line without any blank gives an
    // empty text.
    const struct
    {
        const char* header;
        const char* statusText;
    } rows[] = {
        {"HTTP/1.1 201 Created\nA: b", "201 Created"},
        {"HTTP/1.1 204", "204"},
        {"HTTP/1.1 204 ", "204"},
        {"HTTP/1.1", ""},
        {"", ""},
    };
    for (const auto& row : rows) {
        auto* xhr = new LuaMinXmlHttpRequest();
        xhr->open("GET", "http://127.0.0.1/", true);
        auto* request = new network::HttpRequest();
        auto* response = new network::HttpResponse(request);
        const std::string header = row.header;
        // The header is stored as bare characters with no terminator, and the last row hands over
        // an empty vector, so the parser must go by the size.
        response->setResponseHeader(std::vector<char>(header.begin(), header.end()));
        response->setResponseCode(201);
        xhr->onResponse(response);
        EXPECT_EQ(xhr->statusText(), row.statusText) << row.header;
        // Only a header and a code were set on the response; 201 by itself does not bring the
        // ready state to 4.
        EXPECT_EQ(xhr->readyState(), 1);
        response->release();
        request->release();
        xhr->release();
    }
}

// Abort does not cut the transfer off. The server still receives the request, and the object and
// its handler live until that transfer ends, but the script function is not called.
TEST_F(LuaXmlHttpRequestTest, AbortDropsTheCompletionAndTheObjectIsReleasedAfterIt)
{
    // The server keeps this answer back until releaseAll, so the state between abort and
    // completion can be examined without a race.
    m_server.setFault("/held", test::HttpFault::holding());
    run("xhr = gx.XMLHttpRequest:new()\n"
        "xhr:registerScriptHandler(function() calls = calls + 1 end)\n"
        "xhr:open('GET', URL .. 'held')\n"
        "xhr:send()\n"
        "xhr:abort()");
    // Taken while the script still holds the object. Later the pointer serves just as a lookup key
    // in the handler manager and is not dereferenced, since the object may be gone by then.
    auto* object = global<LuaMinXmlHttpRequest>("xhr");
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(outcome("return xhr.readyState"), "0");
    ASSERT_TRUE(m_server.waitForRequests(1));
    run("xhr = nil collectgarbage() collectgarbage()");
    // The transfer still holds the object, and with it the handler.
    EXPECT_NE(ScriptHandlerMgr::getInstance()->getObjectHandler(
                  object, ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE),
              0);
    m_server.releaseAll();
    // The handler entry disappearing is the sign that the transfer let go of the object, so the
    // call count is read after that point and not too early.
    ASSERT_TRUE(test::pumpUntil([&] {
        return ScriptHandlerMgr::getInstance()->getObjectHandler(
                   object, ScriptHandlerMgr::HandlerType::XMLHTTPREQUEST_READY_STATE_CHANGE)
            == 0;
    }));
    EXPECT_EQ(calls(), 0);
}

// A failed connection still calls the handler once. The script tells it from an answer by the
// status -1 and the ready state 1.
TEST_F(LuaXmlHttpRequestTest, ARefusedConnectionCompletesWithMinusOne)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(test::unusedPort()) + "/";
    run("xhr = gx.XMLHttpRequest:new()\n"
        "xhr:registerScriptHandler(function() calls = calls + 1 end)\n"
        "xhr:open('GET', '"
        + url + "')\nxhr:send()");
    ASSERT_TRUE(test::pumpUntil([&] { return calls() == 1; }));
    EXPECT_EQ(outcome("return xhr.status .. ' ' .. xhr.readyState .. ' [' .. xhr.responseText .. ']'"), "-1 1 []");
}

TEST_F(LuaXmlHttpRequestTest, BadInputRaisesTheBindingsTexts)
{
    // Counts leave out self, so new called with a dot and nothing else gives 0 - 1 = -1. Positions
    // include self, which makes the address argument #3. Numbers are cut to integers: timeout 7.9
    // becomes 7 and responseType 1.5 becomes 1, which with false and the initial readyState and
    // status of 0 reads '7false100'. In the '40' row, opening a .json address chose 4 and the
    // script then set 0.
    const struct
    {
        const char* snippet;
        const char* expected;
    } rows[] = {
        {"gx.XMLHttpRequest.new()", "XMLHttpRequest has wrong number of arguments: -1, was expecting 0 \n"},
        {"gx.XMLHttpRequest:new(1)", "XMLHttpRequest has wrong number of arguments: 1, was expecting 0 \n"},
        {"gx.XMLHttpRequest:new():open('GET')",
         "'open' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2\n"},
        {"gx.XMLHttpRequest:new():open('GET', {})",
         "error in function 'lua_gx_XMLHttpRequest_open'.\n     argument #3 is 'table'; 'string' expected.\n"},
        {"gx.XMLHttpRequest:new():open('GET', 'x', 5)",
         "error in function 'lua_gx_XMLHttpRequest_open'.\n     argument #4 is 'number'; 'boolean' expected.\n"},
        {"gx.XMLHttpRequest:new():setRequestHeader('a')",
         "'setRequestHeader' function of XMLHttpRequest wrong number of arguments: 1, was expecting 2\n"},
        {"gx.XMLHttpRequest:new():getResponseHeader()",
         "'getResponseHeader' function of XMLHttpRequest wrong number of arguments: 0, was expecting 1\n"},
        {"gx.XMLHttpRequest:new():registerScriptHandler(5)",
         "error in function 'lua_gx_XMLHttpRequest_registerScriptHandler'.\n     argument #2 is 'number'; "
         "'[not function]' expected.\n"},
        {"gx.XMLHttpRequest.open(nil, 'GET', 'x')", "invalid 'self' in function 'lua_gx_XMLHttpRequest_open'\n"},
        {"local x = gx.XMLHttpRequest:new() x.timeout = 7.9 x.withCredentials = false x.responseType = 1.5 "
         "return x.timeout .. tostring(x.withCredentials) .. x.responseType .. x.readyState .. x.status",
         "7false100"},
        {"local x = gx.XMLHttpRequest:new() x:open('GET', 'http://h/a.json') local t = x.responseType "
         "x.responseType = 0 return t .. x.responseType .. tostring(x.response)",
         "40"},
        {"return tostring(gx.XMLHttpRequest:new():getResponseHeader('a'))", "nil"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(outcome(row.snippet), row.expected) << row.snippet;
    // The objects made by the rows are finalized here, inside the test, so trouble in a finalizer
    // shows up with this test.
    run("collectgarbage() collectgarbage()");
}

} // namespace
} // namespace gx
