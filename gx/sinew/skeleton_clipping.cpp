/*
 * Cuts triangles against a clipping polygon and works out texture coordinates for the vertices the
 * cuts create. A clip start computes the polygon in world space, has the triangulator split it
 * into convex parts, and makes each part clockwise and closed, which the cutting relies on.
 * clipTriangles then runs each triangle through clipTriangle part by part and gathers the pieces
 * into one vertex run with its own indices. The buffers belong to the clipping record and are
 * reused, so a result lasts until the next clipTriangles or the clip end.
 */
#include "gx/sinew/skeleton_clipping.h"

#include "gx/sinew/array.h"
#include "gx/sinew/clipping_attachment.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/triangulator.h"
#include "gx/base/log.h"

namespace {

// Indices are 16-bit: one run holds at most this many vertices.
constexpr int kMaxRunVertices = 65536;

void addPoint(snFloatArray* array, float x, float y)
{
    snFloatArray_add(array, x);
    snFloatArray_add(array, y);
}

// Sums the shoelace terms into twice the signed area, positive for counter-clockwise points with y
// up, and reverses the points in place unless the sum is negative. The square (0,0), (1,0), (1,1),
// (0,1) sums to 2 and becomes (0,1), (1,1), (1,0), (0,0).
void makeClockwise(snFloatArray* polygon)
{
    float* vertices = polygon->items;
    const int length = polygon->size;
    if (length < 4)
        return;
    // The edge from the last point back to the first, which the loop below does not reach.
    float area = vertices[length - 2] * vertices[1] - vertices[0] * vertices[length - 1];
    for (int i = 0; i < length - 3; i += 2)
        area += vertices[i] * vertices[i + 3] - vertices[i + 2] * vertices[i + 1];
    if (area < 0)
        return;
    const int last = length - 2;
    for (int i = 0; i < length / 2; i += 2) {
        const int other = last - i;
        const float x = vertices[i], y = vertices[i + 1];
        vertices[i] = vertices[other];
        vertices[i + 1] = vertices[other + 1];
        vertices[other] = x;
        vertices[other + 1] = y;
    }
}

/**
 * Clips the triangle against a convex, clockwise, closed polygon into output; true when the triangle was cut (an
 * empty output then means it lies outside). output and scratch take turns as each edge's input and output.
 */
bool clipTriangle(float x1, float y1, float x2, float y2, float x3, float y3, const snFloatArray* clippingArea,
                  snFloatArray* output, snFloatArray* scratch)
{
    snFloatArray* originalOutput = output;
    bool clipped = false;
    snFloatArray* input;
    // Chosen so that the last edge writes into the given output whenever the edge count allows.
    if (clippingArea->size % 4 >= 2) {
        // A closed square holds 10 values, 10 % 4 is 2, and its four edges write to scratch,
        // output, scratch, output. A closed triangle holds 8, so its three edges start and end in
        // output.
        input = output;
        output = scratch;
    } else {
        input = scratch;
    }

    snFloatArray_clear(input);
    addPoint(input, x1, y1);
    addPoint(input, x2, y2);
    addPoint(input, x3, y3);
    // The first corner is repeated so that each consecutive pair of points is a side, the third
    // side included.
    addPoint(input, x1, y1);
    snFloatArray_clear(output);

    const float* clippingVertices = clippingArea->items;
    // Offset of the last edge's first point: 6 for a closed square of 10 values, whose edges start
    // at 0, 2, 4 and 6. With fewer than two points there is no edge, and the triangle counts as
    // outside.
    const int clippingVerticesLast = clippingArea->size - 4;
    if (clippingVerticesLast < 0) {
        snFloatArray_clear(originalOutput);
        return true;
    }
    for (int i = 0;; i += 2) {
        const float edgeX = clippingVertices[i], edgeY = clippingVertices[i + 1];
        const float edgeX2 = clippingVertices[i + 2], edgeY2 = clippingVertices[i + 3];
        const float deltaX = edgeX - edgeX2, deltaY = edgeY - edgeY2;

        const float* inputVertices = input->items;
        const int inputVerticesLength = input->size - 2;
        const int outputStart = output->size;
        for (int ii = 0; ii < inputVerticesLength; ii += 2) {
            const float inputX = inputVertices[ii], inputY = inputVertices[ii + 1];
            const float inputX2 = inputVertices[ii + 2], inputY2 = inputVertices[ii + 3];
            // Positive for points to the right of the edge, the inner side of a clockwise polygon.
            // For the edge (0,0) to (0,1) it comes down to the point's x. A point exactly on the
            // line gives 0 and counts as outside.
            const bool side2 = deltaX * (inputY2 - edgeY2) - deltaY * (inputX2 - edgeX2) > 0;
            const bool side1 = deltaX * (inputY - edgeY2) - deltaY * (inputX - edgeX2) > 0;
            if (side1 && side2) {
                addPoint(output, inputX2, inputY2);
                continue;
            }
            // The side crosses the edge's line, and ua tells where as a fraction of the edge. The
            // side (-1,0.5) to (1,0.5) against the edge (0,0) to (0,1) gives ua = -1 / -2 = 0.5,
            // the point (0,0.5). The inner end is added only on the way in; on the way out it is
            // the end of another side and is added there.
            if (side1 || side2) {
                const float c0 = inputY2 - inputY, c2 = inputX2 - inputX;
                const float ua = (c2 * (edgeY - inputY) - c0 * (edgeX - inputX)) /
                                 (c0 * (edgeX2 - edgeX) - c2 * (edgeY2 - edgeY));
                addPoint(output, edgeX + (edgeX2 - edgeX) * ua, edgeY + (edgeY2 - edgeY) * ua);
                if (side2)
                    addPoint(output, inputX2, inputY2);
            }
            clipped = true;
        }

        if (outputStart == output->size) {
            // All edges of the triangle are outside this edge.
            snFloatArray_clear(originalOutput);
            return true;
        }
        // Closes the polygon for the next edge's pass, which again reads sides as pairs of points.
        // After the last edge this point is dropped.
        addPoint(output, output->items[0], output->items[1]);
        if (i == clippingVerticesLast)
            break;
        snFloatArray* swap = output;
        output = input;
        input = swap;
        snFloatArray_clear(output);
    }

    if (originalOutput != output) {
        snFloatArray_clear(originalOutput);
        snFloatArray_addAllValues(originalOutput, output->items, 0, output->size - 2);
    } else {
        snFloatArray_setSize(originalOutput, originalOutput->size - 2);
    }
    return clipped;
}

} // namespace

