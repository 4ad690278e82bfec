#pragma once
// FileMappingList: the repository mapping entries that share one base name, and the table that keys them by it.

#include "gx/files/file_utils.h"
#include "gx/files/repo_cache.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace gx {

/** One resource name mapped to a stored repository file (root + stored path); texts live in the text pool. */
struct FileMappingEntry {
    std::string_view name;
    std::string_view root;
    std::string_view storedPath;
    int64_t nameSum = 0;
    int32_t offset = -1;
    int64_t size = 0;
    bool exclusive = true;
};

/** Mapping entries whose names share one base name, in the order they were added. */
class FileMappingList {
public:
    /** The sum of a text's bytes taken as signed 8-bit values. */
    static int64_t characterSum(std::string_view text);

    /** Adds (or overwrites by name) an entry for a mapping file member; nothing for a text too long to pool. */
    void addSimpleEntry(const std::string& name, const std::string& storedPath, bool keep);
    /** Adds (or overwrites by name) a patch entry; when verify is set and offset is not -1 the stored file is
     *  checked first, and an entry that fails is not added. True when added. */
    bool addEntry(const std::string& name, const std::string& root, const std::string& storedPath, int32_t offset,
                  const std::string& md5, int64_t expectedSize, bool exclusive, bool verify);
    /** The first entry answering name under the resolutions (resolution-major order), or the empty entry. */
    FileUtils::FileEntry findBestEntry(const std::vector<std::string>& resolutions, std::string_view name) const;

private:
    void add(const FileMappingEntry& entry);

    std::vector<FileMappingEntry> m_entries;
};

namespace detail {
/** Base name (pooled key) to the list of entries sharing it; looked up with temporary texts. */
struct FileMappingTable {
    std::unordered_map<std::string_view, FileMappingList, PathTextHash, PathTextEqual> lists;
};
} // namespace detail

} // namespace gx
