#pragma once
// snPointAttachment: a single point with a direction in its slot bone's space.

#include "gx/sinew/color.h"
#include "gx/sinew/vertex_attachment.h"

struct snPointAttachment {
    snVertexAttachment super;
    float x, y;
    float rotation; // degrees
    snColor color;  // 0, 0, 0, 0 at creation
};

/** A point at the bone's origin named name, with a vertex id. */
snPointAttachment* snPointAttachment_create(const char* name);
