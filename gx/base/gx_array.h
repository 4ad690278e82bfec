#pragma once
// gxArray and gxCArray: growable plain pointer arrays for per-frame paths; gxArray retains what it holds.

#include <cstdint>

namespace gx {
class Ref;
}

/** Growable array of Ref pointers with explicit retain and release; its owner frees it with gxArrayFree. */
struct gxArray
{
    int64_t num;
    int64_t max;
    gx::Ref** arr;
};

/** Growable array of plain pointer-sized values, no counting; its owner frees it with gxCArrayFree. */
struct gxCArray
{
    int64_t num;
    int64_t max;
    void** arr;
};

/** A new empty array of the given capacity (7 when 0), slots zero-filled; null when memory runs out. */
gxArray* gxArrayNew(int64_t capacity);
/** Releases every object, frees the slots and the record and nulls the caller's pointer. */
void gxArrayFree(gxArray*& array);
/** Doubles the capacity; false (array unchanged) when memory runs out. */
bool gxArrayDoubleCapacity(gxArray* array);
/** Doubles the capacity until extra more objects fit; false when they cannot. */
bool gxArrayEnsureExtraCapacity(gxArray* array, int64_t extra);
/** Cuts the capacity down to the count (at least 1). */
void gxArrayShrink(gxArray* array);
/** Index of the first slot holding exactly this pointer, or -1. */
int64_t gxArrayGetIndexOfObject(const gxArray* array, const gx::Ref* object);
/** Whether some slot holds exactly this pointer. */
bool gxArrayContainsObject(const gxArray* array, const gx::Ref* object);
/** Retains the object and appends it; refused when there is no free slot. */
void gxArrayAppendObject(gxArray* array, gx::Ref* object);
/** Grows when needed, then appends and retains the object. */
void gxArrayAppendObjectWithResize(gxArray* array, gx::Ref* object);
/** Appends and retains every object of the other array in order; refused when they do not fit. */
void gxArrayAppendArray(gxArray* array, const gxArray* other);
/** Grows to fit the other array, then appends and retains its objects. */
void gxArrayAppendArrayWithResize(gxArray* array, const gxArray* other);
/** Grows when needed, then inserts and retains the object at the index (0..num). */
void gxArrayInsertObjectAtIndex(gxArray* array, gx::Ref* object, int64_t index);
/** Exchanges two slots; no reference change. */
void gxArraySwapObjectsAtIndexes(gxArray* array, int64_t index1, int64_t index2);
/** Releases the objects from the last slot to the first, leaving the array empty. */
void gxArrayRemoveAllObjects(gxArray* array);
/** Removes the slot keeping order, then releases its object when asked to. */
void gxArrayRemoveObjectAtIndex(gxArray* array, int64_t index, bool releaseObject = true);
/** Moves the last object into the slot, then releases the removed object; order is not kept. */
void gxArrayFastRemoveObjectAtIndex(gxArray* array, int64_t index);
/** Fast-removes the first slot holding the object, if any. */
void gxArrayFastRemoveObject(gxArray* array, gx::Ref* object);
/** Removes the first slot holding the object, if any, keeping order. */
void gxArrayRemoveObject(gxArray* array, gx::Ref* object, bool releaseObject = true);
/** Removes, and releases, the first slot holding each object of the other array in turn. */
void gxArrayRemoveArray(gxArray* array, const gxArray* other);

/** A new empty value array of the given capacity (7 when 0), slots not filled; null when memory runs out. */
gxCArray* gxCArrayNew(int64_t capacity);
/** Frees the slots and the record; the caller drops its pointer. */
void gxCArrayFree(gxCArray* array);
/** Inserts the value at the index (0..num), doubling first when the insertion would fill the last slot. */
void gxCArrayInsertValueAtIndex(gxCArray* array, void* value, int64_t index);
/** Removes the value at the index, keeping order. */
void gxCArrayRemoveValueAtIndex(gxCArray* array, int64_t index);
