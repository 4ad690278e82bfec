// qkrand: the generator's outputs against the standard library's MT19937, and the module's forms, seeds, counts
// and objects.
#include "gx/scripting/lua/lua_qkrand.h"

#include "gx/scripting/lua-bindings/handwritten/lua_module_register.h"
#include "tests/scripting/lua/lua_test_classes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <sstream>
#include <string>

namespace gx {
namespace {

TEST(QkrandGenerator, SeededStatesRunAsTheStandardMersenneTwister)
{
    for (uint32_t seed : {4357u, 0u, 1u, 12345u, 4294967295u}) {
        // The same state words, handed to the standard engine with its next draw regenerating them.
        std::stringstream state;
        // Forcing the lowest bit on makes seeds 0 and 1 equal and keeps every word odd, so none is
        // zero. Each word is the one before times 69069, wrapped to 32 bits: seed 0 starts 1,
        // 69069, 475559465.
        uint32_t x = seed | 1u;
        for (int i = 0; i < 624; ++i, x *= 69069u)
            state << x << ' ';
        // The last number is the read position; 624 lies past the last word, 623, so the engine
        // regenerates before its first output.
        state << 624;
        std::mt19937 reference;
        state >> reference;
        ASSERT_FALSE(state.fail());

        QkrandGenerator generator;
        generator.seed(seed);
        // Three regenerations, so the wrap-around words are read too.
        for (int i = 0; i < 2000; ++i)
            ASSERT_EQ(generator.next(), reference()) << "seed " << seed << ", output " << i;
    }
    QkrandGenerator unseeded;
    // A generator that was never seeded starts as if seeded with 4357; the recorded sequences
    // below begin with the same value.
    EXPECT_EQ(unseeded.next(), 3510405877u);
}

class LuaQkrandTest : public test::LuaClassTest
{
protected:
    LuaQkrandTest() : test::LuaClassTest(registerLuaModules) {}

    void SetUp() override
    {
        test::LuaClassTest::SetUp();
        // raw() recovers the 32-bit output from the fraction: a double holds output / 4294967296
        // exactly, so multiplying back loses nothing, and %.0f prints it without an exponent.
        ASSERT_EQ(run("q = require 'qkrand' "
                      "function draws(n, f) local t = {} for i = 1, n do t[i] = f() end return table.concat(t, ',') end "
                      "function raw() return string.format('%.0f', q.random() * 4294967296) end "
                      "return q._VERSION"),
                  "LuaRandom 2.0");
    }
};

TEST_F(LuaQkrandTest, SeedsAndFormsGiveTheRecordedSequences)
{
    // Seeds are limited to the 32-bit range: -3 acts as 0 and 5e9 as 4294967295. Not-a-number and
    // a table act as 0, and the text '12' as 12.
    const struct
    {
        // The first row must stay first, because it reads the generator before any seeding; the
        // others reseed before they draw.
        const char* code;
        // A draw up to n is the output modulo n, plus one: 3510405877 mod 6 is 1, so random(6)
        // starts with 2. A range with a single value, such as 3 to 3, still uses up a draw, and
        // seeding sets the count back to 0.
        const char* result;
    } cases[] = {
        {"return draws(3, raw)", "3510405877,4290933890,2191955339"},
        {"q.randomseed(4357) return draws(3, raw)", "3510405877,4290933890,2191955339"},
        {"q.randomseed(4357) return q.random()", "0.81733005982824"},
        {"q.randomseed(0) return draws(2, raw)", "3796174982,4182529786"},
        {"q.randomseed(1) return draws(2, raw)", "3796174982,4182529786"},
        {"q.randomseed(4357) return draws(5, function() return q.random(6) end)", "2,3,6,3,5"},
        {"q.randomseed(-3) local a = raw() q.randomseed(0) return tostring(a == raw())", "true"},
        {"q.randomseed(0/0) local a = raw() q.randomseed(0) return tostring(a == raw())", "true"},
        {"q.randomseed(5e9) local a = raw() q.randomseed(4294967295) return tostring(a == raw())", "true"},
        {"q.randomseed('12') local a = raw() q.randomseed(12) return tostring(a == raw())", "true"},
        {"q.randomseed({}) local a = raw() q.randomseed(0) return tostring(a == raw())", "true"},
        // r mod 0 is r: the first output plus one.
        {"q.randomseed(4357) return string.format('%.0f', q.random(0))", "3510405878"},
        {"q.randomseed(4357) return q.random(3, 3) .. ' ' .. q.randomcount()", "3 1"},
        {"q.randomseed(4357) return q.random(1, 6, 99)", "2"},
        {"q.randomseed(4357) local lo, hi = 0, 0 for i = 1, 2000 do local v = q.random(-5, 5) "
         "lo = math.min(lo, v) hi = math.max(hi, v) end return lo .. ' ' .. hi",
         "-5 5"},
        {"q.randomseed(4357) return q.randomcount()", "0"},
        {"q.randomseed(4357) q.random() q.random(10) return q.randomcount()", "2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(run(c.code), c.result) << c.code;
}

// The coroutine gets the second output of seed 4357 and a count of 2, so the draws outside and
// inside advanced one generator.
TEST_F(LuaQkrandTest, CoroutinesDrawFromTheirStatesGenerator)
{
    // The default generator follows the state that opened the module, also inside its coroutines.
    EXPECT_EQ(run("q.randomseed(4357) local first = raw() "
                  "local inside = coroutine.wrap(function() return raw() .. ' ' .. q.randomcount() end)() "
                  "return first .. ' ' .. inside"),
              "3510405877 4290933890 2");
}

TEST_F(LuaQkrandTest, ObjectsHaveTheirOwnStateAndCount)
{
    // Ids rise by one, and the deleted b's id is not handed out again: b, c and d lie 1, 2 and 3
    // above a.
    EXPECT_EQ(run("local a, b, c = q.obj_new(), q.obj_new(), q.obj_new() "
                  "q.obj_delete(b) local d = q.obj_new() "
                  "return (b - a) .. (c - a) .. (d - a)"),
              "123");
    // Seeding the default generator with 1 must not disturb the object, which follows the sequence
    // of 4357. Its fourth output gives 3 for a limit of 6, as in the table above, and its five
    // draws leave the default generator's count at 0.
    EXPECT_EQ(run("local id = q.obj_new() q.randomseed(1) q.obj_randomseed(id, 4357) "
                  "local t = {} for i = 1, 3 do t[i] = string.format('%.0f', q.obj_random(id) * 4294967296) end "
                  "t[4] = q.obj_random(id, 6) t[5] = q.obj_random(id, 3, 3) t[6] = q.obj_randomcount(id) "
                  "t[7] = q.randomcount() return table.concat(t, ',')"),
              "3510405877,4290933890,2191955339,3,3,5,0");
    // A deleted or unknown id yields no values and raises no error, so each select counts 0.
    EXPECT_EQ(run("local id = q.obj_new() q.obj_delete(id) "
                  "return select('#', q.obj_random(id)) .. select('#', q.obj_randomcount(id)) .. "
                  "select('#', q.obj_random(99999999)) .. select('#', q.obj_randomseed(99999999, 1))"),
              "0000");
    // A script id never reaches a state's default generator.
    EXPECT_EQ(run("q.obj_delete(0) q.obj_delete(-1) return select('#', q.random())"), "1");
}

} // namespace
} // namespace gx
