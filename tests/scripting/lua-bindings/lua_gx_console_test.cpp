// gx.Console from scripts: a command written in Lua, typed by a loopback client, runs on the main thread with the
// client's descriptor and its arguments; replies reach the client; bad arguments and departed clients are safe.
#include "gx/files/file_utils.h"
#include "gx/base/scheduler.h"
#include "gx/services/console.h"
#include "gx/director/director.h"
#include "tests/files/file_test_support.h"
#include "tests/scripting/lua-bindings/lua_binding_test.h"
#include "tests/support/base/game_folder.h"
#include "tests/support/console_client.h"
#include "tests/support/scheduler_pump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace gx {
namespace {

using ::testing::HasSubstr;

std::thread::id s_luaThread;

// mark(): records the thread a script runs on.
int mark(lua_State*)
{
    s_luaThread = std::this_thread::get_id();
    return 0;
}

class LuaGxConsoleTest : public test::LuaBindingTest
{
protected:
    void SetUp() override
    {
        LuaBindingTest::SetUp();
        m_writablePath.emplace(m_dir.path());
        m_console = new Console();
        const int fd = test::makeListener(&m_port);
        ASSERT_TRUE(fd >= 0 && m_console->listenOnFileDescriptor(fd));
        m_stack->pushObject(m_console, "gx.Console");
        lua_setglobal(L, "console");
        lua_register(L, "mark", mark);
        s_luaThread = std::thread::id();
    }
    void TearDown() override
    {
        run("console = nil got = nil mark = nil collectgarbage()");
        if (m_console)
            m_console->release();
        m_writablePath.reset();
        LuaBindingTest::TearDown();
    }

    // A client that has read its greeting.
    std::unique_ptr<test::ConsoleClient> connect()
    {
        auto client = std::make_unique<test::ConsoleClient>(m_port);
        EXPECT_TRUE(client->connected());
        EXPECT_EQ(client->read(2), "> ");
        return client;
    }

    // Runs the main thread's queue until the script global `got` is set, bounded.
    bool pumpUntilGot()
    {
        test::Pump pump = test::schedulerPump();
        pump.maxRounds = 2000;
        return test::pumpUntil(pump, [this] { return outcome("return got ~= nil") == "true"; });
    }

    test::TempDir m_dir;
    std::optional<test::ScopedWritablePath> m_writablePath;
    Console* m_console = nullptr;
    int m_port = 0;
};

TEST_F(LuaGxConsoleTest, ALuaCommandRunsOnTheMainThreadAndAnswersItsClient)
{
    EXPECT_EQ(outcome("return rawequal(console:addCommand({name = 'foo', help = 'says hi'}, function(fd, args) "
                      "mark() got = {fd = fd, args = args} console:send(fd, 'hi ' .. args .. '\\n') end), console)"),
              "true");
    auto client = connect();
    client->send("foo a b\n");
    ASSERT_TRUE(pumpUntilGot());
    EXPECT_EQ(s_luaThread, std::this_thread::get_id()) << "the command ran off the main thread";
    EXPECT_EQ(outcome("return type(got.fd) .. ' [' .. got.args .. ']'"), "number [a b]");
    EXPECT_THAT(client->readUntil("hi a b\n"), HasSubstr("hi a b\n"));

    // The same name replaces the command.
    run("got = nil console:addCommand({name = 'foo', help = ''}, function(fd, args) got = 'second ' .. args end)");
    client->send("foo c\n");
    ASSERT_TRUE(pumpUntilGot());
    EXPECT_EQ(outcome("return got"), "second c");
}

TEST_F(LuaGxConsoleTest, BadArgumentsRaiseOrDoNothing)
{
    const struct
    {
        const char* snippet;
        const char* expected;
    } rows[] = {
        {"return console:wait()", "gx.Console:wait has wrong number of arguments: 0, was expecting 1"},
        {"return console:wait(0, 1)", "gx.Console:wait has wrong number of arguments: 2, was expecting 1"},
        {"return console:send(1)", "gx.Console:send has wrong number of arguments: 1, was expecting 2"},
        {"return console:addCommand({name = 'x'})",
         "gx.Console:addCommand has wrong number of arguments: 1, was expecting 2"},
        {"return console:addCommand({name = 'x'}, 'f')", "error in function 'lua_gx_Console_addCommand'."},
        // Failed conversions do nothing and raise nothing.
        {"return console:wait('soon')", "nil"},
        {"return console:wait(0)", "nil"},
        {"return console:send('x', 'text')", "nil"},
        // A map that does not convert leaves the command unregistered and still answers the receiver.
        {"return rawequal(console:addCommand(5, function() got = true end), console)", "true"},
    };
    for (const auto& row : rows)
        EXPECT_THAT(outcome(row.snippet), HasSubstr(row.expected)) << row.snippet;

    auto client = connect();
    client->send("5\n");
    EXPECT_THAT(client->readUntil("> "), HasSubstr("Unknown command 5"));

    // Sending to a descriptor that is not a socket, or to a client that has gone, writes nothing and ends nothing.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_EQ(outcome("console:send(" + std::to_string(pipeEnds[1]) + ", 'secret') return 'alive'"), "alive");
    ::close(pipeEnds[1]);
    char byte = 0;
    EXPECT_EQ(::read(pipeEnds[0], &byte, 1), 0);
    ::close(pipeEnds[0]);
    run("console:addCommand({name = 'late', help = ''}, function(fd) got = fd end)");
    client->send("late\n");
    ASSERT_TRUE(pumpUntilGot());
    client->close();
    EXPECT_EQ(outcome("for i = 1, 50 do console:send(got, string.rep('x', 4096)) end return 'alive'"), "alive");
}

} // namespace
} // namespace gx
