#pragma once
// RepoCache: the full-path cache, remembering the file entry of every resolved name under pooled keys.

#include "gx/files/file_utils.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gx {

namespace detail {
/** Hashes a key with the text pool's hash. */
struct PathTextHash {
    size_t operator()(std::string_view text) const;
};
/** Compares keys by length, then by pointer, then by bytes. */
struct PathTextEqual {
    bool operator()(std::string_view a, std::string_view b) const
    {
        return a.size() == b.size() && (a.data() == b.data() || a.compare(b) == 0);
    }
};
} // namespace detail

/** Resolved names and full paths mapped to cache records; texts live in the PathStringPool. */
class RepoCache {
public:
    /** One resolved resource; its texts point into the text pool. */
    struct Record {
        std::string_view storedName;
        std::string_view fullPath;
        int32_t offset = -1;
        int64_t size = 0;
        bool exclusive = true;
    };

    RepoCache();
    /** The last cache to go clears the text pool. */
    ~RepoCache();
    RepoCache(const RepoCache&) = delete;
    RepoCache& operator=(const RepoCache&) = delete;

    /** Records entry under requestedName, and under its full path when that differs. */
    void insert(const std::string& requestedName, const FileUtils::FileEntry& entry);
    /** The record of a name or full path, or null; valid until the next insert or clear. Never grows the pool. */
    const Record* find(std::string_view name) const;
    /** The record of a name or full path, changeable in place, or null. */
    Record* find(std::string_view name);
    /** Forgets a key: always in the secondary map, also in the primary one unless secondaryOnly. */
    void forget(std::string_view name, bool secondaryOnly);
    /** Empties the records and both maps; pooled texts stay. */
    void clear();
    /** The record's stored name when it has one, else the name. */
    std::string getRawPath(const std::string& name) const;
    /** Sets a found record's size; false when there is none. */
    bool updateSize(std::string_view name, int64_t size);

    /** The record as a file entry. */
    static FileUtils::FileEntry toFileEntry(const Record& record);
    /** Records held, including those no key refers to any longer. */
    size_t getRecordCount() const { return m_records.size(); }

private:
    using KeyMap = std::unordered_map<std::string_view, size_t, detail::PathTextHash, detail::PathTextEqual>;

    // Maps hold indices, so a growing array never leaves them pointing at moved records.
    std::vector<Record> m_records;
    KeyMap m_primary;
    KeyMap m_secondary;
};

} // namespace gx
