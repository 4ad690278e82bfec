#pragma once
// createNode: the body every node class's create() shares.

#include <utility>

namespace gx::detail {

/**
 * Finishes a create(): node (just allocated with new (std::nothrow), so perhaps null) autoreleased after
 * (node->*init)(args...) succeeds; deleted, and null returned, when init fails. The caller allocates because node
 * constructors are protected.
 */
template <typename T, typename Init, typename... Args>
T* createNode(T* node, Init init, Args&&... args)
{
    if (!node)
        return nullptr;
    if (!(node->*init)(std::forward<Args>(args)...)) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

} // namespace gx::detail
