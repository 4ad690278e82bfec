#include "gx/files/file_utils.h"

#include "gx/files/bounded_json.h"
#include "gx/files/file_mapping_list.h"
#include "gx/files/internal/header_restoration.h"
#include "gx/files/path_string_pool.h"
#include "gx/files/repo_cache.h"
#include "gx/files/repository_file.h"
#include "gx/files/unusable_file_report.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/script_engine_manager.h"

#include <rapidjson/document.h>
#include <unzip.h>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <typeinfo>

namespace gx {

namespace {

std::atomic<FileUtils*> s_sharedFileUtils{nullptr};
// Held while the singleton is built or destroyed, so concurrent first calls build it once.
std::mutex s_sharedFileUtilsMutex;
std::atomic<bool> s_popupNotify{true};

// Directory walks keep to the system's own limits.
constexpr size_t kMaxPathLength = 4096;
constexpr size_t kMaxNameLength = 256;

using Lock = std::lock_guard<std::recursive_mutex>;

std::string_view baseNameOf(std::string_view name)
{
    const size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

void appendSlashIfMissing(std::string& path)
{
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
}

using Status = FileUtils::Status;

// Names the key the constructor puts in slot 0; production launches set it, nothing is built in.
constexpr const char* kResourceKeyVariable = "GX_RESOURCE_KEY";

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Opens a path for binary reading after checking it is a regular file.
Status openRegularFile(const std::string& path, FilePtr& outFile, int64_t& outLength)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return Status::ReadFailed;
    if (!S_ISREG(info.st_mode))
        return Status::NotRegularFile;
    outFile.reset(std::fopen(path.c_str(), "rb"));
    if (!outFile)
        return Status::OpenFailed;
    outLength = static_cast<int64_t>(info.st_size);
    return Status::OK;
}

// Reads the file's length bytes into the buffer; on a short read the buffer keeps what arrived.
Status readWholeFile(std::FILE* file, int64_t length, ResizableBuffer* buffer)
{
    const auto size = static_cast<size_t>(length);
    buffer->resize(size);
    if (buffer->size() != size) {
        buffer->resize(0);
        return Status::ReadFailed;
    }
    const size_t read = std::fread(buffer->buffer(), 1, size, file);
    if (read < size) {
        buffer->resize(read);
        return Status::ReadFailed;
    }
    return Status::OK;
}

// Reads the whole file and restores its header, dropping the bytes the restoration gives back.
Status readRestoredFile(const FileUtils& files, std::FILE* file, int64_t length, ResizableBuffer* buffer)
{
    const Status status = readWholeFile(file, length, buffer);
    if (status != Status::OK)
        return status;
    const int drop = files.restoreFileHeader(static_cast<unsigned char*>(buffer->buffer()), length);
    if (drop > 0)
        buffer->resize(static_cast<size_t>(length - std::min<int64_t>(drop, length)));
    return Status::OK;
}

// Reads count bytes at offset without moving the stream or filling its buffer; false on a short read.
bool readAt(std::FILE* file, int64_t offset, unsigned char* bytes, size_t count)
{
    const int fd = ::fileno(file);
    while (count > 0) {
        const ssize_t got = ::pread(fd, bytes, count, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        offset += got;
        count -= static_cast<size_t>(got);
    }
    return true;
}

// Writes all bytes, retrying partial writes; false on any error.
bool writeAll(int fd, const unsigned char* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, bytes, length);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
            return false;
        bytes += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Replaces the file at path through a temporary file beside it, so a failed write never leaves a cut file.
bool replaceFile(const std::string& path, const unsigned char* bytes, size_t length)
{
    static std::atomic<unsigned> s_counter{0};
    const std::string temporary =
        path + ".gxtmp-" + std::to_string(::getpid()) + "-" + std::to_string(s_counter.fetch_add(1));
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    // A file being replaced keeps its permissions.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode))
        ::fchmod(fd, info.st_mode & 07777);
    const bool written = writeAll(fd, bytes, length);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

int removeEntryReportingFailure(const char* path, const struct stat*, int, struct FTW*)
{
    const int result = std::remove(path);
    if (result != 0)
        std::perror(path);
    return result;
}

} // namespace

// ---- Singleton and set-up

FileUtils* FileUtils::getInstance()
{
    FileUtils* instance = s_sharedFileUtils.load(std::memory_order_acquire);
    if (instance != nullptr)
        return instance;
    std::lock_guard<std::mutex> lock(s_sharedFileUtilsMutex);
    instance = s_sharedFileUtils.load(std::memory_order_relaxed);
    if (instance != nullptr)
        return instance;
    instance = detail::createPlatformFileUtils();
    if (instance != nullptr && !instance->init()) {
        delete instance;
        instance = nullptr;
    }
    // Published only once set up: other threads take it without the lock.
    s_sharedFileUtils.store(instance, std::memory_order_release);
    return instance;
}

void FileUtils::destroyInstance()
{
    std::lock_guard<std::mutex> lock(s_sharedFileUtilsMutex);
    delete s_sharedFileUtils.exchange(nullptr);
    detail::forgetReportedFiles();
}

FileUtils::FileUtils()
    : m_repoCache(std::make_unique<RepoCache>()), m_mappingTable(std::make_unique<detail::FileMappingTable>())
{
    // The resource key goes in slot 0 before any file is read; without a configured key the slots stay as they are.
    const char* key = std::getenv(kResourceKeyVariable);
    if (key == nullptr || key[0] == '\0')
        return;
    // Only the documented form: 16 characters would otherwise pass for the key's raw bytes. Never log the value.
    const size_t length = strnlen(key, 64);
    const auto hexDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    if (length != 32 || !std::all_of(key, key + length, hexDigit)) {
        gx::log("FileUtils: %s is not 32 hexadecimal digits; no resource key is set", kResourceKeyVariable);
        return;
    }
    setResourceKey(key, static_cast<int>(length), 0);
}

FileUtils::~FileUtils()
{
    // Pushed to scripts as its base class, whatever the platform subclass.
    ScriptEngineManager::removePlainObject(this, typeid(FileUtils).name());
}

bool FileUtils::init()
{
    Lock lock(m_mutex);
    m_searchPathArray.push_back(m_defaultResRootPath);
    m_activeSearchPaths.push_back(m_defaultResRootPath);
    m_searchResolutionsOrderArray.push_back(std::string());
    return true;
}

void FileUtils::clearCachesLocked()
{
    m_repoCache->clear();
    m_fullDirPathCache.clear();
}

void FileUtils::purgeCachedEntries()
{
    Lock lock(m_mutex);
    clearCachesLocked();
}

// ---- Names and paths

std::string FileUtils::normalizePath(const std::string& path)
{
    if (path.empty())
        return path;
    const char last = path.back();
    if (path[0] != '.' && last != '/' && last != '\\')
        return path;

    std::string result = path;
    std::replace(result.begin(), result.end(), '\\', '/');
    // Slashes doubled after a leading "./" belong to it, so ".//a" stays relative instead of becoming "/a".
    while (result.size() >= 2 && result[0] == '.' && result[1] == '/') {
        size_t cut = 2;
        while (cut < result.size() && result[cut] == '/')
            ++cut;
        result.erase(0, cut);
    }
    if (!result.empty() && result[0] == '.')
        return result;
    if (result.empty() || result.back() != '/')
        return result;

    size_t slashes = 0;
    while (slashes < result.size() && result[result.size() - 1 - slashes] == '/')
        ++slashes;
    if (slashes >= 2) {
        result.erase(result.size() - slashes);
        return result;
    }
    const std::string_view body(result.data(), result.size() - 1);
    const auto endsWith = [&body](std::string_view tail) {
        return body.size() >= tail.size() && body.substr(body.size() - tail.size()) == tail;
    };
    if (endsWith("/."))
        result.erase(result.size() - 2);
    else if (endsWith("/.."))
        result.pop_back();
    return result;
}

std::string FileUtils::getNewFilename(const std::string& filename) const
{
    const std::string name = (!filename.empty() && filename[0] == '.') ? normalizePath(filename) : filename;
    Lock lock(m_mutex);
    const auto it = m_filenameLookupDict.find(name);
    if (it == m_filenameLookupDict.end() || it->second.empty())
        return name;
    return it->second;
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const
{
    Lock lock(m_mutex);
    if (filename.empty())
        return std::string();
    if (isAbsolutePath(filename))
        return filename;
    if (const RepoCache::Record* record = m_repoCache->find(filename))
        return std::string(record->fullPath);

    const std::string newFilename = getNewFilename(filename);

    if (!m_mappingTable->lists.empty()) {
        const auto list = m_mappingTable->lists.find(baseNameOf(newFilename));
        if (list != m_mappingTable->lists.end()) {
            FileEntry mapped = list->second.findBestEntry(m_searchResolutionsOrderArray, newFilename);
            if (!mapped.fullPath.empty()) {
                if (isAbsolutePath(mapped.fullPath)) {
                    m_repoCache->insert(filename, mapped);
                    return mapped.fullPath;
                }
                // Stored paths are searched without resolutions: the mapping already chose one.
                for (const std::string& searchPath : m_activeSearchPaths) {
                    std::string candidate = getPathForFilename(mapped.fullPath, std::string(), searchPath);
                    if (candidate.empty())
                        continue;
                    FileEntry entry;
                    entry.storedName = std::move(mapped.storedName);
                    entry.fullPath = candidate;
                    entry.offset = mapped.offset == -1 ? -1 : 0;
                    m_repoCache->insert(filename, entry);
                    return candidate;
                }
            }
        }
    }

    for (const std::string& searchPath : m_activeSearchPaths) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string candidate = getPathForFilename(newFilename, resolution, searchPath);
            if (candidate.empty())
                continue;
            FileEntry entry;
            entry.storedName = resolution + newFilename;
            entry.fullPath = candidate;
            m_repoCache->insert(filename, entry);
            return candidate;
        }
    }

    return std::string();
}

std::string FileUtils::fullPathFromRelativeFile(const std::string& filename, const std::string& relativeFile)
{
    const size_t slash = relativeFile.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return directory + getNewFilename(filename);
}

std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const
{
    const size_t slash = filename.rfind('/');
    std::string directory = searchPath + resolutionDirectory;
    std::string file = filename;
    if (slash != std::string::npos) {
        directory.append(filename, 0, slash + 1);
        file = filename.substr(slash + 1);
    }
    return getFullPathForDirectoryAndFilename(directory, file);
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const
{
    std::string path = directory;
    appendSlashIfMissing(path);
    path += filename;
    return isFileExistInternal(path) ? path : std::string();
}

bool FileUtils::isAbsolutePath(const std::string& path) const
{
    return !path.empty() && path[0] == '/';
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const
{
    return filenameUtf8;
}

std::string FileUtils::getFileExtension(const std::string& filePath) const
{
    const size_t dot = filePath.rfind('.');
    if (dot == std::string::npos)
        return std::string();
    std::string extension = filePath.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::string FileUtils::getFileBasename(const std::string& filePath) const
{
    const size_t separator = filePath.find_last_of("/\\");
    return separator == std::string::npos ? filePath : filePath.substr(separator + 1);
}

// ---- Search paths and resolutions

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths)
{
    Lock lock(m_mutex);
    if (&searchPaths != &m_originalSearchPaths)
        m_originalSearchPaths = searchPaths;
    clearCachesLocked();

    m_searchPathArray.clear();
    bool rootListed = false;
    for (const std::string& path : m_originalSearchPaths) {
        std::string entry = normalizePath(path);
        // Relative paths carry the root, as addSearchPath's do, so both reach the same files.
        if (!isAbsolutePath(entry) && !m_defaultResRootPath.empty())
            entry = m_defaultResRootPath + entry;
        appendSlashIfMissing(entry);
        if (path == m_defaultResRootPath || entry == m_defaultResRootPath) {
            if (rootListed)
                continue;
            rootListed = true;
        }
        m_searchPathArray.push_back(std::move(entry));
    }
    if (!rootListed)
        m_searchPathArray.push_back(m_defaultResRootPath);
    m_activeSearchPaths = m_searchPathArray;
}

void FileUtils::addSearchPath(const std::string& path, bool front)
{
    Lock lock(m_mutex);
    std::string entry = isAbsolutePath(path) ? path : m_defaultResRootPath + path;
    appendSlashIfMissing(entry);
    if (front) {
        m_originalSearchPaths.insert(m_originalSearchPaths.begin(), path);
        m_searchPathArray.insert(m_searchPathArray.begin(), entry);
        m_activeSearchPaths.insert(m_activeSearchPaths.begin(), entry);
        return;
    }
    m_originalSearchPaths.push_back(path);
    if (!m_searchPathArray.empty() && m_searchPathArray.back() == m_defaultResRootPath) {
        m_searchPathArray.insert(m_searchPathArray.end() - 1, entry);
        if (m_activeSearchPaths.empty())
            m_activeSearchPaths.push_back(entry);
        else
            m_activeSearchPaths.insert(m_activeSearchPaths.end() - 1, entry);
    } else {
        m_searchPathArray.push_back(entry);
        m_activeSearchPaths.push_back(entry);
    }
}

std::vector<std::string> FileUtils::getSearchPaths() const
{
    Lock lock(m_mutex);
    return m_searchPathArray;
}

std::vector<std::string> FileUtils::getOriginalSearchPaths() const
{
    Lock lock(m_mutex);
    return m_originalSearchPaths;
}

void FileUtils::setSlimSearchPaths(const std::vector<std::string>& searchPaths)
{
    Lock lock(m_mutex);
    std::vector<std::string> fullList = m_searchPathArray;
    setSearchPaths(searchPaths);
    m_searchPathArray = std::move(fullList);
}

void FileUtils::setDefaultResourceRootPath(const std::string& path)
{
    Lock lock(m_mutex);
    std::string root = normalizePath(path);
    if (root == m_defaultResRootPath)
        return;
    clearCachesLocked();
    appendSlashIfMissing(root);
    m_defaultResRootPath = std::move(root);
    setSearchPaths(m_originalSearchPaths);
}

std::string FileUtils::getDefaultResourceRootPath() const
{
    Lock lock(m_mutex);
    return m_defaultResRootPath;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder)
{
    Lock lock(m_mutex);
    if (searchResolutionsOrder == m_searchResolutionsOrderArray)
        return;
    clearCachesLocked();
    m_searchResolutionsOrderArray.clear();
    bool hasEmpty = false;
    for (const std::string& order : searchResolutionsOrder) {
        std::string resolution = order;
        appendSlashIfMissing(resolution);
        hasEmpty = hasEmpty || resolution.empty();
        m_searchResolutionsOrderArray.push_back(std::move(resolution));
    }
    if (!hasEmpty)
        m_searchResolutionsOrderArray.push_back(std::string());
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front)
{
    Lock lock(m_mutex);
    std::string resolution = order;
    appendSlashIfMissing(resolution);
    if (front)
        m_searchResolutionsOrderArray.insert(m_searchResolutionsOrderArray.begin(), std::move(resolution));
    else
        m_searchResolutionsOrderArray.push_back(std::move(resolution));
}

std::vector<std::string> FileUtils::getSearchResolutionsOrder() const
{
    Lock lock(m_mutex);
    return m_searchResolutionsOrderArray;
}

// ---- Lookup dictionary

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict)
{
    Lock lock(m_mutex);
    clearCachesLocked();
    m_filenameLookupDict.clear();
    for (const auto& pair : filenameLookupDict)
        m_filenameLookupDict[pair.first] = pair.second.asString();
}

void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename)
{
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return;
    const ValueMap dict = getValueMapFromFile(fullPath);
    if (dict.empty())
        return;
    const auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP)
        return;
    const ValueMap& metadataMap = metadata->second.asValueMap();
    const auto version = metadataMap.find("version");
    if (version == metadataMap.end() || version->second.asInt() != 1)
        return;
    const auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP)
        return;
    setFilenameLookupDictionary(filenames->second.asValueMap());
}

