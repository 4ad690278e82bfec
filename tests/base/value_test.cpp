/*
 * Pins the behaviour of Value, a variant over scalars, text and three container kinds:
 * conversions, dumps, copying, moving, comparison and access under the wrong kind. Most tests walk
 * a table of samples built with the helpers vectorOf, mapOf and intKeyMapOf, and lean on Value's
 * own equality, which has a table of its own. Container addresses serve as identity, to tell reuse
 * or handover from a fresh copy. A global object records the shared empty values during static
 * initialisation, and a later test judges the record. Tests that change the global locale restore
 * it before they end.
 */
#include "gx/base/value.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <functional>
#include <limits>
#include <locale>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace gx {

// Failure messages show the value's dump instead of its bytes.
static void PrintTo(const Value& value, std::ostream* out)
{
    *out << "Value(kind " << static_cast<int>(value.getType()) << ")" << value.getDescription();
}

namespace {

// Inserting or reordering an enumerator stops the build here, before any switch on the old numbers
// can go wrong.
static_assert(static_cast<int>(Value::Type::NONE) == 0 && static_cast<int>(Value::Type::BYTE) == 1 &&
                  static_cast<int>(Value::Type::INTEGER) == 2 && static_cast<int>(Value::Type::UNSIGNED) == 3 &&
                  static_cast<int>(Value::Type::FLOAT) == 4 && static_cast<int>(Value::Type::DOUBLE) == 5 &&
                  static_cast<int>(Value::Type::BOOLEAN) == 6 && static_cast<int>(Value::Type::STRING) == 7 &&
                  static_cast<int>(Value::Type::VECTOR) == 8 && static_cast<int>(Value::Type::MAP) == 9 &&
                  static_cast<int>(Value::Type::INT_KEY_MAP) == 10,
              "other code switches on the kind numbers");

// Read while this unit's statics are built, which may be before value.cpp's unit is initialised.
struct EmptiesSeenAtStart
{
    // The member initialisers run in order of declaration while g_emptiesSeenAtStart is being
    // built, so each line is a reading taken at that moment, not when the test runs.
    bool vectorEmpty = ValueVectorNull.empty();
    bool mapEmpty = ValueMapNull.empty() && ValueMapNull.find("key") == ValueMapNull.end();
    bool intKeyMapEmpty = ValueMapIntKeyNull.empty() && ValueMapIntKeyNull.count(3) == 0;
    // A map that was never constructed reads as empty but has no load factor, so copies of it cannot grow.
    float mapLoadFactor = ValueMapNull.max_load_factor();
    // A map's default is 1.0; memory that was merely zeroed would give 0 here even though empty()
    // already answers true.
    float intKeyMapLoadFactor = ValueMapIntKeyNull.max_load_factor();
    Value::Type nullType = Value::Null.getType();
    ValueMap copiedMap = ValueMapNull;
};
// The order in which statics of different units are initialised is unspecified, so this may be
// built first. It only records; the expectations are left to
// SharedEmptiesAreReadyDuringStaticInitialisation, which runs under the test framework.
const EmptiesSeenAtStart g_emptiesSeenAtStart;

// The parameter type lets a call pass a brace list, and a single element stays an element:
// vectorOf({vectorOf({Value(1)})}) is a vector holding a vector, not a copy of the inner one.
Value vectorOf(std::vector<Value> elements)
{
    return Value(ValueVector(std::move(elements)));
}

// Passes an rvalue, so the samples go through the constructor that takes over a map.
Value mapOf(ValueMap entries)
{
    return Value(std::move(entries));
}

// Passes a const map, so unlike mapOf nothing can be moved out of the argument.
Value intKeyMapOf(const ValueMapIntKey& entries)
{
    return Value(entries);
}

// Sets a global locale whose decimal point is a comma, for both the C library and C++ streams.
class CommaLocale
{
public:
    // Returns false when the machine has no such locale installed.
    bool install()
    {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "ru_RU.UTF-8",
                                 "nl_NL.UTF-8", "es_ES.UTF-8", "it_IT.UTF-8", "pt_BR.UTF-8"}) {
            // setlocale changes the process before the decimal point is looked at, so a rejected
            // candidate stays in force until the next one succeeds or the reset after the loop.
            if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
                std::locale::global(std::locale(name));
                return true;
            }
        }
        std::setlocale(LC_ALL, "C");
        return false;
    }
    // The classic locale has the name "C", and making a named locale global also calls setlocale,
    // so this one call resets the streams and the C library.
    ~CommaLocale() { std::locale::global(std::locale::classic()); }
};

