#include "gx/base/gx_array.h"

#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/ref.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

using gx::MemoryPool;
using gx::Ref;

namespace {

constexpr int64_t kDefaultCapacity = 7;
// Largest slot count whose byte size still fits a size_t and a signed 64-bit count.
constexpr int64_t kMaxSlots = static_cast<int64_t>(PTRDIFF_MAX / sizeof(void*));

const char* const kNullArray = "The array should not be nullptr";
const char* const kNullObject = "The object should not be nullptr";

// A record with room for capacity slots (the default for 0 or less); gxArray slots are zero-filled.
template <class Array>
Array* newArray(int64_t capacity, bool zeroFill)
{
    using Slot = std::remove_pointer_t<decltype(Array::arr)>;
    const int64_t max = capacity > 0 ? capacity : kDefaultCapacity;
    if (max > kMaxSlots)
        return nullptr;
    auto* array = static_cast<Array*>(MemoryPool::allocate(sizeof(Array)));
    if (!array)
        return nullptr;
    void* slots = zeroFill ? MemoryPool::callocate(static_cast<size_t>(max), sizeof(Slot))
                           : MemoryPool::allocate(static_cast<size_t>(max) * sizeof(Slot));
    if (!slots) {
        MemoryPool::free(array);
        return nullptr;
    }
    array->num = 0;
    array->max = max;
    array->arr = static_cast<Slot*>(slots);
    return array;
}

// Asserts and refuses a null array or an index outside 0..num-1.
template <class Array>
bool isValidIndex(const Array* array, int64_t index, const char* outOfRange)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return false;
    }
    if (index < 0 || index >= array->num) {
        GX_ASSERT(false, outOfRange);
        return false;
    }
    return true;
}

// Resizes a slot block; on failure the block and the capacity stay as they were.
template <class Slot>
bool resizeSlots(Slot*& slots, int64_t& max, int64_t newMax)
{
    if (newMax <= 0 || newMax > kMaxSlots)
        return false;
    void* block = MemoryPool::reallocate(slots, static_cast<size_t>(newMax) * sizeof(Slot));
    if (!block)
        return false;
    slots = static_cast<Slot*>(block);
    max = newMax;
    return true;
}

template <class Slot>
bool doubleSlots(Slot*& slots, int64_t& max)
{
    if (max > kMaxSlots / 2)
        return false;
    return resizeSlots(slots, max, max > 0 ? max * 2 : 1);
}

// Moves count slots from index from to index to; the ranges may overlap.
template <class Slot>
void moveSlots(Slot* slots, int64_t to, int64_t from, int64_t count)
{
    if (count > 0)
        std::memmove(slots + to, slots + from, static_cast<size_t>(count) * sizeof(Slot));
}

} // namespace

// ---- gxArray

gxArray* gxArrayNew(int64_t capacity)
{
    return newArray<gxArray>(capacity, true);
}

void gxArrayFree(gxArray*& array)
{
    if (!array)
        return;
    // The owner's pointer is cleared first, so a destructor run by the releases cannot reach a dying array.
    gxArray* dying = array;
    array = nullptr;
    gxArrayRemoveAllObjects(dying);
    MemoryPool::free(dying->arr);
    MemoryPool::free(dying);
}

bool gxArrayDoubleCapacity(gxArray* array)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return false;
    }
    return doubleSlots(array->arr, array->max);
}

bool gxArrayEnsureExtraCapacity(gxArray* array, int64_t extra)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return false;
    }
    if (extra < 0)
        extra = 0;
    if (extra > kMaxSlots - array->num)
        return false;
    int64_t needed = array->num + extra;
    while (array->max < needed) {
        if (!doubleSlots(array->arr, array->max))
            return false;
    }
    return true;
}

void gxArrayShrink(gxArray* array)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    if (array->max <= array->num || (array->num == 0 && array->max == 1))
        return;
    resizeSlots(array->arr, array->max, array->num > 0 ? array->num : 1);
}

int64_t gxArrayGetIndexOfObject(const gxArray* array, const Ref* object)
{
    if (!array)
        return -1;
    for (int64_t i = 0; i < array->num; ++i)
        if (array->arr[i] == object)
            return i;
    return -1;
}

bool gxArrayContainsObject(const gxArray* array, const Ref* object)
{
    return gxArrayGetIndexOfObject(array, object) != -1;
}

void gxArrayAppendObject(gxArray* array, Ref* object)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    if (!object) {
        GX_ASSERT(false, kNullObject);
        return;
    }
    if (array->num >= array->max) {
        GX_ASSERT(false, "No free slot in gxArrayAppendObject");
        return;
    }
    object->retain();
    array->arr[array->num] = object;
    ++array->num;
}

void gxArrayAppendObjectWithResize(gxArray* array, Ref* object)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    gxArrayEnsureExtraCapacity(array, 1);
    gxArrayAppendObject(array, object);
}

