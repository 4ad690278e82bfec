#pragma once
// What the timeline kinds share: their creation, the frame search, the keyed values between two frames and the
// three ways a value mixes toward its keyed value.

#include "gx/sinew/animation.h"
#include "gx/sinew/internal/math.h"
#include "gx/sinew/internal/memory.h"

#include <climits>

namespace sinew::detail {

constexpr int kCurveFloats = 19; // per gap: the curve type, then nine (x, y) samples

using TimelineApply = void (*)(const snTimeline* self, snSkeleton* skeleton, float lastTime, float time,
                               snEvent** firedEvents, int* eventsCount, float alpha, snMixPose pose,
                               snMixDirection direction);
using TimelinePropertyId = int (*)(const snTimeline* self);
using TimelineDispose = void (*)(snTimeline* self);

/** Gives the timeline its type and its own operations table; false when the table cannot be allocated. */
inline bool initTimeline(snTimeline* self, snTimelineType type, TimelineApply apply, TimelinePropertyId propertyId,
                         TimelineDispose dispose)
{
    self->type = type;
    self->operations = allocZeroed<snTimelineOperations>();
    if (self->operations == nullptr)
        return false;
    *self->operations = snTimelineOperations{apply, propertyId, dispose};
    return true;
}

/** The same, with the zero-filled curves of framesCount frames (none below 2 frames). */
inline bool initCurveTimeline(snCurveTimeline* self, int framesCount, snTimelineType type, TimelineApply apply,
                              TimelinePropertyId propertyId, TimelineDispose dispose)
{
    if (!initTimeline(&self->super, type, apply, propertyId, dispose))
        return false;
    const int gaps = framesCount > 1 ? framesCount - 1 : 0;
    self->curves = allocZeroed<float>(gaps * kCurveFloats);
    return self->curves != nullptr;
}

/** Frees what initTimeline and initCurveTimeline allocated. */
inline void deinitTimeline(snTimeline* self)
{
    _snFree(self->operations);
}

inline void deinitCurveTimeline(snCurveTimeline* self)
{
    _snFree(self->curves);
    deinitTimeline(&self->super);
}

// The base of a kind, whichever of the two it is.
inline bool initBase(snTimeline* self, int /*framesCount*/, snTimelineType type, TimelineApply apply,
                     TimelinePropertyId propertyId, TimelineDispose dispose)
{
    return initTimeline(self, type, apply, propertyId, dispose);
}

inline bool initBase(snCurveTimeline* self, int framesCount, snTimelineType type, TimelineApply apply,
                     TimelinePropertyId propertyId, TimelineDispose dispose)
{
    return initCurveTimeline(self, framesCount, type, apply, propertyId, dispose);
}

inline void deinitBase(snTimeline* self)
{
    deinitTimeline(self);
}

inline void deinitBase(snCurveTimeline* self)
{
    deinitCurveTimeline(self);
}

/**
 * A zero-filled record Kind with framesCount · entries zero-filled floats in frames (null when out of memory; the
 * caller checks frames). Null for a negative count or one whose floats or curves would overflow.
 */
template <class Kind>
Kind* allocTimeline(int framesCount, int entries)
{
    if (framesCount < 0 || framesCount > INT_MAX / kCurveFloats || framesCount > INT_MAX / entries)
        return nullptr;
    auto* self = allocZeroed<Kind>();
    if (self == nullptr)
        return nullptr;
    self->framesCount = framesCount * entries;
    self->frames = allocZeroed<float>(self->framesCount);
    return self;
}

/**
 * A zero-filled timeline Kind of framesCount frames, each a time in frames and, at perFrame, one item (a name, an
 * event, vertices or a draw order; null until set). Null for a negative count or when out of memory.
 */
template <class Kind, class Item>
Kind* createKeyTimeline(int framesCount, Item* Kind::*perFrame, snTimelineType type, TimelineApply apply,
                        TimelinePropertyId propertyId, TimelineDispose dispose)
{
    auto* self = allocTimeline<Kind>(framesCount, 1);
    if (self == nullptr)
        return nullptr;
    self->*perFrame = allocZeroed<Item>(framesCount);
    if (!initBase(&self->super, framesCount, type, apply, propertyId, dispose) || self->frames == nullptr ||
        self->*perFrame == nullptr) {
        dispose(reinterpret_cast<snTimeline*>(self));
        return nullptr;
    }
    return self;
}

/** Frees what createKeyTimeline made, each frame's item through disposeItem. */
template <class Kind, class Item, class DisposeItem>
void disposeKeyTimeline(snTimeline* timeline, Item* Kind::*perFrame, DisposeItem disposeItem)
{
    auto* self = reinterpret_cast<Kind*>(timeline);
    Item* items = self->*perFrame;
    if (items != nullptr) {
        for (int i = 0; i < self->framesCount; ++i)
            disposeItem(items[i]);
    }
    _snFree(items);
    _snFree(self->frames);
    deinitBase(&self->super);
    _snFree(self);
}

/**
 * A zero-filled curve timeline Kind of framesCount frames with entries floats each (Kind holds framesCount, the
 * number of floats, and frames). Null for a negative count, a count whose floats overflow, or when out of memory.
 */
template <class Kind>
Kind* createValueTimeline(int framesCount, int entries, snTimelineType type, TimelineApply apply,
                          TimelinePropertyId propertyId, TimelineDispose dispose)
{
    auto* self = allocTimeline<Kind>(framesCount, entries);
    if (self == nullptr)
        return nullptr;
    if (!initCurveTimeline(&self->super, framesCount, type, apply, propertyId, dispose) || self->frames == nullptr) {
        dispose(&self->super.super);
        return nullptr;
    }
    return self;
}

/** The dispose of the kinds that own only their curves and frames. */
template <class Kind>
void disposeValueTimeline(snTimeline* timeline)
{
    auto* self = reinterpret_cast<Kind*>(timeline);
    _snFree(self->frames);
    deinitCurveTimeline(&self->super);
    _snFree(self);
}

/** Whether frameIndex names one of the timeline's frames of entries floats. */
inline bool isFrameIndex(int frameIndex, int floatsCount, int entries)
{
    return frameIndex >= 0 && frameIndex < floatsCount / entries;
}

/**
 * The float index of the first frame whose time is above time, by binary search over the frames of entries floats.
 * There must be two frames or more, and time must lie before the last frame's.
 */
inline int searchFrame(const float* frames, int floatsCount, float time, int entries)
{
    int low = 0;
    int high = floatsCount / entries - 2;
    while (low < high) {
        const int current = (low + high) / 2;
        if (frames[(current + 1) * entries] <= time)
            low = current + 1;
        else
            high = current;
    }
    return (low + 1) * entries;
}

/** The index of the frame at or before time in an array of times; -1 before the first frame or without frames. */
inline int frameAtOrBefore(const float* frames, int framesCount, float time)
{
    // Written so that a NaN time (or first key) counts as before the first frame: the search needs two frames.
    if (framesCount <= 0 || !(time >= frames[0]))
        return -1;
    if (time >= frames[framesCount - 1])
        return framesCount - 1;
    return searchFrame(frames, framesCount, time, 1) - 1;
}

/** Where time falls among a curve timeline's frames: previous and next are float indices; next is -1 at or after
 *  the last frame. */
struct KeyedFrame {
    int previous;
    int next;
    float percent; // eased progress from previous to next
};

/** False before the first frame (or without frames); otherwise where time falls, the curve applied. */
inline bool locateKeyedFrame(const snCurveTimeline* timeline, const float* frames, int floatsCount, int entries,
                             float time, KeyedFrame& out)
{
    // Written so that a NaN time (or first key) counts as before the first frame: the search needs two frames.
    if (floatsCount < entries || !(time >= frames[0]))
        return false;
    const int last = floatsCount - entries;
    if (time >= frames[last]) {
        out = KeyedFrame{last, -1, 0.0f};
        return true;
    }
    const int frame = searchFrame(frames, floatsCount, time, entries);
    const float frameTime = frames[frame];
    const float percent = snCurveTimeline_getCurvePercent(
        timeline, frame / entries - 1, 1.0f - (time - frameTime) / (frames[frame - entries] - frameTime));
    out = KeyedFrame{frame - entries, frame, percent};
    return true;
}

/** The value at offset keyed for time: the last frame's after it, else eased between the two frames around. */
inline float keyedValue(const float* frames, const KeyedFrame& at, int offset)
{
    const float previous = frames[at.previous + offset];
    if (at.next < 0)
        return previous;
    return previous + (frames[at.next + offset] - previous) * at.percent;
}

/** The keyed angle at offset: angles ease the short way round, through the wrapped difference. */
inline float keyedAngle(const float* frames, const KeyedFrame& at, int offset)
{
    const float previous = frames[at.previous + offset];
    if (at.next < 0)
        return previous;
    return previous + wrapDegrees(frames[at.next + offset] - previous) * at.percent;
}

/** Before the first key: setup writes the setup value, current moves toward it by alpha, layered writes nothing. */
inline void mixBeforeFirstFrame(float& value, float setup, float alpha, snMixPose pose)
{
    if (pose == SN_MIX_POSE_SETUP)
        value = setup;
    else if (pose == SN_MIX_POSE_CURRENT)
        value += (setup - value) * alpha;
}

/** A keyed value that replaces the setup value. */
inline void mixAbsolute(float& value, float setup, float keyed, float alpha, snMixPose pose)
{
    if (pose == SN_MIX_POSE_SETUP)
        value = setup + (keyed - setup) * alpha;
    else
        value += (keyed - value) * alpha;
}

/** A keyed value added to the setup value. */
inline void mixRelative(float& value, float setup, float keyed, float alpha, snMixPose pose)
{
    if (pose == SN_MIX_POSE_SETUP)
        value = setup + keyed * alpha;
    else
        value += (setup + keyed - value) * alpha;
}

/** -1, 0 or 1. */
inline float signOf(float value)
{
    return value < 0.0f ? -1.0f : (value > 0.0f ? 1.0f : 0.0f);
}

} // namespace sinew::detail
