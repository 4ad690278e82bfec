/*
 * Creates and frees event definitions; zeroed allocation supplies the default values, so only the
 * name is set.
 */
#include "gx/sinew/event_data.h"

#include "gx/sinew/internal/memory.h"

snEventData* snEventData_create(const char* name)
{
    auto* self = sinew::detail::allocZeroed<snEventData>();
    if (self != nullptr)
        self->name = sinew::detail::copyText(name);
    return self;
}

void snEventData_dispose(snEventData* self)
{
    if (self == nullptr)
        return;
    // Both texts go before the record, which holds the only pointers to them here.
    _snFree(self->stringValue);
    _snFree(self->name);
    _snFree(self);
}
