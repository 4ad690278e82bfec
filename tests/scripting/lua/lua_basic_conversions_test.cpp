/*
 * Checks the conversions between Lua values and engine values in both directions, from plain
 * numbers and records to nested values, lists and engine objects. Most tests are tables of Lua
 * expressions: one is evaluated onto the stack, converted into a target that already holds known
 * values, and the target is compared as text, so a field that was wrongly written or wrongly left
 * alone shows. The fixture owns the shared steps (evaluating, row checks, round trips, running
 * scripts), while the fieldsOf and describe overloads turn results into comparable form. The tests
 * also hold the stack to its expected height, and they empty it between cases, because later cases
 * address their values by fixed index. The last groups cover how failed conversions are reported
 * while a script runs and when none does, and how object references and lifetimes behave.
 */
#include "gx/scripting/lua/lua_basic_conversions.h"

#include "gx/base/color.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/mat4.h"
#include "gx/base/math/quaternion.h"
#include "gx/base/math/vec2.h"
#include "gx/base/math/vec3.h"
#include "gx/base/math/vec4.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/ttf_config.h"
#include "tests/scripting/lua/lua_test_classes.h"
#include "tests/support/base/log_capture.h"

#include <lua.hpp>
#include <tolua++.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace gx {
namespace {

using test::CountingRef;
using test::LuaTestLabel;
using test::LuaTestNode;
using test::LuaTestPlain;
using test::LuaTestSprite;

using StringMap = std::map<std::string, std::string>;

// Every engine value as the list of its fields, exact for 64-bit integers, so one harness compares them all.
using Fields = std::vector<long double>;
// The overload set is what lets the templated checks work for a type: a new engine type needs a
// fieldsOf of its own before checkRows or checkRoundTrip can take it. A false gives {0}, a list of
// one field, which is not the same as the empty list that Row gives a special meaning.
Fields fieldsOf(bool v) { return {static_cast<long double>(v)}; }
Fields fieldsOf(double v) { return {v}; }
// The cast is required: an integer variable inside braces that build a list of long double is a
// narrowing conversion, which the language rejects. The float and double overloads only widen, so
// they need none.
Fields fieldsOf(int v) { return {static_cast<long double>(v)}; }
Fields fieldsOf(unsigned int v) { return {static_cast<long double>(v)}; }
Fields fieldsOf(unsigned short v) { return {static_cast<long double>(v)}; }
Fields fieldsOf(long v) { return {static_cast<long double>(v)}; }
Fields fieldsOf(const Vec2& v) { return {v.x, v.y}; }
Fields fieldsOf(const Vec3& v) { return {v.x, v.y, v.z}; }
Fields fieldsOf(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }
Fields fieldsOf(const Quaternion& v) { return {v.x, v.y, v.z, v.w}; }
Fields fieldsOf(const Size& v) { return {v.width, v.height}; }
// Origin first, then size, so a row's expected list for a rectangle reads x, y, width, height.
Fields fieldsOf(const Rect& v) { return {v.origin.x, v.origin.y, v.size.width, v.size.height}; }
Fields fieldsOf(const Color3B& v)
{
    return {static_cast<long double>(v.r), static_cast<long double>(v.g), static_cast<long double>(v.b)};
}
Fields fieldsOf(const Color4B& v)
{
    return {static_cast<long double>(v.r), static_cast<long double>(v.g), static_cast<long double>(v.b),
            static_cast<long double>(v.a)};
}
Fields fieldsOf(const Color4F& v) { return {v.r, v.g, v.b, v.a}; }
Fields fieldsOf(const BlendFunc& v) { return {static_cast<long double>(v.src), static_cast<long double>(v.dst)}; }
Fields fieldsOf(const AffineTransform& v) { return {v.a, v.b, v.c, v.d, v.tx, v.ty}; }
// Takes the sixteen elements in storage order, so element i of a matrix is field i of an expected
// list.
Fields fieldsOf(const Mat4& v) { return Fields(v.m, v.m + 16); }

// Comparing texts instead of vectors makes a failed check print the complete field lists on both
// sides. A differing number of fields also makes the texts differ.
std::string describe(const Fields& fields)
{
    std::ostringstream text;
    // With the default six digits, 2147483647 and 2147483648 would print alike and the limit rows
    // would prove nothing. 21 digits tell apart neighbouring long doubles with a 64-bit mantissa,
    // and so also 64-bit integers.
    text.precision(21);
    for (long double f : fields)
        text << f << " ";
    return text.str();
}

// Lua literal → expected fields and success. An empty `expected` on failure means "target unchanged"; a null
// literal means the argument is absent.
struct Row
{
    // The text is put behind "return ", so it has to be an expression; rows that need statements
    // wrap them in a function called on the spot.
    const char* lua;
    bool ok;
    // On success the list must be complete, since an empty one is read as the initial value there
    // too. A failing row may also fill it, for a conversion that writes some fields before it
    // gives up.
    Fields expected;
};

// A plain function pointer with the exact parameter list. The tests name T explicitly when they
// call the checks, which picks the fieldsOf overload and the type of the initial value.
template <typename T>
using LuaTo = bool (*)(lua_State*, int, T*, const char*);
template <typename T>
using ToLua = void (*)(lua_State*, const T&);

// The inherited fixture supplies the state L, its owner m_stack and the helpers run and pushAs
// used below. The helpers here mostly assume an empty stack on entry, and those that convert leave
// it empty again.
class LuaConversionTest : public test::LuaClassTest
{
protected:
    // Pushes the value of a Lua expression.
    void pushLua(const char* expression)
    {
        const std::string chunk = std::string("return ") + expression;
        // A fatal assertion in a helper returns from the helper only, so the calling test goes on.
        // After a faulty expression the error message then sits on the stack in place of the
        // value, and the failures that follow come from that first one.
        ASSERT_EQ(luaL_loadstring(L, chunk.c_str()), 0) << expression;
        ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << expression;
    }

    // Converts each row's value from under a guard slot, by absolute and by relative index, from `initial`;
    // checks the result, the target on failure and the stack height.
    template <typename T>
    void checkRows(const char* family, LuaTo<T> convert, const T& initial, const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            const std::string where = std::string(family) + " " + (row.lua ? row.lua : "(absent)");
            lua_pushliteral(L, "guard"); // a slot below, so index 1 is never the value's
            if (row.lua)
                pushLua(row.lua);
            // The height and the type are noted before converting. With a value the stack is
            // guard, value and top is 2; for an absent argument only the guard is there, top is 1
            // and the index tried is 2.
            const int top = lua_gettop(L);
            const int type = lua_type(L, top);
            const Fields expected = row.expected.empty() ? fieldsOf(initial) : row.expected;
            // Index -1 matters because a conversion that pushes a field before it reads the next
            // one shifts what -1 means; it has to settle the index first. The absolute index would
            // not reveal such a slip.
            for (int index : {row.lua ? top : top + 1, -1}) {
                // Without a value, -1 would name the guard string, which is present and of a real
                // type, so the relative form is left out for absent arguments.
                if (!row.lua && index < 0)
                    continue;
                // A fresh copy for each index, so the second conversion cannot pass on what the
                // first one wrote.
                T value = initial;
                EXPECT_EQ(convert(L, index, &value, "test"), row.ok) << where << " at " << index;
                EXPECT_EQ(describe(fieldsOf(value)), describe(expected)) << where << " at " << index;
                EXPECT_EQ(lua_gettop(L), top) << where;
                // Reading a number as a string through lua_tostring changes the stack slot itself
                // into a string. This check catches a conversion that does so to the caller's
                // value instead of to a copy.
                EXPECT_EQ(lua_type(L, top), type) << where << ": the value itself must stay as it was";
            }
            lua_settop(L, 0);
        }
    }

