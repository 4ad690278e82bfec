#include "gx/files/path_check.h"

#include "gx/files/file_utils.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <optional>

namespace gx {
namespace {

std::optional<std::string> workingDirectory()
{
    std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
    if (!cwd)
        return std::nullopt;
    return std::string(cwd.get());
}

// Drops the last component; "/" stays "/".
void popComponent(std::string& path)
{
    const size_t slash = path.rfind('/');
    path.erase(slash == 0 ? 1 : slash);
}

// The absolute path with every existing component's links resolved, then the components that do not exist yet,
// normalised. Each existing prefix goes through realpath, so ".." after a link climbs from the link's target, as
// the system would.
std::optional<std::string> resolve(const std::string& absolute)
{
    std::string resolved = "/";
    size_t start = 0;
    while (start < absolute.size()) {
        size_t end = absolute.find('/', start);
        if (end == std::string::npos)
            end = absolute.size();
        const std::string component = absolute.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (component == "..") {
            popComponent(resolved);
            continue;
        }
        std::string next = resolved == "/" ? "/" + component : resolved + "/" + component;
        struct stat info;
        if (::lstat(next.c_str(), &info) == 0) {
            char real[PATH_MAX];
            // A dangling link or a loop: where a write would land cannot be told, so nothing is under.
            if (::realpath(next.c_str(), real) == nullptr)
                return std::nullopt;
            next = real;
        } else if (errno != ENOENT) {
            // ENOTDIR (a file used as a folder), EACCES, ENAMETOOLONG...
            return std::nullopt;
        }
        resolved = std::move(next);
    }
    return resolved;
}

} // namespace

bool isPathUnder(const std::string& root, const std::string& path)
{
    if (root.empty() || path.empty())
        return false;
    std::optional<std::string> cwd;
    if (root[0] != '/' || path[0] != '/') {
        cwd = workingDirectory();
        if (!cwd)
            return false;
    }
    const std::string absoluteRoot = root[0] == '/' ? root : *cwd + "/" + root;
    const std::string absolutePath = path[0] == '/' ? path : *cwd + "/" + path;

    const std::optional<std::string> base = resolve(absoluteRoot);
    const std::optional<std::string> target = resolve(absolutePath);
    if (!base || !target)
        return false;
    if (*target == *base || *base == "/")
        return true;
    // "/a/bc" is not under "/a/b": the root must end at a component boundary.
    return target->size() > base->size() && target->compare(0, base->size(), *base) == 0 &&
           (*target)[base->size()] == '/';
}

bool isEntryUnder(const std::string& root, const std::string& entry)
{
    if (root.empty() || entry.empty())
        return false;
    return isPathUnder(root, entry[0] == '/' ? entry : root + "/" + entry);
}

bool staysInsideFolder(const std::string& relative)
{
    if (relative.empty() || relative[0] == '/' || relative[0] == '\\' || relative.find('\0') != std::string::npos)
        return false;
    int depth = 0;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = relative.size();
        const size_t length = end - start;
        if (length == 2 && relative.compare(start, 2, "..") == 0) {
            if (--depth < 0)
                return false;
        } else if (length > 0 && !(length == 1 && relative[start] == '.')) {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

bool inWritableFolder(const std::string& fullPath)
{
    // Relative paths are the working directory's to the system, so only full ones can be judged.
    if (fullPath.empty() || fullPath[0] != '/')
        return false;
    const std::string root = FileUtils::getInstance()->getWritablePath();
    // A writable folder that is the whole file system confines nothing.
    return !isPathUnder(root, "/") && isPathUnder(root, fullPath);
}

std::string writableFullPath(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos)
        return std::string();
    // Any ".." part is refused, even one that would climb back inside.
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = name.size();
        if (end - start == 2 && name.compare(start, 2, "..") == 0)
            return std::string();
        start = end + 1;
    }
    const std::string fullPath = FileUtils::getInstance()->getWritablePath() + name;
    return inWritableFolder(fullPath) ? fullPath : std::string();
}

std::string writableFullPathOrName(const std::string& pathOrName)
{
    if (!pathOrName.empty() && pathOrName[0] == '/')
        return inWritableFolder(pathOrName) ? pathOrName : std::string();
    return writableFullPath(pathOrName);
}

} // namespace gx
