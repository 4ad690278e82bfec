/*
 * Tests the reference-counted array for element order, index limits and ownership. Most cases
 * build an array from one-letter strings, change it and read it back as text, so an expected order
 * fits in a short literal. Ownership is checked through reference counts: a created object has one
 * reference waiting in the autorelease pool, and an array adds one for each element it holds.
 * Objects made with new belong to the test until it releases them.
 */
#include "gx/base/boxed_array.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/boxed_number.h"
#include "gx/base/boxed_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace gx {
namespace {

// Shared by the tests, so SetUp resets it before each one.
int g_deaths = 0;

// An engine object that cannot clone itself, like a node.
class Plain : public Ref
{
public:
    ~Plain() override { ++g_deaths; }
};

class BoxedArray : public ::testing::Test
{
protected:
    void SetUp() override { g_deaths = 0; }
    // Frees the objects that create() left in the autorelease pool, so nothing carries over into
    // the next test.
    void TearDown() override { PoolManager::destroyInstance(); }

    // An array of one-letter strings, "ABC" giving A, B, C.
    static __Array* lettersArray(const std::string& letters)
    {
        __Array* array = __Array::create();
        for (char letter : letters)
            array->addObject(__String::create(std::string(1, letter)));
        return array;
    }

    // The texts of the array's strings in order; "?" for other objects.
    static std::string letters(const __Array* array)
    {
        std::string out;
        for (int64_t i = 0; i < array->count(); ++i) {
            // The cast gives null for an element of another class, which then shows as "?" instead
            // of being misread.
            auto* str = dynamic_cast<__String*>(array->getObjectAtIndex(i));
            out += str != nullptr ? str->getCString() : "?";
        }
        return out;
    }
};

TEST_F(BoxedArray, ReplacesAnElementAndReleasesTheOldOne)
{
    __Array* array = lettersArray("ABC");
    Ref* b = array->getObjectAtIndex(1);
    __String* x = __String::create("X");
    // One reference belongs to the autorelease pool, the other to the array.
    ASSERT_EQ(2u, b->getReferenceCount());

    array->replaceObjectAtIndex(1, x, true);
    EXPECT_EQ("AXC", letters(array));
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_EQ(2u, x->getReferenceCount());

    // Past the end nothing is appended.
    __String* y = __String::create("Y");
    // Index 3 equals the count, so it is the first one refused. The count of y below shows that a
    // refused object isn't retained either.
    array->replaceObjectAtIndex(3, y, true);
    array->replaceObjectAtIndex(-1, y, true);
    EXPECT_EQ("AXC", letters(array));
    EXPECT_EQ(1u, y->getReferenceCount());

    // Without the release flag the caller takes over the reference the array held.
    Ref* c = array->getObjectAtIndex(2);
    array->replaceObjectAtIndex(2, y, false);
    EXPECT_EQ("AXY", letters(array));
    EXPECT_EQ(2u, c->getReferenceCount());
    // Gives back the array's former reference; the one left belongs to the autorelease pool.
    c->release();
}

TEST_F(BoxedArray, ReversesAnyLength)
{
    // Odd lengths have a middle element that must stay in place, even ones have none.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""}, {"A", "A"}, {"AB", "BA"}, {"ABC", "CBA"}, {"ABCD", "DCBA"}, {"ABCDE", "EDCBA"},
    };
    for (const auto& [before, after] : cases) {
        __Array* array = lettersArray(before);
        array->reverseObjects();
        EXPECT_EQ(after, letters(array)) << before;
    }
}

TEST_F(BoxedArray, ExchangesOnlyPresentObjects)
{
    __Array* array = lettersArray("ABC");
    Ref* a = array->getObjectAtIndex(0);
    Ref* c = array->getObjectAtIndex(2);
    // Objects are looked up by identity: this string has the same text as the first element but is
    // another object, so nothing is swapped.
    array->exchangeObject(a, __String::create("A"));
    EXPECT_EQ("ABC", letters(array));
    array->exchangeObject(a, c);
    EXPECT_EQ("CBA", letters(array));
    array->exchangeObjectAtIndex(0, 1);
    EXPECT_EQ("BCA", letters(array));
    array->exchangeObjectAtIndex(0, 3);
    EXPECT_EQ("BCA", letters(array));
}

TEST_F(BoxedArray, ClonesOnlyClonableElements)
{
    auto* node = new Plain();
    __String* str = __String::create("s");
    __Bool* flag = __Bool::create(true);
    __Array* array = __Array::create();
    array->addObject(str);
    array->addObject(node);
    array->addObject(flag);

    __Array* copy = array->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(2, copy->count());
    // Capacity follows the source's 3 elements, although only 2 could be cloned. The one-element
    // clone below has capacity 1 for the same reason.
    EXPECT_EQ(3, copy->capacity());
    auto* copiedString = dynamic_cast<__String*>(copy->getObjectAtIndex(0));
    auto* copiedFlag = dynamic_cast<__Bool*>(copy->getObjectAtIndex(1));
    ASSERT_NE(copiedString, nullptr);
    ASSERT_NE(copiedFlag, nullptr);
    EXPECT_NE(str, copiedString);
    EXPECT_NE(flag, copiedFlag);
    EXPECT_STREQ("s", copiedString->getCString());
    EXPECT_TRUE(copiedFlag->getValue());
    // The two references are the test's and the source array's.
    EXPECT_EQ(2u, node->getReferenceCount()) << "left out, not retained by the copy";
    EXPECT_EQ(1, lettersArray("A")->clone()->capacity());
    node->release();
}

