/*
 * Moves ownership of one memory-pool block between buffers and callers, so that a single holder
 * frees it. Assignment and clear both go through reset, which frees the old block.
 */
#include "gx/files/pooled_buffer.h"

#include "gx/base/memory_pool.h"

namespace gx::allocator {

PooledBuffer::PooledBuffer(PooledBuffer&& other) noexcept : m_bytes(other.m_bytes), m_size(other.m_size)
{
    other.m_bytes = nullptr;
    other.m_size = 0;
}

PooledBuffer& PooledBuffer::operator=(PooledBuffer&& other) noexcept
{
    if (this != &other) {
        // Without the self check, a self-move would null the pointer and leak the block.
        reset(other.m_bytes, other.m_size);
        other.m_bytes = nullptr;
        other.m_size = 0;
    }
    return *this;
}

PooledBuffer::~PooledBuffer()
{
    MemoryPool::free(m_bytes);
}

void PooledBuffer::clear()
{
    reset(nullptr, 0);
}

void PooledBuffer::reset(unsigned char* bytes, uint64_t size)
{
    // Passing the held block changes only the size.
    if (bytes != m_bytes)
        MemoryPool::free(m_bytes);
    m_bytes = bytes;
    m_size = size;
}

unsigned char* PooledBuffer::release()
{
    unsigned char* bytes = m_bytes;
    m_bytes = nullptr;
    m_size = 0;
    return bytes;
}

} // namespace gx::allocator
