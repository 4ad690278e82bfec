#pragma once
// snMeshAttachment: a deformable textured mesh; a linked mesh shares its parent's vertices and triangles.

#include "gx/sinew/color.h"
#include "gx/sinew/vertex_attachment.h"

struct snMeshAttachment {
    snVertexAttachment super;
    void* rendererObject; // the atlas region, until the engine's loader puts its vertex record here
    int regionOffsetX, regionOffsetY;
    int regionWidth, regionHeight;
    int regionOriginalWidth, regionOriginalHeight;
    float regionU, regionV, regionU2, regionV2; // the region's texture rectangle
    int regionRotate;                           // boolean: the region is stored turned by 90 degrees
    char* path;                                 // owned
    float* regionUVs; // worldVerticesLength values within the region, 0 to 1
    float* uvs;       // owned: worldVerticesLength values on the page, from snMeshAttachment_updateUVs
    int trianglesCount;
    unsigned short* triangles; // vertex indices, three per triangle
    snColor color;
    int hullLength; // the hull's vertices come first
    snMeshAttachment* parentMesh; // set for a linked mesh
    int inheritDeform;            // boolean: a linked mesh follows its parent's deform keys
    // Editor data the runtime never reads: the JSON text stores 32-bit values, the binary form 16-bit ones.
    int edgesCount;
    int* edges;
    float width, height; // editor size
};

/** A mesh named name with a vertex id and a white colour. */
snMeshAttachment* snMeshAttachment_create(const char* name);
/** Recomputes uvs from regionUVs and the region's texture rectangle. */
void snMeshAttachment_updateUVs(snMeshAttachment* self);
/**
 * Links the mesh to parentMesh, whose bones, vertices, region UVs, triangles, edges, counts, hull and size it then
 * shares (never frees); null unlinks it. Returns the mesh.
 */
snMeshAttachment* snMeshAttachment_setParentMesh(snMeshAttachment* self, snMeshAttachment* parentMesh);