    // Engine value → Lua → engine gives the value back, with exactly one value pushed.
    template <typename T>
    void checkRoundTrip(const char* family, ToLua<T> toLua, LuaTo<T> fromLua, const T& value, const T& blank)
    {
        toLua(L, value);
        // Needs an empty stack on entry: a count of one is then the pushed value alone, and index
        // 1 below is that value.
        ASSERT_EQ(lua_gettop(L), 1) << family;
        // The blank should differ from the value in the fields of interest, since a field that is
        // never read back keeps the blank's content and would otherwise pass unnoticed.
        T back = blank;
        EXPECT_TRUE(fromLua(L, 1, &back, "test")) << family;
        EXPECT_EQ(describe(fieldsOf(back)), describe(fieldsOf(value))) << family;
        lua_settop(L, 0);
    }

    // Runs a chunk inside a Lua call through the stack, as a script runs; the error it raised, else "".
    std::string runScript(const std::string& chunk)
    {
        // Clearing lastError first keeps an error from an earlier script out of this result. The
        // handler stores the message in a global, where it can still be read once the failed call
        // has unwound its stack.
        m_stack->executeString("lastError = nil function __G__TRACKBACK__(message) lastError = message end");
        m_stack->executeString(chunk.c_str());
        lua_getglobal(L, "lastError");
        // The text is copied into a std::string before the pop, because the pointer from
        // lua_tostring belongs to the Lua value and is only good while that value is reachable.
        std::string error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return error;
    }

    // tolua++'s name for the class of the value at the index.
    std::string classOf(int index)
    {
        // tolua_typename leaves the name on the stack besides returning it, hence the copy first
        // and the pop after it. Without the pop, the next index counted from the top would be off
        // by one.
        std::string name = tolua_typename(L, index);
        lua_pop(L, 1);
        return name;
    }

    // Numbers come back as their Lua text, and a value that is neither string nor number as its
    // type name, so an unset global reads "nil". Only the pushed copy is turned into text; the
    // global keeps its type.
    std::string globalText(const char* name)
    {
        lua_getglobal(L, name);
        std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : luaL_typename(L, -1);
        lua_pop(L, 1);
        return text;
    }
};

// Held as long double, like the fields, so that the expected limits print in the same form as a
// converted long.
constexpr long double kLongMax = LONG_MAX;
constexpr long double kLongMin = LONG_MIN;

TEST_F(LuaConversionTest, ScalarsFollowTheirNumberRules)
{
    // Fractions are cut toward zero (-1.7 gives -1), NaN gives 0 and huge values stop at the
    // limits. The rows around 2^31 fix the edge: 2147483648, with or without .5, becomes the
    // lowest int, while 2147483649 already becomes the highest. Numeric strings count as numbers;
    // 'x' fails and leaves 99 in place.
    checkRows<int>("int32", luaval_to_int32, 99,
                   {
                       {"2147483648", true, {-2147483648.0L}},
                       {"2147483648.5", true, {-2147483648.0L}},
                       {"2147483649", true, {2147483647.0L}},
                       {"4294967295", true, {2147483647.0L}},
                       {"-1.7", true, {-1}},
                       {"'12'", true, {12}},
                       {"1e300", true, {2147483647.0L}},
                       {"-1e300", true, {-2147483648.0L}},
                       {"0/0", true, {0}},
                       {"{}", false, {}},
                       {"nil", false, {}},
                       {"'x'", false, {}},
                       {nullptr, false, {}},
                   });
    // Negative input becomes 0 instead of wrapping round to a large number, and input above the
    // range stops at 4294967295. A boolean is no number here, so true fails.
    checkRows<unsigned int>("uint32", luaval_to_uint32, 99u,
                            {
                                {"-5", true, {0}},
                                {"5000000000", true, {4294967295.0L}},
                                {"4294967295.9", true, {4294967295.0L}},
                                {"0/0", true, {0}},
                                {"true", false, {}},
                            });
    // The expected results fit in eight bits: 300 comes back as 300 - 256 = 44, and 1e300 as 255.
    // Negative input gives 0.
    checkRows<uint16_t>("uint16", luaval_to_uint16, uint16_t{99},
                        {
                            {"300", true, {44}},
                            {"255.9", true, {255}},
                            {"-1", true, {0}},
                            {"1e300", true, {255}},
                            {"{}", false, {}},
                        });
    // Sixteen bits are kept here: 65537 - 65536 = 1. As above, a negative number becomes 0 before
    // any bits are dropped, so -3 does not turn into 65533.
    checkRows<unsigned short>("ushort", luaval_to_ushort, static_cast<unsigned short>(99),
                              {
                                  {"65537", true, {1}},
                                  {"-3", true, {0}},
                                  {"0/0", true, {0}},
                              });
    // 2^53 is the point up to which a double holds every integer exactly, so it must arrive
    // unchanged. Values far beyond the range stop at the limits of long.
    checkRows<long>("long", luaval_to_long, 99L,
                    {
                        {"-1.9", true, {-1}},
                        {"2^53", true, {9007199254740992.0L}},
                        {"1e300", true, {kLongMax}},
                        {"-1e300", true, {kLongMin}},
                        {"0/0", true, {0}},
                        {"'x'", false, {}},
                    });
    // The target starts as true so that the false read from nil is visible. Number 0 is refused
    // instead of being read as a truth value, and an absent argument fails although an explicit
    // nil passes.
    checkRows<bool>("boolean", luaval_to_boolean, true,
                    {
                        {"nil", true, {0}},
                        {"false", true, {0}},
                        {"0", false, {}},
                        {nullptr, false, {}},
                    });
    // Strings follow Lua's own number rules, which allow blanks around the digits: ' 1.5 ' gives
    // 1.5.
    checkRows<double>("number", luaval_to_number, 99.0,
                      {
                          {"' 1.5 '", true, {1.5}},
                          {"0x10", true, {16}},
                          {"{}", false, {}},
                          {"nil", false, {}},
                      });
}

