#include "gx/sinew/path_constraint.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/internal/constraint_math.h"
#include "gx/sinew/internal/constraint_records.h"
#include "gx/sinew/internal/math.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/slot_data.h"

#include <cmath>

using sinew::detail::kDegRad;
using sinew::detail::rotateWorld;
using sinew::detail::wrapRadians;

namespace {

// The curve whose world vertices are in the scratch buffer, besides a curve index.
constexpr int kNoCurve = -1;
constexpr int kBeforeStart = -2;
constexpr int kAfterEnd = -3;

/** Gives a scratch buffer room for needed floats, reallocating only when the count changes. */
float* sizeBuffer(float*& items, int& count, int needed)
{
    if (items != nullptr && count == needed)
        return items;
    _snFree(items);
    items = sinew::detail::allocArray<float>(needed > 0 ? needed : 1);
    count = items != nullptr ? needed : 0;
    return items;
}

/** Number of path points; an open path has one curve fewer than points, a closed one as many. */
int pointCount(const snPathAttachment* path)
{
    return path->super.worldVerticesLength / 6;
}

/** Whether the path has a curve to follow, and the lengths its measure needs. */
bool isUsable(const snPathAttachment* path)
{
    const int points = pointCount(path);
    const int curves = path->closed ? points : points - 1;
    if (curves <= 0)
        return false;
    return path->constantSpeed || (path->lengths != nullptr && path->lengthsLength >= points);
}

/** A point before the start, on the line through the first point and its outgoing control point. */
void addBeforePosition(float p, const float* line, float* out, int o)
{
    const float x1 = line[0], y1 = line[1];
    const float r = std::atan2(line[3] - y1, line[2] - x1);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

/** A point beyond the end, on the line through the last point's incoming control point and the point. */
void addAfterPosition(float p, const float* line, float* out, int o)
{
    const float x1 = line[2], y1 = line[3];
    const float r = std::atan2(y1 - line[1], x1 - line[0]);
    out[o] = x1 + p * std::cos(r);
    out[o + 1] = y1 + p * std::sin(r);
    out[o + 2] = r;
}

/** The point at parameter t of the cubic curve c (8 floats: start, two control points, end), with its tangent. */
void addCurvePosition(float t, const float* c, float* out, int o, bool tangent)
{
    if (t == 0.0f || std::isnan(t))
        t = 0.0001f;
    const float tt = t * t, ttt = tt * t, u = 1.0f - t, uu = u * u, uuu = uu * u;
    const float ut = u * t, ut3 = ut * 3.0f, uut3 = u * ut3, utt3 = ut3 * t;
    const float x = c[0] * uuu + c[2] * uut3 + c[4] * utt3 + c[6] * ttt;
    const float y = c[1] * uuu + c[3] * uut3 + c[5] * utt3 + c[7] * ttt;
    out[o] = x;
    out[o + 1] = y;
    if (tangent) {
        out[o + 2] = std::atan2(y - (c[1] * uu + c[3] * ut * 2.0f + c[5] * tt),
                                x - (c[0] * uu + c[2] * ut * 2.0f + c[4] * tt));
    }
}

/**
 * The first span at or after span whose end is at or beyond p, never past last; spans only move forward along a
 * run of points. Returns p as a fraction of that span (ends holds the cumulative span ends).
 */
float locate(const float* ends, int last, float p, int& span)
{
    while (span < last && p > ends[span])
        ++span;
    if (span == 0)
        return p / ends[0];
    const float previous = ends[span - 1];
    return (p - previous) / (ends[span] - previous);
}

/**
 * Measures the cubic curve c (start, two control points, end) in `steps` equal steps of its parameter by forward
 * differences, from `length` on: out receives the running length after each step. The factors are 3/n², 6/n³ and
 * 3/n for n steps.
 */
void measureCurve(const float* c, int steps, float second, float third, float first, float length, float* out)
{
    const float x1 = c[0], y1 = c[1], cx1 = c[2], cy1 = c[3], cx2 = c[4], cy2 = c[5], x2 = c[6], y2 = c[7];
    const float tmpx = (x1 - cx1 * 2.0f + cx2) * second, tmpy = (y1 - cy1 * 2.0f + cy2) * second;
    const float dddfx = ((cx1 - cx2) * 3.0f - x1 + x2) * third;
    const float dddfy = ((cy1 - cy2) * 3.0f - y1 + y2) * third;
    float ddfx = tmpx * 2.0f + dddfx, ddfy = tmpy * 2.0f + dddfy;
    float dfx = (cx1 - x1) * first + tmpx + dddfx * 0.16666667f;
    float dfy = (cy1 - y1) * first + tmpy + dddfy * 0.16666667f;
    length += std::sqrt(dfx * dfx + dfy * dfy);
    out[0] = length;
    for (int k = 1; k < steps - 2; ++k) {
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        length += std::sqrt(dfx * dfx + dfy * dfy);
        out[k] = length;
    }
    dfx += ddfx;
    dfy += ddfy;
    length += std::sqrt(dfx * dfx + dfy * dfy);
    out[steps - 2] = length;
    dfx += ddfx + dddfx;
    dfy += ddfy + dddfy;
    length += std::sqrt(dfx * dfx + dfy * dfy);
    out[steps - 1] = length;
}

/** Adds a curve's length, measured in 4 steps, to pathLength. */
float curveLength(const float* c, float pathLength)
{
    float lengths[4];
    measureCurve(c, 4, 0.1875f, 0.09375f, 0.75f, pathLength, lengths);
    return lengths[3];
}

/** Samples a curve's running length at 10 steps into segments; returns the whole length. */
float sampleSegments(const float* c, float* segments)
{
    measureCurve(c, 10, 0.03f, 0.006f, 0.3f, 0.0f, segments);
    return segments[9];
}

/**
 * The position the spaces start from; percent modes become lengths along the path (the spaces in place). The
 * constraint's own position is left as it is.
 */
float startPosition(snPathConstraint* self, int spacesCount, bool percentPosition, bool percentSpacing,
                    float pathLength)
{
    if (percentSpacing) {
        for (int i = 1; i < spacesCount; ++i)
            self->spaces[i] *= pathLength;
    }
    return percentPosition ? self->position * pathLength : self->position;
}

/** Where a point falls: on the path, or on the line its first or last segment continues along (open paths). */
enum class Where { kOnPath, kBeforeStart, kAfterEnd };

/**
 * Places the point at position p: a closed path takes it round (negative positions count from its end) and starts
 * its curve search over; past the end, p becomes the distance beyond it.
 */
Where place(float& p, bool closed, float pathLength, int& curve)
{
    if (closed) {
        p = std::fmod(p, pathLength);
        if (p < 0.0f)
            p += pathLength;
        curve = 0;
        return Where::kOnPath;
    }
    if (p < 0.0f)
        return Where::kBeforeStart;
    if (p > pathLength) {
        p -= pathLength;
        return Where::kAfterEnd;
    }
    return Where::kOnPath;
}

/** Positions measured by the curves' parameters, with the lengths the path stores. */
void positionsByParameter(snPathConstraint* self, const snPathAttachment* path, int spacesCount, bool tangents,
                          bool percentPosition, bool percentSpacing, float* out)
{
    const snVertexAttachment* vertices = &path->super;
    const snSlot* target = self->target;
    const bool closed = path->closed != 0;
    const int verticesLength = vertices->worldVerticesLength;
    const int curveCount = pointCount(path) - (closed ? 1 : 2); // the last curve's index
    const float* lengths = path->lengths;
    const float pathLength = lengths[curveCount];
    const float* spaces = self->spaces;
    float position = startPosition(self, spacesCount, percentPosition, percentSpacing, pathLength);
    float* world = sizeBuffer(self->world, self->worldCount, 8);
    if (world == nullptr)
        return;
    int previousCurve = kNoCurve;
    int curve = 0;
    for (int i = 0, o = 0; i < spacesCount; ++i, o += 3) {
        const float space = spaces[i];
        position += space;
        float p = position;
        const Where where = place(p, closed, pathLength, curve);
        if (where == Where::kBeforeStart) {
            if (previousCurve != kBeforeStart) {
                previousCurve = kBeforeStart;
                snVertexAttachment_computeWorldVertices(vertices, target, 2, 4, world, 0, 2);
            }
            addBeforePosition(p, world, out, o);
            continue;
        }
        if (where == Where::kAfterEnd) {
            if (previousCurve != kAfterEnd) {
                previousCurve = kAfterEnd;
                snVertexAttachment_computeWorldVertices(vertices, target, verticesLength - 6, 4, world, 0, 2);
            }
            addAfterPosition(p, world, out, o);
            continue;
        }
        p = locate(lengths, curveCount, p, curve);
        if (curve != previousCurve) {
            previousCurve = curve;
            if (closed && curve == curveCount) {
                // The closing curve runs from the last point back to the first.
                snVertexAttachment_computeWorldVertices(vertices, target, verticesLength - 4, 4, world, 0, 2);
                snVertexAttachment_computeWorldVertices(vertices, target, 0, 4, world, 4, 2);
            } else {
                snVertexAttachment_computeWorldVertices(vertices, target, curve * 6 + 2, 8, world, 0, 2);
            }
        }
        addCurvePosition(p, world, out, o, tangents || (i > 0 && space == 0.0f));
    }
}

/** Positions measured along the curves, whose lengths are computed from the posed path. */
void positionsBySpeed(snPathConstraint* self, const snPathAttachment* path, int spacesCount, bool tangents,
                      bool percentPosition, bool percentSpacing, float* out)
{
    const snVertexAttachment* vertices = &path->super;
    const snSlot* target = self->target;
    const bool closed = path->closed != 0;
    int verticesLength = vertices->worldVerticesLength;
    int curveCount = pointCount(path);
    float* world = nullptr;
    if (closed) {
        // The points from the first one on, then the first control point, then the first point again.
        verticesLength += 2;
        world = sizeBuffer(self->world, self->worldCount, verticesLength);
        if (world == nullptr)
            return;
        snVertexAttachment_computeWorldVertices(vertices, target, 2, verticesLength - 4, world, 0, 2);
        snVertexAttachment_computeWorldVertices(vertices, target, 0, 2, world, verticesLength - 4, 2);
        world[verticesLength - 2] = world[0];
        world[verticesLength - 1] = world[1];
    } else {
        --curveCount;
        verticesLength -= 4;
        world = sizeBuffer(self->world, self->worldCount, verticesLength);
        if (world == nullptr)
            return;
        snVertexAttachment_computeWorldVertices(vertices, target, 2, verticesLength, world, 0, 2);
    }

    float* curves = sizeBuffer(self->curves, self->curvesCount, curveCount);
    if (curves == nullptr)
        return;
    float pathLength = 0.0f;
    for (int i = 0; i < curveCount; ++i) {
        pathLength = curveLength(world + 6 * i, pathLength);
        curves[i] = pathLength;
    }
    const float* spaces = self->spaces;
    float position = startPosition(self, spacesCount, percentPosition, percentSpacing, pathLength);

    float* segments = self->segments;
    float length = 0.0f;
    int previousCurve = kNoCurve;
    int curve = 0;
    int segment = 0;
    for (int i = 0, o = 0; i < spacesCount; ++i, o += 3) {
        const float space = spaces[i];
        position += space;
        float p = position;
        const Where where = place(p, closed, pathLength, curve);
        if (where != Where::kOnPath) {
            if (where == Where::kBeforeStart)
                addBeforePosition(p, world, out, o);
            else
                addAfterPosition(p, world + verticesLength - 4, out, o);
            continue;
        }
        p = locate(curves, curveCount - 1, p, curve);
        if (curve != previousCurve) {
            previousCurve = curve;
            length = sampleSegments(world + curve * 6, segments);
            segment = 0;
        }
        p = locate(segments, 9, p * length, segment);
        p += static_cast<float>(segment);
        addCurvePosition(p * 0.1f, world + curve * 6, out, o, tangents || (i > 0 && space == 0.0f));
    }
}

} // namespace

snPathConstraint* snPathConstraint_create(snPathConstraintData* data, const snSkeleton* skeleton)
{
    auto* self = sinew::detail::createConstraint<snPathConstraint>(data, skeleton);
    if (self == nullptr)
        return nullptr;
    self->position = data->position;
    self->spacing = data->spacing;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    self->target = data->target != nullptr ? snSkeleton_findSlot(skeleton, data->target->name) : nullptr;
    return self;
}

void snPathConstraint_dispose(snPathConstraint* self)
{
    if (self == nullptr)
        return;
    _snFree(self->spaces);
    _snFree(self->positions);
    _snFree(self->world);
    _snFree(self->curves);
    _snFree(self->lengths);
    sinew::detail::disposeConstraint(self);
}

float* snPathConstraint_computeWorldPositions(snPathConstraint* self, snPathAttachment* path, int spacesCount,
                                              int tangents, int percentPosition, int percentSpacing)
{
    if (self->target == nullptr || !isUsable(path) || spacesCount < 1 || spacesCount > self->spacesCount)
        return nullptr;
    float* out = sizeBuffer(self->positions, self->positionsCount, spacesCount * 3 + 2);
    if (out == nullptr)
        return nullptr;
    if (path->constantSpeed)
        positionsBySpeed(self, path, spacesCount, tangents != 0, percentPosition != 0, percentSpacing != 0, out);
    else
        positionsByParameter(self, path, spacesCount, tangents != 0, percentPosition != 0, percentSpacing != 0, out);
    return out;
}

void snPathConstraint_apply(snPathConstraint* self)
{
    const float rotateMix = self->rotateMix;
    const float translateMix = self->translateMix;
    if (!(rotateMix > 0.0f || translateMix > 0.0f))
        return;
    const snSlot* slot = self->target;
    if (slot == nullptr || slot->attachment == nullptr || slot->attachment->type != SN_ATTACHMENT_PATH)
        return;
    auto* path = reinterpret_cast<snPathAttachment*>(slot->attachment);
    const int bonesCount = self->bonesCount;
    if (bonesCount == 0 || !isUsable(path))
        return;
    snBone** bones = self->bones;
    for (int i = 0; i < bonesCount; ++i) {
        if (bones[i] == nullptr)
            return;
    }

    const snPathConstraintData* data = self->data;
    const bool tangents = data->rotateMode == SN_ROTATE_MODE_TANGENT;
    const bool scale = data->rotateMode == SN_ROTATE_MODE_CHAIN_SCALE;
    const bool lengthSpacing = data->spacingMode == SN_SPACING_MODE_LENGTH;
    const int spacesCount = tangents ? bonesCount : bonesCount + 1;
    float* spaces = sizeBuffer(self->spaces, self->spacesCount, spacesCount);
    float* lengths = scale ? sizeBuffer(self->lengths, self->lengthsCount, bonesCount) : nullptr;
    if (spaces == nullptr || (scale && lengths == nullptr))
        return;
    spaces[0] = 0.0f;
    const float spacing = self->spacing;
    if (scale || lengthSpacing) {
        for (int i = 0; i < spacesCount - 1; ++i) {
            const snBone* bone = bones[i];
            const float setupLength = bone->data->length;
            if (setupLength < 0.00001f) {
                // A bone without length takes no room and later turns to the path's tangent where it ends.
                if (scale)
                    lengths[i] = 0.0f;
                spaces[i + 1] = 0.0f;
                continue;
            }
            const float x = setupLength * bone->a;
            const float y = setupLength * bone->c;
            const float length = std::sqrt(x * x + y * y);
            if (scale)
                lengths[i] = length;
            spaces[i + 1] = (lengthSpacing ? setupLength + spacing : spacing) * length / setupLength;
        }
    } else {
        for (int i = 1; i < spacesCount; ++i)
            spaces[i] = spacing;
    }

    const float* positions =
        snPathConstraint_computeWorldPositions(self, path, spacesCount, tangents,
                                               data->positionMode == SN_POSITION_MODE_PERCENT,
                                               data->spacingMode == SN_SPACING_MODE_PERCENT);
    if (positions == nullptr)
        return;
    float boneX = positions[0];
    float boneY = positions[1];
    float offsetRotation = data->offsetRotation;
    bool tip = false;
    if (offsetRotation == 0.0f) {
        tip = data->rotateMode == SN_ROTATE_MODE_CHAIN;
    } else {
        const snBone* p = slot->bone;
        offsetRotation *= p->a * p->d - p->b * p->c > 0.0f ? kDegRad : -kDegRad;
    }
    for (int i = 0, p = 3; i < bonesCount; ++i, p += 3) {
        snBone* bone = bones[i];
        bone->worldX += (boneX - bone->worldX) * translateMix;
        bone->worldY += (boneY - bone->worldY) * translateMix;
        const float x = positions[p];
        const float y = positions[p + 1];
        const float dx = x - boneX;
        const float dy = y - boneY;
        if (scale && lengths[i] != 0.0f) {
            const float s = (std::sqrt(dx * dx + dy * dy) / lengths[i] - 1.0f) * rotateMix + 1.0f;
            bone->a *= s;
            bone->c *= s;
        }
        boneX = x;
        boneY = y;
        if (rotateMix > 0.0f) {
            const float a = bone->a, c = bone->c;
            float r = 0.0f;
            if (tangents)
                r = positions[p - 1];
            else if (spaces[i + 1] == 0.0f)
                r = positions[p + 2];
            else
                r = std::atan2(dy, dx);
            r -= std::atan2(c, a);
            if (tip) {
                // The chain turns about each bone's tip: the next bone starts where this one now ends.
                const float cosine = std::cos(r);
                const float sine = std::sin(r);
                const float length = bone->data->length;
                boneX += (length * (cosine * a - sine * c) - dx) * rotateMix;
                boneY += (length * (sine * a + cosine * c) - dy) * rotateMix;
            } else {
                r += offsetRotation;
            }
            rotateWorld(bone, wrapRadians(r) * rotateMix);
        }
        bone->appliedValid = 0;
    }
}
