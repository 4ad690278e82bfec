#include "gx/files/linux/file_utils_linux.h"

#include "gx/files/linux/property_list.h"
#include "gx/files/linux/user_directories_linux.h"
#include "gx/base/log.h"

#include <ftw.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <vector>

namespace gx {

namespace {

constexpr size_t kMaxPathLength = 4096;

std::mutex s_rootMutex;
std::string s_resourceRootOverride;

std::string currentDirectory()
{
    std::vector<char> buffer(kMaxPathLength);
    if (::getcwd(buffer.data(), buffer.size()) == nullptr)
        return "/";
    return std::string(buffer.data());
}

bool exists(const std::string& path)
{
    struct stat info;
    return !path.empty() && ::stat(path.c_str(), &info) == 0;
}

// mkdir -p as the device's file manager does; a path too long for the system creates nothing.
bool makeDirectories(const std::string& path)
{
    return path.size() < kMaxPathLength && detail::makeDirectories(path, 0777);
}

int removeEntryLoggingFailure(const char* path, const struct stat*, int, struct FTW*)
{
    const int result = std::remove(path);
    if (result != 0)
        log("Fail to remove: %s ", path);
    return result;
}

} // namespace

FileUtils* detail::createPlatformFileUtils()
{
    return new FileUtilsLinux();
}

void FileUtilsLinux::setResourceRoot(const std::string& path)
{
    std::lock_guard<std::mutex> lock(s_rootMutex);
    s_resourceRootOverride = path;
}

std::string FileUtilsLinux::getResourceRoot()
{
    std::string root;
    {
        std::lock_guard<std::mutex> lock(s_rootMutex);
        root = s_resourceRootOverride;
    }
    if (root.empty())
        root = detail::environment("GX_RESOURCE_ROOT");
    if (root.empty())
        root = currentDirectory();
    else if (root[0] != '/')
        root = detail::withTrailingSlash(currentDirectory()) + root;
    return detail::withTrailingSlash(root);
}

FileUtilsLinux::FileUtilsLinux() : m_resourceRoot(getResourceRoot()) {}

FileUtilsLinux::~FileUtilsLinux() = default;

bool FileUtilsLinux::init()
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        // Full paths stay absolute, as the device's bundle paths are.
        m_defaultResRootPath = m_resourceRoot;
    }
    return FileUtils::init();
}

std::string FileUtilsLinux::getWritablePath() const
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_writablePath.empty())
        return m_writablePath;

    std::string path = detail::userDirectoryPath({"GX_WRITABLE_PATH", "XDG_DATA_HOME", ".local/share/gx/", false},
                                                 currentDirectory());
    // A relative setting is taken from the working directory now: handed out as it is, every path built on it
    // (a download's, the updater's) would be relative to something else.
    if (path[0] != '/')
        path = detail::withTrailingSlash(currentDirectory()) + path;
    if (!exists(path))
        makeDirectories(path.substr(0, path.size() - 1));
    return path;
}

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename)
{
    const Data data = getDataFromFile(filename);
    if (data.isNull() || data.getSize() > INT32_MAX)
        return ValueMap();
    return getValueMapFromData(reinterpret_cast<const char*>(data.getBytes()), static_cast<int>(data.getSize()));
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize)
{
    if (filedata == nullptr || filesize <= 0)
        return ValueMap();
    Value root;
    if (!platform::parsePropertyList(reinterpret_cast<const unsigned char*>(filedata), static_cast<size_t>(filesize),
                                     root) ||
        root.getType() != Value::Type::MAP)
        return ValueMap();
    return std::move(root.asValueMap());
}

bool FileUtilsLinux::writeToFile(ValueMap& dict, const std::string& fullPath)
{
    return writeValueMapToFile(dict, fullPath);
}

bool FileUtilsLinux::writeValueMapToFile(ValueMap& dict, const std::string& fullPath)
{
    valueMapCompact(dict);
    std::string text;
    if (!platform::writeXmlPropertyList(Value(dict), text))
        return false;
    return writeStringToFile(text, fullPath);
}

bool FileUtilsLinux::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath)
{
    std::string text;
    if (!platform::writeXmlPropertyList(Value(vecData), text))
        return false;
    return writeStringToFile(text, fullPath);
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename)
{
    std::string bytes;
    // The stored bytes as they are: no repository section, header restoration or container unpacking.
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty() || !detail::readWholeFile(getSuitableFOpen(fullPath), bytes) || bytes.empty())
        return ValueVector();
    Value root;
    if (!platform::parsePropertyList(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), root) ||
        root.getType() != Value::Type::VECTOR)
        return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsLinux::createDirectory(const std::string& dirPath)
{
    if (isDirectoryExist(dirPath))
        return true;
    return makeDirectories(dirPath);
}

bool FileUtilsLinux::removeDirectory(const std::string& dirPath)
{
    if (dirPath.empty())
        return false;
    // Depth first (entries before their directory), links not followed, at most 64 directories open.
    return ::nftw(dirPath.c_str(), removeEntryLoggingFailure, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filename) const
{
    if (filename.empty())
        return false;
    if (filename[0] == '/')
        return exists(filename);
    // The bundle stand-in names a resource by the part after the last "/", so a directory name is none.
    if (filename.back() == '/')
        return false;
    return exists(m_resourceRoot + filename);
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const
{
    std::string path = directory;
    if (!path.empty() && path.back() != '/')
        path.push_back('/');
    if (!path.empty() && path[0] == '/') {
        path += filename;
        return exists(path) ? path : std::string();
    }
    // Relative directories are handed to the resource root as they are ("." and ".." are not resolved).
    if (filename.empty())
        return std::string();
    path = m_resourceRoot + path + filename;
    return exists(path) ? path : std::string();
}

void FileUtilsLinux::valueMapCompact(ValueMap& valueMap)
{
    for (auto it = valueMap.begin(); it != valueMap.end();) {
        switch (it->second.getType()) {
        case Value::Type::NONE:
            it = valueMap.erase(it);
            continue;
        case Value::Type::MAP:
            valueMapCompact(it->second.asValueMap());
            break;
        case Value::Type::VECTOR:
            valueVectorCompact(it->second.asValueVector());
            break;
        default:
            break;
        }
        ++it;
    }
}

void FileUtilsLinux::valueVectorCompact(ValueVector& valueVector)
{
    for (auto it = valueVector.begin(); it != valueVector.end();) {
        switch (it->getType()) {
        case Value::Type::NONE:
            it = valueVector.erase(it);
            continue;
        case Value::Type::MAP:
            valueMapCompact(it->asValueMap());
            break;
        case Value::Type::VECTOR:
            valueVectorCompact(it->asValueVector());
            break;
        default:
            break;
        }
        ++it;
    }
}

} // namespace gx