void FileUtils::addFilenameLookup(const std::string& filename, const std::string& newFilename)
{
    Lock lock(m_mutex);
    m_repoCache->forget(filename, false);
    m_filenameLookupDict[filename] = newFilename == filename ? std::string() : newFilename;
}

bool FileUtils::isInLookupDictionary(const std::string& filename) const
{
    Lock lock(m_mutex);
    return m_filenameLookupDict.count(filename) != 0;
}

// ---- Writable path and popup flag

void FileUtils::setWritablePath(const std::string& writablePath)
{
    Lock lock(m_mutex);
    m_writablePath = writablePath;
}

void FileUtils::setPopupNotify(bool notify)
{
    s_popupNotify.store(notify, std::memory_order_relaxed);
}

bool FileUtils::isPopupNotify() const
{
    return s_popupNotify.load(std::memory_order_relaxed);
}

// ---- Existence tests

bool FileUtils::isFileExist(const std::string& filename) const
{
    if (isAbsolutePath(filename))
        return isFileExistInternal(filename);
    Lock lock(m_mutex);
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return false;
    m_repoCache->forget(fullPath, true);
    return true;
}

bool FileUtils::isDirectoryExist(const std::string& dirPath) const
{
    Lock lock(m_mutex);
    if (isAbsolutePath(dirPath))
        return isDirectoryExistInternal(dirPath);
    return !searchFullPathForFilename(dirPath).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const
{
    struct stat info;
    return ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FileUtils::searchFullPathForFilename(const std::string& filename) const
{
    Lock lock(m_mutex);
    if (filename.empty())
        return std::string();
    if (isAbsolutePath(filename))
        return filename;
    const auto cached = m_fullDirPathCache.find(filename);
    if (cached != m_fullDirPathCache.end())
        return cached->second;
    for (const std::string& searchPath : m_searchPathArray) {
        for (const std::string& resolution : m_searchResolutionsOrderArray) {
            std::string candidate = searchPath + resolution + filename;
            if (isDirectoryExistInternal(candidate)) {
                m_fullDirPathCache[filename] = candidate;
                return candidate;
            }
        }
    }
    return std::string();
}

// ---- Full-path cache and repository mapping

bool FileUtils::isInFullPathCache(const std::string& filename) const
{
    if (filename.empty())
        return false;
    Lock lock(m_mutex);
    return m_repoCache->find(filename) != nullptr;
}

void FileUtils::forgetFullPathCache(const std::string& filename, bool secondaryOnly)
{
    if (filename.empty())
        return;
    Lock lock(m_mutex);
    m_repoCache->forget(filename, secondaryOnly);
}

std::string FileUtils::getRawPathInRepoCache(const std::string& filename) const
{
    Lock lock(m_mutex);
    return m_repoCache->getRawPath(filename);
}

bool FileUtils::updateRepoFileSize(const std::string& filename, int64_t size)
{
    if (filename.empty())
        return false;
    Lock lock(m_mutex);
    return m_repoCache->updateSize(filename, size);
}

FileUtils::FileEntry FileUtils::resolveFileEntry(const std::string& filename) const
{
    if (filename.empty())
        return FileEntry();
    Lock lock(m_mutex);
    if (const RepoCache::Record* record = m_repoCache->find(filename))
        return RepoCache::toFileEntry(*record);
    const std::string fullPath = fullPathForFilename(filename);
    if (const RepoCache::Record* record = m_repoCache->find(filename))
        return RepoCache::toFileEntry(*record);
    if (fullPath.empty())
        return FileEntry();
    FileEntry entry;
    entry.storedName = filename;
    entry.fullPath = fullPath;
    return entry;
}

bool FileUtils::loadFileMappingFromFile(const std::string& filename)
{
    Lock lock(m_mutex);
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return false;

    // The mapping file is the first section of a stored file: read it so, and let the read measure it.
    allocator::PooledBuffer buffer;
    if (RepoCache::Record* record = m_repoCache->find(filename)) {
        if (record->offset == -1 || record->offset == 0) {
            record->offset = 0;
            record->size = 0;
        }
        buffer = getBufferFromFile(filename);
    } else {
        // An absolute name has no cache record; read its first section all the same.
        FileEntry entry;
        entry.storedName = filename;
        entry.fullPath = fullPath;
        entry.offset = 0;
        buffer = getBufferFromEntry(entry);
    }
    const int64_t size = static_cast<int64_t>(buffer.size());
    unsigned char* bytes = buffer.release();

    const char* text = reinterpret_cast<const char*>(bytes);
    size_t length = bytes == nullptr ? 0 : static_cast<size_t>(size);
    if (length >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
        text += 3;
        length -= 3;
    }
    rapidjson::Document document;
    const BoundedJsonResult parse = parseBoundedJson(document, text, length);
    MemoryPool::free(bytes);
    if (!parse.parsed) {
        gx::log("FileUtils: the file mapping \"%s\" is not valid JSON at byte %zu (%s); nothing mapped",
                filename.c_str(), parse.offset, parse.reason());
        return false;
    }
    if (!document.IsObject())
        return false;

    for (auto member = document.MemberBegin(); member != document.MemberEnd(); ++member) {
        const rapidjson::Value& value = member->value;
        if (!value.IsObject())
            continue;
        const auto mapping = value.FindMember("mapping");
        if (mapping == value.MemberEnd() || !mapping->value.IsString())
            continue;
        const auto keep = value.FindMember("keep");
        const bool keepWhole = keep != value.MemberEnd() && keep->value.IsTrue();
        addFileMapping(std::string(member->name.GetString(), member->name.GetStringLength()),
                       std::string(mapping->value.GetString(), mapping->value.GetStringLength()), keepWhole);
    }
    return true;
}

namespace {

// The list of the name's base name, created on first use; null when the pool cannot hold the key.
FileMappingList* mappingListFor(detail::FileMappingTable& table, const std::string& filename)
{
    const std::string_view baseName = baseNameOf(filename);
    auto list = table.lists.find(baseName);
    if (list == table.lists.end()) {
        const std::string_view key = PathStringPool::getInstance().intern(baseName);
        if (key.data() == nullptr)
            return nullptr;
        list = table.lists.emplace(key, FileMappingList()).first;
    }
    return &list->second;
}

} // namespace

void FileUtils::addFileMapping(const std::string& filename, const std::string& storedPath, bool keep)
{
    Lock lock(m_mutex);
    if (FileMappingList* list = mappingListFor(*m_mappingTable, filename))
        list->addSimpleEntry(filename, storedPath, keep);
}

void FileUtils::addFileMappingEntry(const std::string& filename, const std::string& storedPath,
                                    const std::string& md5, int64_t expectedSize, int32_t offset,
                                    const std::string& root, bool exclusive)
{
    Lock lock(m_mutex);
    FileMappingList* list = mappingListFor(*m_mappingTable, filename);
    if (list == nullptr)
        return;
    // About one entry in ten is verified, to bound the start-up cost of hashing patch files.
    static std::minstd_rand s_random{std::random_device{}()};
    const bool verify = std::uniform_real_distribution<double>(0.0, 1.0)(s_random) < 0.1;
    list->addEntry(filename, root, storedPath, offset, md5, expectedSize, exclusive, verify);
}

// ---- Reads

FileUtils::Status FileUtils::getEntryContents(FileEntry& entry, ResizableBuffer* buffer) const
{
    if (buffer == nullptr || entry.fullPath.empty())
        return Status::NotExists;
    FilePtr file;
    int64_t fileLength = 0;
    const Status opened = openRegularFile(getSuitableFOpen(entry.fullPath), file, fileLength);
    if (opened != Status::OK)
        return opened;

    if (entry.offset != -1 && entry.size > 0) {
        if (entry.offset < 0 || int64_t(entry.offset) + entry.size > fileLength)
            return Status::EmptyOrOutOfRange;
        // The section restores from the file's first block (and last word, for a tail tag) alone, so those and
        // the section are all that is read.
        unsigned char head[detail::FileRestorer::kHeadBytes];
        unsigned char lastWord[4];
        const auto length = static_cast<uint64_t>(fileLength);
        if (!readAt(file.get(), 0, head, static_cast<size_t>(std::min<uint64_t>(length, sizeof(head)))))
            return Status::ReadFailed;
        const bool needsLastWord = detail::FileRestorer::movesLastWord(head, length);
        if (needsLastWord && !readAt(file.get(), fileLength - 4, lastWord, sizeof(lastWord)))
            return Status::ReadFailed;
        const detail::FileRestorer& restorer =
            detail::FileRestorer::forFile(head, needsLastWord ? lastWord : nullptr, length);
        if (::fseeko(file.get(), entry.offset, SEEK_SET) != 0)
            return Status::ReadFailed;
        const Status status = readWholeFile(file.get(), entry.size, buffer);
        if (status == Status::OK)
            restorer.restore(static_cast<unsigned char*>(buffer->buffer()), uint64_t(entry.offset),
                             static_cast<size_t>(entry.size));
        return status;
    }

    if (fileLength == 0)
        return Status::EmptyOrOutOfRange;
    const Status status = readRestoredFile(*this, file.get(), fileLength, buffer);
    file.reset();
    if (status != Status::OK || entry.offset == -1)
        return status;
    auto* bytes = static_cast<unsigned char*>(buffer->buffer());
    const auto length = static_cast<int64_t>(buffer->size());

    // A section of unknown size: measure it from the trailers.
    const std::optional<RepositorySection> section = extractRepositorySection(bytes, length, entry.offset);
    if (!section || section->length == 0) {
        buffer->resize(0);
        entry.size = 0;
        return Status::OK;
    }
    std::memmove(bytes, bytes + section->start, static_cast<size_t>(section->length));
    buffer->resize(static_cast<size_t>(section->length));
    entry.size = section->length;
    return Status::OK;
}

FileUtils::Status FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer) const
{
    if (buffer == nullptr || filename.empty())
        return Status::NotExists;
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty())
        return Status::NotExists;
    FilePtr file;
    int64_t length = 0;
    const Status opened = openRegularFile(getSuitableFOpen(fullPath), file, length);
    if (opened != Status::OK)
        return opened;
    if (length == 0) {
        buffer->resize(0);
        return Status::OK;
    }
    return readRestoredFile(*this, file.get(), length, buffer);
}

