#pragma once
// snSkeletonClipping: clips the triangles a skeleton draws against the polygon of a clipping attachment.
//
// A clip start turns the (possibly concave) polygon into convex parts once; every clip of triangles between it and
// the clip end cuts each triangle against those parts and writes new vertices, texture coordinates and 16-bit
// triangle indices counted from 0.

struct snFloatArray;
struct snUnsignedShortArray;
struct snArrayFloatArray;
struct snClippingAttachment;
struct snSlot;
struct snTriangulator;

struct snSkeletonClipping {
    snTriangulator* triangulator;
    snFloatArray* clippingPolygon;
    snFloatArray* clipOutput;
    snFloatArray* clippedVertices; // x, y pairs
    snFloatArray* clippedUVs; // u, v pairs
    snUnsignedShortArray* clippedTriangles;
    snFloatArray* scratch;
    snClippingAttachment* clipAttachment; // active clip, or null; not owned
    snArrayFloatArray* clippingPolygons; // the triangulator's convex parts while clipping, else null
};

snSkeletonClipping* snSkeletonClipping_create();
void snSkeletonClipping_dispose(snSkeletonClipping* self);
/** Starts clipping with the attachment's polygon on slot; the number of convex parts, 0 when already clipping. */
int snSkeletonClipping_clipStart(snSkeletonClipping* self, snSlot* slot, snClippingAttachment* clip);
/** Ends clipping when slot is the active attachment's end slot. */
void snSkeletonClipping_clipEnd(snSkeletonClipping* self, snSlot* slot);
/** Ends clipping whatever the slot. */
void snSkeletonClipping_clipEnd2(snSkeletonClipping* self);
bool snSkeletonClipping_isClipping(const snSkeletonClipping* self);
/**
 * Clips trianglesLength / 3 triangles; point k is at vertices[k × stride] and its texture coordinates at the same
 * place of uvs. The result is in clippedVertices, clippedUVs and clippedTriangles. A run stops adding triangles
 * once its vertices would no longer fit 16-bit indices.
 */
void snSkeletonClipping_clipTriangles(snSkeletonClipping* self, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride);