snSkeletonClipping* snSkeletonClipping_create()
{
    auto* self = sinew::detail::allocZeroed<snSkeletonClipping>();
    if (self == nullptr)
        return nullptr;
    self->triangulator = snTriangulator_create();
    self->clippingPolygon = snFloatArray_create(128);
    self->clipOutput = snFloatArray_create(128);
    self->clippedVertices = snFloatArray_create(128);
    self->clippedUVs = snFloatArray_create(128);
    self->clippedTriangles = snUnsignedShortArray_create(128);
    self->scratch = snFloatArray_create(128);
    if (self->triangulator == nullptr || self->clippingPolygon == nullptr || self->clipOutput == nullptr ||
        self->clippedVertices == nullptr || self->clippedUVs == nullptr || self->clippedTriangles == nullptr ||
        self->scratch == nullptr) {
        snSkeletonClipping_dispose(self);
        return nullptr;
    }
    return self;
}

void snSkeletonClipping_dispose(snSkeletonClipping* self)
{
    if (self == nullptr)
        return;
    snTriangulator_dispose(self->triangulator);
    snFloatArray_dispose(self->clippingPolygon);
    snFloatArray_dispose(self->clipOutput);
    snFloatArray_dispose(self->clippedVertices);
    snFloatArray_dispose(self->clippedUVs);
    snUnsignedShortArray_dispose(self->clippedTriangles);
    snFloatArray_dispose(self->scratch);
    _snFree(self);
}

