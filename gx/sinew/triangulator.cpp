/*
 * Cuts a polygon into triangles by removing one ear at a time from a ring of point indices, then
 * joins triangles into larger convex polygons. Triangulating comes first, and its index list is
 * the natural input for decomposing, whose fan merge relies on the order in which the triangles
 * were written. Working arrays are kept in the triangulator between calls. Polygons and their
 * index lists travel in pairs between the result lists and the pools, so a result is valid until
 * the next decompose.
 */
#include "gx/sinew/triangulator.h"

#include "gx/sinew/array.h"
#include "gx/sinew/internal/memory.h"

namespace {

// Polygons index their points with 16-bit values (times 2 in the convex index lists).
constexpr int kMaxPoints = 16383;

// Tests the sign of twice the triangle's area. Points running clockwise with y up give a positive
// value: (0,0), (0,1), (1,0) gives 1, and the reverse order gives -1. Points on one line give 0
// and count as positive.
bool positiveArea(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y)
{
    return p1x * (p3y - p2y) + p2x * (p1y - p3y) + p3x * (p2y - p1y) >= 0;
}

// Same sign convention as positiveArea: 1 for clockwise with y up, -1 for the other way. Points on
// one line return 1, so they can extend a clockwise fan but not a counterclockwise one.
int winding(float p1x, float p1y, float p2x, float p2y, float p3x, float p3y)
{
    const float px = p2x - p1x;
    const float py = p2y - p1y;
    return p3x * py - p3y * px + px * p1y - p1x * py >= 0 ? 1 : -1;
}

// Looks at the corner at ring position index, not at point number index; the neighbours are those
// still in the ring. A straight corner is not concave.
bool isConcave(int index, int vertexCount, const float* vertices, const short* indices)
{
    // Adding vertexCount keeps the operand from going negative at index 0, where the previous
    // position is the last one. The shift turns a point number into the offset of its x: point 5
    // has its floats at 10 and 11.
    const int previous = indices[(vertexCount + index - 1) % vertexCount] << 1;
    const int current = indices[index] << 1;
    const int next = indices[(index + 1) % vertexCount] << 1;
    return !positiveArea(vertices[previous], vertices[previous + 1], vertices[current], vertices[current + 1],
                         vertices[next], vertices[next + 1]);
}

// A recycled array still holds its old points, so callers clear it before use.
snFloatArray* obtainPolygon(snTriangulator* self)
{
    snFloatArray* polygon = snArrayFloatArray_pop(self->polygonPool);
    return polygon != nullptr ? polygon : snFloatArray_create(16);
}

// Like obtainPolygon, may hand out an array with old contents.
snShortArray* obtainIndices(snTriangulator* self)
{
    snShortArray* indices = snArrayShortArray_pop(self->polygonIndicesPool);
    return indices != nullptr ? indices : snShortArray_create(16);
}

void addPoint(snFloatArray* polygon, float x, float y)
{
    snFloatArray_add(polygon, x);
    snFloatArray_add(polygon, y);
}

/** Files a finished polygon with its indices in the result, or hands an empty one back to the pools. */
void closePolygon(snTriangulator* self, snFloatArray* polygon, snShortArray* indices)
{
    // Both arrays go to matching lists in the same step, because a polygon and its indices are
    // paired by position in the result.
    if (polygon->size > 0) {
        snArrayFloatArray_add(self->convexPolygons, polygon);
        snArrayShortArray_add(self->convexPolygonsIndices, indices);
    } else {
        snArrayFloatArray_add(self->polygonPool, polygon);
        snArrayShortArray_add(self->polygonIndicesPool, indices);
    }
}

void disposeAll(snArrayFloatArray* list)
{
    // The list holds pointers, so the arrays behind them are freed before the list itself.
    for (int i = 0; i < list->size; ++i)
        snFloatArray_dispose(list->items[i]);
    snArrayFloatArray_dispose(list);
}

void disposeAll(snArrayShortArray* list)
{
    for (int i = 0; i < list->size; ++i)
        snShortArray_dispose(list->items[i]);
    snArrayShortArray_dispose(list);
}

} // namespace

