// DictionaryHelper: defaults for missing, null and wrong-kind members, first-wins duplicates, index checks, and
// lookups chained through missing values.
#include "gx/studio/format/dictionary_helper.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using studio::DictionaryHelper;

// Checks DictionaryHelper's lookups against one shared JSON text that holds a null, wrong-kind
// values, a repeated key and arrays. Each test parses that text into its own document and passes
// values from it to the singleton helper. The first test runs the number, boolean, count and array
// getters from a table, the second covers strings and existence checks, and the third feeds the
// result of one lookup into the next. The last test also calls destroyInstance() and compares the
// singleton's address before and after.
const char* const kDocument = R"({
    "nul": null, "text": "abc", "int": 7, "frac": 2.75, "whole": 4.0, "one": 1, "yes": true, "no": false,
    "huge": 3000000000, "neg": -5, "arr": [1.5, "x", null, 4], "empty": [], "obj": {"k": 3},
    "dup": 1, "dup": 2
})";

rapidjson::Document parse(const char* text)
{
    // Parse() copies strings into the document's own storage, so the values and text pointers a
    // test reads belong to the document. It has to stay alive as long as they are used.
    rapidjson::Document d;
    d.Parse(text);
    // An ASSERT_ macro would not compile here because the function returns a value. A parse
    // failure is therefore recorded and the document is still returned.
    EXPECT_FALSE(d.HasParseError());
    return d;
}

TEST(DictionaryHelper, GettersGiveTheDefaultForMissingNullAndWrongKinds)
{
    const rapidjson::Document d = parse(kDocument);
    DictionaryHelper* h = DictionaryHelper::getInstance();
    struct Row
    {
        const char* what;
        // Returning double lets int, float and bool getters share one table: true arrives as 1,
        // false as 0, and both 3e9 and every int fit exactly.
        std::function<double()> got;
        double want;
    };
    // The number getters fall back on any wrong kind, but the boolean getter falls back only for
    // missing or null: 1 and "abc" give false although the default is true. 3000000000 exceeds the
    // int maximum of 2147483647, so the int row expects -1 while the float row expects 3e9. The
    // null inside "arr" counts towards its length of 4 yet yields the default when read, and index
    // 4 is the first one past the end.
    const Row rows[] = {
        {"int present", [&] { return h->getIntValue(d, "int", -1); }, 7},
        {"int missing", [&] { return h->getIntValue(d, "absent", -1); }, -1},
        {"int null", [&] { return h->getIntValue(d, "nul", 7); }, 7},
        {"int on string", [&] { return h->getIntValue(d, "text", -1); }, -1},
        {"int on bool", [&] { return h->getIntValue(d, "yes", -1); }, -1},
        {"int on whole double", [&] { return h->getIntValue(d, "whole", -1); }, 4},
        {"int on fraction truncates", [&] { return h->getIntValue(d, "frac", -1); }, 2},
        {"int out of range", [&] { return h->getIntValue(d, "huge", -1); }, -1},
        {"int on object", [&] { return h->getIntValue(d, "obj", -1); }, -1},
        {"float on int", [&] { return h->getFloatValue(d, "int", -1); }, 7},
        {"float on negative", [&] { return h->getFloatValue(d, "neg", -1); }, -5},
        {"float on unsigned", [&] { return h->getFloatValue(d, "huge", -1); }, 3e9},
        {"float on string", [&] { return h->getFloatValue(d, "text", -1); }, -1},
        {"float null", [&] { return h->getFloatValue(d, "nul", 0.5f); }, 0.5},
        {"bool true", [&] { return h->getBooleanValue(d, "yes", false); }, 1},
        {"bool false", [&] { return h->getBooleanValue(d, "no", true); }, 0},
        {"bool on 1 is false", [&] { return h->getBooleanValue(d, "one", true); }, 0},
        {"bool on text is false", [&] { return h->getBooleanValue(d, "text", true); }, 0},
        {"bool missing", [&] { return h->getBooleanValue(d, "absent", true); }, 1},
        {"bool null", [&] { return h->getBooleanValue(d, "nul", true); }, 1},
        {"count of array", [&] { return h->getArrayCount(d, "arr", -1); }, 4},
        {"count of empty array", [&] { return h->getArrayCount(d, "empty", -1); }, 0},
        {"count on non-array", [&] { return h->getArrayCount(d, "obj", -1); }, -1},
        {"count missing", [&] { return h->getArrayCount(d, "absent", -1); }, -1},
        {"count on non-object root", [&] { return h->getArrayCount(d["arr"], "arr", -1); }, -1},
        {"array float", [&] { return h->getFloatValueFromArray(d, "arr", 0, -1); }, 1.5},
        {"array float on text", [&] { return h->getFloatValueFromArray(d, "arr", 1, -1); }, -1},
        {"array float on null", [&] { return h->getFloatValueFromArray(d, "arr", 2, -1); }, -1},
        {"array float past end", [&] { return h->getFloatValueFromArray(d, "arr", 4, -1); }, -1},
        {"array float negative index", [&] { return h->getFloatValueFromArray(d, "arr", -1, -1); }, -1},
        {"array float on non-array", [&] { return h->getFloatValueFromArray(d, "int", 0, -1); }, -1},
        {"duplicate key: first wins", [&] { return h->getIntValue(d, "dup", -1); }, 1},
    };
    // The row's label is streamed into the failure message, since all rows share this one
    // assertion.
    for (const Row& row : rows)
        EXPECT_FLOAT_EQ(row.got(), row.want) << row.what;
}

