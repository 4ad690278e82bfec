/*
 * Keeps resolved file entries as records in one vector, with two maps leading from pooled texts to
 * record indices. insert fills them, and lookups, size updates and raw paths all go through find,
 * which tries the primary map before the secondary. Caches share one text pool, and a counter lets
 * the last one destroyed clear it. Records and maps have no lock, so concurrent use of one cache
 * needs the caller's own.
 */
#include "gx/files/repo_cache.h"

#include "gx/files/path_string_pool.h"

#include <atomic>

namespace gx {

namespace {
// Every pooled text of a file layer dies with its last cache; a standalone cache must not clear the pool
// under a live FileUtils.
std::atomic<int> s_liveCaches{0};
} // namespace

size_t detail::PathTextHash::operator()(std::string_view text) const
{
    // Equality compares bytes, so a lookup text need not be pooled to match.
    return static_cast<size_t>(PathStringPool::hash(text));
}

RepoCache::RepoCache()
{
    m_records.reserve(1024);
    ++s_liveCaches;
}

RepoCache::~RepoCache()
{
    if (--s_liveCaches == 0)
        PathStringPool::getInstance().clear();
}

void RepoCache::insert(const std::string& requestedName, const FileUtils::FileEntry& entry)
{
    PathStringPool& pool = PathStringPool::getInstance();
    const std::string_view key = pool.intern(requestedName);
    const std::string_view fullPath = pool.intern(entry.fullPath);
    std::string_view storedName = pool.intern(entry.storedName);
    // A text too long for the pool is simply not cached; the lookup still answers.
    if (key.data() == nullptr || fullPath.data() == nullptr || storedName.data() == nullptr)
        return;
    if (storedName.empty())
        storedName = key;

    m_records.push_back(Record{storedName, fullPath, entry.offset, entry.size, entry.exclusive});
    const size_t index = m_records.size() - 1;
    // Inserting a name again redirects its key to the new record; the old record stays in the
    // vector until clear.
    m_primary[key] = index;
    if (requestedName == entry.fullPath)
        return;
    // An exclusive entry takes over its full path in the primary map. Otherwise the path goes to
    // the secondary map, where a primary key of the same text hides it. A first, non-exclusive
    // "a.png" at "/res/a.png" puts "a.png" in primary and "/res/a.png" in secondary, both with
    // index 0.
    if (entry.exclusive)
        m_primary[fullPath] = index;
    else
        m_secondary[fullPath] = index;
}

const RepoCache::Record* RepoCache::find(std::string_view name) const
{
    auto it = m_primary.find(name);
    if (it != m_primary.end())
        return &m_records[it->second];
    it = m_secondary.find(name);
    if (it != m_secondary.end())
        return &m_records[it->second];
    return nullptr;
}

RepoCache::Record* RepoCache::find(std::string_view name)
{
    return const_cast<Record*>(static_cast<const RepoCache*>(this)->find(name));
}

void RepoCache::forget(std::string_view name, bool secondaryOnly)
{
    // Only keys go; erasing the record would shift the indices that other keys hold.
    if (!secondaryOnly)
        m_primary.erase(name);
    m_secondary.erase(name);
}

void RepoCache::clear()
{
    m_records.clear();
    m_primary.clear();
    m_secondary.clear();
}

std::string RepoCache::getRawPath(const std::string& name) const
{
    const Record* record = find(name);
    if (record != nullptr && !record->storedName.empty())
        return std::string(record->storedName);
    return name;
}

bool RepoCache::updateSize(std::string_view name, int64_t size)
{
    Record* record = find(name);
    if (record == nullptr)
        return false;
    // The change shows through every key that holds this record's index.
    record->size = size;
    return true;
}

FileUtils::FileEntry RepoCache::toFileEntry(const Record& record)
{
    FileUtils::FileEntry entry;
    entry.storedName.assign(record.storedName.data(), record.storedName.size());
    entry.fullPath.assign(record.fullPath.data(), record.fullPath.size());
    entry.offset = record.offset;
    entry.size = record.size;
    entry.exclusive = record.exclusive;
    return entry;
}

} // namespace gx