int snSkeletonClipping_clipStart(snSkeletonClipping* self, snSlot* slot, snClippingAttachment* clip)
{
    if (self->clipAttachment != nullptr)
        return 0;
    self->clipAttachment = clip;

    const int n = clip->super.worldVerticesLength;
    snFloatArray_setSize(self->clippingPolygon, n);
    // A failed growth shows only in the size. The clip then goes on with an empty polygon:
    // clipAttachment stays set, and the clip still has to be ended.
    if (self->clippingPolygon->size != n) {
        gx::log("snSkeletonClipping_clipStart: out of memory for %d polygon values", n);
        snFloatArray_clear(self->clippingPolygon);
    } else {
        snVertexAttachment_computeWorldVertices(&clip->super, slot, 0, n, self->clippingPolygon->items, 0, 2);
    }
    makeClockwise(self->clippingPolygon);
    snShortArray* triangles = snTriangulator_triangulate(self->triangulator, self->clippingPolygon);
    self->clippingPolygons = snTriangulator_decompose(self->triangulator, self->clippingPolygon, triangles);
    for (int i = 0; i < self->clippingPolygons->size; ++i) {
        snFloatArray* polygon = self->clippingPolygons->items[i];
        // clipTriangle needs both: clockwise order for its side test, and the first point repeated
        // so that the last edge can be read like the others. A part with four corners ends up with
        // 10 values.
        makeClockwise(polygon);
        addPoint(polygon, polygon->items[0], polygon->items[1]);
    }
    return self->clippingPolygons->size;
}

// An attachment whose endSlot is null matches no slot that has data, so its clip runs on until
// snSkeletonClipping_clipEnd2.
void snSkeletonClipping_clipEnd(snSkeletonClipping* self, snSlot* slot)
{
    if (self->clipAttachment != nullptr && self->clipAttachment->endSlot == slot->data)
        snSkeletonClipping_clipEnd2(self);
}

// With clippingPolygons null, a later clipTriangles gives empty results. The result arrays are
// emptied too, so a caller has to use them before it ends the clip.
void snSkeletonClipping_clipEnd2(snSkeletonClipping* self)
{
    if (self->clipAttachment == nullptr)
        return;
    self->clipAttachment = nullptr;
    self->clippingPolygons = nullptr;
    snFloatArray_clear(self->clippedVertices);
    snFloatArray_clear(self->clippedUVs);
    snUnsignedShortArray_clear(self->clippedTriangles);
    snFloatArray_clear(self->clippingPolygon);
}

bool snSkeletonClipping_isClipping(const snSkeletonClipping* self)
{
    return self->clipAttachment != nullptr;
}

