#pragma once
// snIkConstraintData: the setup of an inverse-kinematics constraint bending one or two bones toward a target.

struct snBoneData;

struct snIkConstraintData {
    char* name;
    int order; // the position in the skeleton's update order
    int bonesCount;
    snBoneData** bones; // owned array; the bone data are not owned
    snBoneData* target;
    int bendDirection; // 1 or -1
    float mix;
};

/** Bend direction 1 and mix 1, no bones; the name is copied. */
snIkConstraintData* snIkConstraintData_create(const char* name);
/** Frees the name, the bones array and the record; null is ignored. */
void snIkConstraintData_dispose(snIkConstraintData* self);