void gxArrayAppendArray(gxArray* array, const gxArray* other)
{
    if (!array || !other) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    // Counted up front: appending an array to itself must copy its objects once, not chase its growing end.
    int64_t count = other->num;
    if (count > array->max - array->num) {
        GX_ASSERT(false, "No free slot in gxArrayAppendArray");
        return;
    }
    for (int64_t i = 0; i < count; ++i) {
        Ref* object = other->arr[i];
        if (object)
            object->retain();
        array->arr[array->num] = object;
        ++array->num;
    }
}

void gxArrayAppendArrayWithResize(gxArray* array, const gxArray* other)
{
    if (!array || !other) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    gxArrayEnsureExtraCapacity(array, other->num);
    gxArrayAppendArray(array, other);
}

void gxArrayInsertObjectAtIndex(gxArray* array, Ref* object, int64_t index)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    if (!object) {
        GX_ASSERT(false, kNullObject);
        return;
    }
    if (index < 0 || index > array->num) {
        GX_ASSERT(false, "Index out of range in gxArrayInsertObjectAtIndex");
        return;
    }
    if (!gxArrayEnsureExtraCapacity(array, 1)) {
        GX_ASSERT(false, "No free slot in gxArrayInsertObjectAtIndex");
        return;
    }
    moveSlots(array->arr, index + 1, index, array->num - index);
    object->retain();
    array->arr[index] = object;
    ++array->num;
}

void gxArraySwapObjectsAtIndexes(gxArray* array, int64_t index1, int64_t index2)
{
    const char* const outOfRange = "Index out of range in gxArraySwapObjectsAtIndexes";
    if (!isValidIndex(array, index1, outOfRange) || !isValidIndex(array, index2, outOfRange))
        return;
    Ref* kept = array->arr[index1];
    array->arr[index1] = array->arr[index2];
    array->arr[index2] = kept;
}

void gxArrayRemoveAllObjects(gxArray* array)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    // The count drops before each release, so a destructor never sees the slot it is leaving.
    while (array->num > 0) {
        Ref* object = array->arr[--array->num];
        if (object)
            object->release();
    }
}

void gxArrayRemoveObjectAtIndex(gxArray* array, int64_t index, bool releaseObject)
{
    if (!isValidIndex(array, index, "Index out of range in gxArrayRemoveObjectAtIndex"))
        return;
    Ref* object = array->arr[index];
    --array->num;
    moveSlots(array->arr, index, index + 1, array->num - index);
    if (releaseObject && object)
        object->release();
}

void gxArrayFastRemoveObjectAtIndex(gxArray* array, int64_t index)
{
    if (!isValidIndex(array, index, "Index out of range in gxArrayFastRemoveObjectAtIndex"))
        return;
    Ref* object = array->arr[index];
    --array->num;
    array->arr[index] = array->arr[array->num];
    if (object)
        object->release();
}

void gxArrayFastRemoveObject(gxArray* array, Ref* object)
{
    int64_t index = gxArrayGetIndexOfObject(array, object);
    if (index != -1)
        gxArrayFastRemoveObjectAtIndex(array, index);
}

void gxArrayRemoveObject(gxArray* array, Ref* object, bool releaseObject)
{
    int64_t index = gxArrayGetIndexOfObject(array, object);
    if (index != -1)
        gxArrayRemoveObjectAtIndex(array, index, releaseObject);
}

void gxArrayRemoveArray(gxArray* array, const gxArray* other)
{
    if (!array || !other) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    // Removing an array from itself: each object's first slot is always the front one.
    if (other == array) {
        while (array->num > 0)
            gxArrayRemoveObjectAtIndex(array, 0, true);
        return;
    }
    // The bound is re-read each pass: a release may run a destructor that shortens the other array.
    for (int64_t i = 0; i < other->num; ++i)
        gxArrayRemoveObject(array, other->arr[i], true);
}

// ---- gxCArray

gxCArray* gxCArrayNew(int64_t capacity)
{
    return newArray<gxCArray>(capacity, false);
}

void gxCArrayFree(gxCArray* array)
{
    if (!array)
        return;
    array->num = 0;
    MemoryPool::free(array->arr);
    MemoryPool::free(array);
}

void gxCArrayInsertValueAtIndex(gxCArray* array, void* value, int64_t index)
{
    if (!array) {
        GX_ASSERT(false, kNullArray);
        return;
    }
    if (index < 0 || index > array->num) {
        GX_ASSERT(false, "Index out of range in gxCArrayInsertValueAtIndex");
        return;
    }
    // Grows one insertion early, so at least one slot stays free afterwards.
    if (array->num + 1 >= array->max)
        doubleSlots(array->arr, array->max);
    if (array->num >= array->max) {
        GX_ASSERT(false, "No free slot in gxCArrayInsertValueAtIndex");
        return;
    }
    moveSlots(array->arr, index + 1, index, array->num - index);
    ++array->num;
    array->arr[index] = value;
}

void gxCArrayRemoveValueAtIndex(gxCArray* array, int64_t index)
{
    if (!isValidIndex(array, index, "Index out of range in gxCArrayRemoveValueAtIndex"))
        return;
    --array->num;
    moveSlots(array->arr, index, index + 1, array->num - index);
}