TEST_F(BoxedArray, AddsFindsAndRemoves)
{
    Plain* p[4];
    for (Plain*& object : p)
        object = new Plain();
    {
        __Array* array = __Array::createWithObject(p[0]);
        // Holds the array beyond its autoreleased reference, so it goes only after both the
        // release at the end of the block and the pool's clear.
        array->retain();
        __Array* more = __Array::createWithCapacity(0);
        // A requested capacity of 0 is replaced by 7.
        EXPECT_EQ(7, more->capacity());
        more->addObject(p[1]);
        more->addObject(p[2]);
        array->addObjectsFromArray(more);
        // The order becomes p0, p3, p1, p2: the insertion shifts the later elements back by one.
        array->insertObject(p[3], 1);
        EXPECT_EQ(4, array->count());
        EXPECT_EQ(1, array->getIndexOfObject(p[3]));
        EXPECT_EQ(p[2], array->getLastObject());
        EXPECT_TRUE(array->containsObject(p[1]));
        EXPECT_FALSE(more->isEqualToArray(array));
        EXPECT_FALSE(array->isEqualToArray(more)) << "other array shorter";

        // Takes out p1 and p2, leaving p0 and p3. Their count falls from 3 to 2, the test's
        // reference and the one in more.
        array->removeObjectsInArray(more);
        EXPECT_EQ(2, array->count());
        EXPECT_EQ(2u, p[1]->getReferenceCount()) << "still held by more";
        // With false the array forgets the object but leaves its reference, which the caller has
        // to release.
        array->removeObject(p[0], false);
        EXPECT_EQ(2u, p[0]->getReferenceCount()) << "kept for the caller";
        p[0]->release();
        array->fastRemoveObject(p[3]);
        EXPECT_EQ(0, array->count());
        // On an empty array this does nothing.
        array->removeLastObject();
        EXPECT_EQ(nullptr, array->getLastObject());

        array->addObject(p[0]);
        array->addObject(p[1]);
        array->addObject(p[2]);
        // The fast removal fills the hole with the last element instead of shifting: p0, p1, p2
        // becomes p2, p1.
        array->fastRemoveObjectAtIndex(0);
        EXPECT_EQ(p[2], array->getObjectAtIndex(0));
        array->reduceMemoryFootprint();
        EXPECT_EQ(2, array->capacity());
        array->removeAllObjects();
        EXPECT_EQ(0, array->count());
        // Left inside on purpose, so that the array's destruction has something to release.
        array->addObject(p[3]);
        array->release();
    }
    PoolManager::getInstance()->getCurrentPool()->clear();
    // The arrays are gone, but the test's own references keep the four objects alive until the
    // loop below.
    EXPECT_EQ(0, g_deaths);
    for (Plain* object : p)
        EXPECT_EQ(1u, object->getReferenceCount()) << "the arrays released what they held when they went";
    for (Plain* object : p)
        object->release();
    EXPECT_EQ(4, g_deaths);
}

TEST_F(BoxedArray, RefusesIndexesOutsideTheArray)
{
    __Array* array = lettersArray("AB");
    EXPECT_EQ(nullptr, array->getObjectAtIndex(-1));
    EXPECT_EQ(nullptr, array->getObjectAtIndex(2));
    array->removeObjectAtIndex(2);
    array->fastRemoveObjectAtIndex(-3);
    // With two elements, index 3 would leave a gap, so the insertion is refused.
    array->insertObject(__String::create("C"), 3);
    array->exchangeObjectAtIndex(-1, 1);
    EXPECT_EQ("AB", letters(array));
    EXPECT_EQ(nullptr, __Array::create()->getLastObject());
    EXPECT_EQ(nullptr, __Array::create()->getRandomObject());
}

TEST_F(BoxedArray, RandomObjectsComeFromTheArray)
{
    __Array* array = lettersArray("ABC");
    // A fixed seed makes draws that rely on the C library's generator repeat from run to run.
    std::srand(11);
    std::set<std::string> seen;
    // With fairly even draws, missing one of three letters in 200 tries is practically impossible.
    for (int i = 0; i < 200; ++i)
        seen.insert(static_cast<__String*>(array->getRandomObject())->getCString());
    EXPECT_EQ((std::set<std::string>{"A", "B", "C"}), seen);
}

} // namespace
} // namespace gx
