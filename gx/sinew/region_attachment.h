#pragma once
// snRegionAttachment: a textured quad placed in its slot bone's space.

#include "gx/sinew/attachment.h"
#include "gx/sinew/color.h"

struct snBone;

struct snRegionAttachment {
    snAttachment super;
    char* path; // owned: the image path it was created with, or null
    float x, y; // bone space
    float scaleX, scaleY;
    float rotation; // degrees
    float width, height;
    snColor color;
    void* rendererObject; // the atlas region, until the engine's loader puts its vertex record here
    int regionOffsetX, regionOffsetY; // pixels stripped at the left and bottom
    int regionWidth, regionHeight;    // packed size, unrotated
    int regionOriginalWidth, regionOriginalHeight;
    float offset[8]; // corners in bone space: bottom-left, top-left, top-right, bottom-right (x, y each)
    float uvs[8];    // texture coordinates: bottom-right, bottom-left, top-left, top-right (u, v each)
};

/** A region named name with scale 1 and a white colour. */
snRegionAttachment* snRegionAttachment_create(const char* name);
/** Fills uvs from the region's texture rectangle; a rotated region is stored turned by 90 degrees. */
void snRegionAttachment_setUVs(snRegionAttachment* self, float u, float v, float u2, float v2, int rotate);
/** Fills offset from position, scale, rotation, size and the region's stripping. */
void snRegionAttachment_updateOffset(snRegionAttachment* self);
/** Writes the four world corners (bottom-right, bottom-left, top-left, top-right) at start, stride floats apart. */
void snRegionAttachment_computeWorldVertices(const snRegionAttachment* self, const snBone* bone, float* out,
                                             int start, int stride);
