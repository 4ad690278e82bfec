#pragma once
// Helpers for members that hold a reference: drop it (releaseAndClear) or swap it for another (setRetained).

namespace gx::detail {

/** Releases object when it is set, then sets it to null. */
template <class T>
void releaseAndClear(T*& object)
{
    if (object) {
        object->release();
        object = nullptr;
    }
}

/** Retains value (either may be null), stores it in slot, then releases what slot held. */
template <class T>
void setRetained(T*& slot, T* value)
{
    // Retain first: value may be the held object, alive only through slot. The old object leaves the slot
    // before its release can destroy it.
    if (value)
        value->retain();
    T* old = slot;
    slot = value;
    if (old)
        old->release();
}

} // namespace gx::detail
