#pragma once
// gx::CachePurges: what the purges a cache was asked for during a turn may still free when that turn ends.

#include "gx/base/cache_entry.h"
#include "gx/base/turn.h"

#include <cstdint>
#include <memory>

namespace gx {

/**
 * A purge of what only a cache holds, asked during a turn, runs again once the turn's releases are destroyed
 * (Turn::repeatAfterDrain). Its repeats free only entries the cache held when it was asked and that it has not handed
 * to the game or added since: every road of a cache that hands out an entry, or adds one made before, goes through
 * asked(), which marks the entry (CacheEntry) with the purges asked so far, and an entry made later carries a later
 * mark from the start. So what the turn loaded or looked up after the purge (the next level's preload, a frame asked
 * for by name) stays. One per cache; main thread only.
 */
class CachePurges
{
    struct Waiting
    {
    };

public:
    /** One purge asked during a turn, as its repeats see the cache. */
    class Purge
    {
    public:
        /** Whether the purge may free the entry: it was not made, handed out or added since the purge was asked. */
        bool mayFree(const CacheEntry* entry) const { return entry->m_askedAt < m_serial; }

    private:
        friend class CachePurges;
        // Keeps the cache marking what it hands out while the purge may repeat.
        std::shared_ptr<const Waiting> m_waiting;
        std::uint64_t m_serial = 0;
    };

    /** The entry is handed to the game, or added to the cache: no purge asked before may free it. Returns it. O(1),
     *  and nothing while no purge of the cache waits. */
    template <typename T>
    T* asked(T* entry) const
    {
        if (entry && anyWaits())
            mark(*entry);
        return entry;
    }
    /** Whether a purge asked before may still free entries. */
    bool anyWaits() const { return !m_waiting.expired(); }

    /**
     * Runs a purge: `removeUnused(purge)` now, with a null purge outside any turn; asked during a turn, again after
     * each round of the turn's end that destroyed something, for as long as it answers that entries the purge may
     * free are left. Same owner and kind replace.
     */
    template <typename RemoveUnused>
    void purge(const void* owner, const void* kind, RemoveUnused removeUnused)
    {
        if (!Turn::isOpen()) {
            removeUnused(static_cast<const Purge*>(nullptr));
            return;
        }
        const Purge call = begin();
        if (removeUnused(&call))
            Turn::repeatAfterDrain(owner, kind, [call, removeUnused] { return removeUnused(&call); });
    }
    /** As purge(), for a purge that made its first pass itself: only the repeats, asked during a turn. */
    template <typename RemoveUnused>
    void repeatAfterTurn(const void* owner, const void* kind, RemoveUnused removeUnused)
    {
        if (!Turn::isOpen())
            return;
        const Purge call = begin();
        Turn::repeatAfterDrain(owner, kind, [call, removeUnused] { return removeUnused(&call); });
    }

    /** Drops, releasing them, the entries (a map to counted cache entries) that only the cache holds and the purge
     *  (if any) may free; whether entries the purge may free are left. */
    template <typename Map>
    static bool removeOnlyCached(Map& entries, const Purge* purge)
    {
        bool left = false;
        for (auto it = entries.begin(); it != entries.end();) {
            auto* entry = it->second;
            const bool mayFree = !purge || purge->mayFree(entry);
            if (entry->getReferenceCount() == 1 && mayFree) {
                it = entries.erase(it);
                entry->release();
            } else {
                left = left || mayFree;
                ++it;
            }
        }
        return left;
    }

private:
    Purge begin();
    static void mark(CacheEntry& entry);

    std::weak_ptr<const Waiting> m_waiting;
};

} // namespace gx
