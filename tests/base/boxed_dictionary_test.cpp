/*
 * Tests the reference-counted dictionary for replacement, key handling, cloning and destruction.
 * Keys are read back as one string in insertion order, so a single comparison covers both content
 * and order. Objects that record their destruction by name show when a reference was really the
 * last, and reference counts show the steps before that. Text keys and integer keys are tried
 * apart, because a dictionary holds to the kind it was first given.
 */
#include "gx/base/boxed_dictionary.h"

#include "gx/base/autorelease_pool.h"
#include "gx/base/boxed_array.h"
#include "gx/base/boxed_number.h"
#include "gx/base/boxed_string.h"
#include "tests/support/base/counting_ref.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// An engine object that cannot clone itself and reports its destruction.
using Named = test::CountingRef;

class BoxedDictionary : public ::testing::Test
{
protected:
    // The list of deaths is shared between objects and tests, so it has to start empty.
    void SetUp() override { Named::deaths().clear(); }
    void TearDown() override { PoolManager::destroyInstance(); }

    // Each key is followed by a space, also the last one. The cast relies on keys being strings,
    // and an integer-keyed dictionary yields no keys here.
    static std::string keys(const __Dictionary* dictionary)
    {
        std::string out;
        __Array* all = dictionary->allKeys();
        for (int64_t i = 0; i < all->count(); ++i)
            out += std::string(static_cast<__String*>(all->getObjectAtIndex(i))->getCString()) + " ";
        return out;
    }
};

TEST_F(BoxedDictionary, ReplacementReleasesTheOldObjectOnceAndMovesTheKeyLast)
{
    auto* a = new Named("a");
    auto* b = new Named("b");
    __Dictionary* dictionary = __Dictionary::create();
    EXPECT_EQ(nullptr, dictionary->objectForKey("k"));

    dictionary->setObject(a, "k");
    dictionary->setObject(__String::create("other"), "other");
    EXPECT_EQ(2u, a->getReferenceCount());
    EXPECT_EQ("k other ", keys(dictionary));

    // Setting the object that is already stored neither adds a reference nor moves the key.
    dictionary->setObject(a, "k");
    EXPECT_EQ(2u, a->getReferenceCount()) << "same object, nothing changes";
    EXPECT_EQ("k other ", keys(dictionary));

    // A different object acts like a removal and a new insertion: the old one loses its reference
    // and the key moves behind "other".
    dictionary->setObject(b, "k");
    EXPECT_EQ(1u, a->getReferenceCount());
    EXPECT_EQ(2u, b->getReferenceCount());
    EXPECT_EQ(b, dictionary->objectForKey("k"));
    EXPECT_EQ("other k ", keys(dictionary));

    dictionary->removeObjectForKey("k");
    dictionary->removeObjectForKey("absent");
    EXPECT_EQ(1u, b->getReferenceCount());
    EXPECT_EQ(nullptr, dictionary->objectForKey("k"));
    EXPECT_EQ(1, dictionary->count());
    a->release();
    b->release();
    // Each name appears once, so no reference was given back twice.
    EXPECT_EQ((std::vector<std::string>{"a", "b"}), Named::deaths());
}

// Both keys are 259 characters long and differ only in the first three, so cutting them to their
// last 256 would make them the same key.
TEST_F(BoxedDictionary, LongKeysAreStoredWhole)
{
    const std::string tail(256, 't');
    const std::string key1 = "one" + tail;
    const std::string key2 = "two" + tail;
    __Dictionary* dictionary = __Dictionary::create();
    __String* first = __String::create("1");
    __String* second = __String::create("2");
    dictionary->setObject(first, key1);
    dictionary->setObject(second, key1);
    EXPECT_EQ(1, dictionary->count());
    EXPECT_EQ(second, dictionary->objectForKey(key1));
    EXPECT_EQ(1u, first->getReferenceCount());

    dictionary->setObject(first, key2);
    EXPECT_EQ(2, dictionary->count()) << "keys sharing their last 256 characters stay apart";
    EXPECT_EQ(first, dictionary->objectForKey(key2));
    // The shared tail alone was not stored as a key, so it must find nothing.
    EXPECT_EQ(nullptr, dictionary->objectForKey(tail));
    EXPECT_EQ(key1 + " " + key2 + " ", keys(dictionary));
}

