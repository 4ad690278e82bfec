/*
 * Creates, renames and frees a slot's setup record, which owns its strings and dark colour but
 * only borrows the bone data.
 */
#include "gx/sinew/slot_data.h"

#include "gx/sinew/internal/memory.h"

snSlotData* snSlotData_create(int index, const char* name, snBoneData* boneData)
{
    // Zeroed memory leaves the attachment name and the dark colour null, which stands for having
    // neither.
    auto* self = sinew::detail::allocZeroed<snSlotData>();
    if (self == nullptr)
        return nullptr;
    self->index = index;
    self->name = sinew::detail::copyText(name);
    self->boneData = boneData;
    snColor_setFromFloats(&self->color, 1.0f, 1.0f, 1.0f, 1.0f);
    self->blendMode = SN_BLEND_MODE_NORMAL;
    return self;
}

void snSlotData_dispose(snSlotData* self)
{
    if (self == nullptr)
        return;
    _snFree(self->name);
    _snFree(self->attachmentName);
    snColor_dispose(self->darkColor);
    _snFree(self);
}

void snSlotData_setAttachmentName(snSlotData* self, const char* attachmentName)
{
    // The old copy goes first, so the argument must not be the stored name itself.
    _snFree(self->attachmentName);
    self->attachmentName = sinew::detail::copyText(attachmentName);
}