int FileUtils::restoreFileHeader(unsigned char* bytes, int64_t length) const
{
    return detail::restoreFileHeader(bytes, length);
}

FileUtils::Status FileUtils::unpackResourceContainer(ResizableBuffer* buffer) const
{
    if (buffer == nullptr)
        return Status::OK;
    const auto* bytes = static_cast<const unsigned char*>(buffer->buffer());
    const auto length = static_cast<int64_t>(buffer->size());
    if (!isResourceContainer(bytes, length))
        return Status::OK;
    unsigned char* unpacked = nullptr;
    const int64_t unpackedLength = decryptResourceContainer(bytes, length, &unpacked);
    if (unpackedLength < 1) {
        MemoryPool::free(unpacked);
        return Status::ContainerRefused;
    }
    buffer->takeBuffer(unpacked, static_cast<size_t>(unpackedLength));
    return Status::OK;
}

FileUtils::Status FileUtils::readResource(const std::string& filename, ResizableBuffer* buffer)
{
    FileEntry entry = resolveFileEntry(filename);
    const int32_t resolvedOffset = entry.offset;
    const int64_t resolvedSize = entry.size;
    Status status = getEntryContents(entry, buffer);
    if (status == Status::OK)
        status = unpackResourceContainer(buffer);
    if (!filename.empty() && resolvedOffset != -1 && resolvedSize == 0)
        updateRepoFileSize(filename, entry.size);
    return status;
}

