#pragma once
// The init overloads the grids' create functions pick, and the release of their vertex arrays.

#include "gx/actions/grid_base.h"
#include "gx/base/memory_pool.h"

namespace gx::detail {

using GridInitWithSize = bool (GridBase::*)(const Size&);
using GridInitWithRect = bool (GridBase::*)(const Size&, const Rect&);
using GridInitWithTexture = bool (GridBase::*)(const Size&, Texture2D*, bool);
using GridInitWithTextureRect = bool (GridBase::*)(const Size&, Texture2D*, bool, const Rect&);

template <class T>
void freeGridArray(T*& array)
{
    // The arrays come from the system allocator; the pool's free hands them back there.
    MemoryPool::free(array);
    array = nullptr;
}

} // namespace gx::detail
