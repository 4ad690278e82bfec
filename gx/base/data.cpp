/*
 * Owns a block of bytes and its size, copying, adopting or handing over the block. Copies allocate
 * with malloc, and clear() releases whatever is held through MemoryPool::free.
 */
#include "gx/base/data.h"

#include "gx/base/memory_pool.h"

#include <cstdlib>
#include <cstring>

namespace gx {

Data::Data(const Data& other)
{
    copy(other.m_bytes, other.m_size);
}

Data::Data(Data&& other) noexcept
{
    move(other);
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this == &other) {
        return *this;
    }
    if (other.m_bytes && other.m_size > 0) {
        replaceWithCopy(other.m_bytes, other.m_size);
    } else {
        // copy() ignores an empty source and would keep the old bytes, so assignment clears
        // explicitly.
        clear();
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    // Moving onto itself would null the only pointer to the block and lose it.
    if (this != &other) {
        move(other);
    }
    return *this;
}

int64_t Data::copy(const unsigned char* bytes, int64_t size)
{
    if (!bytes || size <= 0) {
        return 0;
    }
    if (m_bytes) {
        auto source = reinterpret_cast<uintptr_t>(bytes);
        auto start = reinterpret_cast<uintptr_t>(m_bytes);
        uint64_t owned = m_size > 0 ? uint64_t(m_size) : 0;
        // With 10 bytes owned, a source at offset 4 may supply at most 6; asking for 7 returns 0
        // and changes nothing.
        if (source == start || (source > start && source - start < owned)) {
            // A source in our own block must stay inside it: past its recorded end we own nothing.
            if (uint64_t(size) > owned - (source - start)) {
                return 0;
            }
            // The bytes are already in place, so only the recorded size shrinks.
            if (source == start) {
                m_size = size;
                return size;
            }
        }
    }
    return replaceWithCopy(bytes, size);
}

int64_t Data::replaceWithCopy(const unsigned char* bytes, int64_t size)
{
    auto* fresh = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!fresh) {
        return 0;
    }
    std::memcpy(fresh, bytes, size_t(size));
    // Released only after the copy, because bytes may point into the old block; a failed
    // allocation also leaves the old contents intact.
    clear();
    m_bytes = fresh;
    m_size = size;
    return size;
}

void Data::fastSet(unsigned char* bytes, int64_t size)
{
    // Adopts the pointer without copying, so clear() later frees this very block.
    m_bytes = bytes;
    m_size = size;
}

void Data::clear()
{
    if (m_bytes) {
        MemoryPool::free(m_bytes);
    }
    m_bytes = nullptr;
    m_size = 0;
}

unsigned char* Data::takeBuffer(int64_t* outSize)
{
    if (outSize) {
        *outSize = m_size;
    }
    unsigned char* bytes = m_bytes;
    // Ownership passes to the caller; the destructor then finds nothing to free.
    m_bytes = nullptr;
    m_size = 0;
    return bytes;
}

void Data::move(Data& other)
{
    // When both share one block, clearing first would free the bytes about to be taken.
    if (m_bytes != other.m_bytes) {
        clear();
    }
    m_bytes = other.m_bytes;
    m_size = other.m_size;
    other.m_bytes = nullptr;
    other.m_size = 0;
}

}  // namespace gx