TEST_F(LuaConversionTest, StringsKeepTheirBytesAndNumbersTheirLuaText)
{
    // Failing rows expect "old", the content put in before converting. A nil succeeds and empties
    // the string, while tables and booleans are refused.
    const struct
    {
        const char* lua;
        bool ok;
        // A std::string with an explicit length where needed: 'a\0b' has three bytes, and building
        // the expectation from a bare literal would stop at the zero after one.
        std::string expected;
    } rows[] = {
        {"nil", true, ""},       {"12", true, "12"},     {"0.5", true, "0.5"}, {"1e100", true, "1e+100"},
        {"'a\\0b'", true, {"a\0b", 3}}, {"{}", false, "old"}, {"true", false, "old"},
    };
    for (const auto& row : rows) {
        pushLua(row.lua);
        std::string text = "old";
        EXPECT_EQ(luaval_to_std_string(L, -1, &text, "test"), row.ok) << row.lua;
        EXPECT_EQ(text, row.expected) << row.lua;
        // A number argument stays a number for the binding's next trial.
        if (std::string(row.lua) == "12") {
            EXPECT_EQ(lua_type(L, -1), LUA_TNUMBER);
        }
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
}

TEST_F(LuaConversionTest, RecordsReadTheirFieldsWithDefaults)
{
    // The sevens in the target tell a default written as 0 from a field never touched. Missing
    // fields and fields of the wrong type both give 0, float overflow stops at FLT_MAX, and fields
    // are looked up through metatables, so the empty table with an __index function gives 4 and 5.
    checkRows<Vec2>("vec2", luaval_to_vec2, Vec2(7, 7),
                    {
                        {"{}", true, {0, 0}},
                        {"{x = '3'}", true, {3, 0}},
                        {"{x = true, y = {}}", true, {0, 0}},
                        {"{x = 1e300, y = -1e300}", true, {FLT_MAX, -FLT_MAX}},
                        {"setmetatable({}, {__index = function(t, k) return k == 'x' and 4 or 5 end})", true, {4, 5}},
                        {"5", false, {}},
                        {nullptr, false, {}},
                    });
    checkRows<Vec3>("vec3", luaval_to_vec3, Vec3(7, 7, 7), {{"{x = 1, y = 2, z = 3}", true, {1, 2, 3}}});
    checkRows<Vec4>("vec4", luaval_to_vec4, Vec4(7, 7, 7, 7), {{"{x = 1, w = 4}", true, {1, 0, 0, 4}}});
    checkRows<Quaternion>("quaternion", luaval_to_quaternion, Quaternion(7, 7, 7, 7),
                          {{"{x = 1}", true, {1, 0, 0, 0}}});
    // The extra x is ignored: a size is read from width and height alone.
    checkRows<Size>("size", luaval_to_size, Size(7, 7), {{"{width = 3, height = 4, x = 1}", true, {3, 4}}});
    checkRows<Rect>("rect", luaval_to_rect, Rect(7, 7, 7, 7),
                    {{"{x = 1, y = 2, width = 3, height = 4}", true, {1, 2, 3, 4}}, {"'r'", false, {}}});
    // Channels keep the low eight bits of a number that was first cut to a whole one and raised to
    // at least 0: 263 - 256 = 7, -1 gives 0 and 255.9 gives 255.
    checkRows<Color3B>("color3b", luaval_to_color3b, Color3B(7, 7, 7),
                       {{"{r = 263, g = -1, b = 255.9}", true, {7, 0, 255}}});
    // Alpha is the exception among the defaults: absent it is 255, but present and unusable, as
    // with 'x', it is 0. The red of 256 drops to 0 by the same eight-bit rule as above.
    checkRows<Color4B>("color4b", luaval_to_color4b, Color4B(7, 7, 7, 7),
                       {
                           {"{r = 1}", true, {1, 0, 0, 255}},
                           {"{r = 256, a = 'x'}", true, {0, 0, 0, 0}},
                           {"{r = 1, g = 2, b = 3, a = 4}", true, {1, 2, 3, 4}},
                           {"nil", false, {}},
                       });
    // Unlike the byte colour, an absent alpha is 0 here, so {r = 1} is fully transparent.
    checkRows<Color4F>("color4f", luaval_to_color4f, Color4F(7, 7, 7, 7), {{"{r = 1}", true, {1, 0, 0, 0}}});
    // The factors are unsigned 32-bit numbers: -1 becomes 0, and 1e10 stops at 4294967295.
    checkRows<BlendFunc>("blendfunc", luaval_to_blendfunc, BlendFunc(7, 7),
                         {
                             {"{src = 1, dst = 771}", true, {1, 771}},
                             {"{src = -1, dst = 1e10}", true, {0, 4294967295.0L}},
                         });
    // Unlike the records above, a missing field is an error here, not a 0. With ty absent the five
    // fields before it are written and the last keeps its 7; with a absent nothing is written yet,
    // so the empty list stands for six sevens.
    checkRows<AffineTransform>("affine", luaval_to_affinetransform, AffineTransform(7, 7, 7, 7, 7, 7),
                               {
                                   {"{a = 1, b = 2, c = 3, d = 4, tx = 5, ty = 6}", true, {1, 2, 3, 4, 5, 6}},
                                   // Stops at the first missing field, the ones before it written.
                                   {"{a = 2, b = 0, c = 0, d = 2, tx = 1}", false, {2, 0, 0, 2, 1, 7}},
                                   {"{b = 1}", false, {}},
                               });

    // A fresh Mat4 is the identity, whose ones and zeros could be mistaken for converted values,
    // so the target is filled with sevens.
    Mat4 sevens;
    for (float& m : sevens.m)
        m = 7;
    Fields withString(16);
    for (int i = 0; i < 16; ++i)
        withString[i] = i + 1;
    // The string sits at Lua position 5, which is element 4 here. An element of the wrong type
    // gives 0 and the conversion still succeeds; what is refused is a length other than 16.
    withString[4] = 0;
    checkRows<Mat4>("mat4", luaval_to_mat4, sevens,
                    {
                        {"{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15}", false, {}},
                        {"{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17}", false, {}},
                        {"{1,2,3,4,'x',6,7,8,9,10,11,12,13,14,15,16}", true, withString},
                        {"{}", false, {}},
                    });
}

TEST_F(LuaConversionTest, EveryRecordComesBackFromLuaAsItWent)
{
    // The components are chosen to survive float storage exactly, as with 1.5 and -2, so the texts
    // can be compared without a tolerance.
    checkRoundTrip<Vec2>("vec2", vec2_to_luaval, luaval_to_vec2, Vec2(1.5f, -2), Vec2());
    checkRoundTrip<Vec3>("vec3", vec3_to_luaval, luaval_to_vec3, Vec3(1, 2, 3), Vec3());
    checkRoundTrip<Vec4>("vec4", vec4_to_luaval, luaval_to_vec4, Vec4(1, 2, 3, 4), Vec4());
    checkRoundTrip<Quaternion>("quaternion", quaternion_to_luaval, luaval_to_quaternion, Quaternion(1, 2, 3, 4),
                               Quaternion());
    checkRoundTrip<Size>("size", size_to_luaval, luaval_to_size, Size(3, 4), Size());
    checkRoundTrip<Rect>("rect", rect_to_luaval, luaval_to_rect, Rect(1, 2, 3, 4), Rect());
    checkRoundTrip<Color3B>("color3b", color3b_to_luaval, luaval_to_color3b, Color3B(1, 128, 255), Color3B());
    // An alpha of 0 proves that the key is really sent: were it missing, reading back would give
    // the default of 255.
    checkRoundTrip<Color4B>("color4b", color4b_to_luaval, luaval_to_color4b, Color4B(1, 2, 3, 0), Color4B());
    checkRoundTrip<Color4F>("color4f", color4f_to_luaval, luaval_to_color4f, Color4F(0.25f, 0.5f, 1, 0), Color4F());
    // The second factor has all 32 bits set, which shows that it crosses Lua as an unsigned number
    // and does not return as -1 or cut short.
    checkRoundTrip<BlendFunc>("blendfunc", blendfunc_to_luaval, luaval_to_blendfunc, BlendFunc(0x0302, 0xFFFFFFFF),
                              BlendFunc());
    checkRoundTrip<AffineTransform>("affine", affinetransform_to_luaval, luaval_to_affinetransform,
                                    AffineTransform(1, 2, 3, 4, 5, 6), AffineTransform());
    Mat4 matrix;
    for (int i = 0; i < 16; ++i)
        matrix.m[i] = static_cast<float>(i) * 0.5f;
    checkRoundTrip<Mat4>("mat4", mat4_to_luaval, luaval_to_mat4, matrix, Mat4());

    // The matrix goes out in storage order: the identity's ones sit at 1, 6, 11 and 16.
    mat4_to_luaval(L, Mat4());
    // Setting the global pops the matrix, so the stack is empty again for the script and for the
    // null checks after it.
    lua_setglobal(L, "m");
    EXPECT_EQ(run("local ones = {} for i = 1, 16 do if m[i] == 1 then ones[#ones + 1] = i end end "
                  "return #m .. ':' .. table.concat(ones, ',')"),
              "16:1,6,11,16");

    // A null state pushes nothing and converts nothing.
    vec2_to_luaval(nullptr, Vec2());
    // Nothing checks untouched afterwards; the calls are there to return false instead of
    // following a null state or a null target.
    Vec2 untouched(7, 7);
    EXPECT_FALSE(luaval_to_vec2(nullptr, 1, &untouched, "test"));
    EXPECT_FALSE(luaval_to_vec2(L, 1, nullptr, "test"));
}

// Prints shadow and stroke settings even when they are switched off, so the rows can tell whether
// a disabled effect had its fields written. The stroke's third member, given as 255 in the round
// trip below, is not part of the text and is therefore not compared.
std::string describe(const FontDefinition& f)
{
    std::ostringstream text;
    text << f.fontName << " size " << f.fontSize << " align " << static_cast<int>(f.alignment) << "/"
         << static_cast<int>(f.vertAlignment) << " fill " << describe(fieldsOf(f.fontFillColor)) << "dim "
         << describe(fieldsOf(f.dimensions)) << "shadow " << f.shadow.shadowEnabled << " "
         << describe(fieldsOf(f.shadow.shadowOffset)) << f.shadow.shadowBlur << " " << f.shadow.shadowOpacity
         << " stroke " << f.stroke.strokeEnabled << " " << describe(fieldsOf(f.stroke.strokeColor))
         << f.stroke.strokeSize;
    return text.str();
}

TEST_F(LuaConversionTest, FontDefinitionsTakeTheirDefaultsAndShadowAndStrokeRules)
{
    // The target starts with every field set, so untouched fields show.
    FontDefinition initial;
    initial.fontName = "Old";
    initial.fontSize = 9;
    initial.fontFillColor = Color3B(1, 2, 3);
    initial.dimensions = Size(8, 8);
    initial.shadow = {true, Size(9, 9), 9, 9};
    initial.stroke.strokeEnabled = true;
    initial.stroke.strokeColor = Color3B(9, 9, 9);
    initial.stroke.strokeSize = 9;
    // What an empty table must produce. It starts from a copy of initial because some fields are
    // not reset: with shadow and stroke off, their offsets, colours and sizes stay at the nines.
    auto defaults = [&] {
        FontDefinition f = initial;
        f.fontName = "Arial";
        f.fontSize = 32;
        f.alignment = TextHAlignment::LEFT;
        f.vertAlignment = TextVAlignment::TOP;
        f.fontFillColor = Color3B::WHITE;
        f.shadow.shadowEnabled = false;
        f.stroke.strokeEnabled = false;
        return f;
    };
    const struct
    {
        const char* lua;
        // The row states only how its result differs from the defaults. A lambda without captures
        // converts to this plain function pointer.
        void (*change)(FontDefinition&);
    } rows[] = {
        {"{}", [](FontDefinition&) {}},
        {"{fontName = 12, fontSize = 20.9, fontAlignmentH = 2, fontAlignmentV = 1}",
         [](FontDefinition& f) {
             f.fontName = "12";
             f.fontSize = 20;
             f.alignment = TextHAlignment::RIGHT;
             f.vertAlignment = TextVAlignment::CENTER;
         }},
        {"{fontName = {}, fontSize = 'x', fontFillColor = 5, fontDimensions = {width = 3}}",
         [](FontDefinition& f) {
             f.fontSize = 0;
             f.dimensions = Size(3, 0);
         }},
        {"{fontFillColor = {r = 10, g = 20, b = 30}}",
         [](FontDefinition& f) { f.fontFillColor = Color3B(10, 20, 30); }},
        {"{shadowEnabled = true}",
         [](FontDefinition& f) { f.shadow = {true, Size(5, 5), 1, 1}; }},
        {"{shadowEnabled = true, shadowOffset = {width = 2, height = 3}, shadowOpacity = 0.5}",
         [](FontDefinition& f) { f.shadow = {true, Size(2, 3), 1, 0.5f}; }},
        {"{shadowEnabled = false, shadowBlur = 3}", [](FontDefinition& f) { f.shadow.shadowBlur = 3; }},
        {"{shadowEnabled = 1, shadowBlur = 3}", [](FontDefinition& f) { f.shadow.shadowBlur = 3; }},
        {"{shadowBlur = 3}", [](FontDefinition&) {}},
        {"{strokeEnabled = true}",
         [](FontDefinition& f) {
             // A stroke switched on without details is blue and of size 1. Its fields are read
             // only when strokeEnabled is true, so in the last row the size of 4 is dropped,
             // unlike the blur of a disabled shadow.
             f.stroke.strokeEnabled = true;
             f.stroke.strokeColor = Color3B(0, 0, 255);
             f.stroke.strokeSize = 1;
         }},
        {"{strokeEnabled = true, strokeColor = {g = 255}, strokeSize = 4}",
         [](FontDefinition& f) {
             f.stroke.strokeEnabled = true;
             f.stroke.strokeColor = Color3B(0, 255, 0);
             f.stroke.strokeSize = 4;
         }},
        {"{strokeEnabled = false, strokeSize = 4}", [](FontDefinition&) {}},
    };
    for (const auto& row : rows) {
        pushLua(row.lua);
        FontDefinition font = initial;
        EXPECT_TRUE(luaval_to_fontdefinition(L, -1, &font, "test")) << row.lua;
        // Rebuilt for each row, since change alters it and one row's result must not leak into the
        // next.
        FontDefinition expected = defaults();
        row.change(expected);
        EXPECT_EQ(describe(font), describe(expected)) << row.lua;
        EXPECT_EQ(lua_gettop(L), 1) << row.lua;
        lua_settop(L, 0);
    }

    pushLua("'not a table'");
    FontDefinition font = initial;
    // A value that is no table fails before any default is written, so the target must still equal
    // initial in full.
    EXPECT_FALSE(luaval_to_fontdefinition(L, 1, &font, "test"));
    EXPECT_EQ(describe(font), describe(initial));
    lua_settop(L, 0);

    // Out and back: the shadow off and the stroke on survive, and every key is there.
    FontDefinition out = defaults();
    out.fontName = "Sans";
    out.stroke = {true, Color3B(1, 2, 3), 255, 2};
    out.shadow.shadowBlur = 4;
    out.shadow.shadowOffset = Size(5, 5);
    fontdefinition_to_luaval(L, out);
    // The copy goes into the global for the script at the end, while the original stays at index 1
    // for reading back.
    lua_pushvalue(L, -1);
    lua_setglobal(L, "font");
    // Reading into initial instead of a blank shows that the disabled shadow's blur of 4 and
    // offset of 5 really came from the table: had they not been sent, the old nines would remain.
    FontDefinition back = initial;
    EXPECT_TRUE(luaval_to_fontdefinition(L, 1, &back, "test"));
    EXPECT_EQ(describe(back), describe(out));
    lua_settop(L, 0);
    // The 13 is the number of keys: six for the text itself, four for the shadow and three for the
    // stroke. They are written whether or not the effect is on.
    EXPECT_EQ(run("local n = 0 for _ in pairs(font) do n = n + 1 end "
                  "return n .. tostring(font.shadowEnabled) .. tostring(font.strokeEnabled)"),
              "13falsetrue");
}

// The text reads path, size, requested size, glyph set, custom glyphs, distance field, outline and
// then four style flags as one group, with booleans printed as 0 or 1. The expected strings below
// follow that order.
std::string describe(const TTFConfig& c)
{
    std::ostringstream text;
    text << c.fontFilePath << "|" << c.fontSize << "|" << c.requestedFontSize << "|" << static_cast<int>(c.glyphs)
         << "|" << c.customGlyphs << "|" << c.distanceFieldEnabled << "|" << c.outlineSize << "|" << c.italics
         << c.bold << c.underline << c.strikethrough;
    return text.str();
}

TEST_F(LuaConversionTest, TrueTypeSettingsTakeTheirDefaults)
{
    // The style flags have no key: they keep what the target held.
    TTFConfig initial("old.ttf", 30, GlyphCollection::CUSTOM, "xyz", true, 0, true, false, true, false);
    struct Row
    {
        const char* lua;
        const char* expected;
    };
    // One fontSize key fills both sizes, cut to a whole number: 24.9 gives 24|24. Values of the
    // wrong type fall back to the defaults, an empty path, size 0 and glyph set 1;
    // distanceFieldEnabled = 1 counts as false, while numbers are accepted as text for the path
    // and the custom glyphs.
    const Row rows[] = {
        {"{}", "|0|0|1||0|0|1010"},
        {"{fontFilePath = 'a.ttf', fontSize = 24.9, glyphs = 3, customGlyphs = 'abc', distanceFieldEnabled = true, "
         "outlineSize = 2}",
         "a.ttf|24|24|3|abc|1|2|1010"},
        {"{fontFilePath = 12, fontSize = '18', customGlyphs = 5, outlineSize = -1.5}", "12|18|18|1|5|0|-1|1010"},
        {"{fontFilePath = {}, fontSize = 'big', glyphs = false, distanceFieldEnabled = 1}", "|0|0|1||0|0|1010"},
    };
    for (const Row& row : rows) {
        pushLua(row.lua);
        TTFConfig config = initial;
        EXPECT_TRUE(luaval_to_ttfconfig(L, -1, &config, "test")) << row.lua;
        EXPECT_EQ(row.expected, describe(config)) << row.lua;
        EXPECT_EQ(lua_gettop(L), 1) << row.lua;
        lua_settop(L, 0);
    }
    pushLua("'not a table'");
    TTFConfig untouched = initial;
    EXPECT_FALSE(luaval_to_ttfconfig(L, 1, &untouched, "test"));
    EXPECT_EQ(describe(initial), describe(untouched));
    EXPECT_FALSE(luaval_to_ttfconfig(L, 1, nullptr, "test"));
    lua_settop(L, 0);

    // Out and back: all six keys, a record without custom glyphs giving "".
    const TTFConfig out("b.ttf", 16, GlyphCollection::LATIN1, nullptr, false, 3);
    ttfconfig_to_luaval(L, out);
    lua_setglobal(L, "config");
    // The expected text is the key count 6, then b.ttf, size 16, glyph set 2, the empty custom
    // glyphs in brackets, false and the outline of 3, run together.
    EXPECT_EQ(run("local n = 0 for _ in pairs(config) do n = n + 1 end "
                  "return n .. config.fontFilePath .. config.fontSize .. config.glyphs .. '[' .. config.customGlyphs "
                  ".. ']' .. tostring(config.distanceFieldEnabled) .. config.outlineSize"),
              "6b.ttf162[]false3");
}

// ---- Containers and values

std::string describe(const Value& value);

// This and the overload for Value call each other to print nested data, so one of them has to be
// declared ahead.
std::string describe(const ValueVector& vector)
{
    std::string text = "[";
    for (const Value& v : vector)
        text += describe(v) + ",";
    return text + "]";
}

std::string describe(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::VECTOR:
        return describe(value.asValueVector());
    case Value::Type::MAP: {
        // Entries are sorted by key first, so that the text does not depend on the order in which
        // the map yields them.
        std::map<std::string, std::string> sorted;
        for (const auto& entry : value.asValueMap())
            sorted[entry.first] = describe(entry.second);
        std::string text = "{";
        for (const auto& entry : sorted)
            text += entry.first + "=" + entry.second + ",";
        return text + "}";
    }
    case Value::Type::STRING:
        return "'" + value.asString() + "'";
    case Value::Type::DOUBLE: {
        std::ostringstream text;
        text << value.asDouble();
        return text.str();
    }
    case Value::Type::BOOLEAN:
        return value.asBool() ? "true" : "false";
    case Value::Type::NONE:
        return "none";
    // Integer and byte values end up here. Numbers read from Lua are expected as doubles, so one
    // stored as another kind would print "?" and fail its row.
    default:
        return "?";
    }
}

