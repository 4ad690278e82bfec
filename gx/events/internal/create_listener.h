#pragma once
// createListener: the body every listener's create() shares.

#include <new>
#include <utility>

namespace gx::detail {

/** A new autoreleased Listener after init(args...), or null when it cannot be allocated or init fails. */
template <typename Listener, typename... Args>
Listener* createListener(Args&&... args)
{
    auto* listener = new (std::nothrow) Listener();
    if (!listener)
        return nullptr;
    if (!listener->init(std::forward<Args>(args)...)) {
        delete listener;
        return nullptr;
    }
    listener->autorelease();
    return listener;
}

} // namespace gx::detail
