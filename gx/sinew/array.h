#pragma once
// The sinew runtime's typed growable arrays: size, capacity and an owned buffer of capacity items.
//
// Growing (add on a full array, setSize past the capacity) takes the larger of 8 and 1.75 × the size asked for,
// so appends stay amortised without doubling large vertex buffers. The arrays of arrays (and of track entries) do
// not own what they hold.

struct snTrackEntry;

struct snFloatArray {
    int size;
    int capacity;
    float* items;
};

struct snIntArray {
    int size;
    int capacity;
    int* items;
};

struct snShortArray {
    int size;
    int capacity;
    short* items;
};

struct snUnsignedShortArray {
    int size;
    int capacity;
    unsigned short* items;
};

struct snArrayFloatArray {
    int size;
    int capacity;
    snFloatArray** items;
};

struct snArrayShortArray {
    int size;
    int capacity;
    snShortArray** items;
};

struct snTrackEntryArray {
    int size;
    int capacity;
    snTrackEntry** items;
};

/** The capacity an array grows to when it must hold n items: max(8, (int)(n × 1.75f)). */
int snArray_growthCapacity(int n);

// Each create returns an empty array with capacity zero-filled items (a negative capacity counts as 0), or null;
// dispose frees the items and the record (null is ignored); clear empties it. setSize and add grow by the rule
// above; when the hooks fail they leave the array as it was (add drops the value, setSize keeps the old size).

snFloatArray* snFloatArray_create(int initialCapacity);
void snFloatArray_dispose(snFloatArray* array);
void snFloatArray_clear(snFloatArray* array);
snFloatArray* snFloatArray_setSize(snFloatArray* array, int newSize);
void snFloatArray_add(snFloatArray* array, float value);
/** Adds values[offset] .. values[offset + count − 1] one by one. */
void snFloatArray_addAllValues(snFloatArray* array, const float* values, int offset, int count);

snIntArray* snIntArray_create(int initialCapacity);
void snIntArray_dispose(snIntArray* array);
void snIntArray_clear(snIntArray* array);
snIntArray* snIntArray_setSize(snIntArray* array, int newSize);
void snIntArray_add(snIntArray* array, int value);
/** Removes the item at index, moving the later ones down; an index outside the array is ignored. */
void snIntArray_removeAt(snIntArray* array, int index);

snShortArray* snShortArray_create(int initialCapacity);
void snShortArray_dispose(snShortArray* array);
void snShortArray_clear(snShortArray* array);
snShortArray* snShortArray_setSize(snShortArray* array, int newSize);
/** Grows to exactly capacity items when it holds fewer. */
void snShortArray_ensureCapacity(snShortArray* array, int capacity);
void snShortArray_add(snShortArray* array, short value);
void snShortArray_removeAt(snShortArray* array, int index);

snUnsignedShortArray* snUnsignedShortArray_create(int initialCapacity);
void snUnsignedShortArray_dispose(snUnsignedShortArray* array);
void snUnsignedShortArray_clear(snUnsignedShortArray* array);
snUnsignedShortArray* snUnsignedShortArray_setSize(snUnsignedShortArray* array, int newSize);
void snUnsignedShortArray_ensureCapacity(snUnsignedShortArray* array, int capacity);
void snUnsignedShortArray_add(snUnsignedShortArray* array, unsigned short value);

snArrayFloatArray* snArrayFloatArray_create(int initialCapacity);
void snArrayFloatArray_dispose(snArrayFloatArray* array);
void snArrayFloatArray_clear(snArrayFloatArray* array);
void snArrayFloatArray_add(snArrayFloatArray* array, snFloatArray* value);
void snArrayFloatArray_removeAt(snArrayFloatArray* array, int index);
/** Removes and returns the last item; null when empty. */
snFloatArray* snArrayFloatArray_pop(snArrayFloatArray* array);

snArrayShortArray* snArrayShortArray_create(int initialCapacity);
void snArrayShortArray_dispose(snArrayShortArray* array);
void snArrayShortArray_clear(snArrayShortArray* array);
void snArrayShortArray_add(snArrayShortArray* array, snShortArray* value);
void snArrayShortArray_removeAt(snArrayShortArray* array, int index);
snShortArray* snArrayShortArray_pop(snArrayShortArray* array);

snTrackEntryArray* snTrackEntryArray_create(int initialCapacity);
void snTrackEntryArray_dispose(snTrackEntryArray* array);
void snTrackEntryArray_clear(snTrackEntryArray* array);
snTrackEntryArray* snTrackEntryArray_setSize(snTrackEntryArray* array, int newSize);
void snTrackEntryArray_add(snTrackEntryArray* array, snTrackEntry* value);
snTrackEntry* snTrackEntryArray_pop(snTrackEntryArray* array);