TEST_F(LuaConversionTest, ValuesFromLuaTablesNestByTheirFirstEntry)
{
    using namespace std::string_literals;
    // An entry at key 1 makes a table a list, and its named keys are then dropped; otherwise it
    // becomes a map. Map keys are strings or numbers turned into text, and a boolean key is
    // skipped. In the row with __index, key 1 is found through the metatable but the length is 0,
    // hence an empty list. A function converts to an empty value and still succeeds.
    const struct
    {
        const char* lua;
        bool ok;
        std::string expected;
    } rows[] = {
        {"{10, 20, 30}", true, "[10,20,30,]"},
        // A hole inside the length is skipped.
        {"(function() local t = {10, 20, 30, 40} t[2] = nil return t end)()", true, "[10,30,40,]"},
        {"{x = 1}", true, "{x=1,}"},
        {"{1, x = 1}", true, "[1,]"},
        {"{a = {1, 2}, b = {c = true}}", true, "{a=[1,2,],b={c=true,},}"},
        {"{[2] = 'two', [1.5] = 'x', [true] = 'skipped', s = 'a\\0b'}", true, "{1.5='x',2='two',s='a\0b',}"s},
        {"setmetatable({}, {__index = function(t, k) if k == 1 then return 0 end end})", true, "[]"},
        {"'text'", true, "'text'"},
        {"false", true, "false"},
        {"2.5", true, "2.5"},
        {"print", true, "none"},
        // A table holding itself, directly or further down, is refused.
        {"(function() local t = {1} t[2] = t return t end)()", false, "none"},
        {"(function() local t = {} t.self = {inner = t} return t end)()", false, "none"},
    };
    for (const auto& row : rows) {
        pushLua(row.lua);
        Value value;
        EXPECT_EQ(luaval_to_gxvalue(L, -1, &value, "test"), row.ok) << row.lua;
        // A refused table must leave the value empty, which prints as "none"; nothing collected
        // before the loop was noticed may remain in it.
        EXPECT_EQ(describe(value), row.expected) << row.lua;
        EXPECT_EQ(lua_gettop(L), 1) << row.lua;
        lua_settop(L, 0);
    }
}

