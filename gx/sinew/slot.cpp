/*
 * Creates, resets and frees the changeable state of one slot, copying colours from its setup data
 * and looking up the setup attachment through the skeleton. Attachment changes go through
 * snSlot_setAttachment, which reads the time from bone->skeleton, so the bone must be tied to its
 * skeleton before a slot is created.
 */
#include "gx/sinew/slot.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/slot_data.h"

snSlot* snSlot_create(snSlotData* data, snBone* bone)
{
    auto* self = sinew::detail::allocZeroed<snSlot>();
    if (self == nullptr)
        return nullptr;
    self->data = data;
    self->bone = bone;
    snColor_setFromFloats(&self->color, 1.0f, 1.0f, 1.0f, 1.0f);
    // Allocated before the setup pose is applied, which fills it; if it stays null, the pose skips
    // the dark colour.
    if (data->darkColor != nullptr)
        self->darkColor = snColor_create();
    snSlot_setToSetupPose(self);
    return self;
}

void snSlot_dispose(snSlot* self)
{
    if (self == nullptr)
        return;
    _snFree(self->attachmentVertices);
    snColor_dispose(self->darkColor);
    _snFree(self);
}

void snSlot_setAttachment(snSlot* self, snAttachment* attachment)
{
    // Showing the same attachment again keeps its time stamp and its deform.
    if (attachment == self->attachment)
        return;
    self->attachment = attachment;
    self->attachmentTime = self->bone->skeleton->time;
    // Only the count is reset; the capacity still describes the buffer, which a later deform can
    // reuse.
    self->attachmentVerticesCount = 0;
}

void snSlot_setToSetupPose(snSlot* self)
{
    const snSlotData* data = self->data;
    snColor_setFromColor(&self->color, &data->color);
    if (self->darkColor != nullptr && data->darkColor != nullptr)
        snColor_setFromColor(self->darkColor, data->darkColor);

    if (data->attachmentName == nullptr) {
        snSlot_setAttachment(self, nullptr);
        return;
    }
    // Cleared first, so the setup attachment counts as a change even when it is already shown.
    self->attachment = nullptr;
    snSlot_setAttachment(self, snSkeleton_getAttachmentForSlotIndex(self->bone->skeleton, data->index,
                                                                     data->attachmentName));
}