// A short read or a refused container must not pass for the resource: the callers get nothing instead.

Data FileUtils::getDataFromFile(const std::string& filename)
{
    Data data;
    ResizableBufferAdapter<Data> adapter(&data);
    if (readResource(filename, &adapter) != Status::OK || data.getSize() == 0)
        data.clear();
    return data;
}

std::string FileUtils::getStringFromFile(const std::string& filename)
{
    std::string text;
    ResizableBufferAdapter<std::string> adapter(&text);
    if (readResource(filename, &adapter) != Status::OK)
        return std::string();
    return text;
}

allocator::PooledBuffer FileUtils::getBufferFromFile(const std::string& filename)
{
    allocator::PooledBuffer buffer;
    ResizableBufferAdapter<allocator::PooledBuffer> adapter(&buffer);
    if (readResource(filename, &adapter) != Status::OK || buffer.size() == 0)
        buffer.clear();
    return buffer;
}

allocator::PooledBuffer FileUtils::getBufferFromEntry(const FileEntry& entry) const
{
    allocator::PooledBuffer buffer;
    ResizableBufferAdapter<allocator::PooledBuffer> adapter(&buffer);
    FileEntry copy = entry;
    Status status = getEntryContents(copy, &adapter);
    if (status == Status::OK)
        status = unpackResourceContainer(&adapter);
    if (status != Status::OK || buffer.size() == 0)
        buffer.clear();
    return buffer;
}

unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/, int64_t* outSize)
{
    Data data;
    ResizableBufferAdapter<Data> adapter(&data);
    int64_t size = 0;
    unsigned char* bytes = nullptr;
    if (readResource(filename, &adapter) == Status::OK && !data.isNull())
        bytes = data.takeBuffer(&size);
    if (outSize != nullptr)
        *outSize = size;
    return bytes;
}

Data FileUtils::getDataFromFileRaw(const std::string& filename)
{
    Data data;
    if (getContents(filename, &data) != Status::OK || data.getSize() == 0)
        data.clear();
    return data;
}

unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             int64_t* outSize) const
{
    if (outSize != nullptr)
        *outSize = 0;
    if (zipFilePath.empty())
        return nullptr;
    unzFile zip = unzOpen(getSuitableFOpen(zipFilePath).c_str());
    if (zip == nullptr)
        return nullptr;

    unsigned char* bytes = nullptr;
    uint64_t size = 0;
    // Case-sensitive match of the member name.
    constexpr int kCaseSensitive = 1;
    unz_file_info64 info{};
    if (unzLocateFile(zip, filename.c_str(), kCaseSensitive) == UNZ_OK &&
        unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
        info.uncompressed_size <= uint64_t(kMaxZipMemberLength) && unzOpenCurrentFile(zip) == UNZ_OK) {
        size = info.uncompressed_size;
        bytes = static_cast<unsigned char*>(std::malloc(size == 0 ? 1 : static_cast<size_t>(size)));
        uint64_t read = 0;
        while (bytes != nullptr && read < size) {
            const int got = unzReadCurrentFile(zip, bytes + read, static_cast<unsigned>(size - read));
            if (got <= 0)
                break;
            read += static_cast<uint64_t>(got);
        }
        // Closing checks the CRC once the whole member was read; a member shorter than declared fails here too.
        const bool intact = unzCloseCurrentFile(zip) == UNZ_OK;
        if (bytes != nullptr && (read != size || !intact)) {
            std::free(bytes);
            bytes = nullptr;
        }
    }
    unzClose(zip);
    if (bytes != nullptr && outSize != nullptr)
        *outSize = static_cast<int64_t>(size);
    return bytes;
}

