// lz4: bounds, round trips, FFI buffers framed in place, and sizes from scripts that do not match their data.
#include "gx/scripting/lua/lua_lz4.h"

#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "tests/scripting/lua/lua_test_classes.h"

#include <lua.hpp>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

class LuaLz4Test : public test::LuaClassTest
{
protected:
    LuaLz4Test() : test::LuaClassTest(registerLuaModules) {}

    void SetUp() override
    {
        test::LuaClassTest::SetUp();
        // The game's state opens no FFI; a host that gives it to scripts gets compress_ffi.
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "preload");
        lua_pushcfunction(L, luaopen_ffi);
        lua_setfield(L, -2, "ffi");
        lua_pop(L, 2);
        ASSERT_EQ(run("lz4 = require 'lz4' ffi = require 'ffi' "
                      "function sample(n) local t = {} for i = 1, n do t[i] = string.char((i * 7919) % 13 == 0 and 0 "
                      "or (i * 31) % 251) end return table.concat(t) end "
                      "return lz4._VERSION"),
                  "LuaLZ4 1.0");
    }
};

TEST_F(LuaLz4Test, CompressBound)
{
    const struct
    {
        const char* size;
        const char* bound;
    } cases[] = {
        {"0", "16"},          {"100", "116"}, {"255", "272"}, {"2113929216", "2122219150"}, {"2113929217", "0"},
        {"-1", "0"},          {"'100'", "116"}, {"{}", "16"}, {"1e300", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run((std::string("return string.format('%.0f', lz4.compressBound(") + c.size + "))").c_str()),
                  c.bound)
            << c.size;
}

TEST_F(LuaLz4Test, RoundTripsWithZeroBytes)
{
    EXPECT_EQ(run("local results = {} for _, n in ipairs({1, 15, 100, 4096, 70000}) do "
                  "local s = sample(n) local c = lz4.compress(s, #s) "
                  "results[#results + 1] = tostring(lz4.decompress(#s, c, #c) == s) end "
                  "return table.concat(results, ' ')"),
              "true true true true true");
    // Only the given number of bytes is compressed; a larger room than needed still gives the data.
    EXPECT_EQ(run("local s = sample(300) local c = lz4.compress(s, 100) "
                  "return tostring(lz4.decompress(100, c, #c) == s:sub(1, 100)) .. ' ' .. "
                  "tostring(lz4.decompress(200e6, c, #c) == s:sub(1, 100))"),
              "true true");
    EXPECT_EQ(run("return #lz4.compress('', 0) .. ' ' .. #lz4.compress('abc', -5)"), "1 0");
}

TEST_F(LuaLz4Test, SizesThatDoNotMatchTheDataGiveNil)
{
    run("s = sample(1000) c = lz4.compress(s, #s)");
    const char* cases[] = {
        "lz4.compress(s, #s + 1)",
        "lz4.compress(nil, 10)",
        "lz4.compress({}, 1)",
        "lz4.decompress(#s - 1, c, #c)",
        "lz4.decompress(#s, c, #c + 1)",
        "lz4.decompress(#s, c, -1)",
        "lz4.decompress(#s, c, 1e12)",
        "lz4.decompress(-1, c, #c)",
        "lz4.decompress(0, c, #c)",
        "lz4.decompress(3e9, c, #c)",
        "lz4.decompress(268435457, c, #c)",
        "lz4.decompress(#s, nil, 10)",
        "lz4.decompress(#s, '\\255\\255\\255\\255', 4)",
        "lz4.decompress(#s, c:sub(1, #c - 3), #c - 3)",
    };
    for (const char* call : cases)
        EXPECT_EQ(run((std::string("local r = ") + call + " return select('#', r) .. type(r)").c_str()), "1nil")
            << call;
}

TEST_F(LuaLz4Test, CompressFfiWritesTheFramedBlockBack)
{
    EXPECT_EQ(run("local buf = ffi.new('uint8_t[100]') "
                  "local n = lz4.compress_ffi(ffi.cast('uint8_t *', buf), 100) "
                  "local size = buf[0] + buf[1] * 256 + buf[2] * 65536 + buf[3] * 16777216 "
                  "local block = ffi.string(buf + 4, n - 4) "
                  "return type(n) .. ' ' .. size .. ' ' .. tostring(lz4.decompress(100, block, #block) == "
                  "string.rep('\\0', 100))"),
              "number 100 true");
    EXPECT_EQ(run("local buf = ffi.new('uint8_t[4]', 1, 2, 3, 4) "
                  "local r = lz4.compress_ffi(ffi.cast('const char *', buf), 4) "
                  "return type(r) .. ' ' .. r:byte(1) .. r:byte(2) .. r:byte(3) .. r:byte(4) .. ' ' .. "
                  "tostring(lz4.decompress(4, r:sub(5), #r - 4) == '\\1\\2\\3\\4') .. ' ' .. buf[0]"),
              "string 4000 true 1");
    // Only pointers carry an address: an array's own bytes, or a number, never become one.
    EXPECT_EQ(run("local buf = ffi.new('uint8_t[16]') "
                  "return tostring(lz4.compress_ffi(buf, 16)) .. ' ' .. tostring(lz4.compress_ffi(12, 16)) .. ' ' .. "
                  "tostring(lz4.compress_ffi(ffi.cast('uint8_t *', buf), -1))"),
              "nil nil nil");
}

} // namespace
} // namespace gx