TEST_F(LuaConversionTest, DeepTablesConvertWithinTheBoundAndDeeperOnesAreRefused)
{
    // Each nesting level needs stack room of its own; 60 levels are far beyond the 20 slots a C call starts with.
    const struct
    {
        int depth;
        bool ok;
    } rows[] = {{60, true}, {kLuaValueMaxDepth, true}, {kLuaValueMaxDepth + 1, false}};
    // The depth counts the wrappings around the innermost {leaf = 1}: 60 gives 60 nested lists
    // with one map inside. The last two rows sit on both sides of the limit, so they move with the
    // constant.
    for (const auto& row : rows) {
        // Passed as a global because the expression is fixed text and reads the number as its loop
        // bound.
        lua_pushinteger(L, row.depth);
        lua_setglobal(L, "depth");
        pushLua("(function() local t = {leaf = 1} for i = 1, depth do t = {t} end return t end)()");
        ValueVector vector;
        EXPECT_EQ(luaval_to_gxvaluevector(L, -1, &vector, "test"), row.ok) << row.depth;
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
}

TEST_F(LuaConversionTest, IntegerKeyMapsReadKeysTheWayAtoiDoes)
{
    // Text keys are read by their leading digits: abc gives 0, 7x gives 7, and the eleven nines
    // stop at INT_MAX. The table key is skipped, so six entries make five.
    pushLua("{['5'] = 'v', [12] = 1, abc = 2, ['7x'] = 3, ['99999999999'] = 4, [{}] = 5}");
    ValueMapIntKey map;
    // An entry already there shows that a converted one with the same key overwrites it.
    map[12] = Value("replaced");
    ASSERT_TRUE(luaval_to_gxvaluemapintkey(L, 1, &map, "test"));
    // The size has to be checked before the lookups, because map[...] inserts an empty entry for a
    // missing key and would change the count.
    EXPECT_EQ(map.size(), 5u);
    EXPECT_EQ(map[5], Value("v"));
    EXPECT_EQ(map[12], Value(1.0));
    EXPECT_EQ(map[0], Value(2.0));
    EXPECT_EQ(map[7], Value(3.0));
    EXPECT_EQ(map[INT_MAX], Value(4.0));
    lua_settop(L, 0);

    // Out again, keyed by decimal text.
    ValueMapIntKey out;
    out[5] = Value("v");
    out[-5] = Value(true);
    out[6] = Value(); // left out
    gxvaluemapintkey_to_luaval(L, out);
    lua_setglobal(L, "m");
    // Two entries remain of three, since the empty value has no counterpart in a Lua table. The
    // keys are strings, so m['5'] is found and m[5] is nil.
    EXPECT_EQ(run("local n = 0 for _ in pairs(m) do n = n + 1 end "
                  "return n .. m['5'] .. tostring(m['-5']) .. tostring(m[5])"),
              "2vtruenil");
}

TEST_F(LuaConversionTest, ValuesToLuaPushExactlyOneValue)
{
    ValueMap map;
    // Together with the entries below, this shows what containers leave out: the empty values and
    // the byte do not appear in the expected text, nor does the unsigned 7 in the list above the
    // map row, although on their own a byte and an unsigned number are pushed as numbers.
    map["k"] = Value(ValueVector{Value(1), Value(), Value("x")});
    map["none"] = Value();
    map["byte"] = Value(static_cast<unsigned char>(7));
    const struct
    {
        Value value;
        const char* expected; // as the script sees it
    } rows[] = {
        {Value(), "nil"},
        {Value(static_cast<unsigned char>(7)), "7"},
        {Value(4000000000u), "4000000000"},
        {Value(7), "7"},
        {Value(1.5f), "1.5"},
        {Value(true), "true"},
        {Value(std::string("a\0b", 3)), "a"},
        {Value(ValueVector{Value(1), Value(), Value(7u), Value("x")}), "{1,x,}"},
        {Value(map), "{k={1,x,},}"},
    };
    for (const auto& row : rows) {
        lua_pushliteral(L, "guard");
        gxvalue_to_luaval(L, row.value);
        // Even an empty value must push something, namely nil, or the arguments of a call would
        // shift. The check is fatal because storing the global would otherwise take the guard in
        // place of the value.
        ASSERT_EQ(lua_gettop(L), 2) << row.expected;
        lua_setglobal(L, "v");
        lua_settop(L, 0);
        // The script prints tables recursively with their keys sorted by text. String keys are
        // shown with an equals sign and number keys are not shown at all, so a list prints as its
        // elements in a row.
        EXPECT_EQ(run("local function show(v) "
                      "  if type(v) ~= 'table' then return tostring(v) end "
                      "  local keys = {} for k in pairs(v) do keys[#keys + 1] = k end "
                      "  table.sort(keys, function(a, b) return tostring(a) < tostring(b) end) "
                      "  local text = '{' for _, k in ipairs(keys) do "
                      "    text = text .. (type(k) == 'string' and k .. '=' or '') .. show(v[k]) .. ',' end "
                      "  return text .. '}' end "
                      "return show(v)"),
                  row.expected);
    }
    // No result to check here; the call only has to return without using the null state.
    gxvalue_to_luaval(nullptr, Value(1));
}

TEST_F(LuaConversionTest, ListsAndVariadicArguments)
{
    pushLua("{'a', 5, 1.5}");
    // The list starts with an entry because conversion appends: what the caller already had stays
    // in front.
    std::vector<std::string> strings{"kept"};
    EXPECT_TRUE(luaval_to_std_vector_string(L, 1, &strings, "test"));
    EXPECT_EQ(strings, (std::vector<std::string>{"kept", "a", "5", "1.5"}));
    lua_settop(L, 0);

    pushLua("{0.5, '2', 1e300}");
    std::vector<float> floats;
    EXPECT_TRUE(luaval_to_std_vector_float(L, -1, &floats, "test"));
    // The element rules match the single numbers: numeric strings are taken, and 1e300 stops at
    // FLT_MAX. The integer list below cuts toward zero and stops at INT_MAX.
    EXPECT_EQ(floats, (std::vector<float>{0.5f, 2, FLT_MAX}));
    lua_settop(L, 0);

    pushLua("{1.9, -1.9, '3', 1e300}");
    std::vector<int> ints;
    EXPECT_TRUE(luaval_to_std_vector_int(L, 1, &ints, "test"));
    EXPECT_EQ(ints, (std::vector<int>{1, -1, 3, INT_MAX}));
    lua_settop(L, 0);

    pushLua("{a = 'x', [2] = 3}");
    StringMap pairs;
    EXPECT_TRUE(luaval_to_std_map_string_string(L, 1, &pairs, "test"));
    // Number keys and number values both become text, so [2] = 3 is stored under "2" as "3".
    EXPECT_EQ(pairs, (StringMap{{"a", "x"}, {"2", "3"}}));
    // An absent argument fails before the table test.
    EXPECT_FALSE(luaval_to_std_vector_string(L, 2, &strings, "test"));
    EXPECT_FALSE(luaval_to_std_vector_int(L, 2, &ints, "test"));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);

    // Arguments after the receiver, each by the element rule; a count beyond the arguments is refused.
    lua_pushliteral(L, "receiver");
    pushLua("1");
    pushLua("'a'");
    pushLua("{1, {b = false}}");
    ValueVector arguments;
    // Slot 1 is the receiver, so three arguments are read from slots 2 to 4. A count of 4 would
    // need a slot 5, and counts of 0 and below are refused as well, with the list left empty.
    EXPECT_TRUE(luavals_variadic_to_gxvaluevector(L, 3, &arguments));
    EXPECT_EQ(describe(arguments), "[1,'a',[1,{b=false,},],]");
    ValueVector none;
    EXPECT_FALSE(luavals_variadic_to_gxvaluevector(L, 4, &none));
    EXPECT_FALSE(luavals_variadic_to_gxvaluevector(L, 0, &none));
    EXPECT_FALSE(luavals_variadic_to_gxvaluevector(L, -1, &none));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(lua_gettop(L), 4);
    lua_settop(L, 0);

    // The second string loses the part after its zero byte on the way out: the joined text has y
    // followed directly by the semicolon. The strings read from Lua further up keep such bytes.
    std_vector_string_to_luaval(L, {"x", std::string("y\0z", 3)});
    lua_setglobal(L, "s");
    std_vector_float_to_luaval(L, {0.5f, 2});
    lua_setglobal(L, "f");
    EXPECT_EQ(run("return table.concat(s, ',') .. ';' .. table.concat(f, ',')"), "x,y;0.5,2");
}

