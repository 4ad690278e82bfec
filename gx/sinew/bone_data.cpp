#include "gx/sinew/bone_data.h"

#include "gx/sinew/internal/memory.h"

snBoneData* snBoneData_create(int index, const char* name, snBoneData* parent)
{
    auto* self = sinew::detail::allocZeroed<snBoneData>();
    if (self == nullptr)
        return nullptr;
    self->index = index;
    self->name = sinew::detail::copyText(name);
    self->parent = parent;
    self->scaleX = 1.0f;
    self->scaleY = 1.0f;
    self->transformMode = SN_TRANSFORMMODE_NORMAL;
    return self;
}

void snBoneData_dispose(snBoneData* self)
{
    if (self == nullptr)
        return;
    _snFree(self->name);
    _snFree(self);
}