// uvs must be as long as vertices, since only verticesLength is checked. index counts the vertices
// written so far and is the base for the indices of the next piece. One or two indices left over
// at the end of triangles are ignored.
void snSkeletonClipping_clipTriangles(snSkeletonClipping* self, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride)
{
    snFloatArray* clipOutput = self->clipOutput;
    snFloatArray* clippedVertices = self->clippedVertices;
    snFloatArray* clippedUVs = self->clippedUVs;
    snUnsignedShortArray* clippedTriangles = self->clippedTriangles;
    snFloatArray_clear(clippedVertices);
    snFloatArray_clear(clippedUVs);
    snUnsignedShortArray_clear(clippedTriangles);
    if (self->clippingPolygons == nullptr || stride < 2)
        return;
    snFloatArray** polygons = self->clippingPolygons->items;
    const int polygonsCount = self->clippingPolygons->size;

    int index = 0;
    for (int i = 0; i + 2 < trianglesLength; i += 3) {
        const int offset1 = triangles[i] * stride;
        const int offset2 = triangles[i + 1] * stride;
        const int offset3 = triangles[i + 2] * stride;
        // With a stride of 5, index 3 reads values 15 and 16, so verticesLength must be at least
        // 17.
        if (offset1 + 1 >= verticesLength || offset2 + 1 >= verticesLength || offset3 + 1 >= verticesLength) {
            gx::log("snSkeletonClipping_clipTriangles: triangle %d points past the %d vertex values", i / 3,
                    verticesLength);
            continue;
        }
        const float x1 = vertices[offset1], y1 = vertices[offset1 + 1];
        const float u1 = uvs[offset1], v1 = uvs[offset1 + 1];
        const float x2 = vertices[offset2], y2 = vertices[offset2 + 1];
        const float u2 = uvs[offset2], v2 = uvs[offset2 + 1];
        const float x3 = vertices[offset3], y3 = vertices[offset3 + 1];
        const float u3 = uvs[offset3], v3 = uvs[offset3 + 1];

        for (int p = 0; p < polygonsCount; ++p) {
            int s = clippedVertices->size;
            if (clipTriangle(x1, y1, x2, y2, x3, y3, polygons[p], clipOutput, self->scratch)) {
                const int clipOutputLength = clipOutput->size;
                if (clipOutputLength == 0)
                    continue;
                const int clipOutputCount = clipOutputLength >> 1;
                // 65536 vertices reach index 65535, the largest that 16 bits hold. From index
                // 65530 a piece of six points still fits, while one of seven ends the run.
                if (index + clipOutputCount > kMaxRunVertices) {
                    gx::log("snSkeletonClipping_clipTriangles: more than %d clipped vertices, the rest is dropped",
                            kMaxRunVertices);
                    return;
                }
                // Barycentric weights of each new point carry the texture coordinates over.
                const float d0 = y2 - y3, d1 = x3 - x2, d2 = x1 - x3, d4 = y3 - y1;
                // One over twice the triangle's signed area. At the first corner a comes to 1 and
                // b and c to 0, which gives back that corner's own texture coordinates.
                const float d = 1 / (d0 * d2 + d1 * (y1 - y3));
                snFloatArray_setSize(clippedVertices, s + clipOutputLength);
                snFloatArray_setSize(clippedUVs, s + clipOutputLength);
                // Indices are added only after both arrays have grown, so none refers to a tail
                // left unfilled here.
                if (clippedVertices->size != s + clipOutputLength || clippedUVs->size != s + clipOutputLength)
                    return;
                float* clippedVerticesItems = clippedVertices->items;
                float* clippedUVsItems = clippedUVs->items;
                const float* clipOutputItems = clipOutput->items;
                for (int ii = 0; ii < clipOutputLength; ii += 2) {
                    const float x = clipOutputItems[ii], y = clipOutputItems[ii + 1];
                    clippedVerticesItems[s] = x;
                    clippedVerticesItems[s + 1] = y;
                    const float c0 = x - x3, c1 = y - y3;
                    const float a = (d0 * c0 + d1 * c1) * d;
                    const float b = (d4 * c0 + d2 * c1) * d;
                    const float c = 1 - a - b;
                    clippedUVsItems[s] = u1 * a + u2 * b + u3 * c;
                    clippedUVsItems[s + 1] = v1 * a + v2 * b + v3 * c;
                    s += 2;
                }
                // The piece is convex, so a fan from its first point covers it: five points give
                // (0,1,2), (0,2,3) and (0,3,4), each raised by index.
                for (int k = 1; k + 1 < clipOutputCount; ++k) {
                    snUnsignedShortArray_add(clippedTriangles, static_cast<unsigned short>(index));
                    snUnsignedShortArray_add(clippedTriangles, static_cast<unsigned short>(index + k));
                    snUnsignedShortArray_add(clippedTriangles, static_cast<unsigned short>(index + k + 1));
                }
                index += clipOutputCount;
                continue;
            }

            // Wholly inside this part: kept as it is, and not tried against the others.
            if (index + 3 > kMaxRunVertices) {
                gx::log("snSkeletonClipping_clipTriangles: more than %d clipped vertices, the rest is dropped",
                        kMaxRunVertices);
                return;
            }
            addPoint(clippedVertices, x1, y1);
            addPoint(clippedVertices, x2, y2);
            addPoint(clippedVertices, x3, y3);
            addPoint(clippedUVs, u1, v1);
            addPoint(clippedUVs, u2, v2);
            addPoint(clippedUVs, u3, v3);
            snUnsignedShortArray_add(clippedTriangles, static_cast<unsigned short>(index));
            snUnsignedShortArray_add(clippedTriangles, static_cast<unsigned short>(index + 1));
            snUnsignedShortArray_add(clippedTriangles, static_cast<unsigned short>(index + 2));
            index += 3;
            break;
        }
    }
}