// A stream locale with a comma and digit grouping, which needs no installed locale.
struct CommaPunct : std::numpunct<char>
{
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 asks for groups of three digits, repeated to the left: 1234567
    // would be written 1.234.567 by a stream that obeyed this.
    std::string do_grouping() const override { return "\3"; }
};

TEST(Value, ConvertsBetweenKinds)
{
    // The text of forty nines is about 1e40, beyond the largest float of about 3.4e38, so its
    // float reading is infinite while the double still holds it.
    const float floatInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        Value value;
        // The low eight bits of the signed reading: 300 - 256 = 44, -7 gives 249, and 1e20,
        // clamped to INT_MAX, gives 255.
        unsigned char byte;
        int integer;
        // Negative integers wrap, so -7 gives 4294967289, but negative floating values give 0.
        // Text wraps too: 99999999999 - 23 * 4294967296 = 1215752191.
        unsigned int unsignedInt;
        // A float has 24 bits of precision, so 2^24 + 1 = 16777217 reads back as 16777216, and
        // INT_MAX as 2147483648.
        float floatValue;
        // Text is cut after seven decimals before it is read, hence 2.7182818 for "2.718281828".
        double doubleValue;
        // For text this is a comparison with exact spellings, not a numeric test: "0" and "false"
        // are false, while "0.0", "False" and "no" are true.
        bool boolean;
        // Floats are written with seven decimals and doubles with sixteen, without an exponent
        // even for 1e20. A byte becomes the character itself, so byte 0 is a string of length one.
        std::string text;
    };
    const Case cases[] = {
        {"none", Value(), 0, 0, 0, 0.0f, 0.0, false, ""},
        {"byte A", Value(static_cast<unsigned char>(65)), 65, 65, 65, 65.0f, 65.0, true, "A"},
        {"byte 0", Value(static_cast<unsigned char>(0)), 0, 0, 0, 0.0f, 0.0, false, std::string(1, '\0')},
        {"byte 255", Value(static_cast<unsigned char>(255)), 255, 255, 255, 255.0f, 255.0, true, "\xff"},
        {"integer 300", Value(300), 44, 300, 300, 300.0f, 300.0, true, "300"},
        {"integer -1", Value(-1), 255, -1, 4294967295u, -1.0f, -1.0, true, "-1"},
        {"integer -7", Value(-7), 249, -7, 4294967289u, -7.0f, -7.0, true, "-7"},
        {"integer 0", Value(0), 0, 0, 0, 0.0f, 0.0, false, "0"},
        {"integer max", Value(INT_MAX), 255, INT_MAX, 2147483647u, 2147483648.0f, 2147483647.0, true, "2147483647"},
        {"integer 2^24+1", Value(16777217), 1, 16777217, 16777217, 16777216.0f, 16777217.0, true, "16777217"},
        {"unsigned max", Value(4294967295u), 255, -1, 4294967295u, 4294967296.0f, 4294967295.0, true, "4294967295"},
        {"unsigned 0", Value(0u), 0, 0, 0, 0.0f, 0.0, false, "0"},
        {"float 3.99", Value(3.99f), 3, 3, 3, 3.99f, static_cast<double>(3.99f), true, "3.9900000"},
        {"float -3.99", Value(-3.99f), 253, -3, 0, -3.99f, static_cast<double>(-3.99f), true, "-3.9900000"},
        {"float 1.5", Value(1.5f), 1, 1, 1, 1.5f, 1.5, true, "1.5000000"},
        {"float -2.5", Value(-2.5f), 254, -2, 0, -2.5f, -2.5, true, "-2.5000000"},
        {"float 0", Value(0.0f), 0, 0, 0, 0.0f, 0.0, false, "0.0000000"},
        {"float 1e7", Value(12345678.0f), 78, 12345678, 12345678, 12345678.0f, 12345678.0, true, "12345678.0000000"},
        {"double 0.25", Value(0.25), 0, 0, 0, 0.25f, 0.25, true, "0.2500000000000000"},
        {"double -1.75", Value(-1.75), 255, -1, 0, -1.75f, -1.75, true, "-1.7500000000000000"},
        {"double 1e20", Value(1e20), 255, INT_MAX, 4294967295u, 1e20f, 1e20, true,
         "100000000000000000000.0000000000000000"},
        {"true", Value(true), 1, 1, 1, 1.0f, 1.0, true, "true"},
        {"false", Value(false), 0, 0, 0, 0.0f, 0.0, false, "false"},
        {"text 12abc", Value("12abc"), 12, 12, 12, 12.0f, 12.0, true, "12abc"},
        {"text abc", Value("abc"), 0, 0, 0, 0.0f, 0.0, true, "abc"},
        {"text empty", Value(""), 0, 0, 0, 0.0f, 0.0, true, ""},
        {"text 0", Value("0"), 0, 0, 0, 0.0f, 0.0, false, "0"},
        {"text false", Value("false"), 0, 0, 0, 0.0f, 0.0, false, "false"},
        {"text False", Value("False"), 0, 0, 0, 0.0f, 0.0, true, "False"},
        {"text 0.0", Value("0.0"), 0, 0, 0, 0.0f, 0.0, true, "0.0"},
        {"text no", Value("no"), 0, 0, 0, 0.0f, 0.0, true, "no"},
        {"text 300", Value("300"), 44, 300, 300, 300.0f, 300.0, true, "300"},
        {"text signs and spaces", Value("  +5"), 5, 5, 5, 5.0f, 5.0, true, "  +5"},
        {"text -1", Value("-1"), 255, -1, 4294967295u, -1.0f, -1.0, true, "-1"},
        {"text e", Value("2.718281828"), 2, 2, 2, static_cast<float>(2.7182818), 2.7182818, true, "2.718281828"},
        // Out of the 32-bit range: the signed reading clamps, the unsigned one keeps the low 32 bits.
        {"text too large", Value("99999999999"), 255, INT_MAX, 1215752191u, 99999999999.0f, 99999999999.0, true,
         "99999999999"},
        {"text too small", Value("-99999999999"), 0, INT_MIN, 3079215105u, -99999999999.0f, -99999999999.0, true,
         "-99999999999"},
        {"text far too large", Value(std::string(40, '9')), 255, INT_MAX, 4294967295u, floatInf, 1e40, true,
         std::string(40, '9')},
        {"vector", vectorOf({Value(1)}), 0, 0, 0, 0.0f, 0.0, false, ""},
        {"map", mapOf({{"a", Value(1)}}), 0, 0, 0, 0.0f, 0.0, false, ""},
        {"int key map", intKeyMapOf({{1, Value(1)}}), 0, 0, 0, 0.0f, 0.0, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.asByte(), c.byte);
        EXPECT_EQ(c.value.asInt(), c.integer);
        EXPECT_EQ(c.value.asUnsignedInt(), c.unsignedInt);
        EXPECT_EQ(c.value.asFloat(), c.floatValue);
        EXPECT_EQ(c.value.asDouble(), c.doubleValue);
        EXPECT_EQ(c.value.asBool(), c.boolean);
        EXPECT_EQ(c.value.asString(), c.text);
    }
}

