/*
 * Tests the boxed string's conversions, construction, comparison and cloning, and the visitor
 * calls of the other boxes. Conversions run from one table, where each text has its integer,
 * floating and boolean reading side by side. Objects come autoreleased from create(), so the tests
 * release nothing by hand and TearDown frees them with the pool manager.
 */
#include "gx/base/boxed_string.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/boxed_array.h"
#include "gx/base/boxed_dictionary.h"
#include "gx/base/boxed_number.h"
#include "gx/base/data_visitor.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

class BoxedString : public ::testing::Test
{
protected:
    void TearDown() override { PoolManager::destroyInstance(); }
};

TEST_F(BoxedString, ReadsNumbersAndBooleans)
{
    struct Case {
        const char* text;
        int asInt;
        double asDouble;
        bool asBool;
    };
    // Only the empty text, "0" and "false" in exactly this spelling are false, so "00" and "no"
    // count as true. Numbers are read up to the first character that doesn't fit: "42abc" gives
    // 42.
    const Case cases[] = {
        {"", 0, 0.0, false},
        {"0", 0, 0.0, false},
        {"false", 0, 0.0, false},
        {"False", 0, 0.0, true},
        {"00", 0, 0.0, true},
        {"no", 0, 0.0, true},
        {"42abc", 42, 42.0, true},
        {"-7", -7, -7.0, true},
        {"2.718281828", 2, 2.7182818, true},
    };
    for (const Case& c : cases) {
        __String* str = __String::create(c.text);
        ASSERT_NE(str, nullptr);
        EXPECT_EQ(c.asInt, str->intValue()) << c.text;
        // Negative values wrap around, so -7 reads as 4294967289 with a 32-bit unsigned int.
        EXPECT_EQ(unsigned(c.asInt), str->uintValue()) << c.text;
        // Allows a difference of just 4 units in the last place. The last row therefore shows that
        // decimals after the seventh are dropped: 2.718281828 reads as 2.7182818.
        EXPECT_DOUBLE_EQ(c.asDouble, str->doubleValue()) << c.text;
        EXPECT_FLOAT_EQ(float(c.asDouble), str->floatValue()) << c.text;
        EXPECT_EQ(c.asBool, str->boolValue()) << c.text;
    }
}

TEST_F(BoxedString, CreatesFromBytesAndFormats)
{
    const unsigned char bytes[] = {'a', 0, 'b'};
    // The comparison ends at the first NUL, so it covers the "a" but not the bytes behind it.
    EXPECT_STREQ("a", __String::createWithData(bytes, sizeof(bytes))->getCString());
    const unsigned char letters[] = {'x', 'y', 'z'};
    // The source has no terminator, so the result must take its end from the length given.
    EXPECT_STREQ("xy", __String::createWithData(letters, 2)->getCString());
    EXPECT_EQ(0u, __String::createWithData(letters, 0)->length());
    // Null data gives no object, while zero length with valid data gives an empty string.
    EXPECT_EQ(nullptr, __String::createWithData(nullptr, 4));

    EXPECT_STREQ("3-x", __String::createWithFormat("%d-%s", 3, "x")->getCString());
    // Output past the 100 KiB scratch buffer is cut, leaving room for its terminating zero.
    const std::string big(200 * 1024, 'q');
    // 100 * 1024 - 1 = 102399 characters remain of the 204800 passed in.
    EXPECT_EQ(100u * 1024u - 1u, __String::createWithFormat("%s", big.c_str())->length());
}

TEST_F(BoxedString, ComparesAndClones)
{
    __String* str = __String::create("same");
    EXPECT_TRUE(str->isEqual(__String::create("same")));
    EXPECT_FALSE(str->isEqual(__String::create("same ")));
    EXPECT_FALSE(str->isEqual(nullptr));
    // A boolean that would print alike is still another class.
    EXPECT_FALSE(__String::create("1")->isEqual(__Bool::create(true)));
    EXPECT_EQ(0, str->compare("same"));
    EXPECT_LT(str->compare("samf"), 0);
    // Null sorts before any text here, so the string compares as greater.
    EXPECT_GT(str->compare(nullptr), 0);

    // Clones through the interface, as code does that doesn't know the concrete class; the cast
    // then checks that a string came back.
    Clonable* clonable = str;
    auto* copy = dynamic_cast<__String*>(clonable->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, str);
    EXPECT_TRUE(copy->isEqual(str));
    // That single reference is held by the autorelease pool.
    EXPECT_EQ(1u, copy->getReferenceCount()) << "created autoreleased";
}

TEST_F(BoxedString, BoxesKeepTheirValueThroughClones)
{
    EXPECT_TRUE(__Bool::create(true)->clone()->getValue());
    EXPECT_EQ(-5, __Integer::create(-5)->clone()->getValue());
    // 0.25 has an exact binary form, so plain equality is enough.
    EXPECT_EQ(0.25, __Double::create(0.25)->clone()->getValue());
}

// Records which operation each object calls.
class RecordingVisitor : public DataVisitor
{
public:
    using DataVisitor::visit;
    // These overrides would hide the base class's remaining visit overloads; the using declaration
    // above keeps them callable.
    void visit(const __Bool*) override { m_seen += "bool "; }
    void visit(const __Integer*) override { m_seen += "integer "; }
    void visit(const __Double*) override { m_seen += "double "; }
    void visit(const __String*) override { m_seen += "string "; }
    void visit(const __Array*) override { m_seen += "array "; }
    void visit(const __Dictionary*) override { m_seen += "dictionary "; }
    // Grows by one word per call, so it records the order and the number of calls as well as the
    // operation chosen.
    std::string m_seen;
};

TEST_F(BoxedString, EachBoxCallsItsOwnVisitorOperation)
{
    RecordingVisitor visitor;
    __Bool::create(false)->acceptVisitor(visitor);
    __Integer::create(1)->acceptVisitor(visitor);
    __Double::create(1.0)->acceptVisitor(visitor);
    __String::create("s")->acceptVisitor(visitor);
    __Array::create()->acceptVisitor(visitor);
    __Dictionary::create()->acceptVisitor(visitor);
    // A box that fell back to a general operation would leave its word out, and one that called
    // twice would repeat it.
    EXPECT_EQ("bool integer double string array dictionary ", visitor.m_seen);
}

} // namespace
} // namespace gx