// ---- Property lists and writes (the platform supplies the property-list forms)

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/)
{
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/)
{
    return ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/)
{
    return ValueVector();
}

bool FileUtils::writeToFile(ValueMap& /*dict*/, const std::string& /*fullPath*/)
{
    return false;
}

bool FileUtils::writeValueMapToFile(ValueMap& /*dict*/, const std::string& /*fullPath*/)
{
    return false;
}

bool FileUtils::writeValueVectorToFile(const ValueVector& /*vecData*/, const std::string& /*fullPath*/)
{
    return false;
}

void FileUtils::valueMapCompact(ValueMap& /*valueMap*/)
{
}

void FileUtils::valueVectorCompact(ValueVector& /*valueVector*/)
{
}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath)
{
    // The text's bytes are lent to a Data and taken back before it could release them.
    Data data;
    data.fastSet(reinterpret_cast<unsigned char*>(const_cast<char*>(dataStr.data())),
                 static_cast<int64_t>(dataStr.size()));
    const bool written = writeDataToFile(data, fullPath);
    data.takeBuffer();
    return written;
}

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath)
{
    if (fullPath.empty())
        return false;
    return replaceFile(getSuitableFOpen(fullPath), data.getBytes(),
                       data.getBytes() == nullptr ? 0 : static_cast<size_t>(data.getSize()));
}

