#pragma once
// snClippingAttachment: a polygon that clips what the slots from its own up to its end slot draw.

#include "gx/sinew/vertex_attachment.h"

struct snSlotData;

struct snClippingAttachment {
    snVertexAttachment super;
    snSlotData* endSlot; // clipping stops after this slot; null: at the end of the draw order
};

/** An empty clipping polygon named name, with a vertex id and no end slot. */
snClippingAttachment* snClippingAttachment_create(const char* name);