snTriangulator* snTriangulator_create()
{
    auto* self = sinew::detail::allocZeroed<snTriangulator>();
    // Zeroed fields let dispose run on a half-built triangulator, where a list that could not be
    // created is still null.
    if (self == nullptr)
        return nullptr;
    self->convexPolygons = snArrayFloatArray_create(16);
    self->convexPolygonsIndices = snArrayShortArray_create(16);
    self->indicesArray = snShortArray_create(128);
    self->isConcaveArray = snIntArray_create(128);
    self->triangles = snShortArray_create(128);
    self->polygonPool = snArrayFloatArray_create(16);
    self->polygonIndicesPool = snArrayShortArray_create(128);
    if (self->convexPolygons == nullptr || self->convexPolygonsIndices == nullptr || self->indicesArray == nullptr ||
        self->isConcaveArray == nullptr || self->triangles == nullptr || self->polygonPool == nullptr ||
        self->polygonIndicesPool == nullptr) {
        snTriangulator_dispose(self);
        return nullptr;
    }
    return self;
}

void snTriangulator_dispose(snTriangulator* self)
{
    if (self == nullptr)
        return;
    // disposeAll reads the list's size, hence the null checks. A polygon sits either in the
    // results or in the pool, not in both, so nothing is freed twice.
    if (self->convexPolygons != nullptr)
        disposeAll(self->convexPolygons);
    if (self->convexPolygonsIndices != nullptr)
        disposeAll(self->convexPolygonsIndices);
    if (self->polygonPool != nullptr)
        disposeAll(self->polygonPool);
    if (self->polygonIndicesPool != nullptr)
        disposeAll(self->polygonIndicesPool);
    snShortArray_dispose(self->indicesArray);
    snIntArray_dispose(self->isConcaveArray);
    snShortArray_dispose(self->triangles);
    _snFree(self);
}

snShortArray* snTriangulator_triangulate(snTriangulator* self, snFloatArray* verticesArray)
{
    const float* vertices = verticesArray->items;
    // Two floats make a point; an odd float at the end is ignored.
    int vertexCount = verticesArray->size >> 1;
    snShortArray_clear(self->triangles);
    // Too large a polygon is treated as empty and yields no triangles. At the limit, the highest
    // point 16382 doubled is 32764, which still fits a short.
    if (vertexCount > kMaxPoints)
        vertexCount = 0;

    snShortArray* indicesArray = self->indicesArray;
    snShortArray_setSize(indicesArray, vertexCount);
    snIntArray* isConcaveArray = snIntArray_setSize(self->isConcaveArray, vertexCount);
    // If either array did not reach the wanted size, the triangle list is returned empty instead
    // of writing past the end.
    if (indicesArray->size != vertexCount || isConcaveArray->size != vertexCount)
        return self->triangles;
    // The ring starts as all points in order. It must be filled before the concave flags are
    // computed, as isConcave finds its neighbours through it. This pointer and concave are held
    // through the whole clipping loop, which relies on removeAt working in place.
    short* indices = indicesArray->items;
    for (int i = 0; i < vertexCount; ++i)
        indices[i] = static_cast<short>(i);
    int* concave = isConcaveArray->items;
    for (int i = 0; i < vertexCount; ++i)
        concave[i] = isConcave(i, vertexCount, vertices, indices);

    snShortArray* triangles = self->triangles;
    // A ring of n points gives n - 2 triangles. The room reserved is four shorts for each, more
    // than the three needed: 6 points give 4 triangles, 12 indices and room for 16.
    snShortArray_ensureCapacity(triangles, (vertexCount > 2 ? vertexCount - 2 : 0) << 2);

    // Each pass cuts one point off the ring and writes one triangle, until three points remain.
    while (vertexCount > 3) {
        // Find an ear: a convex point whose triangle holds no concave point.
        int previous = vertexCount - 1;
        int i = 0;
        int next = 1;
        for (;;) {
            bool ear = false;
            if (!concave[i]) {
                const int p1 = indices[previous] << 1;
                const int p2 = indices[i] << 1;
                const int p3 = indices[next] << 1;
                const float p1x = vertices[p1], p1y = vertices[p1 + 1];
                const float p2x = vertices[p2], p2y = vertices[p2 + 1];
                const float p3x = vertices[p3], p3y = vertices[p3 + 1];
                ear = true;
                // Walks the ring from the point after next round to the one before previous,
                // leaving out the triangle's own corners. Checking concave points is enough: in a
                // simple polygon, a triangle that holds any other point holds a concave one.
                for (int ii = (next + 1) % vertexCount; ii != previous; ii = (ii + 1) % vertexCount) {
                    if (!concave[ii])
                        continue;
                    const int v = indices[ii] << 1;
                    const float vx = vertices[v], vy = vertices[v + 1];
                    // The point is inside when it lies on the inner side of all three edges; one
                    // on the border counts as inside and blocks the ear. For corners (0,0), (0,4),
                    // (4,0), point (1,1) gives 4, 4 and 8 and is inside, while (3,3) gives -8 at
                    // the last edge and is outside.
                    if (positiveArea(p3x, p3y, p1x, p1y, vx, vy) && positiveArea(p1x, p1y, p2x, p2y, vx, vy) &&
                        positiveArea(p2x, p2y, p3x, p3y, vx, vy)) {
                        ear = false;
                        break;
                    }
                }
            }
            if (ear)
                break;
            // The walk back stops at position 0 even if that point is concave, so every pass cuts
            // something and the outer loop ends for self-crossing rings too.
            if (next == 0) {
                // The whole ring was walked without an ear: take the last convex point before it.
                while (concave[i] && i > 0)
                    --i;
                break;
            }
            previous = i;
            i = next;
            next = (next + 1) % vertexCount;
        }

        // Written before the removal below, which shifts the positions. The previous point goes
        // first, so successive cuts behind the same point share their first index and can form a
        // fan.
        snShortArray_add(triangles, indices[(vertexCount + i - 1) % vertexCount]);
        snShortArray_add(triangles, indices[i]);
        snShortArray_add(triangles, indices[(i + 1) % vertexCount]);
        // Ring and flags lose the same position so that they stay aligned.
        snShortArray_removeAt(indicesArray, i);
        snIntArray_removeAt(isConcaveArray, i);
        --vertexCount;

        // Only the two neighbours of the cut point have a changed corner. The next point has slid
        // into position i, or is at 0 if the last one was cut: cutting position 4 of 5 leaves 3
        // and 0 to update, cutting position 1 leaves 0 and 1.
        const int previousIndex = (vertexCount + i - 1) % vertexCount;
        const int nextIndex = i == vertexCount ? 0 : i;
        concave[previousIndex] = isConcave(previousIndex, vertexCount, vertices, indices);
        concave[nextIndex] = isConcave(nextIndex, vertexCount, vertices, indices);
    }

    // The same order as a cut at position 0. A clockwise square 0, 1, 2, 3 gives (3,0,1) and then
    // (3,1,2).
    if (vertexCount == 3) {
        snShortArray_add(triangles, indices[2]);
        snShortArray_add(triangles, indices[0]);
        snShortArray_add(triangles, indices[1]);
    }
    return triangles;
}

