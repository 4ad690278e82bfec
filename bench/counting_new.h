#pragma once
// Counts a benchmark program's C++ heap allocations by replacing the global operator new and delete. Include it in
// exactly one source file of the program. malloc and free are called through pointers, so the compiler does not pair
// them with new and delete.

#include <atomic>
#include <cstdlib>
#include <new>

namespace gx::bench {
inline std::atomic<long> allocations{0};
inline std::atomic<long> allocatedBytes{0};
inline void* (*volatile heapAlloc)(std::size_t) = std::malloc;
inline void (*volatile heapFree)(void*) = std::free;
} // namespace gx::bench

void* operator new(std::size_t size)
{
    ++gx::bench::allocations;
    gx::bench::allocatedBytes += static_cast<long>(size);
    if (void* block = gx::bench::heapAlloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    gx::bench::heapFree(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    gx::bench::heapFree(block);
}