TEST_F(LuaConversionTest, PointArraysAreAllOrNothing)
{
    const struct
    {
        const char* lua;
        bool ok;
        int count;
    } rows[] = {
        {"{{x = 1, y = 2}, {y = 3}}", true, 2},
        {"{}", true, -1},
        {"{{x = 1, y = 2}, 5}", false, -1},
        {"5", false, -1},
    };
    for (const auto& row : rows) {
        pushLua(row.lua);
        Vec2* points = nullptr;
        int count = -1;
        EXPECT_EQ(luaval_to_array_of_vec2(L, -1, &points, &count, "test"), row.ok) << row.lua;
        EXPECT_EQ(count, row.count) << row.lua;
        if (row.count == 2) {
            ASSERT_NE(points, nullptr);
            EXPECT_EQ(points[0], Vec2(1, 2));
            // A missing x is 0, by the same rule as for a single vector.
            EXPECT_EQ(points[1], Vec2(0, 3));
        } else {
            EXPECT_EQ(points, nullptr) << row.lua;
        }
        // The array belongs to the caller, who frees it with delete[]. In the rows without an
        // array the pointer is still null, and deleting null does nothing.
        delete[] points;
        EXPECT_EQ(lua_gettop(L), 1);
        lua_settop(L, 0);
    }
}

