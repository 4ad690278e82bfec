#pragma once
// The timelines of a slot: colour, two-colour tint, attachment and deform, and the draw-order timeline that
// reorders the slots.

#include "gx/sinew/animation.h"

struct snAttachment;

/** Frames of (time, r, g, b, a). */
struct snColorTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 5 per frame
    float* frames;
    int slotIndex;
};

/** Frames of (time, r, g, b, a, r2, g2, b2): the light colour and the dark colour's r, g and b. */
struct snTwoColorTimeline {
    snCurveTimeline super;
    int framesCount; // floats in frames: 8 per frame
    float* frames;
    int slotIndex;
};

/** Not eased: each frame switches the slot to a named attachment of the skin (or to none). */
struct snAttachmentTimeline {
    snTimeline super;
    int framesCount; // frames, one time each
    float* frames;
    int slotIndex;
    char** attachmentNames; // owned array of owned names, null entries allowed
};

/**
 * Eased frames of vertices for one vertex attachment (or the linked meshes that inherit its deform): positions for
 * an unweighted attachment, offsets for a weighted one. A null frame stands for no deform: the setup positions, or
 * zero offsets.
 */
struct snDeformTimeline {
    snCurveTimeline super;
    int framesCount; // frames, one time each
    float* frames;
    int frameVerticesCount;
    float** frameVertices; // per frame an owned array of frameVerticesCount floats, or null
    int slotIndex;
    snAttachment* attachment; // not owned
};

/** Not eased: each frame orders the slots for drawing; a null order is the setup order. */
struct snDrawOrderTimeline {
    snTimeline super;
    int framesCount; // frames, one time each
    float* frames;
    int** drawOrders; // per frame an owned array of slotsCount slot indices, or null
    int slotsCount;
};

// Each create returns a timeline of framesCount zero-filled frames (linear curves where it has curves), or null
// (also for a negative count). Each setFrame writes frame frameIndex; an index outside the frames is ignored.

snColorTimeline* snColorTimeline_create(int framesCount);
void snColorTimeline_setFrame(snColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a);

snTwoColorTimeline* snTwoColorTimeline_create(int framesCount);
void snTwoColorTimeline_setFrame(snTwoColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                                 float a, float r2, float g2, float b2);

snAttachmentTimeline* snAttachmentTimeline_create(int framesCount);
/** Stores a copy of attachmentName (or null), freeing the frame's previous name. */
void snAttachmentTimeline_setFrame(snAttachmentTimeline* self, int frameIndex, float time,
                                   const char* attachmentName);

snDeformTimeline* snDeformTimeline_create(int framesCount, int frameVerticesCount);
/** Stores a copy of frameVerticesCount floats of vertices (or null), freeing the frame's previous array. */
void snDeformTimeline_setFrame(snDeformTimeline* self, int frameIndex, float time, const float* vertices);

snDrawOrderTimeline* snDrawOrderTimeline_create(int framesCount, int slotsCount);
/** Stores a copy of slotsCount slot indices of drawOrder (or null), freeing the frame's previous order. */
void snDrawOrderTimeline_setFrame(snDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder);
