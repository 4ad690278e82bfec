#pragma once
// gx::isPathUnder and gx::isEntryUnder: whether a path, symbolic links resolved, stays inside a root folder;
// gx::staysInsideFolder: the same judged by the letters of a relative name alone; the checks of paths a script
// chooses to write.

#include <string>

namespace gx {

/**
 * True when path, once normalised ("." and ".." applied) with symbolic links resolved, is root itself or lies
 * below it (root resolved the same way). Both are read as the system reads them: a relative root or path is taken
 * from the working directory, so the path is the one the caller opens (root plus entry, say). For a path that
 * does not exist yet, its deepest existing ancestor is resolved and the rest appended. False for an empty root or
 * path, a dangling link, a component that is not a folder, or a path that cannot be resolved. Call it before
 * writing or reading where outside input chose the name.
 */
bool isPathUnder(const std::string& root, const std::string& path);

/** isPathUnder for a name given relative to root ("res/a.png" for root + "res/a.png"); an absolute entry is taken
 *  as it is. */
bool isEntryUnder(const std::string& root, const std::string& entry);

/**
 * True when a relative name read from a file (an image a font or map names) stays inside the folder it is taken
 * from by its letters alone: not empty, not absolute, no NUL, and no ".." part climbing above its start ("/" and
 * "\\" both separate parts). Use it where the folder is not a real directory (a search-path or mapped name).
 */
bool staysInsideFolder(const std::string& relative);

/**
 * True when fullPath is a full path ("/…") that lies inside the writable folder as isPathUnder judges it, and that
 * folder is not the whole file system. The rule for full paths that outside input (a script) chooses to write.
 */
bool inWritableFolder(const std::string& fullPath);

/**
 * The full path of a file name that outside input chose, taken from the writable folder: "" (refused) unless the
 * name is relative, holds no ".." part and no NUL, and stays inside that folder with links resolved.
 */
std::string writableFullPath(const std::string& name);

/** The full path of a file that outside input named either way: a full path ("/…") as inWritableFolder accepts it,
 *  or a name as writableFullPath takes it; "" when refused. */
std::string writableFullPathOrName(const std::string& pathOrName);

} // namespace gx
