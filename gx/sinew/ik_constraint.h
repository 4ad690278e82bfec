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
/** Poses one or two constrained bones toward the target (any other count does nothing); the skeleton calls it in
 *  its update order. */
void snIkConstraint_apply(snIkConstraint* self);
/**
 * Turns bone toward the world point by alpha (0 to 1). A root turns in the skeleton's placement (offset and flips);
 * a bone under a collapsed parent (determinant 0) keeps its pose.
 */
void snIkConstraint_apply1(snBone* bone, float targetX, float targetY, float alpha);
/**
 * Bends parent and child so that the child's tip reaches the world point (or comes as close as it can), by alpha.
 * bendDirection (+1 or -1) picks one of the two bends. A parent that is a root bends in the skeleton's placement;
 * under a collapsed grandparent the child only takes its local pose, as with alpha 0.
 */
void snIkConstraint_apply2(snBone* parent, snBone* child, float targetX, float targetY, int bendDirection,
                           float alpha);
