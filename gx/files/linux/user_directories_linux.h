#pragma once
// The per-user folders of the Linux stand-ins: environment lookups, the home directory, mkdir -p and atomic writes.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace gx::detail {

/** The variable's value, or "" when it is not set. */
std::string environment(const char* name);

/** The path with one "/" added when it does not already end with one. */
std::string withTrailingSlash(std::string path);

/** $HOME, else the home directory in the password database, else fallback. */
std::string homeDirectory(const std::string& fallback);

/** Where one per-user folder lies and how its variables are read. */
struct UserDirectory
{
    /** Taken as the folder when set. */
    const char* overrideVariable;
    /** An XDG base directory; the folder is its "gx/" subfolder. */
    const char* xdgVariable;
    /** The folder under the home directory when neither variable is set; ends with "/". */
    const char* homeDefault;
    /** Whether a leading "~" in either variable stands for the home directory. */
    bool expandsTilde;
};

/** The folder's path ending with "/"; homeFallback stands in for a home directory that cannot be found. */
std::string userDirectoryPath(const UserDirectory& directory, const std::string& homeFallback);

/** mkdir -p with "/" as the only separator; true when path is a directory afterwards (else errno says why). */
bool makeDirectories(const std::string& path, mode_t mode);

/** Replaces the file at path by the bytes, written and synced to a temporary file beside it that is then renamed
 *  over it, so readers see the old file or the new one; the new file gets mode. False (errno says why) on failure,
 *  leaving no temporary file behind. */
bool replaceFileAtomically(const std::string& path, const void* bytes, size_t size, mode_t mode);

/** Reads the whole file at path into outBytes (emptied first); false when it cannot be opened or read (errno from
 *  the failing call). */
bool readWholeFile(const std::string& path, std::string& outBytes);

} // namespace gx::detail
