/*
 * Works out where a user folder lives and creates it on disk. The path comes from an override
 * variable, else from an XDG variable, else from the home directory, and a variable set to nothing
 * counts as unset. Choosing a path touches no folder; that happens once makeDirectories is given
 * one.
 */
#include "gx/platform/linux/user_directories_linux.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace gx::detail {

namespace {

// The device hands out its folders with the tilde expanded; an override may still carry one.
std::string expandTilde(const std::string& path, const std::string& homeFallback)
{
    // Just "~" and "~/..." match, so "~name/x" passes through unchanged. With HOME=/home/u,
    // "~/saves" becomes "/home/u" plus "/saves".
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
    if (!overridden.empty())
        return withTrailingSlash(expanded(overridden));
    const std::string xdg = environment(directory.xdgVariable);
    // An override names the folder itself, while the XDG value is a base, so "/data" yields
    // "/data/gx/".
    if (!xdg.empty())
        return withTrailingSlash(expanded(xdg)) + "gx/";
    return withTrailingSlash(homeDirectory(homeFallback)) + directory.homeDefault;
}

bool makeDirectories(const std::string& path, mode_t mode)
{
    if (path.empty())
        return false;
    // The search starts at 1 to skip a leading slash, which would give an empty prefix. "/a/b"
    // makes "/a" here and "/a/b" after the loop.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), mode) != 0 && errno != EEXIST)
            return false;
    }
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        return false;
    // EEXIST is also what mkdir reports for a plain file, so the type has to be checked.
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return false;
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace gx::detail
