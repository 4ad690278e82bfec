#pragma once
// A test's game folder: a fresh file layer whose bundle (and writable folder) are temporary folders of the test.

#include "gx/files/file_utils.h"
#include "gx/files/linux/file_utils_linux.h"

#include <string>

namespace gx::test {

/** Starts a fresh file layer with its bundle at root and, when given, its writable folder at writable. An earlier
 *  test's file layer may hold another root, cached paths and search paths, so it goes first. */
inline void openGameFolder(const std::string& root, const std::string& writable = std::string())
{
    FileUtils::destroyInstance();
    FileUtilsLinux::setResourceRoot(root);
    if (!writable.empty())
        FileUtils::getInstance()->setWritablePath(writable);
}

/** Destroys the file layer and forgets the bundle root, so the next test starts from the default one. */
inline void closeGameFolder()
{
    FileUtils::destroyInstance();
    FileUtilsLinux::setResourceRoot("");
}

/** Points the file layer's writable folder at path while it lives, then back at the one before. */
class ScopedWritablePath
{
public:
    explicit ScopedWritablePath(const std::string& path) : m_previous(FileUtils::getInstance()->getWritablePath())
    {
        FileUtils::getInstance()->setWritablePath(path);
    }
    ~ScopedWritablePath() { FileUtils::getInstance()->setWritablePath(m_previous); }
    ScopedWritablePath(const ScopedWritablePath&) = delete;
    ScopedWritablePath& operator=(const ScopedWritablePath&) = delete;

private:
    std::string m_previous;
};

} // namespace gx::test