// Bindings standing in for the calls that take lists: each converts its argument and returns what it read.
int showStrings(lua_State* L)
{
    std::vector<std::string> strings;
    const bool ok = luaval_to_std_vector_string(L, 1, &strings, "showStrings");
    std::string text = ok ? "" : "false";
    for (const auto& s : strings)
        text += s + ",";
    lua_pushstring(L, text.c_str());
    return 1;
}

// Reports the number of entries instead of their content, since the element types differ. Its
// extra parameter means that it cannot be registered itself; the lambdas below fix the conversion
// and have the signature Lua expects.
template <typename List>
int showCount(lua_State* L, bool (*convert)(lua_State*, int, List*, const char*))
{
    List list;
    const bool ok = convert(L, 1, &list, "showCount");
    lua_pushfstring(L, "%s%d", ok ? "" : "false", static_cast<int>(list.size()));
    return 1;
}

// Called once per state, as globals belong to the state they are registered in.
void registerListBindings(lua_State* L)
{
    lua_register(L, "showStrings", showStrings);
    lua_register(L, "showInts", [](lua_State* s) { return showCount<std::vector<int>>(s, luaval_to_std_vector_int); });
    lua_register(L, "showFloats",
                 [](lua_State* s) { return showCount<std::vector<float>>(s, luaval_to_std_vector_float); });
    lua_register(L, "showStringMap",
                 [](lua_State* s) { return showCount<StringMap>(s, luaval_to_std_map_string_string); });
    lua_register(L, "showValues", [](lua_State* s) { return showCount<ValueMap>(s, luaval_to_gxvaluemap); });
}

TEST_F(LuaConversionTest, UnconvertibleEntriesAssertAsLuaErrorsDuringAScriptAndAreLoggedOtherwise)
{
    registerListBindings(L);
    // A second state no script runs in: there the assertions only log.
    LuaStack* quiet = LuaStack::create();
    ASSERT_NE(quiet, nullptr);
    lua_State* Q = quiet->getLuaState();
    registerListBindings(Q);

    // Lists stop at the first entry that does not fit and keep the ones before it: {'a', true,
    // 'c'} gives "falsea," without c. In a value map the function is reported, but the rest is
    // kept and the call succeeds, hence a plain "1".
    const struct
    {
        const char* call;
        const char* assertion; // "" when none
        const char* result;    // during a script when nothing is asserted, else when no script runs
    } rows[] = {
        {"showStrings({'a', 5})", "", "a,5,"},
        {"showStrings({'a', true, 'c'})", "string type is needed", "falsea,"},
        {"showInts({1, 'x'})", "int type is needed", "false1"},
        {"showFloats({{}})", "float type is needed", "false0"},
        {"showStringMap({a = {}})", "string type is needed", "false0"},
        {"showValues({a = 1, f = print})", "not supported type", "1"},
    };
    for (const auto& row : rows) {
        // First through the engine's stack, where the assertion must surface as a Lua error. The
        // result is compared only for a row without one, since an error prevents the assignment to
        // the global.
        const std::string error = runScript(std::string("result = ") + row.call);
        if (*row.assertion) {
            EXPECT_NE(error.find(std::string("ASSERT FAILED ON LUA EXECUTE: ") + row.assertion), std::string::npos)
                << row.call << ": " << error;
        } else {
            EXPECT_EQ(error, "") << row.call;
            EXPECT_EQ(globalText("result"), row.result) << row.call;
        }

        // Declared inside the loop, so a message logged for one row cannot satisfy the check of
        // the next.
        test::LogCapture log;
        ASSERT_EQ(luaL_loadstring(Q, (std::string("return ") + row.call).c_str()), 0);
        // A direct lua_pcall bypasses the LuaStack, so no script counts as running in this state.
        // The assertion is then logged, and the call must finish and return its partial result.
        ASSERT_EQ(lua_pcall(Q, 0, 1, 0), 0) << lua_tostring(Q, -1);
        EXPECT_STREQ(lua_tostring(Q, -1), row.result) << row.call;
        lua_settop(Q, 0);
        if (*row.assertion) {
            EXPECT_NE(log.text().find(std::string("Assert failed: ") + row.assertion), std::string::npos) << row.call;
        }
    }

    // The engine empties its stack after an assertion it does not raise; a traversal under way must stop there
    // instead of reading the slots it lost.
    for (const char* call : {"showValues({f = print, g = print})", "showValues({{f = print}})"}) {
        test::LogCapture log;
        EXPECT_NE(run((std::string("return ") + call).c_str()), "") << call;
    }
}

// ---- Engine objects

