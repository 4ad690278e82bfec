/*
 * Checks how the arrays grow, shrink, remove and own their items, and how colors clamp. The tests
 * call the public functions and then read size, capacity and items straight from the record. Each
 * array is disposed by the test that created it.
 */
#include "gx/sinew/array.h"
#include "gx/sinew/color.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Growth multiplies by 1.75 and truncates, with 8 for an empty array. setSize applies the rule to
// the size asked for, not to the old capacity: 20 gives 35, although the array held room for 8.
TEST(SinewArrays, GrowByTheRuleAndKeepTheirItems)
{
    enum class Step { Add, SetSize };
    struct Case {
        const char* what;
        int initialCapacity;
        int fill; // items added before the step
        Step step;
        int argument; // setSize's new size
        int size;
        int capacity;
    };
    const Case cases[] = {
        {"an empty array takes 8 on its first add", 0, 0, Step::Add, 0, 1, 8},
        {"a full array of 8 grows to 14", 8, 8, Step::Add, 0, 9, 14},
        {"a full array of 14 grows to 24 (24.5 truncated)", 14, 14, Step::Add, 0, 15, 24},
        {"an add with room left keeps the capacity", 8, 3, Step::Add, 0, 4, 8},
        {"setSize past the capacity takes the growth of the new size", 8, 0, Step::SetSize, 20, 20, 35},
        {"setSize within the capacity keeps it", 8, 8, Step::SetSize, 5, 5, 8},
        {"a negative capacity counts as 0", -3, 0, Step::Add, 0, 1, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snFloatArray* array = snFloatArray_create(c.initialCapacity);
        for (int i = 0; i < c.fill; ++i)
            snFloatArray_add(array, static_cast<float>(i) + 0.5f);
        if (c.step == Step::Add)
            snFloatArray_add(array, 99.0f);
        else
            snFloatArray_setSize(array, c.argument);
        EXPECT_EQ(array->size, c.size);
        EXPECT_EQ(array->capacity, c.capacity);
        // setSize may have shortened the array, so size bounds the loop too: after 8 adds and
        // setSize(5), items 0 to 4 are compared.
        for (int i = 0; i < c.fill && i < array->size; ++i)
            EXPECT_EQ(array->items[i], static_cast<float>(i) + 0.5f) << "item " << i;
        snFloatArray_dispose(array);
    }

    // ensureCapacity takes exactly what is asked, and never shrinks.
    snUnsignedShortArray* indices = snUnsignedShortArray_create(4);
    snUnsignedShortArray_ensureCapacity(indices, 10);
    EXPECT_EQ(indices->capacity, 10);
    snUnsignedShortArray_ensureCapacity(indices, 3);
    EXPECT_EQ(indices->capacity, 10);
    snUnsignedShortArray_dispose(indices);

    EXPECT_EQ(snArray_growthCapacity(0), 8);
    // 1073741824 times 1.75 is 1879048192, which still fits an int; 2000000000 times 1.75 is
    // 3500000000, which does not.
    EXPECT_EQ(snArray_growthCapacity(1 << 30), 1879048192);
    EXPECT_EQ(snArray_growthCapacity(2000000000), 2147483647) << "the growth saturates instead of overflowing";
}

TEST(SinewArrays, RemoveAtPopAndAddAllValues)
{
    snIntArray* ints = snIntArray_create(2);
    for (int value : {10, 11, 12, 13})
        snIntArray_add(ints, value);
    snIntArray_removeAt(ints, 1);
    snIntArray_removeAt(ints, 7); // outside: ignored
    snIntArray_removeAt(ints, -1);
    ASSERT_EQ(ints->size, 3);
    EXPECT_EQ(ints->items[0], 10);
    EXPECT_EQ(ints->items[1], 12);
    EXPECT_EQ(ints->items[2], 13);
    snIntArray_dispose(ints);

    const float values[] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f};
    snFloatArray* floats = snFloatArray_create(0);
    // The last two arguments are a start index and a count: 1 and 3 copy values[1] to values[3],
    // that is 2, 3 and 4.
    snFloatArray_addAllValues(floats, values, 1, 3);
    ASSERT_EQ(floats->size, 3);
    EXPECT_EQ(floats->items[0], 2.0f);
    EXPECT_EQ(floats->items[2], 4.0f);

    // The array of arrays hands its items back and never frees them.
    snArrayFloatArray* arrays = snArrayFloatArray_create(0);
    snArrayFloatArray_add(arrays, floats);
    EXPECT_EQ(snArrayFloatArray_pop(arrays), floats);
    EXPECT_EQ(snArrayFloatArray_pop(arrays), nullptr);
    // The pop emptied the array, so floats goes in again: dispose must run with an item inside for
    // the read after it to prove anything.
    snArrayFloatArray_add(arrays, floats);
    snArrayFloatArray_dispose(arrays);
    EXPECT_EQ(floats->items[1], 3.0f);
    snFloatArray_dispose(floats);
}

TEST(SinewColor, AddClampsEachComponentButLeavesNaN)
{
    snColor color{0.8f, 0.2f, -1.0f, 0.0f};
    snColor_addFloats(&color, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(color.r, 1.0f);
    EXPECT_FLOAT_EQ(color.g, 0.7f);
    EXPECT_EQ(color.b, 0.0f);
    EXPECT_EQ(color.a, 0.5f);

    snColor odd{NAN, 2.0f, -0.5f, 0.25f};
    snColor_clamp(&odd);
    // NaN compares false with both bounds, so no clamp applies. It is also unequal to itself,
    // hence isnan instead of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(odd.r));
    EXPECT_EQ(odd.g, 1.0f);
    EXPECT_EQ(odd.b, 0.0f);
    EXPECT_EQ(odd.a, 0.25f);
}

} // namespace
