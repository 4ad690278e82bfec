#pragma once
// snTransformConstraintData: the setup of a constraint pulling bones toward a target's rotation, position, scale
// and shear.

struct snBoneData;

struct snTransformConstraintData {
    char* name;
    int order;
    int bonesCount;
    snBoneData** bones; // owned array; the bone data are not owned
    snBoneData* target;
    float rotateMix, translateMix, scaleMix, shearMix;
    float offsetRotation, offsetX, offsetY, offsetScaleX, offsetScaleY, offsetShearY;
    int relative; // boolean
    int local;    // boolean
};

/** Everything 0 but the copied name: the readers set every field. */
snTransformConstraintData* snTransformConstraintData_create(const char* name);
/** Frees the name, the bones array and the record; null is ignored. */
void snTransformConstraintData_dispose(snTransformConstraintData* self);
