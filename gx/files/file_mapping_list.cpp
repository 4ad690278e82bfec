#include "gx/files/file_mapping_list.h"

#include "gx/files/path_string_pool.h"
#include "gx/files/repository_file.h"

namespace gx {

int64_t FileMappingList::characterSum(std::string_view text)
{
    int64_t sum = 0;
    for (char c : text)
        sum += static_cast<signed char>(c);
    return sum;
}

void FileMappingList::add(const FileMappingEntry& entry)
{
    for (FileMappingEntry& existing : m_entries) {
        if (existing.nameSum == entry.nameSum && existing.name.size() == entry.name.size() &&
            (existing.name.data() == entry.name.data() || existing.name == entry.name)) {
            existing = entry;
            return;
        }
    }
    m_entries.push_back(entry);
}

void FileMappingList::addSimpleEntry(const std::string& name, const std::string& storedPath, bool keep)
{
    // A mapping file member has no root, no digest to check, and its stored file is its own.
    addEntry(name, std::string(), storedPath, keep ? -1 : 0, std::string(), 0, true, false);
}

bool FileMappingList::addEntry(const std::string& name, const std::string& root, const std::string& storedPath,
                               int32_t offset, const std::string& md5, int64_t expectedSize, bool exclusive,
                               bool verify)
{
    int64_t size = 0;
    if (verify && offset != -1) {
        std::string payloadMd5;
        if (!verifyRepositoryFile(root + storedPath, expectedSize, md5, offset, size, payloadMd5))
            return false;
    }
    PathStringPool& pool = PathStringPool::getInstance();
    FileMappingEntry entry;
    entry.name = pool.intern(name);
    entry.root = pool.intern(root);
    entry.storedPath = pool.intern(storedPath);
    if (entry.name.data() == nullptr || entry.root.data() == nullptr || entry.storedPath.data() == nullptr)
        return false;
    entry.nameSum = characterSum(entry.name);
    entry.offset = offset;
    entry.size = size;
    entry.exclusive = exclusive;
    add(entry);
    return true;
}

FileUtils::FileEntry FileMappingList::findBestEntry(const std::vector<std::string>& resolutions,
                                                    std::string_view name) const
{
    const int64_t sum = characterSum(name);
    for (const std::string& resolution : resolutions) {
        const std::string_view prefix = resolution;
        const int64_t wanted = sum + characterSum(prefix);
        for (const FileMappingEntry& entry : m_entries) {
            if (entry.nameSum != wanted || entry.name.size() != prefix.size() + name.size())
                continue;
            if (entry.name.compare(0, prefix.size(), prefix) != 0 || entry.name.substr(prefix.size()) != name)
                continue;
            FileUtils::FileEntry result;
            result.storedName.assign(entry.name.data(), entry.name.size());
            result.fullPath.assign(entry.root.data(), entry.root.size());
            result.fullPath.append(entry.storedPath.data(), entry.storedPath.size());
            result.offset = entry.offset;
            result.size = entry.size;
            result.exclusive = entry.exclusive;
            return result;
        }
    }
    return FileUtils::FileEntry();
}

} // namespace gx
