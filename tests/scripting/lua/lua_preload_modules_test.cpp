/*
 * Checks, on a bare LuaStack, that register_preload_modules fills package.preload with the socket
 * and mime modules and that scripts can require them without files. The fixture registers the
 * modules before each test, and run() executes a chunk and gives its first result back as text, so
 * the tests compare strings. One test walks the preload table and compares it with
 * luaPreloadModules; the other loads the modules and sends bytes over a loopback connection whose
 * server end is plain POSIX sockets. Tests must leave the Lua stack empty, since TearDown checks
 * its height.
 */
#include "gx/scripting/lua/lua_preload_modules.h"

#include "gx/base/autorelease_pool.h"
#include "gx/scripting/lua/lua_stack.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <set>
#include <string>

namespace gx {
namespace {

class LuaPreloadModulesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_stack = LuaStack::create();
        ASSERT_NE(m_stack, nullptr);
        m_stack->retain();
        L = m_stack->getLuaState();
        // The return value is 1 although nothing stays on the Lua stack, so both are checked.
        EXPECT_EQ(register_preload_modules(L), 1);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(lua_gettop(L), 0);
        m_stack->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Runs a chunk; its first result as text, or the error message.
    std::string run(const std::string& code)
    {
        // One result is requested, so a chunk without a return gives "nil". Numbers count as
        // strings here, but a boolean gives only its type name, which is why the scripts wrap
        // comparisons in tostring.
        std::string text;
        if (luaL_loadstring(L, code.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0)
            text = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        else
            text = lua_tostring(L, -1);
        lua_settop(L, 0);
        return text;
    }

    LuaStack* m_stack = nullptr;
    lua_State* L = nullptr;
};

TEST_F(LuaPreloadModulesTest, PreloadHoldsTheCoresAndTheSocketModules)
{
    std::set<std::string> names;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    // Only the value is popped, because lua_next needs the key on top to find the next entry.
    for (lua_pushnil(L); lua_next(L, -2); lua_pop(L, 1)) {
        EXPECT_TRUE(lua_isfunction(L, -1)) << lua_tostring(L, -2);
        names.insert(lua_tostring(L, -2));
    }
    lua_pop(L, 2);
    // LuaJIT's own entries (jit.util, table.new, ...) stay beside ours.
    for (const char* name : {"socket.core", "mime.core", "ltn12", "mime", "socket.ftp", "socket.headers",
                             "socket.http", "socket.mbox", "socket.smtp", "socket.tp", "socket.url", "socket"})
        EXPECT_EQ(names.count(name), 1u) << name;
    // Rows whose opener is not built are left out, not stored as nil-returning stand-ins.
    size_t count = 0;
    const LuaPreloadModule* modules = luaPreloadModules(&count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(names.count(modules[i].name), modules[i].opener ? 1u : 0u) << modules[i].name;
}

TEST_F(LuaPreloadModulesTest, ModulesLoadWithoutFilesAndTalkTcp)
{
    // package.path is empty: only the preload table can answer these.
    EXPECT_EQ(run("return package.path"), "");
    EXPECT_EQ(run("return type(require('socket.http').request) .. type(require('socket.smtp').send) .. "
                  "type(require('socket.ftp').get) .. type(require('socket.mbox').parse)"),
              "functionfunctionfunctionfunction");
    // Three bytes fill four digits without padding: 67 78 21 in hex splits into 25, 55, 32 and 33,
    // which are Z, 3, g and h.
    EXPECT_EQ(run("return require('mime').b64('gx!')"), "Z3gh");
    EXPECT_EQ(run("return require('socket.url').escape('a b')"), "a%20b");
    EXPECT_EQ(run("return tostring(require('socket') == require('socket'))"), "true");

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero, so the kernel picks a free one, which getsockname reads back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    // The backlog takes the connection before accept runs, so one thread is enough.
    EXPECT_EQ(run("local socket = require 'socket' "
                  "local c = assert(socket.connect('127.0.0.1', " +
                  std::to_string(port) +
                  ")) "
                  "assert(c:send('ping\\n')) c:close() return 'sent'"),
              "sent");
    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    char buffer[16] = {};
    // MSG_WAITALL asks for 15 bytes, so the call returns 5 only because the client has closed. The
    // last byte stays zero and ends the string.
    EXPECT_EQ(::recv(peer, buffer, sizeof buffer - 1, MSG_WAITALL), 5);
    EXPECT_STREQ(buffer, "ping\n");
    ::close(peer);
    ::close(listener);
}

} // namespace
} // namespace gx
