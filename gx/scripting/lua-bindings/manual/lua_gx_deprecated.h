#pragma once
// What older scripts still use: the global classes GXPoint, GXRect, GXSize, GXArray and GXString, the deprecated
// label classes, the kmGL matrix globals and a tolua.cast that knows the old class names.

#include "gx/runtime/base/value.h"

#include <sys/types.h>

struct lua_State;

namespace gx {

class __Array;
class Ref;

/** The element at the index; outside the array an engine assertion "index out of range in getObjectAtIndex()"
 *  (a Lua error while a script runs) and null. */
Ref* getObjectAtIndex(const __Array* array, ssize_t index);

/**
 * The elements as values: a string object gives its text, the boxed numbers and booleans their value; any other
 * element is an engine assertion "the type isn't supported.". False, out untouched, for an empty array.
 */
bool array_to_valuevector_deprecated(const __Array* array, ValueVector& out);

/** Registers the deprecated classes and the kmGL globals in the global table. 0. */
int register_deprecated_bindings(lua_State* L);

} // namespace gx
