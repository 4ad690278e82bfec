// qkasync over loopback LuaSocket sockets: results on the main thread, timeouts, busy selectors, buffered data,
// bad arguments, and a selection that outlives its Lua state.
#include "gx/scripting/lua/lua_qkasync.h"

#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "tests/scripting/lua/lua_test_classes.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/pump_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace gx {
namespace {

using namespace std::chrono_literals;

// A connected pair (client, peer) and a recorder: done(...) stores a description of the callback's arguments in
// `result` and the thread check in `onMain`.
constexpr const char kSockets[] = R"(
qkasync = require 'qkasync'
local socket = require 'socket'
local server = assert(socket.bind('127.0.0.1', 0))
local _, port = server:getsockname()
client = assert(socket.connect('127.0.0.1', port))
peer = assert(server:accept())
server:close()
names = {}
names[client] = 'client'
names[peer] = 'peer'
local function describe(t)
    if t == nil then return 'nil' end
    local parts = {}
    for i, s in ipairs(t) do parts[i] = (names[s] or '?') .. '@' .. tostring(t[s]) end
    return '{' .. table.concat(parts, ',') .. '}'
end
function done(r, w, e)
    result = describe(r) .. ' ' .. describe(w) .. ' ' .. tostring(e)
end
)";

// Selections answer through the scheduler's queue, so a test starts one, pumps, and only then
// reads the global `result` that done() wrote. The sockets and done() come from kSockets, which
// SetUp runs in each test's own state.
class LuaQkasyncTest : public test::LuaClassTest
{
protected:
    LuaQkasyncTest() : test::LuaClassTest(registerLuaModules) {}

    void SetUp() override
    {
        m_scheduler = Director::getInstance()->getScheduler();
        ASSERT_NE(m_scheduler, nullptr);
        test::LuaClassTest::SetUp();
        // kSockets returns no value, which run() reports as the text "nil".
        ASSERT_EQ(run(kSockets), "nil");
    }
    void TearDown() override
    {
        // TearDown also runs after a SetUp that stopped early, when client may still be nil.
        run("if client then client:close() peer:close() end");
        test::LuaClassTest::TearDown();
    }

    // Runs the main thread's queue until the condition holds; false after the cap.
    bool pumpUntil(const std::function<bool()>& condition)
    {
        // The zero time step runs queued functions without advancing timers. The cap of 20 seconds
        // leaves room for the longest selection timeout used here, 5 seconds.
        return test::pumpUntil(test::Pump{[this] { m_scheduler->update(0.0f); }, 20000ms, 5ms}, condition);
    }

    std::string result() { return run("return result"); }
    // done() joins three texts, so even a timeout gives "nil nil timeout" and never a plain "nil".
    bool hasResult() { return result() != "nil"; }

    Scheduler* m_scheduler = nullptr;
};

TEST_F(LuaQkasyncTest, ReadyAndTimedOutSelectionsCallBackOnTheMainThread)
{
    const struct
    {
        const char* name;
        // Starts the selection and returns whether select handed back the selector itself, its
        // answer when the callback is still to come.
        const char* select;
        // The readable list, the writable list and the error. "{peer@1}" is a list whose first
        // entry is peer and which also maps peer back to 1, so both directions of the table are
        // checked.
        const char* expected;
    } cases[] = {
        {"readable", "client:send('x') return tostring(qkasync.select(sel, {client, peer}, nil, 5, done) == sel)",
         "{peer@1} {} nil"},
        {"writable", "return tostring(qkasync.select(sel, nil, {client}, 5, done) == sel)", "{} {client@1} nil"},
        {"both", "peer:send('y') return tostring(qkasync.select(sel, {client}, {peer}, '5', done) == sel)",
         "{client@1} {peer@1} nil"},
        {"nothing to wait on", "return tostring(qkasync.select(sel, nil, nil, 0.5, done) == sel)", "nil nil timeout"},
        {"entries without a descriptor are skipped",
         "return tostring(qkasync.select(sel, {{}, {getfd = function() return 'x' end}}, nil, 0.2, done) == sel)",
         "nil nil timeout"},
    };
    // One selector serves all rows, so each row also needs the one before to have left it idle.
    run("sel = qkasync.new_selector()");
    for (const auto& c : cases) {
        // Bytes sent by earlier rows are read away first, as a leftover byte would make its socket
        // readable again. The zero timeout turns select into a poll, and the loop ends when
        // neither socket has data.
        run("result = nil client:settimeout(5) peer:settimeout(5) "
            "while true do local ready = require('socket').select({client, peer}, nil, 0) "
            "if #ready == 0 then break end for _, s in ipairs(ready) do s:receive(1) end end");
        EXPECT_EQ(run(c.select), "true") << c.name;
        // Nothing arrives before the main thread runs its queue.
        EXPECT_EQ(result(), "nil") << c.name;
        ASSERT_TRUE(pumpUntil([&] { return hasResult(); })) << c.name;
        EXPECT_EQ(result(), c.expected) << c.name;
    }
}

