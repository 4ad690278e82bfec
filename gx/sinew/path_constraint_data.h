#pragma once
// snPathConstraintData: the setup of a constraint laying bones along the path attachment of a target slot.

struct snBoneData;
struct snSlotData;

enum snPositionMode {
    SN_POSITION_MODE_FIXED,   // "fixed"
    SN_POSITION_MODE_PERCENT, // "percent"
};

enum snSpacingMode {
    SN_SPACING_MODE_LENGTH,  // "length"
    SN_SPACING_MODE_FIXED,   // "fixed"
    SN_SPACING_MODE_PERCENT, // "percent"
};

enum snRotateMode {
    SN_ROTATE_MODE_TANGENT,     // "tangent"
    SN_ROTATE_MODE_CHAIN,       // "chain"
    SN_ROTATE_MODE_CHAIN_SCALE, // "chainScale"
};

struct snPathConstraintData {
    char* name;
    int order;
    int bonesCount;
    snBoneData** bones; // owned array; the bone data are not owned
    snSlotData* target; // the slot whose path attachment is followed
    snPositionMode positionMode;
    snSpacingMode spacingMode;
    snRotateMode rotateMode;
    float offsetRotation;
    float position, spacing;
    float rotateMix, translateMix;
};

/** Everything 0 but the copied name: the readers set every field. */
snPathConstraintData* snPathConstraintData_create(const char* name);
/** Frees the name, the bones array and the record; null is ignored. */
void snPathConstraintData_dispose(snPathConstraintData* self);
