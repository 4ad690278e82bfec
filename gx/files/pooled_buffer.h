#pragma once
// PooledBuffer: the file layer's owned byte buffer, whose block comes from and returns to the memory pool.

#include <cstdint>

namespace gx::allocator {

/** Owned bytes (block and count); empty when both are zero; destroying or clearing returns the block to the pool. */
class PooledBuffer {
public:
    PooledBuffer() = default;
    /** Adopts a block of the memory pool (or the system allocator) holding size bytes. */
    PooledBuffer(unsigned char* bytes, uint64_t size) : m_bytes(bytes), m_size(size) {}
    PooledBuffer(const PooledBuffer&) = delete;
    PooledBuffer& operator=(const PooledBuffer&) = delete;
    /** Takes the other's block and leaves it empty. */
    PooledBuffer(PooledBuffer&& other) noexcept;
    /** Releases the held block, then takes the other's. */
    PooledBuffer& operator=(PooledBuffer&& other) noexcept;
    ~PooledBuffer();

    /** The bytes; null when empty. */
    unsigned char* data() const { return m_bytes; }
    /** The byte count. */
    uint64_t size() const { return m_size; }
    /** True when there are no bytes. */
    bool empty() const { return m_bytes == nullptr || m_size == 0; }
    /** Releases the block and sets both fields to zero. */
    void clear();
    /** Releases the held block and adopts another one. */
    void reset(unsigned char* bytes, uint64_t size);
    /** Hands the block to the caller (release it with MemoryPool::free) and empties the buffer. */
    unsigned char* release();

private:
    unsigned char* m_bytes = nullptr;
    uint64_t m_size = 0;
};

} // namespace gx::allocator
