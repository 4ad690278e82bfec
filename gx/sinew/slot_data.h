#pragma once
// snSlotData: one slot of a skeleton's setup pose, in setup draw order.

#include "gx/sinew/color.h"

struct snBoneData;

/** How a slot's attachment blends (the JSON keyword in brackets). */
enum snBlendMode {
    SN_BLEND_MODE_NORMAL,   // "normal"
    SN_BLEND_MODE_ADDITIVE, // "additive"
    SN_BLEND_MODE_MULTIPLY, // "multiply"
    SN_BLEND_MODE_SCREEN,   // "screen"
};

struct snSlotData {
    int index;
    char* name;
    snBoneData* boneData; // not owned
    char* attachmentName; // the attachment shown in the setup pose, or null
    snColor color;
    snColor* darkColor; // owned; only for slots tinted with two colours
    snBlendMode blendMode;
};

/** White, normal blending, no attachment; the name is copied. */
snSlotData* snSlotData_create(int index, const char* name, snBoneData* boneData);
/** Frees the name, the attachment name, the dark colour and the record; null is ignored. */
void snSlotData_dispose(snSlotData* self);
/** Replaces the attachment name with a copy of text, or with null. */
void snSlotData_setAttachmentName(snSlotData* self, const char* attachmentName);
