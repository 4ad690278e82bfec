#pragma once
// The life cycle the three constraint data kinds share: a name and a bones array.

#include "gx/sinew/internal/memory.h"

namespace sinew::detail {

/** A zero-filled data record with a copy of the name. */
template <class Data>
Data* createConstraintData(const char* name)
{
    auto* self = allocZeroed<Data>();
    if (self != nullptr)
        self->name = copyText(name);
    return self;
}

/** Frees the name, the bones array and the record. */
template <class Data>
void disposeConstraintData(Data* self)
{
    if (self == nullptr)
        return;
    _snFree(self->name);
    _snFree(self->bones);
    _snFree(self);
}

} // namespace sinew::detail
