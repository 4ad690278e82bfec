#include "gx/base/cache_purges.h"

#include <atomic>

namespace gx {

namespace {

// Purges asked during turns so far, over every cache: an entry's mark below a purge's number was set before it.
// Objects may be made on any thread; purges are asked on the main thread only.
std::atomic<std::uint64_t> s_purges{0};

} // namespace

CacheEntry::CacheEntry() : m_askedAt(s_purges.load(std::memory_order_relaxed)) {}

CachePurges::Purge CachePurges::begin()
{
    std::shared_ptr<const Waiting> waiting = m_waiting.lock();
    if (!waiting) {
        waiting = std::make_shared<const Waiting>();
        m_waiting = waiting;
    }
    Purge made;
    made.m_waiting = std::move(waiting);
    made.m_serial = s_purges.fetch_add(1, std::memory_order_relaxed) + 1;
    return made;
}

void CachePurges::mark(CacheEntry& entry)
{
    entry.m_askedAt = s_purges.load(std::memory_order_relaxed);
}

} // namespace gx
