#include "gx/files/grid_3d_action_mail.h"

#include "gx/runtime/base/memory_pool.h"

namespace gx::allocator {

Grid3DActionMail::Grid3DActionMail(Grid3DActionMail&& other) noexcept : m_bytes(other.m_bytes), m_size(other.m_size)
{
    other.m_bytes = nullptr;
    other.m_size = 0;
}

Grid3DActionMail& Grid3DActionMail::operator=(Grid3DActionMail&& other) noexcept
{
    if (this != &other) {
        reset(other.m_bytes, other.m_size);
        other.m_bytes = nullptr;
        other.m_size = 0;
    }
    return *this;
}

Grid3DActionMail::~Grid3DActionMail()
{
    MemoryPool::free(m_bytes);
}

void Grid3DActionMail::clear()
{
    reset(nullptr, 0);
}

void Grid3DActionMail::reset(unsigned char* bytes, uint64_t size)
{
    if (bytes != m_bytes)
        MemoryPool::free(m_bytes);
    m_bytes = bytes;
    m_size = size;
}

unsigned char* Grid3DActionMail::release()
{
    unsigned char* bytes = m_bytes;
    m_bytes = nullptr;
    m_size = 0;
    return bytes;
}

} // namespace gx::allocator
