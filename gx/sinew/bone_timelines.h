#pragma once
// The timelines of a bone's local pose: rotate, translate, scale and shear. Each frame is its time followed by its
// values; rotation, translation and shear are keyed relative to the setup pose, scale as a factor of it.

#include "gx/sinew/animation.h"

/** Frames of (time, angle in degrees). */
struct snRotateTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 2 per frame
    float* frames;
    int boneIndex;
};

/** Frames of (time, x, y); the scale and shear kinds share the record. */
struct snTranslateTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 3 per frame
    float* frames;
    int boneIndex;
};

using snScaleTimeline = snTranslateTimeline;
using snShearTimeline = snTranslateTimeline;

// Each create returns a timeline of framesCount zero-filled frames with linear curves, or null (also for a negative
// count). Each setFrame writes frame frameIndex; an index outside the frames is ignored.

snRotateTimeline* snRotateTimeline_create(int framesCount);
void snRotateTimeline_setFrame(snRotateTimeline* self, int frameIndex, float time, float degrees);

snTranslateTimeline* snTranslateTimeline_create(int framesCount);
snScaleTimeline* snScaleTimeline_create(int framesCount);
snShearTimeline* snShearTimeline_create(int framesCount);
void snTranslateTimeline_setFrame(snTranslateTimeline* self, int frameIndex, float time, float x, float y);