snArrayFloatArray* snTriangulator_decompose(snTriangulator* self, snFloatArray* verticesArray,
                                           snShortArray* triangles)
{
    const float* vertices = verticesArray->items;
    snArrayFloatArray* convexPolygons = self->convexPolygons;
    snArrayShortArray* convexPolygonsIndices = self->convexPolygonsIndices;
    // The previous call's polygons are recycled here, so a caller still holding them will see them
    // overwritten.
    for (int i = 0; i < convexPolygons->size; ++i)
        snArrayFloatArray_add(self->polygonPool, convexPolygons->items[i]);
    snArrayFloatArray_clear(convexPolygons);
    for (int i = 0; i < convexPolygonsIndices->size; ++i)
        snArrayShortArray_add(self->polygonIndicesPool, convexPolygonsIndices->items[i]);
    snArrayShortArray_clear(convexPolygonsIndices);

    // This first pair stays empty and goes back to the pools when the first triangle opens a
    // polygon, or after the loop if there are no triangles.
    snShortArray* polygonIndices = obtainIndices(self);
    snShortArray_clear(polygonIndices);
    snFloatArray* polygon = obtainPolygon(self);
    snFloatArray_clear(polygon);

    // Merge triangles that share their first point into fans while the winding stays the same.
    int fanBaseIndex = -1;
    int lastWinding = 0;
    const short* tris = triangles->items;
    for (int i = 0; i + 2 < triangles->size; i += 3) {
        const int t1 = tris[i] << 1, t2 = tris[i + 1] << 1, t3 = tris[i + 2] << 1;
        const float x1 = vertices[t1], y1 = vertices[t1 + 1];
        const float x2 = vertices[t2], y2 = vertices[t2 + 1];
        const float x3 = vertices[t3], y3 = vertices[t3 + 1];

        bool merged = false;
        // Just the third point needs adding: in triangulate's order, a triangle with the same
        // first point as the one before it has that one's last point as its second. The square's
        // (3,0,1) and (3,1,2) become 3, 0, 1, 2.
        if (fanBaseIndex == t1) {
            const float* p = polygon->items;
            const int o = polygon->size - 4;
            // Adding a point changes the corners at the old last point and at the first point;
            // both must keep turning the fan's way for the polygon to stay convex.
            const int winding1 = winding(p[o], p[o + 1], p[o + 2], p[o + 3], x3, y3);
            const int winding2 = winding(x3, y3, p[0], p[1], p[2], p[3]);
            if (winding1 == lastWinding && winding2 == lastWinding) {
                addPoint(polygon, x3, y3);
                snShortArray_add(polygonIndices, static_cast<short>(t3));
                merged = true;
            }
        }
        if (merged)
            continue;

        // The triangle does not extend the open polygon, so that one is filed and the triangle
        // starts a new one.
        closePolygon(self, polygon, polygonIndices);
        polygon = obtainPolygon(self);
        snFloatArray_clear(polygon);
        addPoint(polygon, x1, y1);
        addPoint(polygon, x2, y2);
        addPoint(polygon, x3, y3);
        polygonIndices = obtainIndices(self);
        snShortArray_clear(polygonIndices);
        snShortArray_add(polygonIndices, static_cast<short>(t1));
        snShortArray_add(polygonIndices, static_cast<short>(t2));
        snShortArray_add(polygonIndices, static_cast<short>(t3));
        lastWinding = winding(x1, y1, x2, y2, x3, y3);
        fanBaseIndex = t1;
    }
    closePolygon(self, polygon, polygonIndices);

    // Go through the list of polygons and try to merge the remaining triangles with the found triangle fans.
    const int n = convexPolygons->size;
    for (int i = 0; i < n; ++i) {
        snShortArray* indices = convexPolygonsIndices->items[i];
        if (indices->size == 0)
            continue;
        // The edge from the last point back to the first closes the polygon; a triangle lying on
        // that edge can be joined by appending its third point.
        const int firstIndex = indices->items[0];
        const int lastIndex = indices->items[indices->size - 1];
        snFloatArray* current = convexPolygons->items[i];
        const int o = current->size - 4;
        float prevPrevX = current->items[o], prevPrevY = current->items[o + 1];
        float prevX = current->items[o + 2], prevY = current->items[o + 3];
        const float firstX = current->items[0], firstY = current->items[1];
        const float secondX = current->items[2], secondY = current->items[3];
        const int currentWinding = winding(prevPrevX, prevPrevY, prevX, prevY, firstX, firstY);

        for (int ii = 0; ii < n; ++ii) {
            if (ii == i)
                continue;
            snShortArray* otherIndices = convexPolygonsIndices->items[ii];
            // Takes single triangles; polygons emptied by an earlier merge have size 0 and drop
            // out here too.
            if (otherIndices->size != 3)
                continue;
            if (otherIndices->items[0] != firstIndex || otherIndices->items[1] != lastIndex)
                continue;
            const int otherLastIndex = otherIndices->items[2];
            snFloatArray* other = convexPolygons->items[ii];
            const float x3 = other->items[other->size - 2], y3 = other->items[other->size - 1];
            const int winding1 = winding(prevPrevX, prevPrevY, prevX, prevY, x3, y3);
            const int winding2 = winding(x3, y3, firstX, firstY, secondX, secondY);
            if (winding1 != currentWinding || winding2 != currentWinding)
                continue;
            // Emptied but left in the list, so that n and the positions used by both loops stay
            // valid. The third point and its index were read beforehand.
            snFloatArray_clear(other);
            snShortArray_clear(otherIndices);
            addPoint(current, x3, y3);
            snShortArray_add(indices, static_cast<short>(otherLastIndex));
            prevPrevX = prevX;
            prevPrevY = prevY;
            prevX = x3;
            prevY = y3;
            ii = -1; // scan over from the first polygon
        }
    }

    // Hand the emptied polygons back to the pools.
    for (int i = convexPolygons->size - 1; i >= 0; --i) {
        // Going from the end, a removal shifts only entries already checked. The index list is
        // removed at the same position to keep the pairs matched.
        snFloatArray* polygonAt = convexPolygons->items[i];
        if (polygonAt->size != 0)
            continue;
        snArrayFloatArray_removeAt(convexPolygons, i);
        snArrayFloatArray_add(self->polygonPool, polygonAt);
        snShortArray* indicesAt = convexPolygonsIndices->items[i];
        snArrayShortArray_removeAt(convexPolygonsIndices, i);
        snArrayShortArray_add(self->polygonIndicesPool, indicesAt);
    }
    return convexPolygons;
}
