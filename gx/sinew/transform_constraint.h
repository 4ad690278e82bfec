#pragma once
// snTransformConstraint: a posed constraint pulling bones toward a target bone's rotation, position, scale and
// shear.

struct snBone;
struct snSkeleton;
struct snTransformConstraintData;

struct snTransformConstraint {
    snTransformConstraintData* data; // not owned
    int bonesCount;
    snBone** bones; // owned array, in the data's order
    snBone* target;
    float rotateMix, translateMix, scaleMix, shearMix;
};

/** Copies the four mixes from the data and finds the bones and the target by name in the skeleton. */
snTransformConstraint* snTransformConstraint_create(snTransformConstraintData* data, const snSkeleton* skeleton);
/** Frees the bones array and the record; null is ignored. */
void snTransformConstraint_dispose(snTransformConstraint* self);
/**
 * Pulls the constrained bones toward the target's rotation, position, scale and shear by the four mixes, in world
 * or local space, absolutely or relative to their own pose; the skeleton calls it in its update order.
 */
void snTransformConstraint_apply(snTransformConstraint* self);
