#pragma once
// snBoneData: one bone of a skeleton's setup pose.

/** How a bone takes its parent's world transform (the JSON keyword in brackets). */
enum snTransformMode {
    SN_TRANSFORMMODE_NORMAL,                    // "normal"
    SN_TRANSFORMMODE_ONLYTRANSLATION,           // "onlyTranslation"
    SN_TRANSFORMMODE_NOROTATIONORREFLECTION,    // "noRotationOrReflection"
    SN_TRANSFORMMODE_NOSCALE,                   // "noScale"
    SN_TRANSFORMMODE_NOSCALEORREFLECTION,       // "noScaleOrReflection"
};

/** Angles in degrees. A bone's index is its position in the skeleton data; parents come before children. */
struct snBoneData {
    int index;
    char* name;
    snBoneData* parent; // not owned; null for a root
    float length;
    float x, y;
    float rotation;
    float scaleX, scaleY;
    float shearX, shearY;
    snTransformMode transformMode;
};

/** Scale 1, normal mode, everything else 0; the name is copied. */
snBoneData* snBoneData_create(int index, const char* name, snBoneData* parent);
/** Frees the name and the record; null is ignored. */
void snBoneData_dispose(snBoneData* self);