TEST_F(BoxedDictionary, KeepsToOneKeyKind)
{
    __Dictionary* byNumber = __Dictionary::create();
    // The low 32 bits of this key are zero. If keys were cut to 32 bits it would collide with the
    // key 0 below, and the count would be 1.
    byNumber->setObject(__Integer::create(10), int64_t(1) << 40);
    byNumber->setObject(__Integer::create(20), int64_t(0));
    // Refused, because the first insertion already made this a dictionary with integer keys.
    byNumber->setObject(__Integer::create(30), "text");
    EXPECT_EQ(2, byNumber->count());
    EXPECT_EQ(10, static_cast<__Integer*>(byNumber->objectForKey(int64_t(1) << 40))->getValue());
    EXPECT_EQ(nullptr, byNumber->objectForKey(int64_t(1)));
    EXPECT_EQ(nullptr, byNumber->objectForKey("text"));
    EXPECT_EQ(0, byNumber->allKeys()->count());

    __Dictionary* byText = __Dictionary::create();
    // An empty text is an ordinary key and also fixes the kind, so the integer key after it is
    // refused.
    byText->setObject(__Integer::create(1), "");
    byText->setObject(__Integer::create(2), int64_t(5));
    // A null object is not stored, even under a key of the right kind.
    byText->setObject(nullptr, "null");
    EXPECT_EQ(1, byText->count());
    EXPECT_EQ(nullptr, byText->objectForKey(int64_t(5)));
    EXPECT_EQ(1, static_cast<__Integer*>(byText->objectForKey(""))->getValue());
}

TEST_F(BoxedDictionary, ClonesClonableObjectsInOrder)
{
    auto* node = new Named("node");
    __Dictionary* dictionary = __Dictionary::create();
    dictionary->setObject(__String::create("s"), "z");
    dictionary->setObject(node, "node");
    dictionary->setObject(__Double::create(1.5), "a");

    __Dictionary* copy = dictionary->clone();
    ASSERT_NE(copy, nullptr);
    // The object that can't be cloned is left out, and the rest keep insertion order; sorting
    // would have put "a" first.
    EXPECT_EQ("z a ", keys(copy));
    EXPECT_NE(dictionary->objectForKey("z"), copy->objectForKey("z"));
    EXPECT_STREQ("s", static_cast<__String*>(copy->objectForKey("z"))->getCString());
    EXPECT_EQ(1.5, static_cast<__Double*>(copy->objectForKey("a"))->getValue());
    // The test and the source dictionary hold the two references; the clone added none.
    EXPECT_EQ(2u, node->getReferenceCount());

    __Dictionary* byNumber = __Dictionary::create();
    byNumber->setObject(__Bool::create(true), int64_t(-7));
    EXPECT_TRUE(static_cast<__Bool*>(byNumber->clone()->objectForKey(int64_t(-7)))->getValue());
    EXPECT_EQ(0, __Dictionary::create()->clone()->count());
    node->release();
}

TEST_F(BoxedDictionary, DestructionReleasesEachObjectInInsertionOrder)
{
    auto* dictionary = __Dictionary::create();
    dictionary->retain();
    for (const char* name : {"c", "a", "b"}) {
        auto* object = new Named(name);
        dictionary->setObject(object, name);
        // Leaves the dictionary as the only owner, so removing an entry destroys its object at
        // once.
        object->release();
    }
    dictionary->removeObjectForKey("a");
    EXPECT_EQ((std::vector<std::string>{"a"}), Named::deaths());
    dictionary->release();
    // The release above drops the test's reference; this clear drops the autoreleased one and so
    // destroys the dictionary.
    PoolManager::getInstance()->getCurrentPool()->clear();
    // "a" went when it was removed, then "c" and "b" follow in the order of insertion, not of the
    // alphabet.
    EXPECT_EQ((std::vector<std::string>{"a", "c", "b"}), Named::deaths());
}

} // namespace
} // namespace gx
