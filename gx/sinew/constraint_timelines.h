#pragma once
// The timelines of the constraints' settings: IK mix and bend direction, the four transform-constraint mixes, and a
// path constraint's position, spacing and mixes. Each frame is its time followed by its values, keyed absolutely.

#include "gx/sinew/animation.h"

/** Frames of (time, mix, bend direction). */
struct snIkConstraintTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 3 per frame
    float* frames;
    int ikConstraintIndex;
};

/** Frames of (time, rotate mix, translate mix, scale mix, shear mix). */
struct snTransformConstraintTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 5 per frame
    float* frames;
    int transformConstraintIndex;
};

/** Frames of (time, position); the spacing kind shares the record. */
struct snPathConstraintPositionTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 2 per frame
    float* frames;
    int pathConstraintIndex;
};

using snPathConstraintSpacingTimeline = snPathConstraintPositionTimeline;

/** Frames of (time, rotate mix, translate mix). */
struct snPathConstraintMixTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 3 per frame
    float* frames;
    int pathConstraintIndex;
};

// Each create returns a timeline of framesCount zero-filled frames with linear curves, or null (also for a negative
// count). Each setFrame writes frame frameIndex; an index outside the frames is ignored.

snIkConstraintTimeline* snIkConstraintTimeline_create(int framesCount);
/** The bend direction (1 or -1) is stored as a float. */
void snIkConstraintTimeline_setFrame(snIkConstraintTimeline* self, int frameIndex, float time, float mix,
                                     int bendDirection);

snTransformConstraintTimeline* snTransformConstraintTimeline_create(int framesCount);
void snTransformConstraintTimeline_setFrame(snTransformConstraintTimeline* self, int frameIndex, float time,
                                            float rotateMix, float translateMix, float scaleMix, float shearMix);

snPathConstraintPositionTimeline* snPathConstraintPositionTimeline_create(int framesCount);
snPathConstraintSpacingTimeline* snPathConstraintSpacingTimeline_create(int framesCount);
/** The position, or the spacing for the spacing kind. */
void snPathConstraintPositionTimeline_setFrame(snPathConstraintPositionTimeline* self, int frameIndex, float time,
                                               float value);

snPathConstraintMixTimeline* snPathConstraintMixTimeline_create(int framesCount);
void snPathConstraintMixTimeline_setFrame(snPathConstraintMixTimeline* self, int frameIndex, float time,
                                          float rotateMix, float translateMix);
