#pragma once
// The one line a game's author gets when a load needs a file that is missing or cannot be used.

#include <string>

namespace gx {

/**
 * For a load that needs the file and failed: logs one problem line naming the file and why (why empty: it was not
 * found, and the line lists the search paths tried). Once per name until the file layer is destroyed, so a game
 * asking every frame does not flood the log; nothing while popup notify is off (an expected miss).
 */
void reportUnusableFile(const std::string& filename, const std::string& why = std::string());

namespace detail {
/** Forgets the names reported so far; the file layer's destruction calls it. */
void forgetReportedFiles();
} // namespace detail

} // namespace gx
