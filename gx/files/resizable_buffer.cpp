#include "gx/files/resizable_buffer.h"

#include "gx/files/pooled_buffer.h"
#include "gx/base/data.h"
#include "gx/base/memory_pool.h"

#include <cstring>

namespace gx {

// ---- Data

size_t ResizableBufferAdapter<Data>::size() const
{
    return static_cast<size_t>(m_target->getSize());
}

void ResizableBufferAdapter<Data>::resize(size_t size)
{
    unsigned char* bytes = m_target->getBytes();
    if (size > static_cast<size_t>(m_target->getSize()) || (bytes == nullptr && size > 0)) {
        // The pool's reallocate also takes system blocks, which a copied Data holds.
        void* grown = bytes == nullptr ? MemoryPool::allocate(size) : MemoryPool::reallocate(bytes, size);
        if (grown == nullptr)
            return;
        bytes = static_cast<unsigned char*>(grown);
    }
    // fastSet adopts without releasing: the old block is either this one or was moved by reallocate.
    m_target->fastSet(bytes, static_cast<int64_t>(size));
}

void* ResizableBufferAdapter<Data>::buffer() const
{
    return m_target->getBytes();
}

void ResizableBufferAdapter<Data>::takeBuffer(void* block, size_t size)
{
    // Handed back its own block, the Data must not release it before adopting it.
    if (block != m_target->getBytes())
        m_target->clear();
    m_target->fastSet(static_cast<unsigned char*>(block), static_cast<int64_t>(size));
}

// ---- std::string

size_t ResizableBufferAdapter<std::string>::size() const
{
    return m_target->size();
}

void ResizableBufferAdapter<std::string>::resize(size_t size)
{
    m_target->resize(size);
}

void* ResizableBufferAdapter<std::string>::buffer() const
{
    return m_target->empty() ? nullptr : &(*m_target)[0];
}

void ResizableBufferAdapter<std::string>::takeBuffer(void* block, size_t size)
{
    m_target->assign(static_cast<const char*>(block), block == nullptr ? 0 : size);
    MemoryPool::free(block);
}

// ---- PooledBuffer

size_t ResizableBufferAdapter<allocator::PooledBuffer>::size() const
{
    return static_cast<size_t>(m_target->size());
}

void ResizableBufferAdapter<allocator::PooledBuffer>::resize(size_t size)
{
    unsigned char* bytes = m_target->data();
    // The block never shrinks; reset with the same block keeps it.
    if (size <= m_target->size() || (bytes == nullptr && size == 0)) {
        m_target->reset(bytes, size);
        return;
    }
    void* grown = bytes == nullptr ? MemoryPool::allocate(size) : MemoryPool::reallocate(bytes, size);
    if (grown == nullptr)
        return;
    // reallocate has kept or released the old block, so the buffer must let go of it without a free.
    m_target->release();
    m_target->reset(static_cast<unsigned char*>(grown), size);
}

void* ResizableBufferAdapter<allocator::PooledBuffer>::buffer() const
{
    return m_target->data();
}

void ResizableBufferAdapter<allocator::PooledBuffer>::takeBuffer(void* block, size_t size)
{
    m_target->reset(static_cast<unsigned char*>(block), size);
}

} // namespace gx
