#pragma once
// What older scripts still use: the global classes GXPoint, GXRect, GXSize, GXArray and GXString, the deprecated
// label classes, the kmGL matrix globals and a tolua.cast that knows the old class names.

#include "gx/base/boxed_array.h"
#include "gx/base/value.h"
#include "gx/base/vector.h"

#include <sys/types.h>

struct lua_State;

namespace gx {

class Ref;

/** The element at the index; outside the array an engine assertion "index out of range in getObjectAtIndex()"
 *  (a Lua error while a script runs) and null. */
Ref* getObjectAtIndex(const __Array* array, ssize_t index);

/**
 * The elements as values: a string object gives its text, the boxed numbers and booleans their value; any other
 * element is an engine assertion "the type isn't supported.". False, out untouched, for an empty array.
 */
bool array_to_valuevector_deprecated(const __Array* array, ValueVector& out);

/** The elements of type T (or derived from it) in order, others skipped; false, out untouched, for an empty or
 *  null array. */
template <class T>
bool array_to_vector_deprecated(const __Array* array, Vector<T*>& out)
{
    if (array == nullptr || array->count() == 0)
        return false;
    out.clear();
    for (int64_t i = 0; i < array->count(); ++i) {
        if (T* element = dynamic_cast<T*>(getObjectAtIndex(array, i)))
            out.pushBack(element);
    }
    return true;
}

/** The array of the GXArray (already checked) at the stack index; null for nil or a released object. */
const __Array* luaArrayAt(lua_State* L, int index);

/** Registers the deprecated classes and the kmGL globals in the global table. 0. */
int register_deprecated_bindings(lua_State* L);

/**
 * Replaces tolua.cast with one that knows the old class names ("Node", "GXNode") and pushes nil unless the object
 * is of the class asked for, and adds the GXArray-taking functions to class tables of the bare names Animation,
 * Sequence, Menu and LayerMultiplex where such tables exist (no registration makes them). 0; nothing for null.
 */
int register_deprecated_manual_bindings(lua_State* L);

} // namespace gx