TEST_F(LuaQkasyncTest, BufferedDataCallsBackAtOnce)
{
    // Reading 'line' leaves 'rest' in LuaSocket's own buffer, where the system's select cannot see
    // it. The selection therefore answers from that buffer: done() has already run when select
    // returns, and the value returned is an empty table instead of the selector, hence "table nil"
    // before the recorded result.
    EXPECT_EQ(run("client:send('line\\nrest') peer:settimeout(5) assert(peer:receive('*l') == 'line') "
                  "sel = qkasync.new_selector() "
                  "local r = qkasync.select(sel, {peer}, nil, 5, done) "
                  "return type(r) .. ' ' .. tostring(next(r)) .. ' ' .. result"),
              "table nil {peer@1} nil nil");
    // The selector did not become busy: it takes the next selection.
    EXPECT_EQ(run("result = nil return tostring(qkasync.select(sel, nil, {client}, 5, done) == sel)"), "true");
    ASSERT_TRUE(pumpUntil([&] { return hasResult(); }));
    // An answer through the queue has an empty table for the side with nothing ready, where the
    // immediate answer above had nil.
    EXPECT_EQ(result(), "{} {client@1} nil");
}

TEST_F(LuaQkasyncTest, ASecondSelectionOnABusySelectorFails)
{
    // Nothing has been sent to peer yet, so the first selection is still waiting when the second
    // is tried.
    EXPECT_EQ(run("sel = qkasync.new_selector() qkasync.select(sel, {peer}, nil, 5, done) "
                  "local ok, message = pcall(qkasync.select, sel, nil, {client}, 5, function() result = 'wrong' end) "
                  "return message"),
              "_select running\n");
    // This byte ends the first selection. Had the refused call replaced its callback, result would
    // read 'wrong'.
    run("client:send('z')");
    ASSERT_TRUE(pumpUntil([&] { return hasResult(); }));
    EXPECT_EQ(result(), "{peer@1} {} nil");
    // Done: the callback's id is released and the selector is idle again.
    EXPECT_EQ(run("local n = 0 for _ in pairs(debug.getregistry().toluafix_refid_function_mapping) do n = n + 1 end "
                  "return n"),
              "0");
    EXPECT_EQ(run("result = nil return tostring(qkasync.select(sel, nil, {client}, 5, done) == sel)"), "true");
    ASSERT_TRUE(pumpUntil([&] { return hasResult(); }));
}

TEST_F(LuaQkasyncTest, BadArgumentsRaiseErrors)
{
    run("sel = qkasync.new_selector() function try(...) local ok, message = pcall(qkasync.select, ...) "
        "return tostring(ok) .. ' ' .. tostring(message) end");
    // Of the descriptor rows, 1024 is the first value that does not fit Linux's fd_set, which
    // holds 0 to 1023, and 5e9 is beyond a 32-bit int.
    const struct
    {
        const char* call;
        const char* message;
    } cases[] = {
        {"try(sel, nil, nil, 1)", "_select has wrong number of arguments: 4, was expecting 5 \n"},
        {"try(sel, nil, nil, 1, done, 6)", "_select has wrong number of arguments: 6, was expecting 5 \n"},
        // Only selectors made by new_selector are written to.
        {"try(peer, nil, nil, 1, done)", "error in function '_select'.\n     argument #1 is '"},
        {"try(12, nil, nil, 1, done)", "error in function '_select'."},
        {"try(sel, nil, nil, 'soon', done)", "error in function '_select'.\n     argument #4 is 'string'"},
        {"try(sel, 5, nil, 1, done)", "bad argument #2"},
        {"try(sel, nil, 'list', 1, done)", "(table expected, got string)"},
        {"try(sel, {{getfd = function() return 1024 end}}, nil, 1, done)", "descriptor too large for set size"},
        {"try(sel, nil, {{getfd = function() return 5e9 end}}, 1, done)", "descriptor too large for set size"},
    };
    for (const auto& c : cases) {
        const std::string message = run((std::string("return ") + c.call).c_str());
        // With position 0, rfind can match only at the very start, so this is a prefix test.
        EXPECT_EQ(message.rfind("false ", 0), 0u) << c.call << ": " << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << c.call << ": " << message;
    }
    // None of them left the selector busy.
    EXPECT_EQ(run("result = nil return tostring(qkasync.select(sel, nil, nil, 0, done) == sel)"), "true");
    ASSERT_TRUE(pumpUntil([&] { return hasResult(); }));
    EXPECT_EQ(result(), "nil nil timeout");
}

TEST_F(LuaQkasyncTest, ASelectionFinishingAfterTheStateIsReplacedIsDropped)
{
    test::LogCapture log;
    EXPECT_EQ(run("sel = qkasync.new_selector() return tostring(qkasync.select(sel, nil, nil, 0.2, done) == sel)"),
              "true");
    // The state is replaced while the 0.2 second selection is still waiting, so its answer arrives
    // for a state that is gone.
    installEngine();
    ASSERT_TRUE(pumpUntil([&] { return log.text().find("qkasync:") != std::string::npos; }));
    EXPECT_NE(log.text().find("after its Lua state was replaced"), std::string::npos) << log.text();
    EXPECT_EQ(lua_gettop(L), 0);
    // This reads the new state, where kSockets has not run; a value here would mean the old
    // callback's result had leaked into it.
    EXPECT_EQ(result(), "nil");
}

} // namespace
} // namespace gx
