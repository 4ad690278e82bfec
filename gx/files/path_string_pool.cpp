/*
 * Stores each text once, NUL-terminated, by appending it to zeroed blocks and noting its hash and
 * location in one of 256 buckets. intern searches the bucket before it copies, so a text asked for
 * again comes back as the same pointer. Block bytes are never moved, so a returned view holds
 * until clear, which must run only once no view is in use. One mutex guards blocks and buckets;
 * hash touches neither and needs no lock.
 */
#include "gx/files/path_string_pool.h"

#include "gx/base/memory_pool.h"

#include <cstring>

namespace gx {

PathStringPool& PathStringPool::getInstance()
{
    // Never destroyed: records may still point into it while other statics shut down.
    static PathStringPool* s_pool = new PathStringPool();
    return *s_pool;
}

uint64_t PathStringPool::hash(std::string_view text)
{
    uint64_t h = 0;
    for (char c : text) {
        if (c == '\0')
            break;
        // "ab" gives 97 * 131 + 98 = 12805, and intern files it in bucket 12805 & 255 = 5. The
        // signed cast keeps bytes above 127 hashing alike whether plain char is signed or not.
        h = h * 131u + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    }
    return h;
}

PathStringPool::PathStringPool()
{
    m_blocks.reserve(64);
    m_blocks.push_back(Block{static_cast<char*>(MemoryPool::callocate(1, kBlockSize)), 0});
}

PathStringPool::~PathStringPool()
{
    for (Block& block : m_blocks)
        MemoryPool::free(block.bytes);
}

const char* PathStringPool::textAt(uint64_t location) const
{
    // Undoes the packing in intern: location 131172 is block 2, offset 100. The caller holds the
    // lock.
    return m_blocks[location / kBlockSize].bytes + location % kBlockSize;
}

std::string_view PathStringPool::intern(const char* text, size_t length)
{
    if (length > kMaxTextLength || (text == nullptr && length != 0))
        return {};
    // An empty text thus yields a non-null view, which callers can tell from a refusal.
    if (text == nullptr)
        text = "";
    const uint64_t h = hash(std::string_view(text, length));
    std::vector<Item>& bucket = m_buckets[h & (kBucketCount - 1)];

    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Item& item : bucket) {
        if (item.hash != h)
            continue;
        const char* pooled = textAt(item.location);
        // The pooled copy must end exactly at length; a longer pooled text with the same prefix is another text.
        // Blocks are zeroed when allocated, so reading past a shorter pooled text stays inside initialised bytes.
        const size_t room = kBlockSize - item.location % kBlockSize;
        if (length < room && std::memcmp(pooled, text, length) == 0 && pooled[length] == '\0')
            return std::string_view(pooled, length);
    }

    Block* block = &m_blocks.back();
    // Only the last block is filled; a tail too short for the text and its NUL stays unused.
    if (block->bytes == nullptr || block->used + length + 1 > kBlockSize) {
        char* bytes = static_cast<char*>(MemoryPool::callocate(1, kBlockSize));
        if (bytes == nullptr)
            return {};
        m_blocks.push_back(Block{bytes, 0});
        block = &m_blocks.back();
    }
    char* copy = block->bytes + block->used;
    std::memcpy(copy, text, length);
    copy[length] = '\0';
    const uint64_t location = (m_blocks.size() - 1) * kBlockSize + block->used;
    block->used += length + 1;
    bucket.push_back(Item{h, location});
    return std::string_view(copy, length);
}

void PathStringPool::clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Block 0 stays because intern takes m_blocks.back() without checking for an empty list.
    for (size_t i = 1; i < m_blocks.size(); ++i)
        MemoryPool::free(m_blocks[i].bytes);
    m_blocks.resize(1);
    m_blocks[0].used = 0;
    for (std::vector<Item>& bucket : m_buckets)
        bucket.clear();
}

size_t PathStringPool::getBytesUsed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    size_t used = 0;
    for (const Block& block : m_blocks)
        used += block.used;
    return used;
}

size_t PathStringPool::getMemoryFootprint() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Blocks count at full size, however little of them is used.
    size_t bytes = m_blocks.capacity() * sizeof(Block) + m_blocks.size() * kBlockSize;
    for (const std::vector<Item>& bucket : m_buckets)
        bytes += bucket.capacity() * sizeof(Item);
    return bytes;
}

} // namespace gx
