#pragma once
// The sinew runtime's allocation hooks: every record, text and array the runtime owns comes from them.

#include <cstddef>

/** An uninitialised block of at least size bytes from the memory pool, or null; file and line are not used. */
void* _snMalloc(size_t size, const char* file, int line);
/** count × size zeroed bytes, or null (also when the product overflows 64 bits). */
void* _snCalloc(size_t count, size_t size, const char* file, int line);
/** The block resized, its contents kept up to the smaller size; null on failure, leaving the block as it was. */
void* _snRealloc(void* block, size_t size);
/** Releases a block of the hooks (of any arena or of the system allocator); null is ignored. */
void _snFree(void* block);

/** Where _snMalloc and _snCalloc take new blocks from. */
enum snAllocator {
    SN_ALLOCATOR_POOL,   // the game's memory pool (the default)
    SN_ALLOCATOR_SYSTEM, // malloc, so a benchmark can set the pool beside the system allocator in one run
};

/** Switches where new blocks come from; blocks already handed out stay valid and go back through _snFree. */
void _snSetAllocator(snAllocator allocator);
