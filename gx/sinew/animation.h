#pragma once
// snAnimation: a named set of timelines with a duration; snTimeline: the start of every timeline kind;
// snCurveTimeline: the per-gap interpolation curves of the kinds that ease between keys.
//
// A timeline writes only local values of a posed skeleton (bones, slots, constraint settings) or fires events;
// world transforms are computed afterwards. The kinds are declared in bone_timelines.h, slot_timelines.h,
// constraint_timelines.h and event_timeline.h.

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

/** Whether the animation is mixing in or out; only scale, IK bend direction, attachment and draw order heed it. */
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

/**
 * Poses skeleton at time, mixed by alpha (0 to 1) from pose. Event timelines append the events keyed after lastTime
 * and up to time to firedEvents (the caller makes room; null fires nothing) and count them in eventsCount.
 */
void snTimeline_apply(const snTimeline* self, snSkeleton* skeleton, float lastTime, float time, snEvent** firedEvents,
                      int* eventsCount, float alpha, snMixPose pose, snMixDirection direction);
/** What the timeline writes: equal ids of two animations' timelines write the same value. */
int snTimeline_getPropertyId(const snTimeline* self);
/** Disposes the timeline through its kind's operation (which frees its table); null is ignored. */
void snTimeline_dispose(snTimeline* self);

/** The curve type at the start of each gap's 19 floats. */
enum snCurveType {
    SN_CURVE_LINEAR,
    SN_CURVE_STEPPED,
    SN_CURVE_BEZIER,
};

/**
 * A timeline eased between keys. curves holds 19 floats per gap between consecutive frames: the curve type, then
 * nine (x, y) samples of the Bézier curve from (0, 0) to (1, 1) at t = 0.1 … 0.9.
 */
struct snCurveTimeline {
    snTimeline super;
    float* curves; // owned, zero-filled: every gap starts linear
};

/** The gap after frame frameIndex (below the frame count − 1) holds the earlier frame's value. */
void snCurveTimeline_setStepped(snCurveTimeline* self, int frameIndex);
/** The gap after frame frameIndex eases along the Bézier curve with control points (cx1, cy1) and (cx2, cy2). */
void snCurveTimeline_setCurve(snCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2);
/** The eased progress through the gap after frame frameIndex; percent is clamped to 0 … 1 first. */
float snCurveTimeline_getCurvePercent(const snCurveTimeline* self, int frameIndex, float percent);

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