TEST(Value, TruncatesFloatingValuesTowardZeroWithSaturation)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double value;
        int integer;
        unsigned int unsignedInt;
        unsigned char byte;
    };
    // The byte comes from the clamped signed reading, not the unsigned one: 3e9 has a low byte of
    // 0 as unsigned, yet 255 is expected because the signed reading is INT_MAX. Large finite
    // values saturate, whereas NaN and the infinities read as 0.
    const Case cases[] = {
        {3.99, 3, 3, 3},
        {-3.99, -3, 0, 253},
        {-0.5, 0, 0, 0},
        {2147483647.9, INT_MAX, 2147483647u, 255},
        {2147483648.0, INT_MAX, 2147483648u, 255},
        {-2147483648.0, INT_MIN, 0, 0},
        {-2147483648.9, INT_MIN, 0, 0},
        {3e9, INT_MAX, 3000000000u, 255},
        {4294967295.9, INT_MAX, 4294967295u, 255},
        {8589934592.0, INT_MAX, 4294967295u, 255},
        {-8589934592.0, INT_MIN, 0, 0},
        {1e300, INT_MAX, 4294967295u, 255},
        {-1e300, INT_MIN, 0, 0},
        // No integer reading at all.
        {nan, 0, 0, 0},
        {inf, 0, 0, 0},
        {-inf, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const Value asDouble(c.value);
        EXPECT_EQ(asDouble.asInt(), c.integer);
        EXPECT_EQ(asDouble.asUnsignedInt(), c.unsignedInt);
        EXPECT_EQ(asDouble.asByte(), c.byte);
        // The same through a float, where the float holds the value exactly.
        const Value asFloat(static_cast<float>(c.value));
        // Values that change on the way to float are left out: 2147483647.9 becomes 2147483648,
        // whose unsigned reading is one higher than the table's. NaN needs its own clause because
        // it never equals itself.
        if (static_cast<double>(static_cast<float>(c.value)) == c.value || std::isnan(c.value)) {
            EXPECT_EQ(asFloat.asInt(), c.integer);
            EXPECT_EQ(asFloat.asUnsignedInt(), c.unsignedInt);
            EXPECT_EQ(asFloat.asByte(), c.byte);
        }
    }
    // NaN has no integer reading but still counts as true, so asBool cannot be derived from asInt.
    EXPECT_TRUE(Value(nan).asBool());
    EXPECT_TRUE(std::isnan(Value(nan).asFloat()));
}

