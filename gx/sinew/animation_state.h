#pragma once
// snAnimationState: plays animations on a posed skeleton in numbered tracks, cross-fading from one track entry to
// the next, and tells listeners what happened through an event queue.
//
// Each track has a current entry, a queue of entries to follow it (next) and a chain of entries still mixing out
// (mixingFrom). Higher tracks are layered over lower ones. update advances the times, apply poses the skeleton;
// listener calls are queued while an operation runs and delivered (drained) before it returns, so a listener
// always sees whole operations. An entry lives until the drain that delivers its dispose notification.

struct snAnimation;
struct snAnimationState;
struct snAnimationStateData;
struct snEvent;
struct snEventQueue;
struct snIntArray;
struct snSkeleton;
struct snTrackEntry;
struct snTrackEntryArray;

/** What a listener is told; the script bindings rely on these numbers. */
enum snEventType {
    SN_ANIMATION_START,     // an entry became its track's current entry
    SN_ANIMATION_INTERRUPT, // a current entry was replaced by another
    SN_ANIMATION_END,       // an entry will no longer be applied
    SN_ANIMATION_COMPLETE,  // an entry reached the end of its animation, or of one loop
    SN_ANIMATION_DISPOSE,   // an entry is about to be freed
    SN_ANIMATION_EVENT,     // an event keyed in the entry's animation fired
};

/** A listener: event is set only for SN_ANIMATION_EVENT. The entry must not be kept after its dispose call. */
using snAnimationStateListener = void (*)(snAnimationState* state, snEventType type, snTrackEntry* entry,
                                          snEvent* event);

/** Times in seconds. */
struct snTrackEntry {
    snAnimation* animation;
    snTrackEntry* next;       // the entry queued after this one
    snTrackEntry* mixingFrom; // the entry this one mixes from
    snAnimationStateListener listener; // called before the state's listener, or null

    int trackIndex;
    int loop; // boolean

    // While this entry mixes out, its events, attachment keys and draw-order keys still apply as long as the mix
    // percent is below these.
    float eventThreshold, attachmentThreshold, drawOrderThreshold;

    float animationStart, animationEnd; // the part of the animation played
    float animationLast, nextAnimationLast;
    float delay; // before the entry starts; for a queued entry, measured on the previous entry's track time
    float trackTime, trackLast, nextTrackLast;
    float trackEnd; // applied no further once reached with nothing queued
    float timeScale;

    float alpha, mixTime, mixDuration, interruptAlpha, totalAlpha;

    snIntArray* timelineData;           // owned: the mix mode of each timeline of the animation
    snTrackEntryArray* timelineDipMix; // owned: per timeline, the entry a dip mix follows, or null
    float* timelinesRotation; // owned: per rotate timeline, the accumulated mix rotation and the last difference
    int timelinesRotationCount; // 0 until the entry is first mixed

    void* rendererObject; // for the engine glue; never read or freed here
    void* userData;       // for the engine glue; never read or freed here
};

/** The animation time of the entry: its track time wrapped into the loop, or held at the end. */
float snTrackEntry_getAnimationTime(const snTrackEntry* entry);

struct snAnimationState {
    snAnimationStateData* data; // not owned
    int tracksCount;
    snTrackEntry** tracks; // owned array; null for an empty track
    snAnimationStateListener listener; // or null
    float timeScale;
    snTrackEntryArray* mixingTo; // owned scratch for the timeline modes
    void* rendererObject; // for the engine glue; never read or freed here
    void* userData;       // for the engine glue; never read or freed here

    // Internal.
    int eventsCount;
    snEvent** events; // the events fired by one entry's timelines in one apply; grows when they do not fit
    int eventsCapacity;
    snEventQueue* queue;
    int* propertyIDs;
    int propertyIDsCount;
    int propertyIDsCapacity;
    int animationsChanged; // boolean: the timeline modes are recomputed at the next apply
};

/** The highest track index plus one that the operations below accept. */
constexpr int kSnMaxTracks = 1024;

/** A state over data with no tracks; null when out of memory. */
snAnimationState* snAnimationState_create(snAnimationStateData* data);
/** Tells each entry's listener and the state's of its dispose, then frees the entries and the state (never the
 *  data); null is ignored. Not to be called from inside a listener. */
void snAnimationState_dispose(snAnimationState* self);
/** Advances every track by delta seconds, scaled by the state's and each entry's time scale. */
void snAnimationState_update(snAnimationState* self, float delta);
/** Poses skeleton from every track; true when at least one track was applied. */
int snAnimationState_apply(snAnimationState* self, snSkeleton* skeleton);

// The operations below take a track index from 0 to kSnMaxTracks − 1: any other index (or a null animation) is
// refused with a log line, null and no change.

/** Plays animation on the track now, mixing from what it played; the new entry. */
snTrackEntry* snAnimationState_setAnimation(snAnimationState* self, int trackIndex, snAnimation* animation, int loop);
/**
 * Queues animation after the track's last entry (or plays it now on an empty track). A delay of 0 or less starts it
 * when the last entry ends (after its current loop), earlier by their mix duration, plus delay.
 */
snTrackEntry* snAnimationState_addAnimation(snAnimationState* self, int trackIndex, snAnimation* animation, int loop,
                                            float delay);
/** Mixes the track out to the setup pose over mixDuration. */
snTrackEntry* snAnimationState_setEmptyAnimation(snAnimationState* self, int trackIndex, float mixDuration);
/** Queues a mix out to the setup pose over mixDuration; a delay of 0 or less is first brought forward by it. */
snTrackEntry* snAnimationState_addEmptyAnimation(snAnimationState* self, int trackIndex, float mixDuration,
                                                 float delay);
/** setEmptyAnimation on every track that plays something; listeners hear of it once it is done. */
void snAnimationState_setEmptyAnimations(snAnimationState* self, float mixDuration);
/** Ends every track's entries at once, without mixing; listeners hear of it once it is done. */
void snAnimationState_clearTracks(snAnimationState* self);
/** Ends the track's entries at once, without mixing; an index outside the tracks does nothing. */
void snAnimationState_clearTrack(snAnimationState* self, int trackIndex);
