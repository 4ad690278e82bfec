#pragma once
// gx::CachePurges: what the purges a cache was asked for during a turn may still free when that turn ends.

#include "gx/base/turn.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace gx {

class Ref;

/**
 * A purge of what only a cache holds, asked during a turn, runs again once the turn's releases are destroyed
 * (Turn::repeatAfterDrain). Each call keeps a snapshot of the entries the cache held when it was asked: its repeats
 * offer only those, each at most once, so an entry added afterwards, or asked for again (a level's preload that finds
 * its file cached), is not the purge's to free, and the turn's end always finishes. Entries are known by object and
 * object id: a new object at a freed one's address is never taken for it. One per cache; main thread only.
 */
class CachePurges
{
public:
    /** The entries one purge call may still offer. */
    class Snapshot
    {
    public:
        /** Adds a live entry; adding one twice keeps it once. */
        void add(const Ref* object);
        /** Whether the live object is one the purge may still offer. */
        bool holds(const Ref* object);
        /** Takes the live object out: it is being offered now, or was asked for again. */
        void take(const Ref* object);
        /** Whether nothing is left to offer. */
        bool empty() const { return m_left == 0; }

    private:
        struct Entry
        {
            const Ref* object;
            unsigned int id;
            bool held;
        };
        Entry* find(const Ref* object);

        std::vector<Entry> m_entries;
        std::size_t m_left = 0;
        bool m_sorted = true;
    };

    /** A new, empty snapshot for a purge asked during a turn; the caller's repeat keeps it for as long as it runs. */
    std::shared_ptr<Snapshot> snapshot();
    /** A snapshot of the cache's entries (a map to counted objects) for a purge asked during a turn; the caller's
     *  repeat keeps it for as long as it runs. */
    template <typename Map>
    std::shared_ptr<Snapshot> snapshotOf(const Map& entries)
    {
        std::shared_ptr<Snapshot> made = snapshot();
        for (const auto& entry : entries)
            made->add(entry.second);
        return made;
    }
    /**
     * For a purge asked during a turn, once it has removed what it could: keeps a snapshot of the cache's entries (a
     * map to counted objects) and runs `removeUnused(snapshot)` again after each round of the turn's end that
     * destroyed something, while the snapshot holds any. Same owner and kind replace. Outside any turn, nothing.
     */
    template <typename Map, typename RemoveUnused>
    void repeatAfterTurn(const void* owner, const void* kind, const Map& entries, RemoveUnused removeUnused)
    {
        if (!Turn::isOpen())
            return;
        std::shared_ptr<Snapshot> unoffered = snapshotOf(entries);
        if (unoffered->empty())
            return;
        Turn::repeatAfterDrain(owner, kind, [unoffered, removeUnused] {
            removeUnused(*unoffered);
            return !unoffered->empty();
        });
    }
    /** The entry was added or asked for again: no purge asked before may free it. Cheap while none waits. */
    void asked(const Ref* object)
    {
        if (!m_snapshots.empty())
            forget(object);
    }
    /** Whether a purge asked before may still free entries: until then asked() need not be called. */
    bool anyWaits() const { return !m_snapshots.empty(); }
    /** Drops, releasing them, the entries (a map to counted objects) that only the cache holds; with a snapshot,
     *  only those it holds, each taken out of it. */
    template <typename Map>
    static void removeOnlyCached(Map& entries, Snapshot* unoffered)
    {
        for (auto it = entries.begin(); it != entries.end();) {
            auto* object = it->second;
            if (object->getReferenceCount() == 1 && (!unoffered || unoffered->holds(object))) {
                if (unoffered)
                    unoffered->take(object);
                it = entries.erase(it);
                object->release();
            } else {
                ++it;
            }
        }
    }

private:
    void forget(const Ref* object);
    void dropExpired();

    // Those of the purges still to repeat; the others have expired and are dropped on the way.
    std::vector<std::weak_ptr<Snapshot>> m_snapshots;
};

} // namespace gx