TEST(DictionaryHelper, TextsAndPresenceTests)
{
    const rapidjson::Document d = parse(kDocument);
    DictionaryHelper* h = DictionaryHelper::getInstance();
    EXPECT_STREQ(h->getStringValue(d, "text"), "abc");
    // Without a default argument, a value that is not text gives a null pointer, so callers must
    // check before using it.
    EXPECT_EQ(h->getStringValue(d, "int"), nullptr);
    EXPECT_STREQ(h->getStringValue(d, "nul", "def"), "def");
    EXPECT_STREQ(h->getStringValue(d, "absent", "def"), "def");
    EXPECT_STREQ(h->getStringValueFromArray(d, "arr", 1), "x");
    EXPECT_EQ(h->getStringValueFromArray(d, "arr", 0), nullptr);
    EXPECT_STREQ(h->getStringValueFromArray(d, "arr", 9, "d"), "d");

    // A null member is there for the key test but absent for the getters.
    EXPECT_TRUE(h->checkObjectExist(d, "nul"));
    EXPECT_FALSE(h->checkObjectExist(d, "absent"));
    // With no key or index, the check judges the value itself: null counts as absent, an object as
    // present.
    EXPECT_FALSE(h->checkObjectExist(d["nul"]));
    EXPECT_TRUE(h->checkObjectExist(d["obj"]));
    EXPECT_FALSE(h->checkObjectExist(d["arr"], "k"));

    const rapidjson::Document two = parse("[1, 2]");
    // With two elements, only 0 and 1 are accepted; -1 and 2 are the nearest indexes on either
    // side.
    const struct
    {
        int index;
        bool want;
    } indexes[] = {{-1, false}, {0, true}, {1, true}, {2, false}};
    for (const auto& row : indexes)
        EXPECT_EQ(h->checkObjectExist(two, row.index), row.want) << row.index;
    // The literal 0 picks the int overload, an exact match, over the conversion to a null key
    // pointer.
    EXPECT_FALSE(h->checkObjectExist(d, 0)) << "an object is not an array";
}

TEST(DictionaryHelper, LookupsChainThroughMissingValues)
{
    const rapidjson::Document d = parse(kDocument);
    DictionaryHelper* h = DictionaryHelper::getInstance();
    EXPECT_EQ(h->getIntValue(h->getSubDictionary(d, "obj"), "k", -1), 3);

    // The inner lookup finds no "absent" and yields a null value; the outer one searches that for
    // "deeper" and yields null again. Callers can chain without checking each step.
    const rapidjson::Value& missing = h->getSubDictionary(h->getSubDictionary(d, "absent"), "deeper");
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(h->getIntValue(missing, "k", 9), 9);
    EXPECT_FLOAT_EQ(h->getFloatValue(missing, "k", 1.5f), 1.5f);
    EXPECT_TRUE(h->getBooleanValue(missing, "k", true));
    EXPECT_STREQ(h->getStringValue(missing, "k", "d"), "d");
    EXPECT_EQ(h->getArrayCount(missing, "k", 4), 4);
    EXPECT_FALSE(h->checkObjectExist(missing, "k"));

    // Index 3 is the last element, the integer 4; index 4 is already outside and gives null.
    EXPECT_TRUE(h->getSubDictionary(d, "arr", 3).IsInt());
    EXPECT_TRUE(h->getSubDictionary(d, "arr", 4).IsNull());
    EXPECT_TRUE(h->getDictionaryFromArray(d, "arr", -1).IsNull());
    EXPECT_TRUE(h->getSubDictionary(d["arr"], 1).IsString());
    EXPECT_TRUE(h->getSubDictionary(d["arr"], 7).IsNull());
    // An object cannot be indexed by number, and a null key matches nothing; both give a null
    // value.
    EXPECT_TRUE(h->getSubDictionary(d, 0).IsNull());
    EXPECT_TRUE(h->getSubDictionary(d, nullptr).IsNull());

    // The helper is immortal: releasing it leaves the same object in place.
    DictionaryHelper::destroyInstance();
    EXPECT_EQ(DictionaryHelper::getInstance(), h);
}

} // namespace
