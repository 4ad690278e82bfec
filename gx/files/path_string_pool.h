#pragma once
// PathStringPool: the process-wide pool of path texts that cache records, map keys and mapping entries point into.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

namespace gx {

/** Interns texts into 65,536-byte blocks so equal texts share one NUL-terminated copy; texts live until clear. */
class PathStringPool {
public:
    /** Longest text a block can hold (with its NUL). */
    static constexpr size_t kMaxTextLength = 65535;

    /** The process-wide pool. */
    static PathStringPool& getInstance();

    /** The file layer's text hash: h = h * 131 + c over the bytes up to the first NUL, bytes signed, wrapping. */
    static uint64_t hash(std::string_view text);

    PathStringPool();
    ~PathStringPool();
    PathStringPool(const PathStringPool&) = delete;
    PathStringPool& operator=(const PathStringPool&) = delete;

    /** The pooled copy of text (NUL-terminated); a view with a null data pointer when the text is too long. */
    std::string_view intern(const char* text, size_t length);
    /** The pooled copy of text. */
    std::string_view intern(std::string_view text) { return intern(text.data(), text.size()); }

    /** Releases every block but the first, empties it and all buckets; every pooled text becomes invalid. */
    void clear();

    /** Bytes of pooled texts (NULs included). */
    size_t getBytesUsed() const;
    /** Bytes held by the pool: its blocks and its bucket lists. */
    size_t getMemoryFootprint() const;

private:
    static constexpr size_t kBlockSize = 65536;
    static constexpr size_t kBucketCount = 256;

    struct Block {
        char* bytes = nullptr;
        uint64_t used = 0;
    };
    struct Item {
        uint64_t hash = 0;
        // Block index * kBlockSize + offset in the block.
        uint64_t location = 0;
    };

    const char* textAt(uint64_t location) const;

    // A pool of its own lock: interning is cheap next to the lookups that need it, and it keeps
    // standalone caches (tests, tools) from racing with the file layer.
    mutable std::mutex m_mutex;
    std::vector<Block> m_blocks;
    std::vector<Item> m_buckets[kBucketCount];
};

} // namespace gx