TEST(Value, DescribesNestedValues)
{
    struct Case
    {
        const char* name;
        Value value;
        std::string description;
    };
    // A dump starts and ends with a newline, and a nested container begins on its own line one tab
    // deeper than its key. The maps have at most one entry; a hash map's order is unspecified, so
    // with two keys more than one dump could be right.
    const Case cases[] = {
        {"none", Value(), "\n\n"},
        {"scalar", Value(1.5), "\n1.5000000000000000\n"},
        {"empty vector", vectorOf({}), "\n[\n]\n"},
        {"vector", vectorOf({Value(1), Value("a")}), "\n[\n\t0: 1\n\t1: a\n]\n"},
        {"map holding a vector", mapOf({{"k", vectorOf({Value(true)})}}), "\n{\n\tk: \n\t[\n\t\t0: true\n\t]\n}\n"},
        {"int key map", intKeyMapOf({{-7, Value(2.5f)}}), "\n{\n\t-7: 2.5000000\n}\n"},
        {"empty map in a vector in a vector", vectorOf({vectorOf({mapOf({})})}),
         "\n[\n\t0: \n\t[\n\t\t0: \n\t\t{\n\t\t}\n\t]\n]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.value.getDescription(), c.description);
    }
}

TEST(Value, CopyAssignmentReusesTheContainerOfTheSameKind)
{
    struct Case
    {
        const char* name;
        Value source;
        Value sameKindTarget;
        // Gives the address of the container held, which tells whether an assignment kept it or
        // put another in its place.
        std::function<const void*(const Value&)> container;
        // Changes an element one level below the top, where a shallow copy would still share
        // storage with its source.
        std::function<void(Value&)> mutate;
    };
    const Case cases[] = {
        {"vector", vectorOf({Value(1), vectorOf({Value("deep")})}), vectorOf({Value(9), Value(8), Value(7)}),
         [](const Value& v) -> const void* { return &v.asValueVector(); },
         [](Value& v) { v.asValueVector()[1].asValueVector()[0] = "changed"; }},
        {"map", mapOf({{"a", Value(1)}, {"b", mapOf({{"c", Value("deep")}})}}), mapOf({{"old", Value(2)}}),
         [](const Value& v) -> const void* { return &v.asValueMap(); },
         [](Value& v) { v.asValueMap()["b"].asValueMap()["c"] = "changed"; }},
        {"int key map", intKeyMapOf({{1, Value(1)}, {2, vectorOf({Value("deep")})}}), intKeyMapOf({{5, Value(5)}}),
         [](const Value& v) -> const void* { return &v.asIntKeyMap(); },
         [](Value& v) { v.asIntKeyMap()[2].asValueVector()[0] = "changed"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A separate copy taken before any change; the last check of the loop compares the source
        // with it.
        const Value original = c.source;

        Value sameKind = c.sameKindTarget;
        const void* before = c.container(sameKind);
        sameKind = c.source;
        // An unchanged address means the contents were assigned into the container already there.
        // References to it from asValueVector and its siblings rely on that.
        EXPECT_EQ(c.container(sameKind), before);
        EXPECT_EQ(sameKind, c.source);

        Value otherKind(42);
        otherKind = c.source;
        EXPECT_EQ(otherKind.getType(), c.source.getType());
        // Both values are alive, so different addresses prove that they hold separate containers.
        EXPECT_NE(c.container(otherKind), c.container(c.source));
        EXPECT_EQ(otherKind, c.source);

        // The copy is deep: changing a nested element leaves the source alone.
        c.mutate(otherKind);
        EXPECT_NE(otherKind, c.source);
        EXPECT_EQ(c.source, original);
    }
}

TEST(Value, MovesLeaveTheSourceNone)
{
    const Value samples[] = {
        Value(static_cast<unsigned char>(7)), Value(-5), Value(7u), Value(1.25f), Value(2.5), Value(true),
        Value("text"), vectorOf({Value(1)}), mapOf({{"a", Value("b")}}), intKeyMapOf({{1, Value(2)}}),
    };
    for (const Value& sample : samples) {
        SCOPED_TRACE(static_cast<int>(sample.getType()));

        Value source = sample;
        Value constructed(std::move(source));
        // Reading a moved-from value is intended here: Value promises the kind NONE, more than the
        // usual valid but unspecified state.
        EXPECT_EQ(source.getType(), Value::Type::NONE);
        EXPECT_EQ(constructed, sample);

        // The target already holds a vector, so the move has to replace existing content and not
        // just fill an empty value.
        Value assigned(vectorOf({Value("old")}));
        assigned = std::move(constructed);
        EXPECT_EQ(constructed.getType(), Value::Type::NONE);
        EXPECT_EQ(assigned, sample);
    }

    // The container itself changes hands, not a copy of it.
    Value map = mapOf({{"a", Value(1)}});
    // The address stays meaningful after the move because the map object itself is handed over; a
    // move that built a new map would give another address.
    const ValueMap* held = &map.asValueMap();
    Value target;
    target = std::move(map);
    EXPECT_EQ(&target.asValueMap(), held);
}

TEST(Value, SelfAssignmentAndSelfMoveKeepTheValue)
{
    const Value samples[] = {Value(3), Value("text"), vectorOf({Value(1), Value("a")}), mapOf({{"k", Value(2.0)}})};
    for (const Value& sample : samples) {
        SCOPED_TRACE(static_cast<int>(sample.getType()));
        Value v = sample;
        Value& alias = v;
        // Source and target are one object. An assignment that cleared its target first would lose
        // the value here, and a move that reset its source last would leave NONE below.
        v = alias;
        EXPECT_EQ(v, sample);
        v = std::move(alias);
        EXPECT_EQ(v, sample);
    }
}

TEST(Value, AssignsFromItsOwnElements)
{
    // Copy from a nested map of the same kind.
    Value map = mapOf({{"sub", mapOf({{"a", Value(1)}})}, {"other", Value(2)}});
    // The source lives inside the map being replaced, so it must be copied out before the old
    // entries are destroyed.
    map = map.asValueMap()["sub"];
    EXPECT_EQ(map, mapOf({{"a", Value(1)}}));

    // Copy from a nested vector of the same kind, and from a scalar element.
    Value vector = vectorOf({vectorOf({Value(1), Value(2)}), Value(3), Value(4)});
    vector = vector.asValueVector()[0];
    EXPECT_EQ(vector, vectorOf({Value(1), Value(2)}));
    // The vector is [1, 2] by now, so this takes the scalar 2 out of a container that goes away in
    // the same assignment.
    vector = vector.asValueVector()[1];
    EXPECT_EQ(vector, Value(2));

    // Copy into one's own element, of another kind and of the same kind.
    Value parent = vectorOf({Value(1), Value(2)});
    // The source now contains the target. The copy of [1, 2] has to be complete before element 0
    // is written, which gives [[1, 2], 2].
    parent.asValueVector()[0] = parent;
    EXPECT_EQ(parent, vectorOf({vectorOf({Value(1), Value(2)}), Value(2)}));
    // Element 0 is a vector this time, so the path that reuses a container of the same kind is
    // taken while that container is part of the source.
    parent.asValueVector()[0] = parent;
    EXPECT_EQ(parent, vectorOf({vectorOf({vectorOf({Value(1), Value(2)}), Value(2)}), Value(2)}));
    Value holder = mapOf({{"a", Value(1)}, {"self", mapOf({{"x", Value(0)}, {"y", Value(0)}})}});
    holder.asValueMap()["self"] = holder;
    // One level down is the copy of the holder as it was, so its "self" is still the old map of x
    // and y.
    EXPECT_EQ(holder.asValueMap()["self"].asValueMap()["self"], mapOf({{"x", Value(0)}, {"y", Value(0)}}));
    EXPECT_EQ(holder.asValueMap()["self"].asValueMap()["a"], Value(1));

    // Moves from inside.
    Value moved = mapOf({{"sub", vectorOf({Value("x")})}});
    // The moved element sits in the map that the target is about to drop; it has to be taken out
    // before that map is destroyed.
    moved = std::move(moved.asValueMap()["sub"]);
    EXPECT_EQ(moved, vectorOf({Value("x")}));
    moved = std::move(moved.asValueVector()[0]);
    EXPECT_EQ(moved, Value("x"));

    // Text that belongs to a map key.
    Value keyed = mapOf({{"only key", Value(1)}});
    // The key's string dies with the map, so the text must be copied before the old content is
    // released.
    keyed = keyed.asValueMap().begin()->first;
    EXPECT_EQ(keyed, Value("only key"));
    keyed = mapOf({{"c key", Value(1)}});
    // The same hazard through a bare pointer into the key's characters, which carries no ownership
    // at all.
    keyed = keyed.asValueMap().begin()->first.c_str();
    EXPECT_EQ(keyed, Value("c key"));
}

TEST(Value, AssignmentSetsTheKind)
{
    // A typed pointer, so overload resolution treats it as text; a literal nullptr could match
    // other pointer parameters as well.
    const char* nullText = nullptr;
    struct Case
    {
        const char* name;
        // Each assignment relies on overload choice: a const char* converts to bool more readily
        // than to std::string, so without a text overload "abc" would silently become a boolean.
        std::function<void(Value&)> assign;
        Value expected;
    };
    const Case cases[] = {
        {"integer", [](Value& v) { v = 5; }, Value(5)},
        {"float", [](Value& v) { v = 1.5f; }, Value(1.5f)},
        {"double", [](Value& v) { v = 1.5; }, Value(1.5)},
        {"boolean", [](Value& v) { v = true; }, Value(true)},
        {"text", [](Value& v) { v = "abc"; }, Value(std::string("abc"))},
        {"string", [](Value& v) { v = std::string("abc"); }, Value("abc")},
        {"null text", [nullText](Value& v) { v = nullText; }, Value("")},
        {"value", [](Value& v) { v = Value(7u); }, Value(7u)},
    };
    // Every assignment is tried over each of these, so the old content to be released is in turn
    // nothing, a number, text or a map.
    const Value starts[] = {Value(), Value(1), Value(0.5f), Value("old"), mapOf({{"a", Value(1)}})};
    for (const Case& c : cases) {
        for (const Value& start : starts) {
            SCOPED_TRACE(std::string(c.name) + " over kind " + std::to_string(static_cast<int>(start.getType())));
            Value v = start;
            c.assign(v);
            EXPECT_EQ(v.getType(), c.expected.getType());
            EXPECT_EQ(v, c.expected);
        }
    }

    const Value fromNull(nullText);
    // Null text still makes a value of the text kind, not NONE.
    EXPECT_EQ(fromNull.getType(), Value::Type::STRING);
    EXPECT_EQ(fromNull.asString(), "");
}

TEST(Value, MapMoveConstructionEmptiesTheSource)
{
    ValueMap entries{{"a", Value(1)}, {"b", Value("two")}};
    const Value value(std::move(entries));
    // The standard leaves a moved-from map in an unspecified state in general, so being empty is a
    // demand this test adds.
    EXPECT_TRUE(entries.empty());
    ASSERT_EQ(value.getType(), Value::Type::MAP);
    EXPECT_EQ(value.asValueMap().size(), 2u);
    EXPECT_EQ(value.asValueMap().at("b"), Value("two"));
}

TEST(Value, ComparesKindAndPayload)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        Value a;
        Value b;
        bool equal;
    };
    // Kinds are compared before payloads: 1 and 1u differ, as do 1.5f and 1.5, even though their
    // numbers are equal. Containers compare element by element to the full depth.
    const Case cases[] = {
        {"none", Value(), Value(), true},
        {"same integer", Value(1), Value(1), true},
        {"integer and unsigned", Value(1), Value(1u), false},
        {"float and double", Value(1.5f), Value(1.5), false},
        {"integer and text", Value(1), Value("1"), false},
        {"texts", Value("a"), Value("a"), true},
        {"different texts", Value("a"), Value("b"), false},
        {"nan", Value(nan), Value(nan), false},
        {"nested maps", mapOf({{"k", vectorOf({Value(1)})}}), mapOf({{"k", vectorOf({Value(1)})}}), true},
        {"nested maps differ deep", mapOf({{"k", vectorOf({Value(1)})}}), mapOf({{"k", vectorOf({Value(2)})}}), false},
        {"vector and map", vectorOf({}), mapOf({}), false},
        {"int key maps", intKeyMapOf({{1, Value(true)}}), intKeyMapOf({{1, Value(true)}}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        // Inequality must be the exact negation, also for NaN, where == is false and != is true.
        EXPECT_EQ(c.a != c.b, !c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Value, SharedEmptiesAreReadyDuringStaticInitialisation)
{
    EXPECT_TRUE(g_emptiesSeenAtStart.vectorEmpty);
    EXPECT_TRUE(g_emptiesSeenAtStart.mapEmpty);
    EXPECT_TRUE(g_emptiesSeenAtStart.intKeyMapEmpty);
    EXPECT_EQ(g_emptiesSeenAtStart.mapLoadFactor, 1.0f);
    EXPECT_EQ(g_emptiesSeenAtStart.intKeyMapLoadFactor, 1.0f);
    EXPECT_EQ(g_emptiesSeenAtStart.nullType, Value::Type::NONE);

    // Copies the copy taken at static initialisation and adds 100 entries, which forces rehashing;
    // that works only with a sound load factor.
    ValueMap grown = g_emptiesSeenAtStart.copiedMap;
    for (int i = 0; i < 100; ++i)
        grown[std::to_string(i)] = Value(i);
    EXPECT_EQ(grown.size(), 100u);
    EXPECT_EQ(Value::Null.getType(), Value::Type::NONE);
}

TEST(Value, ContainerAccessOnAnotherKindGivesAnEmptyContainer)
{
    const Value number(3);
    // On a const value the wrong kind gives the shared empty object itself, so the addresses are
    // equal and nothing is allocated.
    EXPECT_EQ(&number.asValueVector(), &ValueVectorNull);
    EXPECT_EQ(&number.asValueMap(), &ValueMapNull);
    EXPECT_EQ(&number.asIntKeyMap(), &ValueMapIntKeyNull);

    Value text("abc");
    // Access through a non-const value gives something writable, but what is written there is gone
    // at the next call and the text keeps its kind.
    text.asValueMap()["ignored"] = Value(1);
    EXPECT_TRUE(text.asValueMap().empty());
    text.asValueVector().emplace_back(1);
    EXPECT_TRUE(text.asValueVector().empty());
    text.asIntKeyMap()[1] = Value(1);
    EXPECT_TRUE(text.asIntKeyMap().empty());
    EXPECT_EQ(text, Value("abc"));
}

TEST(Value, FormatsNumbersTheSameUnderACommaStreamLocale)
{
    const Value samples[] = {Value(1.5f), Value(1234567.25), Value(-1234567), Value(4000000000u)};
    std::vector<std::string> classic;
    for (const Value& v : samples)
        classic.push_back(v.asString());
    EXPECT_EQ(classic, (std::vector<std::string>{"1.5000000", "1234567.2500000000000000", "-1234567", "4000000000"}));

    // The locale takes ownership of the facet and deletes it with its last user, so the bare new
    // needs no matching delete. Streams created from here on pick up this locale.
    std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
    std::vector<std::string> underComma;
    for (const Value& v : samples)
        underComma.push_back(v.asString());
    // Restored before the comparison, so a failure message is not itself written with commas.
    std::locale::global(std::locale::classic());
    EXPECT_EQ(underComma, classic);
}

TEST(Value, ReadsAndWritesNumbersTheSameUnderACommaCLocale)
{
    // Its destructor puts the classic locale back however the test is left.
    CommaLocale locale;
    GX_REQUIRE_LOCALE(locale.install());

    EXPECT_EQ(Value(1.5f).asString(), "1.5000000");
    EXPECT_EQ(Value(0.25).asString(), "0.2500000000000000");
    EXPECT_EQ(Value(1234567.5).asString(), "1234567.5000000000000000");
    EXPECT_EQ(Value("2.5").asDouble(), 2.5);
    EXPECT_EQ(Value("2.5").asFloat(), 2.5f);
    // Writes and reads back under the comma, so a mismatch between the two directions shows up
    // even if each looked right alone.
    EXPECT_EQ(Value(Value(0.125).asString()).asDouble(), 0.125);
    // The comma ends the number even where the locale would take it as the decimal point.
    EXPECT_EQ(Value("2,5").asDouble(), 2.0);
}

} // namespace
} // namespace gx
