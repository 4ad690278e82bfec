#pragma once
// snIkConstraint: a posed inverse-kinematics constraint, bending one or two bones toward a target bone.

struct snBone;
struct snIkConstraintData;
struct snSkeleton;

struct snIkConstraint {
    snIkConstraintData* data; // not owned
    int bonesCount;
    snBone** bones; // owned array, in the data's order
    snBone* target;
    int bendDirection; // +1 or -1
    float mix;
};

/** Copies bend direction and mix from the data and finds the bones and the target by name in the skeleton. */
snIkConstraint* snIkConstraint_create(snIkConstraintData* data, const snSkeleton* skeleton);
/** Frees the bones array and the record; null is ignored. */
void snIkConstraint_dispose(snIkConstraint* self);
/** Poses the constrained bones toward the target; the skeleton calls it in its update order. */
void snIkConstraint_apply(snIkConstraint* self);
