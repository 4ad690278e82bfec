#pragma once
// snBoundingBoxAttachment: an invisible polygon, given by its vertices, for hit tests.

#include "gx/sinew/vertex_attachment.h"

struct snBoundingBoxAttachment {
    snVertexAttachment super;
};

/** An empty polygon named name, with a vertex id. */
snBoundingBoxAttachment* snBoundingBoxAttachment_create(const char* name);
