#pragma once
// releaseAndClear: drops a held reference and forgets the pointer, for members that may already be null.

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

} // namespace gx::detail
