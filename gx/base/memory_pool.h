#pragma once
// MemoryPool: the engine's replacement for malloc, calloc, realloc and free on raw buffers.

#include <cstddef>

namespace gx {

// Process-wide pool: lock-free small classes (16..256 bytes), a buddy arena, large units, then the system.
// Its free accepts every block of the process, so buffers may pass between it and the system allocator.
class MemoryPool {
public:
    // A block of at least size bytes; null only when the system allocator fails.
    static void* allocate(size_t size);
    // count x size zeroed bytes; null when the product overflows.
    static void* callocate(size_t count, size_t size);
    // Keeps the block when it is big enough (also when shrinking); on failure returns null and leaves it as it was.
    static void* reallocate(void* block, size_t size);
    // Releases a block of the pool or of the system allocator; null is ignored.
    static void free(void* block);
    // Small classes, then the buddy arena, then the system; never the large region. Release with free.
    static void* allocateOrSystem(size_t size);
    // reallocate whose new blocks come from the small classes, the buddy arena or the system.
    static void* reallocateOrSystem(void* block, size_t size);
    // Carves the regions; also done by the first allocation, so calling it is optional.
    static void initialize();

    // Bytes of small-class blocks in use.
    static size_t smallBytesInUse();
    // Bytes of buddy blocks in use, headers included.
    static size_t buddyBytesInUse();
    // Bytes of large units in use.
    static size_t largeBytesInUse();
};

}  // namespace gx
