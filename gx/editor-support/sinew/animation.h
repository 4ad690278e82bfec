#pragma once
// snAnimation: a named set of timelines with a duration; snTimeline: the start of every timeline kind.

struct snEvent;
struct snSkeleton;
struct snTimeline;

/** What a timeline animates; also the high byte of its property id. */
enum snTimelineType {
    SN_TIMELINE_ROTATE,
    SN_TIMELINE_TRANSLATE,
    SN_TIMELINE_SCALE,
    SN_TIMELINE_SHEAR,
    SN_TIMELINE_ATTACHMENT,
    SN_TIMELINE_COLOR,
    SN_TIMELINE_DEFORM,
    SN_TIMELINE_EVENT,
    SN_TIMELINE_DRAWORDER,
    SN_TIMELINE_IKCONSTRAINT,
    SN_TIMELINE_TRANSFORMCONSTRAINT,
    SN_TIMELINE_PATHCONSTRAINTPOSITION,
    SN_TIMELINE_PATHCONSTRAINTSPACING,
    SN_TIMELINE_PATHCONSTRAINTMIX,
    SN_TIMELINE_TWOCOLOR,
};

/** Where a mix starts: the setup pose, the current pose, or the current pose untouched before the first key. */
enum snMixPose {
    SN_MIX_POSE_SETUP,
    SN_MIX_POSE_CURRENT,
    SN_MIX_POSE_CURRENT_LAYERED,
};

enum snMixDirection {
    SN_MIX_DIRECTION_IN,
    SN_MIX_DIRECTION_OUT,
};

/** A timeline kind's operations, in this slot order; the table belongs to its timeline. */
struct snTimelineOperations {
    void (*apply)(const snTimeline* self, snSkeleton* skeleton, float lastTime, float time, snEvent** firedEvents,
                  int* eventsCount, float alpha, snMixPose pose, snMixDirection direction);
    int (*getPropertyId)(const snTimeline* self);
    void (*dispose)(snTimeline* self);
};

/** Timeline kinds start with this record. */
struct snTimeline {
    snTimelineType type;
    snTimelineOperations* operations;
};

/** Disposes the timeline through its kind's operation (which frees its table); null is ignored. */
void snTimeline_dispose(snTimeline* self);

struct snAnimation {
    char* name;
    float duration; // seconds
    int timelinesCount;
    snTimeline** timelines; // owned array of owned timelines, filled by the readers
};

/** A named animation with room for timelinesCount timelines (all null); the name is copied. */
snAnimation* snAnimation_create(const char* name, int timelinesCount);
/** Disposes every timeline, frees the array, the name and the record; null is ignored. */
void snAnimation_dispose(snAnimation* self);
