// The SDK's value type: its text form, JSON reading and writing, integer reading, property lists and the stored form.
#include "sdk/base/sdk_value.h"

#include "gx/base/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace sdk {
namespace {

TEST(SdkValue, TextFormFollowsThePlatformFormat)
{
    // A whole double prints like an integer, so the text does not tell the kind. Bytes print as
    // hex, 'a' and 'b' being 61 and 62. A text with a space is quoted inside a container but stays
    // bare on its own.
    const struct
    {
        SdkValue value;
        const char* text;
    } cases[] = {
        {SdkValue(), "<null>"},
        {SdkValue::integer(1000), "1000"},
        {SdkValue::number(1000.0), "1000"},
        {SdkValue::number(4.99), "4.99"},
        {SdkValue::number(0.1), "0.1"},
        {SdkValue::number(-2.5), "-2.5"},
        {SdkValue::boolean(true), "1"},
        {SdkValue::boolean(false), "0"},
        {SdkValue::text("(null)"), "(null)"},
        {SdkValue::text("plain text"), "plain text"},
        {SdkValue::bytes("ab"), "<6162>"},
        {SdkValue::array({SdkValue::integer(1), SdkValue::text("a b")}), "(\n    1,\n    \"a b\"\n)"},
        {SdkValue::dictionary({{"k", SdkValue::text("v")}}), "{\n    k = v;\n}"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.textForm(), c.text);
    // The static overload takes a pointer, so the result of find() can be passed on without a
    // check.
    EXPECT_EQ(SdkValue::textForm(nullptr), "(null)") << "a missing value";
}

TEST(SdkValue, IntegerValueReadsLeadingDigits)
{
    // Reading skips leading blanks, takes one sign and stops at the first character that is not a
    // digit. Twenty nines exceed the int64_t range and are clamped to its maximum, 3.9 is cut to
    // 3, and whatever has no number in it gives 0.
    const struct
    {
        SdkValue value;
        int64_t integer;
    } cases[] = {
        {SdkValue::text("  42abc"), 42},
        {SdkValue::text("\t-7"), -7},
        {SdkValue::text("+3"), 3},
        {SdkValue::text("abc"), 0},
        {SdkValue::text(""), 0},
        {SdkValue::text("99999999999999999999"), std::numeric_limits<int64_t>::max()},
        {SdkValue::number(3.9), 3},
        {SdkValue::number(std::nan("")), 0},
        {SdkValue::boolean(true), 1},
        {SdkValue::integer(-12), -12},
        {SdkValue(), 0},
        {SdkValue::array(), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.integerValue(), c.integer) << c.value.textForm();
}

TEST(SdkValue, ReadsJsonContainersAndRefusesEverythingElse)
{
    const std::optional<SdkValue> reply =
        SdkValue::fromJson(R"({"code": 1000, "price": 4.99, "whole": 1000.0, "ok": true, "none": null,
                              "msg": "h\u00e9 \u0000x", "list": [1, "2"], "big": 18446744073709551615})");
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->find("code")->kind(), SdkValue::Kind::Integer);
    EXPECT_EQ(SdkValue::textForm(reply->find("code")), "1000");
    EXPECT_EQ(SdkValue::textForm(reply->find("whole")), "1000");
    EXPECT_EQ(SdkValue::textForm(reply->find("price")), "4.99");
    EXPECT_EQ(SdkValue::textForm(reply->find("ok")), "1");
    EXPECT_EQ(SdkValue::textForm(reply->find("none")), "<null>");
    EXPECT_EQ(SdkValue::textForm(reply->find("absent")), "(null)");
    // Six bytes: h, two for the accented letter, a space, the NUL and x. The explicit length keeps
    // the comparison from ending at the NUL.
    EXPECT_EQ(reply->find("msg")->textValue(), std::string("h\xc3\xa9 \0x", 6));
    EXPECT_EQ(reply->find("list")->arrayValue().size(), 2u);
    // The number is 2^64 - 1, above what int64_t holds, so it is kept as a double rather than
    // wrapped to a negative integer.
    EXPECT_EQ(reply->find("big")->kind(), SdkValue::Kind::Double);
    EXPECT_TRUE(SdkValue::fromJson("[]").has_value());

    // One level more than allowed. With its closing brackets it is well-formed JSON, so only the
    // depth limit can refuse it.
    const std::string deep(SdkValue::kMaxDepth + 1, '[');
    // Bare numbers and strings are refused too: the outermost value must be an array or an object.
    const std::string notJson[] = {
        "", "not json", "1000", "\"text\"", "{\"a\": 1} trailing", "{\"a\": \"\xff\"}", "{\"a\": 1,}",
        deep + std::string(SdkValue::kMaxDepth + 1, ']'),
        std::string(500000, '[') // far deeper: refused without recursing
    };
    for (const std::string& text : notJson)
        EXPECT_FALSE(SdkValue::fromJson(text).has_value()) << text.substr(0, 40);
}

TEST(SdkValue, WritesJsonOfWhatJsonCanHold)
{
    SdkValue answer = SdkValue::dictionary();
    answer.set("version", SdkValue::text("1.0"));
    answer.set("t", SdkValue::integer(1700000000));
    answer.set("ratio", SdkValue::number(0.5));
    // Keys come out sorted, whatever order they were set in, so the text is the same for equal
    // dictionaries.
    EXPECT_EQ(answer.toJson(), R"({"ratio":0.5,"t":1700000000,"version":"1.0"})");
    const std::optional<std::string> pretty = answer.toJson(true);
    ASSERT_TRUE(pretty.has_value());
    // Compared after reading it back, so that the test does not depend on the line breaks and
    // indentation of the pretty form.
    EXPECT_EQ(SdkValue::fromJson(*pretty), answer);
    // One element without a JSON form, be it bytes or infinity, makes the whole result empty;
    // nothing is dropped or replaced silently.
    EXPECT_FALSE(SdkValue::array({SdkValue::bytes("x")}).toJson().has_value());
    EXPECT_FALSE(SdkValue::array({SdkValue::number(INFINITY)}).toJson().has_value());
}

TEST(SdkValue, TheStoredFormKeepsEveryKind)
{
    SdkValue nested = SdkValue::dictionary();
    // The stored form marks special kinds with keys that begin with '=', as the refused samples
    // below show. A real dictionary with such keys must still come back as a dictionary.
    nested.set("=bytes", SdkValue::text("a key that looks like a marker"));
    nested.set("==", SdkValue::integer(2));
    const SdkValue values[] = {
        SdkValue(),
        SdkValue::boolean(true),
        SdkValue::integer(std::numeric_limits<int64_t>::min()),
        SdkValue::number(1000.0),
        SdkValue::number(std::numeric_limits<double>::infinity()),
        SdkValue::number(std::nan("")),
        SdkValue::text(std::string("with\0nul", 8)),
        SdkValue::bytes(std::string("\x00\xff\x10", 3)),
        SdkValue::array({SdkValue::bytes("b"), nested, SdkValue::array()}),
        nested,
    };
    for (const SdkValue& value : values) {
        const std::optional<SdkValue> back = SdkValue::fromStoredForm(value.toStoredForm());
        ASSERT_TRUE(back.has_value()) << value.textForm();
        // NaN is among the values, so SdkValue's equality has to treat two NaNs as equal, unlike a
        // plain comparison of doubles.
        EXPECT_EQ(*back, value) << value.textForm();
        // 1000.0 has to return as a double although its text form reads like an integer.
        EXPECT_EQ(back->kind(), value.kind());
    }
    // Refused are a missing or different header, two values where one is expected, an unknown
    // marker, and markers whose content has the wrong type.
    for (const char* bad : {"", "{}", "gx-sdk-value 2\n[1]", "gx-sdk-value 1\n[1,2]", "gx-sdk-value 1\n[{\"=x\":1}]",
                            "gx-sdk-value 1\n[{\"=bytes\":1}]", "gx-sdk-value 1\n[{\"=double\":\"1\"}]"})
        EXPECT_FALSE(SdkValue::fromStoredForm(bad).has_value()) << bad;
}

TEST(SdkValue, PropertyListValuesKeepTheirKinds)
{
    gx::ValueMap inner;
    inner["n"] = gx::Value(3);
    gx::ValueMap map;
    map["text"] = gx::Value("t");
    map["real"] = gx::Value(2.5);
    map["flag"] = gx::Value(true);
    map["list"] = gx::Value(gx::ValueVector{gx::Value(1), gx::Value()});
    map["inner"] = gx::Value(inner);
    map["date"] = gx::Value();
    const SdkValue value = SdkValue::fromValue(gx::Value(map));
    ASSERT_TRUE(value.isDictionary());
    // Six entries go in and the empty "date" is dropped. The list loses its empty element in the
    // same way, so positions in an array may shift.
    EXPECT_EQ(value.dictionaryValue().size(), 5u) << "entries of no kind are left out";
    EXPECT_EQ(value.find("text")->textValue(), "t");
    EXPECT_EQ(value.find("real")->kind(), SdkValue::Kind::Double);
    EXPECT_EQ(value.find("flag")->kind(), SdkValue::Kind::Bool);
    EXPECT_EQ(value.find("list")->arrayValue().size(), 1u);
    EXPECT_EQ(value.find("inner")->find("n")->integerValue(), 3);
}

} // namespace
} // namespace sdk
