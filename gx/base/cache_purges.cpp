#include "gx/base/cache_purges.h"

#include "gx/base/ref.h"

#include <algorithm>

namespace gx {

void CachePurges::Snapshot::add(const Ref* object)
{
    if (!object)
        return;
    m_sorted = m_sorted && (m_entries.empty() || m_entries.back().object < object);
    m_entries.push_back({object, object->getObjectId(), true});
    ++m_left;
}

CachePurges::Snapshot::Entry* CachePurges::Snapshot::find(const Ref* object)
{
    if (!m_sorted) {
        // Filled in the cache's order, then searched: sorted once, one entry an object.
        const auto byObject = [](const Entry& a, const Entry& b) { return a.object < b.object; };
        std::sort(m_entries.begin(), m_entries.end(), byObject);
        const auto end = std::unique(m_entries.begin(), m_entries.end(),
                                     [](const Entry& a, const Entry& b) { return a.object == b.object; });
        m_entries.erase(end, m_entries.end());
        m_left = m_entries.size();
        m_sorted = true;
    }
    const auto found = std::lower_bound(m_entries.begin(), m_entries.end(), object,
                                        [](const Entry& entry, const Ref* key) { return entry.object < key; });
    // The same address holding another object is another entry.
    if (found == m_entries.end() || found->object != object || found->id != object->getObjectId() || !found->held)
        return nullptr;
    return &*found;
}

bool CachePurges::Snapshot::holds(const Ref* object)
{
    return object && find(object) != nullptr;
}

void CachePurges::Snapshot::take(const Ref* object)
{
    if (Entry* entry = object ? find(object) : nullptr) {
        entry->held = false;
        --m_left;
    }
}

std::shared_ptr<CachePurges::Snapshot> CachePurges::snapshot()
{
    dropExpired();
    auto made = std::make_shared<Snapshot>();
    m_snapshots.push_back(made);
    return made;
}

void CachePurges::forget(const Ref* object)
{
    bool expired = false;
    for (const std::weak_ptr<Snapshot>& entry : m_snapshots) {
        if (const std::shared_ptr<Snapshot> snapshot = entry.lock())
            snapshot->take(object);
        else
            expired = true;
    }
    if (expired)
        dropExpired();
}

void CachePurges::dropExpired()
{
    m_snapshots.erase(std::remove_if(m_snapshots.begin(), m_snapshots.end(),
                                     [](const std::weak_ptr<Snapshot>& entry) { return entry.expired(); }),
                      m_snapshots.end());
}

} // namespace gx
