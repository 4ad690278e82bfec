#pragma once
// The rule for file paths a manifest or patch list names: they must stay below the list's folder.

#include <string_view>

namespace gx::update::detail {

/**
 * True when relative, appended to the list's folder, names something below it: not empty, not absolute, no ".."
 * part, no backslash and no NUL. Such a path stays inside the folder by its letters alone; "." parts and doubled
 * "/" are harmless.
 */
inline bool isEntryPath(std::string_view relative)
{
    if (relative.empty() || relative.front() == '/' || relative.find('\0') != std::string_view::npos ||
        relative.find('\\') != std::string_view::npos)
        return false;
    bool namesSomething = false;
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string_view::npos)
            end = relative.size();
        const std::string_view part = relative.substr(start, end - start);
        if (part == "..")
            return false;
        namesSomething = namesSomething || (!part.empty() && part != ".");
        start = end + 1;
    }
    return namesSomething;
}

} // namespace gx::update::detail
