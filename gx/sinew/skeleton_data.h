#pragma once
// snSkeletonData: the immutable setup of one skeleton, shared by every posed skeleton made from it.
//
// Reference-counted by hand on the main thread: nodes made from one cached file retain it, and the last dispose
// frees everything, the atlas and attachment loader it owns included.

struct snAnimation;
struct snAtlas;
struct snAttachmentLoader;
struct snBoneData;
struct snEventData;
struct snIkConstraintData;
struct snPathConstraintData;
struct snSkin;
struct snSlotData;
struct snTransformConstraintData;

struct snSkeletonDataNames;

struct snSkeletonData {
    char* version; // editor version, or null
    char* hash;    // content hash text, or null
    float width, height;

    int bonesCount;
    snBoneData** bones; // parents before children; position = bone index

    int slotsCount;
    snSlotData** slots; // setup draw order; position = slot index

    int skinsCount;
    snSkin** skins;
    snSkin* defaultSkin; // the skin named "default", also in skins

    int eventsCount;
    snEventData** events;

    int animationsCount;
    snAnimation** animations;

    int ikConstraintsCount;
    snIkConstraintData** ikConstraints;

    int transformConstraintsCount;
    snTransformConstraintData** transformConstraints;

    int pathConstraintsCount;
    snPathConstraintData** pathConstraints;

    int referenceCount;
    snAtlas* ownedAtlas;                       // disposed with the data, after the skins
    snAttachmentLoader* ownedAttachmentLoader; // disposed with the data, after the atlas

    snSkeletonDataNames* names; // the readers' index of every list's names, or null (data made by hand: lookups scan)
};

/** Empty data with reference count 1. */
snSkeletonData* snSkeletonData_create();
/** Adds a holder. */
void snSkeletonData_retain(snSkeletonData* self);
/** Drops a holder; the last one frees the data and everything it owns. Null is ignored. */
void snSkeletonData_dispose(snSkeletonData* self);

// The first record whose name equals name byte for byte, else null (also for a null name); constant time on data
// a reader made.
snBoneData* snSkeletonData_findBone(const snSkeletonData* self, const char* name);
snSlotData* snSkeletonData_findSlot(const snSkeletonData* self, const char* name);
snSkin* snSkeletonData_findSkin(const snSkeletonData* self, const char* name);
snEventData* snSkeletonData_findEvent(const snSkeletonData* self, const char* name);
snAnimation* snSkeletonData_findAnimation(const snSkeletonData* self, const char* name);
snIkConstraintData* snSkeletonData_findIkConstraint(const snSkeletonData* self, const char* name);
snTransformConstraintData* snSkeletonData_findTransformConstraint(const snSkeletonData* self, const char* name);
snPathConstraintData* snSkeletonData_findPathConstraint(const snSkeletonData* self, const char* name);

// The position of the first match, else -1.
int snSkeletonData_findBoneIndex(const snSkeletonData* self, const char* name);
int snSkeletonData_findSlotIndex(const snSkeletonData* self, const char* name);
