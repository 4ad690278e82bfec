#pragma once
// gx::RefGuard: keeps a reference-counted object alive for a scope in which callbacks may release it.

#include "gx/base/ref.h"

namespace gx {

/** Retains the object (null is allowed) for the guard's lifetime. */
class RefGuard
{
public:
    explicit RefGuard(Ref* ref) : m_ref(ref)
    {
        if (m_ref)
            m_ref->retain();
    }
    ~RefGuard()
    {
        if (m_ref)
            m_ref->release();
    }
    RefGuard(const RefGuard&) = delete;
    RefGuard& operator=(const RefGuard&) = delete;

private:
    Ref* m_ref;
};

} // namespace gx
