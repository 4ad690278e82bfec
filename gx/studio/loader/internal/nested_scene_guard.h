#pragma once
// The guard against scenes that nest themselves: the files being loaded, one level of nesting each.

#include <string>

namespace studio::detail {

/**
 * While alive, marks one scene file as being loaded. A file that is already being loaded (it includes itself,
 * directly or through others), or one past kMaxNesting levels, is refused: the caller treats it as a missing file.
 * Loaders of every scene format share the one set. Main thread only.
 */
class NestedSceneGuard
{
public:
    static constexpr int kMaxNesting = 32;

    /** Enters the file (by its full path) unless it is refused. */
    explicit NestedSceneGuard(const std::string& fullPath);
    ~NestedSceneGuard();
    NestedSceneGuard(const NestedSceneGuard&) = delete;
    NestedSceneGuard& operator=(const NestedSceneGuard&) = delete;

    /** False when the file was refused. */
    bool entered() const { return m_entered; }

private:
    std::string m_path;
    bool m_entered = false;
};

} // namespace studio::detail
