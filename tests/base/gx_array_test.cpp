#include "gx/base/gx_array.h"

#include "gx/base/ref.h"
#include "gx/base/script_engine_manager.h"
#include "tests/support/base/counting_ref.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace gx {
namespace {

using Counted = test::CountingRef;

std::string contents(const gxArray* array)
{
    std::string text;
    for (int64_t i = 0; i < array->num; ++i)
        text += (i ? "," : "") + static_cast<Counted*>(array->arr[i])->name();
    return text;
}

std::string contents(const gxCArray* array)
{
    std::string text;
    for (int64_t i = 0; i < array->num; ++i)
        text += (i ? "," : "") + std::to_string(reinterpret_cast<intptr_t>(array->arr[i]));
    return text;
}

void* value(intptr_t v)
{
    return reinterpret_cast<void*>(v);
}

class GxArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Counted::deaths().clear();
        // Taken asserts are recorded, not logged.
        m_engine = test::RecordingScriptEngine::install();
        m_engine->takeAsserts = true;
    }
    void TearDown() override { ScriptEngineManager::destroyInstance(); }

    test::RecordingScriptEngine* m_engine = nullptr;
};

TEST_F(GxArrayTest, ReferenceLedger)
{
    using Run = std::function<void(gxArray*, Counted*, Counted*, Counted*)>;
    struct Case
    {
        const char* name;
        Run run;
        std::vector<unsigned> counts; // a, b, c while the array lives; the test holds one each
        std::string contents;
    };
    auto fill = [](gxArray* array, std::vector<Counted*> objects) {
        for (Counted* object : objects)
            gxArrayAppendObjectWithResize(array, object);
    };
    const Case cases[] = {
        {"append retains once per slot", [&](auto* arr, auto* a, auto* b, auto*) { fill(arr, {a, a, b}); },
         {3, 2, 1}, "a,a,b"},
        {"insert at index",
         [&](auto* arr, auto* a, auto* b, auto* c) {
             fill(arr, {a, c});
             gxArrayInsertObjectAtIndex(arr, b, 1);
             gxArrayInsertObjectAtIndex(arr, a, 0);
             gxArrayInsertObjectAtIndex(arr, c, 4);
         },
         {3, 2, 3}, "a,a,b,c,c"},
        {"remove at index keeps order",
         [&](auto* arr, auto* a, auto* b, auto* c) { fill(arr, {a, b, c}); gxArrayRemoveObjectAtIndex(arr, 1); },
         {2, 1, 2}, "a,c"},
        {"remove at index without release",
         [&](auto* arr, auto* a, auto* b, auto*) {
             fill(arr, {a, b});
             gxArrayRemoveObjectAtIndex(arr, 0, false);
             EXPECT_EQ(2u, a->getReferenceCount());
             a->release();
         },
         {1, 2, 1}, "b"},
        {"fast remove moves the last into the gap",
         [&](auto* arr, auto* a, auto* b, auto* c) { fill(arr, {a, b, c}); gxArrayFastRemoveObjectAtIndex(arr, 0); },
         {1, 2, 2}, "c,b"},
        {"fast remove of an object",
         [&](auto* arr, auto* a, auto* b, auto* c) { fill(arr, {a, b, c}); gxArrayFastRemoveObject(arr, b); },
         {2, 1, 2}, "a,c"},
        {"remove of an object takes its first slot",
         [&](auto* arr, auto* a, auto* b, auto* c) {
             fill(arr, {a, b, a});
             gxArrayRemoveObject(arr, a);
             gxArrayRemoveObject(arr, c);
             gxArrayFastRemoveObject(arr, c);
         },
         {2, 2, 1}, "b,a"},
        {"swap changes no count",
         [&](auto* arr, auto* a, auto* b, auto*) { fill(arr, {a, b}); gxArraySwapObjectsAtIndexes(arr, 0, 1); },
         {2, 2, 1}, "b,a"},
        {"append another array",
         [&](auto* arr, auto* a, auto* b, auto* c) {
             fill(arr, {a});
             gxArray* other = gxArrayNew(0);
             fill(other, {b, c});
             gxArrayAppendArrayWithResize(arr, other);
             gxArrayFree(other);
         },
         {2, 2, 2}, "a,b,c"},
        {"append an array to itself",
         [&](auto* arr, auto* a, auto* b, auto*) {
             fill(arr, {a, b});
             gxArrayAppendArrayWithResize(arr, arr);
         },
         {3, 3, 1}, "a,b,a,b"},
        {"remove another array",
         [&](auto* arr, auto* a, auto* b, auto* c) {
             fill(arr, {a, b, c, a});
             gxArray* other = gxArrayNew(0);
             fill(other, {a, c});
             gxArrayRemoveArray(arr, other);
             gxArrayFree(other);
         },
         {2, 2, 1}, "b,a"},
        {"remove an array from itself",
         [&](auto* arr, auto* a, auto* b, auto*) { fill(arr, {a, b, a}); gxArrayRemoveArray(arr, arr); },
         {1, 1, 1}, ""},
        {"remove all", [&](auto* arr, auto* a, auto* b, auto*) { fill(arr, {a, b, a}); gxArrayRemoveAllObjects(arr); },
         {1, 1, 1}, ""},
        {"bad input changes nothing",
         [&](auto* arr, auto* a, auto* b, auto*) {
             fill(arr, {a, nullptr});
             gxArrayInsertObjectAtIndex(arr, nullptr, 0);
             gxArrayInsertObjectAtIndex(arr, b, 2);
             gxArrayInsertObjectAtIndex(arr, b, -1);
             gxArrayRemoveObjectAtIndex(arr, 1);
             gxArrayRemoveObjectAtIndex(arr, -1);
             gxArrayFastRemoveObjectAtIndex(arr, 1);
             gxArraySwapObjectsAtIndexes(arr, 0, 1);
         },
         {2, 1, 1}, "a"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted::deaths().clear();
        Counted* a = new Counted("a");
        Counted* b = new Counted("b");
        Counted* d = new Counted("c");
        gxArray* array = gxArrayNew(0);
        ASSERT_NE(nullptr, array);
        c.run(array, a, b, d);
        EXPECT_EQ(c.counts, (std::vector<unsigned>{a->getReferenceCount(), b->getReferenceCount(),
                                                   d->getReferenceCount()}));
        EXPECT_EQ(c.contents, contents(array));
        gxArrayFree(array);
        EXPECT_EQ(nullptr, array);
        EXPECT_EQ((std::vector<unsigned>{1, 1, 1}), (std::vector<unsigned>{a->getReferenceCount(),
                                                                           b->getReferenceCount(),
                                                                           d->getReferenceCount()}));
        EXPECT_TRUE(Counted::deaths().empty());
        a->release();
        b->release();
        d->release();
    }
}

TEST_F(GxArrayTest, ReleaseOrderWhenTheArrayIsTheOnlyHolder)
{
    struct Case
    {
        const char* name;
        std::function<void(gxArray*&)> remove;
        std::vector<std::string> deaths;
    };
    const Case cases[] = {
        {"remove all goes from the last slot", [](gxArray*& arr) { gxArrayRemoveAllObjects(arr); }, {"c", "b", "a"}},
        {"free goes from the last slot", [](gxArray*& arr) { gxArrayFree(arr); }, {"c", "b", "a"}},
        {"remove from itself goes from the first",
         [](gxArray*& arr) { gxArrayRemoveArray(arr, arr); }, {"a", "b", "c"}},
        {"fast removals at the front",
         [](gxArray*& arr) {
             while (arr->num > 0)
                 gxArrayFastRemoveObjectAtIndex(arr, 0);
         },
         {"a", "c", "b"}},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted::deaths().clear();
        gxArray* array = gxArrayNew(0);
        for (const char* name : {"a", "b", "c"}) {
            Counted* object = new Counted(name);
            gxArrayAppendObject(array, object);
            object->release();
        }
        c.remove(array);
        EXPECT_EQ(c.deaths, Counted::deaths());
        gxArrayFree(array);
    }
}

TEST_F(GxArrayTest, DestructorReenteringTheArraySeesNoDanglingSlot)
{
    struct Case
    {
        const char* name;
        std::function<void(gxArray*&, Counted* dying)> remove;
        std::string seenByDestructor; // contents when the dying object's destructor ran
    };
    const Case cases[] = {
        {"remove at index", [](gxArray*& arr, Counted*) { gxArrayRemoveObjectAtIndex(arr, 0); }, "b,c"},
        {"remove object", [](gxArray*& arr, Counted* a) { gxArrayRemoveObject(arr, a); }, "b,c"},
        {"fast remove at index", [](gxArray*& arr, Counted*) { gxArrayFastRemoveObjectAtIndex(arr, 0); }, "c,b"},
        {"fast remove object", [](gxArray*& arr, Counted* a) { gxArrayFastRemoveObject(arr, a); }, "c,b"},
        {"remove all", [](gxArray*& arr, Counted*) { gxArrayRemoveAllObjects(arr); }, ""},
        {"free", [](gxArray*& arr, Counted*) { gxArrayFree(arr); }, "no array"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxArray* array = gxArrayNew(0);
        Counted* a = new Counted("a");
        Counted* b = new Counted("b");
        Counted* d = new Counted("c");
        std::string seen = "not run";
        a->onDeath = [&] { seen = array ? contents(array) : "no array"; };
        for (Counted* object : {a, b, d})
            gxArrayAppendObject(array, object);
        a->release();
        c.remove(array, a);
        EXPECT_EQ(c.seenByDestructor, seen);
        gxArrayFree(array);
        b->release();
        d->release();
    }
}

TEST_F(GxArrayTest, CapacityGrowsByDoublingAndShrinksToTheCount)
{
    struct Case
    {
        const char* name;
        int64_t capacity;
        int64_t objects; // appended with resize before the operation
        std::function<void(gxArray*)> operation;
        int64_t max;
    };
    const auto nothing = [](gxArray*) {};
    const auto shrink = [](gxArray* arr) { gxArrayShrink(arr); };
    const Case cases[] = {
        {"default capacity", 0, 0, nothing, 7},
        {"given capacity", 3, 0, nothing, 3},
        {"negative capacity", -5, 0, nothing, 7},
        {"eighth object", 0, 8, nothing, 14},
        {"seventh object fits", 0, 7, nothing, 7},
        {"ensure extra doubles until it fits", 0, 0, [](gxArray* arr) { gxArrayEnsureExtraCapacity(arr, 20); }, 28},
        {"ensure extra that fits", 0, 3, [](gxArray* arr) { gxArrayEnsureExtraCapacity(arr, 4); }, 7},
        {"double", 3, 0, [](gxArray* arr) { gxArrayDoubleCapacity(arr); }, 6},
        {"insert into a full array", 1, 1,
         [](gxArray* arr) { gxArrayInsertObjectAtIndex(arr, arr->arr[0], 0); }, 2},
        {"shrink to the count", 14, 3, shrink, 3},
        {"shrink an empty array", 14, 0, shrink, 1},
        {"shrink the empty array of capacity 1", 1, 0, shrink, 1},
        {"shrink a full array", 3, 3, shrink, 3},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Counted* object = new Counted("x");
        gxArray* array = gxArrayNew(c.capacity);
        for (int64_t i = 0; i < c.objects; ++i)
            gxArrayAppendObjectWithResize(array, object);
        c.operation(array);
        EXPECT_EQ(c.max, array->max);
        gxArrayFree(array);
        EXPECT_EQ(1u, object->getReferenceCount());
        object->release();
    }
}

TEST_F(GxArrayTest, NewSlotsAreZeroAndSearchComparesPointers)
{
    gxArray* array = gxArrayNew(4);
    for (int64_t i = 0; i < array->max; ++i)
        EXPECT_EQ(nullptr, array->arr[i]);

    Counted* a = new Counted("same");
    Counted* twin = new Counted("same");
    gxArrayAppendObject(array, a);
    EXPECT_EQ(0, gxArrayGetIndexOfObject(array, a));
    EXPECT_EQ(-1, gxArrayGetIndexOfObject(array, twin));
    EXPECT_TRUE(gxArrayContainsObject(array, a));
    EXPECT_FALSE(gxArrayContainsObject(array, twin));
    gxArrayFree(array);
    a->release();
    twin->release();
}

TEST_F(GxArrayTest, BadInputGivesSafeResults)
{
    Counted* a = new Counted("a");

    // The plain appends refuse to write past the last slot.
    gxArray* full = gxArrayNew(1);
    gxArrayAppendObject(full, a);
    gxArrayAppendObject(full, a);
    gxArray* other = gxArrayNew(0);
    gxArrayAppendObject(other, a);
    gxArrayAppendArray(full, other);
    EXPECT_EQ(1, full->num);
    EXPECT_EQ(3u, a->getReferenceCount());
    EXPECT_EQ((std::vector<std::string>{"No free slot in gxArrayAppendObject", "No free slot in gxArrayAppendArray"}),
              m_engine->asserts);

    // A null array is ignored with an assertion; queries answer "not found".
    m_engine->asserts.clear();
    gxArray* none = nullptr;
    gxArrayFree(none);
    EXPECT_FALSE(gxArrayDoubleCapacity(nullptr));
    EXPECT_FALSE(gxArrayEnsureExtraCapacity(nullptr, 1));
    gxArrayShrink(nullptr);
    EXPECT_EQ(-1, gxArrayGetIndexOfObject(nullptr, a));
    EXPECT_FALSE(gxArrayContainsObject(nullptr, a));
    gxArrayAppendObject(nullptr, a);
    gxArrayAppendObjectWithResize(nullptr, a);
    gxArrayAppendArray(nullptr, other);
    gxArrayAppendArray(full, nullptr);
    gxArrayAppendArrayWithResize(nullptr, other);
    gxArrayInsertObjectAtIndex(nullptr, a, 0);
    gxArraySwapObjectsAtIndexes(nullptr, 0, 0);
    gxArrayRemoveAllObjects(nullptr);
    gxArrayRemoveObjectAtIndex(nullptr, 0);
    gxArrayFastRemoveObjectAtIndex(nullptr, 0);
    gxArrayFastRemoveObject(nullptr, a);
    gxArrayRemoveObject(nullptr, a);
    gxArrayRemoveArray(nullptr, other);
    gxArrayRemoveArray(full, nullptr);
    gxCArrayFree(nullptr);
    gxCArrayInsertValueAtIndex(nullptr, value(1), 0);
    gxCArrayRemoveValueAtIndex(nullptr, 0);
    EXPECT_EQ(17u, m_engine->asserts.size());
    EXPECT_EQ("The array should not be nullptr", m_engine->asserts.front());
    EXPECT_EQ(3u, a->getReferenceCount());

    gxArrayFree(full);
    gxArrayFree(other);
    EXPECT_EQ(1u, a->getReferenceCount());
    a->release();
}

TEST_F(GxArrayTest, CArrayInsertsAndRemovesKeepingOrderAndGrowsOneInsertionEarly)
{
    struct Case
    {
        const char* name;
        int64_t capacity;
        std::function<void(gxCArray*)> run;
        std::string contents;
        int64_t max;
    };
    const auto appendUpTo = [](gxCArray* arr, intptr_t last) {
        for (intptr_t v = 1; v <= last; ++v)
            gxCArrayInsertValueAtIndex(arr, value(v), arr->num);
    };
    const Case cases[] = {
        {"default capacity", 0, [](gxCArray*) {}, "", 7},
        {"six values fit in seven slots", 7, [&](gxCArray* arr) { appendUpTo(arr, 6); }, "1,2,3,4,5,6", 7},
        {"the seventh value doubles first", 7, [&](gxCArray* arr) { appendUpTo(arr, 7); }, "1,2,3,4,5,6,7", 14},
        {"capacity 1 doubles on the first value", 1, [&](gxCArray* arr) { appendUpTo(arr, 1); }, "1", 2},
        {"insert in front and in the middle", 0,
         [&](gxCArray* arr) {
             appendUpTo(arr, 2);
             gxCArrayInsertValueAtIndex(arr, value(9), 0);
             gxCArrayInsertValueAtIndex(arr, value(8), 2);
         },
         "9,1,8,2", 7},
        {"remove keeps order", 0,
         [&](gxCArray* arr) {
             appendUpTo(arr, 4);
             gxCArrayRemoveValueAtIndex(arr, 1);
             gxCArrayRemoveValueAtIndex(arr, 2);
         },
         "1,3", 7},
        {"out-of-range indexes change nothing", 0,
         [&](gxCArray* arr) {
             appendUpTo(arr, 2);
             gxCArrayInsertValueAtIndex(arr, value(9), 3);
             gxCArrayInsertValueAtIndex(arr, value(9), -1);
             gxCArrayRemoveValueAtIndex(arr, 2);
             gxCArrayRemoveValueAtIndex(arr, -1);
         },
         "1,2", 7},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gxCArray* array = gxCArrayNew(c.capacity);
        ASSERT_NE(nullptr, array);
        c.run(array);
        EXPECT_EQ(c.contents, contents(array));
        EXPECT_EQ(c.max, array->max);
        gxCArrayFree(array);
    }
    EXPECT_EQ(4u, m_engine->asserts.size());
}

} // namespace
} // namespace gx
