#pragma once
// Listeners an object registers and keeps a pointer to: it holds a reference to each, since a script or a reset
// may remove them from the dispatcher behind its back, and the pointer must stay valid until the owner lets go.

#include "gx/events/event_dispatcher.h"

namespace gx::detail {

/** Removes the held listener from the dispatcher (when set), drops the reference and clears the slot. */
template <class T>
void detachListener(EventDispatcher* dispatcher, T*& listener)
{
    if (!listener)
        return;
    dispatcher->removeEventListener(listener);
    listener->release();
    listener = nullptr;
}

/** Registers the listener behind the node (scene-graph priority) and holds it in the slot. */
template <class T>
void attachListener(EventDispatcher* dispatcher, Node* node, T* listener, T*& slot)
{
    dispatcher->addEventListenerWithSceneGraphPriority(listener, node);
    listener->retain();
    slot = listener;
}

/** Registers the listener at a fixed priority and holds it in the slot. */
template <class T>
void attachListener(EventDispatcher* dispatcher, int fixedPriority, T* listener, T*& slot)
{
    dispatcher->addEventListenerWithFixedPriority(listener, fixedPriority);
    listener->retain();
    slot = listener;
}

} // namespace gx::detail
