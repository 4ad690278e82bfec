#pragma once
// snPathConstraint: a posed constraint laying a chain of bones along the path attachment of a target slot.

struct snBone;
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
/** Moves the constrained bones along the target's path; the skeleton calls it in its update order. */
void snPathConstraint_apply(snPathConstraint* self);
