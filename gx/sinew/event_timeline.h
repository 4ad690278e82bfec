#pragma once
// snEventTimeline: fires the events keyed in an animation; it writes nothing to the skeleton.

#include "gx/sinew/animation.h"

struct snEvent;

/** Not eased: one event per frame, its time the frame's. */
struct snEventTimeline {
    snTimeline super;
    int framesCount; // frames, one time each
    float* frames;
    snEvent** events; // owned, one per frame
};

/** A timeline of framesCount frames without events, or null (also for a negative count). */
snEventTimeline* snEventTimeline_create(int framesCount);
/** Keys event at frame frameIndex, at the event's time; the timeline takes ownership of it (and disposes the frame's
 *  previous event). An index outside the frames is ignored and the event disposed; a null event is ignored. */
void snEventTimeline_setFrame(snEventTimeline* self, int frameIndex, snEvent* event);
