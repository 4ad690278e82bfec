#pragma once
// Typed helpers over the allocation hooks, for this folder's sources.

#include "gx/sinew/allocation_hooks.h"

#include <cstring>

namespace sinew::detail {

/** count zero-filled Ts, or null (also for a negative count). */
template <class T>
T* allocZeroed(int count = 1)
{
    if (count < 0)
        return nullptr;
    return static_cast<T*>(_snCalloc(static_cast<size_t>(count), sizeof(T), __FILE__, __LINE__));
}

/** count uninitialised Ts, or null (also for a negative count or a size that overflows). */
template <class T>
T* allocArray(int count)
{
    if (count < 0 || static_cast<unsigned long long>(count) > static_cast<size_t>(-1) / sizeof(T))
        return nullptr;
    return static_cast<T*>(_snMalloc(static_cast<size_t>(count) * sizeof(T), __FILE__, __LINE__));
}

/**
 * A zero-filled array of count Ts that starts with the first kept items of old, which it replaces (old is freed);
 * null when out of memory, leaving old as it was.
 */
template <class T>
T* regrowZeroed(T* old, int kept, int count)
{
    T* items = allocZeroed<T>(count);
    if (items == nullptr)
        return nullptr;
    if (kept > 0)
        std::memcpy(items, old, static_cast<size_t>(kept) * sizeof(T));
    _snFree(old);
    return items;
}

/** A copy of text (length plus the terminating zero) from the hooks; null for null. */
inline char* copyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(_snMalloc(length + 1, __FILE__, __LINE__));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

/** A zero-terminated copy of length bytes from the hooks. */
inline char* copyText(const char* begin, size_t length)
{
    auto* copy = static_cast<char*>(_snMalloc(length + 1, __FILE__, __LINE__));
    if (copy != nullptr) {
        std::memcpy(copy, begin, length);
        copy[length] = '\0';
    }
    return copy;
}

/** Byte-for-byte equality; a null name equals nothing. */
inline bool sameName(const char* name, const char* wanted)
{
    return name != nullptr && wanted != nullptr && std::strcmp(name, wanted) == 0;
}

} // namespace sinew::detail