// ---- File and directory operations

bool FileUtils::removeFile(const std::string& filepath)
{
    return std::remove(filepath.c_str()) == 0;
}

bool FileUtils::renameFile(const std::string& dirPath, const std::string& oldname, const std::string& name)
{
    return renameFile(dirPath + oldname, dirPath + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath)
{
    return std::rename(oldfullpath.c_str(), newfullpath.c_str()) == 0;
}

int64_t FileUtils::getFileSize(const std::string& filepath)
{
    const std::string path = isAbsolutePath(filepath) ? filepath : fullPathForFilename(filepath);
    if (path.empty())
        return 0;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

namespace {

// Lists one directory in the system's order; paths of directories end with "/".
void listDirectory(const std::string& dirPath, bool withDotEntries, std::vector<std::string>& outPaths)
{
    if (dirPath.empty() || dirPath.size() >= kMaxPathLength)
        return;
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr)
        return;
    std::string base = dirPath;
    while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    while (const dirent* item = ::readdir(dir)) {
        const char* name = item->d_name;
        const bool dotEntry = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        if (dotEntry && !withDotEntries)
            continue;
        const size_t nameLength = std::strlen(name);
        std::string path = base + "/" + name;
        if (nameLength >= kMaxNameLength || path.size() >= kMaxPathLength)
            break;
        struct stat info;
        if (::stat(path.c_str(), &info) != 0)
            break;
        if (S_ISDIR(info.st_mode))
            path.push_back('/');
        outPaths.push_back(std::move(path));
    }
    ::closedir(dir);
}

} // namespace

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const
{
    std::vector<std::string> files;
    const std::string fullPath = searchFullPathForFilename(dirPath);
    if (!isDirectoryExist(fullPath))
        return files;
    listDirectory(fullPath, true, files);
    return files;
}

void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const
{
    if (files == nullptr)
        return;
    const std::string fullPath = searchFullPathForFilename(dirPath);
    if (!isDirectoryExist(fullPath))
        return;
    // Each directory is listed before its contents; the walk descends as soon as it meets one.
    std::vector<std::string> entries;
    listDirectory(fullPath, false, entries);
    for (const std::string& entry : entries) {
        files->push_back(entry);
        if (entry.back() == '/')
            listFilesRecursively(entry, files);
    }
}

bool FileUtils::createDirectory(const std::string& dirPath)
{
    if (isDirectoryExist(dirPath))
        return true;
    std::vector<std::string> prefixes;
    for (size_t i = 0; i < dirPath.size(); ++i) {
        if (dirPath[i] == '/' || dirPath[i] == '\\')
            prefixes.push_back(dirPath.substr(0, i + 1));
    }
    if (prefixes.empty() || prefixes.back() != dirPath)
        prefixes.push_back(dirPath);
    for (const std::string& prefix : prefixes) {
        if (DIR* dir = ::opendir(prefix.c_str())) {
            ::closedir(dir);
            continue;
        }
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

bool FileUtils::removeDirectory(const std::string& dirPath)
{
    // Depth first, without following links, at most 64 descriptors open.
    return ::nftw(dirPath.c_str(), removeEntryReportingFailure, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

} // namespace gx
