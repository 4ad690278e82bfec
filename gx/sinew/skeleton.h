#pragma once
// snSkeleton: a posed instance of skeleton data: bones, slots, constraints, skin, draw order and the order in
// which world transforms are computed.

#include "gx/sinew/color.h"

struct snAttachment;
struct snBone;
struct snIkConstraint;
struct snPathConstraint;
struct snSkeletonData;
struct snSkin;
struct snSlot;
struct snTransformConstraint;

/** Entries the update order may reach, per bone and per constraint and bone it names, while constraints place bones
 *  again: a pose needs each bone about once, and a rig's constraints seldom move more than a few chains again. */
constexpr int kSnUpdateEntriesPerRecord = 8;

/** What an update-cache entry computes. */
enum snUpdateKind {
    SN_UPDATE_BONE,
    SN_UPDATE_IK_CONSTRAINT,
    SN_UPDATE_PATH_CONSTRAINT,
    SN_UPDATE_TRANSFORM_CONSTRAINT,
};

struct snUpdate {
    snUpdateKind kind;
    void* object; // an snBone or one of the three posed constraints
};

struct snSkeleton {
    snSkeletonData* data; // not owned

    int bonesCount;
    snBone** bones; // index = the bone data's index
    snBone* root;   // the first bone, or null

    int slotsCount;
    snSlot** slots;
    snSlot** drawOrder; // each slot once; starts as slots

    int ikConstraintsCount;
    snIkConstraint** ikConstraints;
    int transformConstraintsCount;
    snTransformConstraint** transformConstraints;
    int pathConstraintsCount;
    snPathConstraint** pathConstraints;

    snSkin* skin; // not owned
    snColor color;
    float time;
    int flipX, flipY; // booleans
    float x, y;       // the root's offset in world space

    // The order of world-transform work, built by snSkeleton_updateCache.
    int updateCacheCount;
    int updateCacheCapacity;
    snUpdate* updateCache;
    // Bones whose applied pose is reset from the local pose before each pass (constraints compute them first).
    int updateCacheResetCount;
    int updateCacheResetCapacity;
    snBone** updateCacheReset;
};

/** A skeleton of the data in its setup pose, with its update order built; null when out of memory. */
snSkeleton* snSkeleton_create(snSkeletonData* data);
/** Frees everything the skeleton owns (never the data); null is ignored. */
void snSkeleton_dispose(snSkeleton* self);
/** Rebuilds the update order; only creation calls it, so a skin change keeps the order of the skins at creation.
 *  Past kSnUpdateEntriesPerRecord entries per record, constraints place no bones again (logged once). */
void snSkeleton_updateCache(snSkeleton* self);
/** Computes every world transform and applies every constraint, in the update order. */
void snSkeleton_updateWorldTransform(snSkeleton* self);
void snSkeleton_setToSetupPose(snSkeleton* self);
/** Bones and constraint settings back to the data's values. */
void snSkeleton_setBonesToSetupPose(snSkeleton* self);
/** Setup draw order, then every slot to its setup pose. */
void snSkeleton_setSlotsToSetupPose(snSkeleton* self);
/** The bone or slot whose data name equals name, or null (also for a null name). */
snBone* snSkeleton_findBone(const snSkeleton* self, const char* name);
snSlot* snSkeleton_findSlot(const snSkeleton* self, const char* name);
/** Null clears the skin and returns 1; a name no skin has returns 0 and changes nothing. */
int snSkeleton_setSkinByName(snSkeleton* self, const char* skinName);
/** Moves the skeleton's slots that show one of oldSkin's attachments to this skin's attachment of the same key.
 *  It lives with the skeleton whose slots it moves, so a skin knows nothing of skeletons or slots. */
void snSkin_attachAll(const snSkin* self, snSkeleton* skeleton, const snSkin* oldSkin);
/** Switches skins (see snSkin_attachAll); with no skin before, slots get the new skin's setup attachments. */
void snSkeleton_setSkin(snSkeleton* self, snSkin* skin);
/** The current skin's attachment for the slot, else the default skin's, else null (always for slot index -1). */
snAttachment* snSkeleton_getAttachmentForSlotIndex(const snSkeleton* self, int slotIndex, const char* attachmentName);
/** Advances the skeleton's clock. */
void snSkeleton_update(snSkeleton* self, float deltaTime);
