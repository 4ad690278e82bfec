#pragma once
// snBone: one bone of a posed skeleton, with its local, applied and world transforms.

struct snBoneData;
struct snSkeleton;

/** Angles in degrees. */
struct snBone {
    snBoneData* data; // not owned
    snSkeleton* skeleton;
    snBone* parent; // null for the root
    int childrenCount;
    snBone** children; // owned array, in bone order

    // The local pose that animations write.
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
    // The values last used for the world transform.
    float ax, ay, arotation, ascaleX, ascaleY, ashearX, ashearY;
    int appliedValid; // boolean: the applied pose matches the world transform

    // The world transform: the 2 × 2 matrix a b / c d and the translation.
    float a, b, worldX;
    float c, d, worldY;

    int sorted; // boolean, used only while the skeleton builds its update order
};

/** A bone in its setup pose, with an identity matrix. */
snBone* snBone_create(snBoneData* data, snSkeleton* skeleton, snBone* parent);
/** Frees the children array and the record; null is ignored. */
void snBone_dispose(snBone* self);
void snBone_setToSetupPose(snBone* self);
/** The world transform from the local pose. */
void snBone_updateWorldTransform(snBone* self);
/** The world transform from the given values, which become the applied pose. */
void snBone_updateWorldTransformWith(snBone* self, float x, float y, float rotation, float scaleX, float scaleY,
                                     float shearX, float shearY);
/** Recomputes the applied pose from the world transform: the pose (with shearX 0) that gives it back. */
void snBone_updateAppliedTransform(snBone* self);
void snBone_localToWorld(const snBone* self, float localX, float localY, float* outWorldX, float* outWorldY);
float snBone_getWorldRotationX(const snBone* self);
float snBone_getWorldRotationY(const snBone* self);
float snBone_getWorldScaleX(const snBone* self);
float snBone_getWorldScaleY(const snBone* self);
