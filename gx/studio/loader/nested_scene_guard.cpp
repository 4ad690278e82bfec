/*
 * Keeps the set of scene files now being loaded, so that a file nested in itself is noticed and
 * the nesting depth stays within a cap.
 */
#include "gx/studio/loader/internal/nested_scene_guard.h"

#include <unordered_set>

namespace studio::detail {
namespace {

// Loading runs on the main thread only.
std::unordered_set<std::string>& filesBeingLoaded()
{
    static std::unordered_set<std::string> s_files;
    return s_files;
}

} // namespace

NestedSceneGuard::NestedSceneGuard(const std::string& fullPath) : m_path(fullPath)
{
    auto& files = filesBeingLoaded();
    if (static_cast<int>(files.size()) >= kMaxNesting)
        return;
    // For a path already in the set, insert reports false; the inner guard then leaves the outer
    // guard's path in place when it is destroyed.
    m_entered = files.insert(m_path).second;
}

NestedSceneGuard::~NestedSceneGuard()
{
    if (m_entered)
        filesBeingLoaded().erase(m_path);
}

} // namespace studio::detail
