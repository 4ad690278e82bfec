/*
 * Works out per-user folder paths from the environment and the home directory, and creates
 * directories, reads files and replaces them. userDirectoryPath only builds a string, so its
 * folder may not exist until makeDirectories has run on it. That has to come before
 * replaceFileAtomically, whose temporary file needs the target's directory. No state is kept:
 * variables are looked up again on each call.
 */
#include "gx/files/linux/user_directories_linux.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace gx::detail {

namespace {

// The device hands out its folders with the tilde expanded; an override may still carry one.
std::string expandTilde(const std::string& path, const std::string& homeFallback)
{
    // With home "/home/u", "~/x" gives "/home/u/x"; "~bob/x" stays as it is.
    if (path == "~" || path.rfind("~/", 0) == 0)
        return homeDirectory(homeFallback) + path.substr(1);
    return path;
}

} // namespace

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

std::string withTrailingSlash(std::string path)
{
    if (path.empty() || path.back() != '/')
        path.push_back('/');
    return path;
}

std::string homeDirectory(const std::string& fallback)
{
    std::string home = environment("HOME");
    if (home.empty()) {
        const passwd* user = ::getpwuid(::getuid());
        if (user != nullptr && user->pw_dir != nullptr)
            home = user->pw_dir;
    }
    return home.empty() ? fallback : home;
}

std::string userDirectoryPath(const UserDirectory& directory, const std::string& homeFallback)
{
    const auto expanded = [&](const std::string& path) {
        return directory.expandsTilde ? expandTilde(path, homeFallback) : path;
    };
    const std::string overridden = environment(directory.overrideVariable);
    // A variable set to an empty string counts as unset. An override "/data" gives "/data/", while
    // the same XDG value gives "/data/gx/".
    if (!overridden.empty())
        return withTrailingSlash(expanded(overridden));
    const std::string xdg = environment(directory.xdgVariable);
    if (!xdg.empty())
        return withTrailingSlash(expanded(xdg)) + "gx/";
    return withTrailingSlash(homeDirectory(homeFallback)) + directory.homeDefault;
}

bool makeDirectories(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    // Searching from index 1 skips a leading "/". For "/a/b/c" the loop makes "/a" and "/a/b", and
    // the call after it makes the last level.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    // EEXIST is also what mkdir reports for a regular file, so only this check proves a directory
    // is there.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool replaceFileAtomically(const std::string& path, const void* bytes, size_t size, mode_t mode)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0)
        return false;
    // mkstemp creates the file as 0600; fchmod applies mode in full, unaffected by the umask.
    bool ok = ::fchmod(fd, mode) == 0;
    const auto* next = static_cast<const unsigned char*>(bytes);
    size_t left = size;
    // A write may take fewer bytes than asked, so the loop resumes after the last one accepted.
    while (ok && left > 0) {
        const ssize_t n = ::write(fd, next, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
        } else {
            next += n;
            left -= static_cast<size_t>(n);
        }
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands first so that the descriptor is released even when an earlier step failed.
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        // The caller reports the failure, not the clean-up.
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
    }
    return ok;
}

bool readWholeFile(const std::string& path, std::string& outBytes)
{
    outBytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    char chunk[16384];
    size_t read = 0;
    while ((read = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
        outBytes.append(chunk, read);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

} // namespace gx::detail
