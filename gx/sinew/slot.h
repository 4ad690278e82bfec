#pragma once
// snSlot: one slot of a posed skeleton: its colour, its attachment and that attachment's deform buffer.

#include "gx/sinew/color.h"

struct snAttachment;
struct snBone;
struct snSlotData;

struct snSlot {
    snSlotData* data; // not owned
    snBone* bone;
    snColor color;
    snColor* darkColor;       // owned; only when the data has a dark colour
    snAttachment* attachment; // not owned
    // The deform buffer: a count of 0 means no deform.
    int attachmentVerticesCapacity;
    int attachmentVerticesCount;
    float* attachmentVertices;
    float attachmentTime; // the skeleton's time at the last attachment change
};

/** A slot in its setup pose. */
snSlot* snSlot_create(snSlotData* data, snBone* bone);
/** Frees the deform buffer, the dark colour and the record; null is ignored. */
void snSlot_dispose(snSlot* self);
/** Shows attachment (or nothing); a change stamps the time and drops the deform, keeping its buffer. */
void snSlot_setAttachment(snSlot* self, snAttachment* attachment);
/** Colours and attachment from the setup data. */
void snSlot_setToSetupPose(snSlot* self);
