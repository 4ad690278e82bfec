#pragma once
// finishCreate and createWith: the body that every engine class's static create() shares.

#include <new>
#include <utility>

namespace gx::detail {

/**
 * Finishes a create(): object (just allocated with new (std::nothrow), so perhaps null) is autoreleased after
 * (object->*init)(args...) succeeds; it is deleted, and null returned, when init fails. The caller allocates,
 * since constructors are often protected.
 */
template <typename T, typename Init, typename... Args>
T* finishCreate(T* object, Init init, Args&&... args)
{
    if (!object)
        return nullptr;
    if (!(object->*init)(std::forward<Args>(args)...)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

/** The same for a class whose init is overloaded: allocates T, then init(object) decides as above. */
template <typename T, typename Init>
T* createWith(Init&& init)
{
    T* object = new (std::nothrow) T();
    if (!object)
        return nullptr;
    if (!init(object)) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace gx::detail
