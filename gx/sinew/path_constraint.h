#pragma once
// snPathConstraint: a posed constraint laying a chain of bones along the path attachment of a target slot.

struct snBone;
struct snPathAttachment;
struct snPathConstraintData;
struct snSkeleton;
struct snSlot;

struct snPathConstraint {
    snPathConstraintData* data; // not owned
    int bonesCount;
    snBone** bones; // owned array, in the data's order
    snSlot* target;
    float position, spacing, rotateMix, translateMix;

    // Scratch buffers kept between frames, reallocated only when the count they need changes.
    int spacesCount;
    float* spaces;
    int positionsCount;
    float* positions;
    int worldCount;
    float* world;
    int curvesCount;
    float* curves;
    int lengthsCount;
    float* lengths;
    float segments[10];
};

/** Copies position, spacing and the mixes from the data; finds the bones and the target slot by name. */
snPathConstraint* snPathConstraint_create(snPathConstraintData* data, const snSkeleton* skeleton);
/** Frees the bones array, the scratch buffers and the record; null is ignored. */
void snPathConstraint_dispose(snPathConstraint* self);
/**
 * Lays the constrained bones along the path attachment the target slot shows, by position, spacing and rotate mode;
 * the skeleton calls it in its update order. Nothing happens without a path attachment, with both mixes at 0, or
 * for a path without a curve (or without the lengths a path that is not constant speed needs).
 */
void snPathConstraint_apply(snPathConstraint* self);
/**
 * The world points of the spacesCount spaces (already in the constraint's spaces buffer) along path: the
 * constraint's positions buffer of (x, y, angle) triples, the start point first. The angle is written where a
 * tangent is asked for (tangents, or a space of 0 after the first). Null for a path apply would refuse, or for more
 * spaces than the buffer holds.
 */
float* snPathConstraint_computeWorldPositions(snPathConstraint* self, snPathAttachment* path, int spacesCount,
                                              int tangents, int percentPosition, int percentSpacing);
