/*
 * Implements the typed arrays as one set of templates, with thin named functions that forward to
 * them for each record type. The item type is deduced from the record's items pointer, so a record
 * needs just size, capacity and items to take part. Storage grows through reallocate, which
 * changes the record only on success; add and setSize choose the new capacity with
 * snArray_growthCapacity, while ensureCapacity passes an exact one. Throughout, size must stay
 * between 0 and capacity.
 */
#include "gx/sinew/array.h"

#include "gx/sinew/internal/memory.h"

#include <climits>
#include <cstring>
#include <type_traits>

namespace {

// One implementation serves every kind; Array is one of the records above and T its item type.

template <class Array>
using ItemOf = typename std::remove_pointer<decltype(Array::items)>::type;

// Null means the record itself could not be allocated. If just the buffer fails, the caller still
// gets a usable empty array with capacity 0, and the first add tries to allocate again.
template <class Array>
Array* create(int initialCapacity)
{
    auto* array = sinew::detail::allocZeroed<Array>();
    if (array == nullptr)
        return nullptr;
    const int capacity = initialCapacity > 0 ? initialCapacity : 0;
    array->items = sinew::detail::allocZeroed<ItemOf<Array>>(capacity);
    array->capacity = array->items != nullptr ? capacity : 0;
    return array;
}

template <class Array>
void dispose(Array* array)
{
    if (array == nullptr)
        return;
    // Freed first, because the pointer to the buffer lives in the record.
    _snFree(array->items);
    _snFree(array);
}

template <class Array>
bool reallocate(Array* array, int capacity)
{
    // The result goes into a local so that a failed call does not overwrite the pointer to the old
    // buffer.
    void* items = _snRealloc(array->items, static_cast<size_t>(capacity) * sizeof(ItemOf<Array>));
    if (items == nullptr)
        return false;
    array->items = static_cast<ItemOf<Array>*>(items);
    array->capacity = capacity;
    return true;
}

// Shrinking keeps the buffer and its capacity. Growing within or past the capacity does not clear
// the items it exposes, so callers must write them before reading. Asking for 10 items with a
// capacity of 8 allocates 17. The array is returned on failure too, so success shows in size, not
// in the return value.
template <class Array>
Array* setSize(Array* array, int newSize)
{
    if (newSize < 0)
        newSize = 0;
    if (array->capacity < newSize && !reallocate(array, snArray_growthCapacity(newSize)))
        return array;
    array->size = newSize;
    return array;
}

// Leaves size alone and reports no failure; a caller that depends on the room must check capacity
// afterwards.
template <class Array>
void ensureCapacity(Array* array, int capacity)
{
    if (array->capacity < capacity)
        reallocate(array, capacity);
}

// The value is taken by copy, so adding an item of this same array still works when growing moves
// the buffer.
template <class Array>
void add(Array* array, ItemOf<Array> value)
{
    if (array->size == array->capacity) {
        const int capacity = snArray_growthCapacity(array->size);
        // A capacity that is not larger means the int range is exhausted; going on would write
        // past the buffer.
        if (capacity <= array->size || !reallocate(array, capacity))
            return;
    }
    array->items[array->size++] = value;
}

template <class Array>
void removeAt(Array* array, int index)
{
    if (index < 0 || index >= array->size)
        return;
    // Lowered first, so that size - index is the number of items behind the removed one: with 5
    // items and index 1, size becomes 4 and 3 items move. Removing the last item moves nothing.
    --array->size;
    std::memmove(array->items + index, array->items + index + 1,
                 static_cast<size_t>(array->size - index) * sizeof(ItemOf<Array>));
}

// Returning nullptr for an empty array limits this to arrays of pointers. A stored null looks the
// same as an empty array, so callers that add nulls must check size.
template <class Array>
ItemOf<Array> pop(Array* array)
{
    if (array->size <= 0)
        return nullptr;
    return array->items[--array->size];
}

} // namespace

int snArray_growthCapacity(int n)
{
    // Computed in float because n * 1.75 can exceed the int range, and converting such a float to
    // int is undefined; hence the comparison before the cast. The fraction is dropped: 8 gives 14,
    // and 14 gives 24 from 24.5.
    const float grown = static_cast<float>(n) * 1.75f;
    // Past INT_MAX the array cannot grow any further; callers see a capacity that is not larger and give up.
    const int capacity = grown >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(grown);
    // The floor of 8 lets an array of size 0 grow at all, since 0 * 1.75 is still 0.
    return capacity > 8 ? capacity : 8;
}

