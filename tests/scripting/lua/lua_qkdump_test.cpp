// qkdump: report parameters from scripts and an exception report posted to a loopback server.
#include "gx/scripting/lua/lua_qkdump.h"

#include "gx/platform/crash_dump.h"
#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "tests/scripting/lua/lua_test_classes.h"
#include "tests/support/http/loopback_http_server.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

class LuaQkdumpTest : public test::LuaClassTest
{
protected:
    LuaQkdumpTest() : test::LuaClassTest(registerLuaModules) {}

    void SetUp() override
    {
        // CrashDump's parameters and address are reached through static calls and outlive a Lua
        // state, so they are reset before and after each test.
        detail::resetCrashDump();
        test::LuaClassTest::SetUp();
        ASSERT_EQ(run("qkdump = require 'qkdump' return qkdump._VERSION"), "LuaDump 1.0");
    }
    void TearDown() override
    {
        test::LuaClassTest::TearDown();
        detail::resetCrashDump();
    }
};

TEST_F(LuaQkdumpTest, SetUserInfoStoresTextsAndIgnoresOtherCalls)
{
    // Three entries survive: 12 becomes the text "12", the second 'name' replaces the first, and
    // 'cut' ends at its embedded zero. A wrong argument count, a table value or a boolean key
    // stores nothing, and 'url' sets the base address instead of a parameter.
    run("qkdump.setUserInfo('level', 12) qkdump.setUserInfo('name', 'a') qkdump.setUserInfo('name', 'b') "
        "qkdump.setUserInfo('cut', 'x\\0y') qkdump.setUserInfo('alone') qkdump.setUserInfo('k', 'v', 'extra') "
        "qkdump.setUserInfo('table', {}) qkdump.setUserInfo(true, 'v') qkdump.setUserInfo('url', 'http://r.example//')");
    EXPECT_EQ(CrashDump::getUserInfo(), (CrashReportParameters{{"cut", "x"}, {"level", "12"}, {"name", "b"}}));
    // The two trailing slashes are reduced to one.
    EXPECT_EQ(CrashDump::getBaseAddress(), "http://r.example/");
    detail::resetCrashDump();
    // The reset has removed the address, so this sendException has nowhere to post. Each function
    // returns no values at all, not a nil, hence "00".
    EXPECT_EQ(run("return select('#', qkdump.setUserInfo('a', 'b')) .. select('#', qkdump.sendException('m'))"),
              "00");
}

TEST_F(LuaQkdumpTest, SendExceptionPostsTheMessageWithTheParameters)
{
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.isRunning());
    server.setHandler("/r/exception", [](const test::HttpRequest&) { return test::HttpResponse{}; });

    // Before any address nothing is sent; calls of the wrong shape send nothing either.
    run("qkdump.sendException('too early')");
    run(("qkdump.setUserInfo('url', '" + server.url("/r/") + "') qkdump.setUserInfo('patch', 3) "
         "qkdump.sendException() qkdump.sendException({}) qkdump.sendException('a', 'b') "
         "qkdump.sendException('attempt to index nil')")
            .c_str());
    ASSERT_TRUE(server.waitForRequests(1));
    const std::vector<test::HttpRequest> requests = server.requests();
    // Only the last sendException has an address and exactly one text argument, so a second
    // request would mean a malformed call got through.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/r/exception");
    const std::string& body = requests[0].body;
    // In a multipart body a blank line separates a part's headers from its value, so the pattern
    // ties the text to its field name.
    EXPECT_NE(body.find("name=\"exception\"\r\n\r\nattempt to index nil\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"patch\"\r\n\r\n3\r\n"), std::string::npos) << body;
    EXPECT_EQ(body.find("too early"), std::string::npos);
}

} // namespace
} // namespace gx
