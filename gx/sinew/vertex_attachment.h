#pragma once
// snVertexAttachment: the common part of the attachment kinds made of vertices (meshes, bounding boxes, paths,
// points, clipping polygons).
//
// Unweighted, bones is null and vertices holds x, y pairs in the slot bone's space. Weighted, bones holds for each
// vertex the number of bones moving it followed by their skeleton bone indices, and vertices one (x, y, weight)
// triple per bone reference, in the same order.

#include "gx/sinew/attachment.h"

struct snSlot;

struct snVertexAttachment {
    snAttachment super;
    int bonesCount;
    int* bones; // owned, or null
    int verticesCount;
    float* vertices; // owned
    int worldVerticesLength; // twice the number of vertices
    int id; // for deform timelines' property ids: bits 11 to 26
};

/** Gives the attachment the next id of the process-wide counter. */
void _snVertexAttachment_init(snVertexAttachment* self);
/** The attachment base clean-up, then frees the bone list and the vertices. */
void _snVertexAttachment_deinit(snVertexAttachment* self);
/**
 * Writes count / 2 world points, read from vertex float start on, to out at offset, offset + stride, … (x then y).
 * The slot's deform buffer replaces the vertices (unweighted) or is added to them (weighted) when it holds any.
 */
void snVertexAttachment_computeWorldVertices(const snVertexAttachment* self, const snSlot* slot, int start,
                                             int count, float* out, int offset, int stride);
