#pragma once
// gx::isPathUnder and gx::isEntryUnder: whether a path, symbolic links resolved, stays inside a root folder;
// gx::staysInsideFolder: the same judged by the letters of a relative name alone.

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

} // namespace gx