snFloatArray* snFloatArray_create(int initialCapacity) { return create<snFloatArray>(initialCapacity); }
void snFloatArray_dispose(snFloatArray* array) { dispose(array); }
// Clearing keeps the buffer for reuse. Unlike dispose, it needs a non-null array, as do the other
// operations.
void snFloatArray_clear(snFloatArray* array) { array->size = 0; }
snFloatArray* snFloatArray_setSize(snFloatArray* array, int newSize) { return setSize(array, newSize); }
void snFloatArray_add(snFloatArray* array, float value) { add(array, value); }

snIntArray* snIntArray_create(int initialCapacity) { return create<snIntArray>(initialCapacity); }
void snIntArray_dispose(snIntArray* array) { dispose(array); }
void snIntArray_clear(snIntArray* array) { array->size = 0; }
snIntArray* snIntArray_setSize(snIntArray* array, int newSize) { return setSize(array, newSize); }
void snIntArray_add(snIntArray* array, int value) { add(array, value); }
void snIntArray_removeAt(snIntArray* array, int index) { removeAt(array, index); }

snShortArray* snShortArray_create(int initialCapacity) { return create<snShortArray>(initialCapacity); }
void snShortArray_dispose(snShortArray* array) { dispose(array); }
void snShortArray_clear(snShortArray* array) { array->size = 0; }
snShortArray* snShortArray_setSize(snShortArray* array, int newSize) { return setSize(array, newSize); }
void snShortArray_ensureCapacity(snShortArray* array, int capacity) { ensureCapacity(array, capacity); }
void snShortArray_add(snShortArray* array, short value) { add(array, value); }
void snShortArray_removeAt(snShortArray* array, int index) { removeAt(array, index); }

snUnsignedShortArray* snUnsignedShortArray_create(int initialCapacity) { return create<snUnsignedShortArray>(initialCapacity); }
void snUnsignedShortArray_dispose(snUnsignedShortArray* array) { dispose(array); }
void snUnsignedShortArray_clear(snUnsignedShortArray* array) { array->size = 0; }
snUnsignedShortArray* snUnsignedShortArray_setSize(snUnsignedShortArray* array, int newSize) { return setSize(array, newSize); }
void snUnsignedShortArray_ensureCapacity(snUnsignedShortArray* array, int capacity) { ensureCapacity(array, capacity); }
void snUnsignedShortArray_add(snUnsignedShortArray* array, unsigned short value) { add(array, value); }

snArrayFloatArray* snArrayFloatArray_create(int initialCapacity) { return create<snArrayFloatArray>(initialCapacity); }
void snArrayFloatArray_dispose(snArrayFloatArray* array) { dispose(array); }
void snArrayFloatArray_clear(snArrayFloatArray* array) { array->size = 0; }
void snArrayFloatArray_add(snArrayFloatArray* array, snFloatArray* value) { add(array, value); }
void snArrayFloatArray_removeAt(snArrayFloatArray* array, int index) { removeAt(array, index); }
snFloatArray* snArrayFloatArray_pop(snArrayFloatArray* array) { return pop(array); }

snArrayShortArray* snArrayShortArray_create(int initialCapacity) { return create<snArrayShortArray>(initialCapacity); }
void snArrayShortArray_dispose(snArrayShortArray* array) { dispose(array); }
void snArrayShortArray_clear(snArrayShortArray* array) { array->size = 0; }
void snArrayShortArray_add(snArrayShortArray* array, snShortArray* value) { add(array, value); }
void snArrayShortArray_removeAt(snArrayShortArray* array, int index) { removeAt(array, index); }
snShortArray* snArrayShortArray_pop(snArrayShortArray* array) { return pop(array); }

snTrackEntryArray* snTrackEntryArray_create(int initialCapacity) { return create<snTrackEntryArray>(initialCapacity); }
void snTrackEntryArray_dispose(snTrackEntryArray* array) { dispose(array); }
void snTrackEntryArray_clear(snTrackEntryArray* array) { array->size = 0; }
snTrackEntryArray* snTrackEntryArray_setSize(snTrackEntryArray* array, int newSize) { return setSize(array, newSize); }
void snTrackEntryArray_add(snTrackEntryArray* array, snTrackEntry* value) { add(array, value); }
snTrackEntry* snTrackEntryArray_pop(snTrackEntryArray* array) { return pop(array); }

// A count of 0 or less adds nothing. Growth happens inside add, possibly several times, and may
// move the buffer, so values must not point into this array. If growing fails, the values that
// fitted stay.
void snFloatArray_addAllValues(snFloatArray* array, const float* values, int offset, int count)
{
    for (int i = offset, end = offset + count; i < end; ++i)
        add(array, values[i]);
}
