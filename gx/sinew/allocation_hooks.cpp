#include "gx/sinew/allocation_hooks.h"

#include "gx/base/memory_pool.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<snAllocator> s_allocator{SN_ALLOCATOR_POOL};
} // namespace

void* _snMalloc(size_t size, const char* /*file*/, int /*line*/)
{
    if (s_allocator.load(std::memory_order_relaxed) == SN_ALLOCATOR_SYSTEM)
        return std::malloc(size != 0 ? size : 1);
    return gx::MemoryPool::allocateOrSystem(size);
}

void* _snCalloc(size_t count, size_t size, const char* file, int line)
{
    // Counts come from skeleton files: a product that does not fit is a failed allocation, never a short block.
    uint64_t bytes = 0;
    if (__builtin_mul_overflow(static_cast<uint64_t>(count), static_cast<uint64_t>(size), &bytes) ||
        bytes > SIZE_MAX)
        return nullptr;
    void* block = _snMalloc(static_cast<size_t>(bytes), file, line);
    if (block != nullptr)
        std::memset(block, 0, static_cast<size_t>(bytes));
    return block;
}

void* _snRealloc(void* block, size_t size)
{
    // Blocks outside the pool's arenas (the system allocator's) go to the system realloc.
    return gx::MemoryPool::reallocateOrSystem(block, size);
}

void _snFree(void* block)
{
    gx::MemoryPool::free(block);
}

void _snSetAllocator(snAllocator allocator)
{
    s_allocator.store(allocator, std::memory_order_relaxed);
}
