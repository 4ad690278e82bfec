#pragma once
// snAnimationStateData: the mix durations an animation state cross-fades with, per pair of animations, over a
// default for every other pair.

struct snAnimation;
struct snSkeletonData;
struct snAnimationStateMixFrom;

struct snAnimationStateData {
    snSkeletonData* skeletonData; // not owned
    float defaultMix;             // seconds, 0 on creation
    snAnimationStateMixFrom* entries; // owned list, one node per animation mixed from (newest first)
};

/** Mixes over data's animations, with no pairs and a default of 0. */
snAnimationStateData* snAnimationStateData_create(snSkeletonData* skeletonData);
/** Frees every pair and the record; null is ignored. */
void snAnimationStateData_dispose(snAnimationStateData* self);
/** setMix for the animations of those names; nothing when the skeleton data lacks either. */
void snAnimationStateData_setMixByName(snAnimationStateData* self, const char* fromName, const char* toName,
                                       float duration);
/** The mix from one animation to another: an existing pair gets the new duration, else the pair is added. */
void snAnimationStateData_setMix(snAnimationStateData* self, snAnimation* from, snAnimation* to, float duration);
/** The pair's duration, else the default. */
float snAnimationStateData_getMix(const snAnimationStateData* self, const snAnimation* from, const snAnimation* to);