TEST_F(LuaConversionTest, ObjectsGoOutUnderTheirOwnClassAndComeBackOnlyAsTheirClass)
{
    auto* node = new LuaTestNode("node");
    auto* sprite = new LuaTestSprite("sprite");
    auto* label = new LuaTestLabel("label");
    auto* ref = new CountingRef("ref");

    // Out under the dynamic type's class, else the given one; nil when neither is registered.
    object_to_luaval<LuaTestNode>(L, "gx.Node", sprite);
    object_to_luaval<LuaTestNode>(L, "gx.Node", label);
    object_to_luaval<LuaTestNode>(L, "gx.Node", nullptr);
    object_to_luaval<Ref>(L, "gx.Missing", ref);
    ASSERT_EQ(lua_gettop(L), 4);
    EXPECT_EQ(classOf(1), "gx.Sprite");
    EXPECT_EQ(classOf(2), "gx.Node");
    EXPECT_EQ(classOf(3), "nil");
    EXPECT_EQ(classOf(4), "nil");
    lua_settop(L, 0);

    pushAs("node", node, "gx.Node");
    pushAs("sprite", sprite, "gx.Sprite");
    pushAs("ref", ref, "gx.Ref");
    // tolua.inherit ties a plain Lua table to the object, so a script class built on the sprite
    // has to be accepted where the sprite is.
    run("inherited = {} tolua.inherit(inherited, sprite)");
    // A subclass passes for its base but not the reverse. The class table gx.Node is not an
    // instance, and io.stdout is userdata from another library, so both are refused. A nil
    // succeeds and gives a null pointer.
    const struct
    {
        const char* lua;
        const char* type;
        bool ok;
        Ref* expected;
    } rows[] = {
        {"sprite", "gx.Node", true, sprite},
        {"sprite", "gx.Sprite", true, sprite},
        {"node", "gx.Sprite", false, nullptr},
        {"ref", "gx.Node", false, nullptr},
        {"nil", "gx.Node", true, nullptr},
        {"inherited", "gx.Node", true, sprite},
        {"{}", "gx.Node", false, nullptr},
        {"gx.Node", "gx.Node", false, nullptr},
        {"5", "gx.Node", false, nullptr},
        {"io.stdout", "gx.Node", false, nullptr},
    };
    for (const auto& row : rows) {
        lua_pushliteral(L, "guard");
        pushLua(row.lua);
        // Starts at node instead of null, so that the null a nil converts to can be told from a
        // target left alone.
        LuaTestNode* found = node; // unchanged unless converted
        EXPECT_EQ(luaval_is_usertype(L, -1, row.type, 0), row.ok) << row.lua;
        EXPECT_EQ(luaval_to_object<LuaTestNode>(L, -1, row.type, &found, "test"), row.ok) << row.lua;
        EXPECT_EQ(found, row.ok ? row.expected : node) << row.lua;
        EXPECT_EQ(lua_gettop(L), 2) << row.lua;
        lua_settop(L, 0);
    }
    // An absent argument passes only where it may be left out.
    EXPECT_TRUE(luaval_is_usertype(L, 1, "gx.Node", 1));
    EXPECT_FALSE(luaval_is_usertype(L, 1, "gx.Node", 0));
    LuaTestNode* found = node;
    EXPECT_FALSE(luaval_to_object<LuaTestNode>(L, 1, "gx.Node", &found));

    run("inherited = nil");
    // Drops the reference each object got from new. Handing the objects to Lua did not transfer
    // it.
    node->release();
    sprite->release();
    label->release();
    ref->release();
}

TEST_F(LuaConversionTest, ObjectsLuaDoesNotTrackAreBorrowed)
{
    LuaTestPlain::destroyed() = 0;
    {
        LuaTestPlain plain;
        object_to_luaval<LuaTestPlain>(L, "gx.Plain", &plain);
        EXPECT_EQ(classOf(1), "gx.Plain");
        lua_pop(L, 1);
        LuaTestPlain* back = nullptr;
        // Pushed a second time because the first userdata was popped after its class was read;
        // this one is at index 1 for the way back.
        object_to_luaval<LuaTestPlain>(L, "gx.Plain", &plain);
        EXPECT_TRUE(luaval_to_object<LuaTestPlain>(L, 1, "gx.Plain", &back));
        EXPECT_EQ(back, &plain);
        lua_settop(L, 0);
        // The stack is emptied first so that it no longer holds the userdata and a full collection
        // can take it. The count has to be checked inside the block, since plain is destroyed at
        // its end.
        lua_gc(L, LUA_GCCOLLECT, 0);
        EXPECT_EQ(LuaTestPlain::destroyed(), 0) << "the collector must not delete what Lua was only lent";
    }
    struct Unregistered
    {
    } other;
    // Neither the type itself nor the given name is known to Lua, so nil is pushed instead of a
    // userdata without a class.
    object_to_luaval<Unregistered>(L, "gx.Unknown", &other);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_settop(L, 0);
}

TEST_F(LuaConversionTest, ObjectListsSkipWhatDoesNotBelong)
{
    auto* node = new LuaTestNode("node");
    auto* sprite = new LuaTestSprite("sprite");
    auto* label = new LuaTestLabel("label");
    auto* dead = new LuaTestSprite("dead");

    // Out: unregistered dynamic types are left out without leaving holes.
    Vector<LuaTestNode*> nodes;
    nodes.pushBack(node);
    nodes.pushBack(label);
    nodes.pushBack(sprite);
    // No fallback name is passed here, so the label, which on its own went out as gx.Node, is
    // dropped. The sprite moves up to position 2, and position 3 is nil.
    gxvector_to_luaval(L, nodes);
    lua_setglobal(L, "list");
    EXPECT_EQ(run("return #list .. tolua.type(list[1]) .. tolua.type(list[2]) .. tostring(list[3])"),
              "2gx.Nodegx.Spritenil");

    // In: only live userdata of the element class or a subclass.
    pushAs("dead", dead, "gx.Sprite");
    // Gives up the only reference while the global still names the object, so the list below holds
    // a userdata whose object is gone. That is why there is no second release for it at the end.
    dead->release();
    test::LogCapture log;
    // Two of the six entries qualify, both the same sprite, and duplicates are kept. The four
    // others are skipped without failing the call.
    run("mixed = {list[2], list[1], 5, 'x', dead, list[2]}");
    lua_getglobal(L, "mixed");
    Vector<LuaTestSprite*> sprites;
    EXPECT_TRUE(luaval_to_gxvector(L, -1, &sprites, "gx.Test:sprites"));
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_EQ(sprites.at(0), sprite);
    EXPECT_EQ(sprites.at(1), sprite);
    // The globals list and mixed also refer to the sprite but add nothing to its count.
    EXPECT_EQ(sprite->getReferenceCount(), 4u); // new, the first list, two slots of this one
    EXPECT_NE(log.text().find("gx.Test:sprites: 1 list entries that are not gx.Sprite left out"), std::string::npos);
    EXPECT_FALSE(luaval_to_gxvector(L, 5, &sprites, "test"));
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);

    // Emptying both lists gives back three of the sprite's four references; the release below
    // drops the last one, from new.
    sprites.clear();
    nodes.clear();
    run("list = nil mixed = nil dead = nil");
    node->release();
    sprite->release();
    label->release();
}

} // namespace
} // namespace gx
