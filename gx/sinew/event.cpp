/*
 * Creates and frees event keys; zeroed allocation supplies the default values, so only the data
 * and time are set.
 */
#include "gx/sinew/event.h"

#include "gx/sinew/internal/memory.h"

snEvent* snEvent_create(snEventData* data, float time)
{
    auto* self = sinew::detail::allocZeroed<snEvent>();
    if (self == nullptr)
        return nullptr;
    self->data = data;
    self->time = time;
    return self;
}

void snEvent_dispose(snEvent* self)
{
    if (self == nullptr)
        return;
    // The text goes before the record that holds its pointer; data is only borrowed and stays.
    _snFree(self->stringValue);
    _snFree(self);
}
