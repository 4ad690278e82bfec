#pragma once
// snTriangulator: ear-clipping triangulation of a polygon and the merge of its triangles into convex polygons.
//
// Points are consecutive (x, y) float pairs. The arrays it returns are its own and are overwritten by the next
// call; the convex polygons and their index lists come from pools, so steady use allocates nothing.

struct snFloatArray;
struct snShortArray;
struct snIntArray;
struct snArrayFloatArray;
struct snArrayShortArray;

struct snTriangulator {
    snArrayFloatArray* convexPolygons;
    snArrayShortArray* convexPolygonsIndices; // per polygon, its point indices times 2
    snShortArray* indicesArray;
    snIntArray* isConcaveArray;
    snShortArray* triangles;
    snArrayFloatArray* polygonPool;
    snArrayShortArray* polygonIndicesPool;
};

snTriangulator* snTriangulator_create();
/** Frees the triangulator with every array in its lists and pools (null is ignored). */
void snTriangulator_dispose(snTriangulator* self);
/** Three point indices per triangle, in the triangulator's triangles array; nothing for fewer than 3 points. */
snShortArray* snTriangulator_triangulate(snTriangulator* self, snFloatArray* vertices);
/** Merges triangles of the polygon vertices into convex polygons; returns the triangulator's list of them. */
snArrayFloatArray* snTriangulator_decompose(snTriangulator* self, snFloatArray* vertices, snShortArray* triangles);
