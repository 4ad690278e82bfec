/*
 * Sends timeline calls through each timeline's own operations table, works out the easing between
 * two keys, and owns an animation's memory. Curve shapes are computed once, when a gap is set;
 * playback only looks up and interpolates the stored samples. Disposing an animation ends its
 * timelines through their tables before freeing the array that lists them.
 */
#include "gx/sinew/animation.h"

#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/timeline.h"

using sinew::detail::kCurveFloats;

void snTimeline_apply(const snTimeline* self, snSkeleton* skeleton, float lastTime, float time, snEvent** firedEvents,
                      int* eventsCount, float alpha, snMixPose pose, snMixDirection direction)
{
    self->operations->apply(self, skeleton, lastTime, time, firedEvents, eventsCount, alpha, pose, direction);
}

int snTimeline_getPropertyId(const snTimeline* self)
{
    return self->operations->getPropertyId(self);
}

void snTimeline_dispose(snTimeline* self)
{
    if (self != nullptr && self->operations != nullptr && self->operations->dispose != nullptr)
        self->operations->dispose(self);
}

void snCurveTimeline_setStepped(snCurveTimeline* self, int frameIndex)
{
    // Only the type changes; samples of an earlier curve stay behind it unread.
    self->curves[frameIndex * kCurveFloats] = SN_CURVE_STEPPED;
}

// With control points at one and two thirds on both axes, the second and third differences are 0
// and the first is 0.1, so the samples run 0.1, 0.2 … 0.9, a straight line.
void snCurveTimeline_setCurve(snCurveTimeline* self, int frameIndex, float cx1, float cy1, float cx2, float cy2)
{
    // Forward differences of the cubic: nine steps of 0.1 from t = 0.1.
    const float tmpx = (-cx1 * 2.0f + cx2) * 0.03f;
    const float tmpy = (-cy1 * 2.0f + cy2) * 0.03f;
    const float dddfx = ((cx1 - cx2) * 3.0f + 1.0f) * 0.006f;
    const float dddfy = ((cy1 - cy2) * 3.0f + 1.0f) * 0.006f;
    float ddfx = tmpx * 2.0f + dddfx;
    float ddfy = tmpy * 2.0f + dddfy;
    float dfx = cx1 * 0.3f + tmpx + dddfx * 0.16666667f;
    float dfy = cy1 * 0.3f + tmpy + dddfy * 0.16666667f;
    float x = dfx;
    float y = dfy;

    float* curve = self->curves + frameIndex * kCurveFloats;
    curve[0] = SN_CURVE_BEZIER;
    for (int i = 1; i < kCurveFloats; i += 2) {
        curve[i] = x;
        curve[i + 1] = y;
        // Each difference advances before the next higher one changes; another order would shift
        // every later sample.
        dfx += ddfx;
        dfy += ddfy;
        ddfx += dddfx;
        ddfy += dddfy;
        x += dfx;
        y += dfy;
    }
}

float snCurveTimeline_getCurvePercent(const snCurveTimeline* self, int frameIndex, float percent)
{
    percent = percent < 0.0f ? 0.0f : (percent > 1.0f ? 1.0f : percent);
    const float* curve = self->curves + frameIndex * kCurveFloats;
    const float type = curve[0];
    // A zero-filled gap matches here because SN_CURVE_LINEAR is 0.
    if (type == SN_CURVE_LINEAR)
        return percent;
    if (type == SN_CURVE_STEPPED)
        return 0.0f;
    // The curve starts at (0, 0); between samples it is taken as straight.
    float previousX = 0.0f;
    float previousY = 0.0f;
    for (int i = 1; i < kCurveFloats; i += 2) {
        const float x = curve[i];
        if (x >= percent) {
            const float y = curve[i + 1];
            return previousY + (y - previousY) * (percent - previousX) / (x - previousX);
        }
        // When no sample reaches percent, these end as the ninth one: from (0.9, 0.9), percent
        // 0.95 gives 0.9 + 0.1 × 0.05 / 0.1 = 0.95.
        previousX = x;
        previousY = curve[i + 1];
    }
    // Past the last sample: on toward (1, 1).
    return previousY + (1.0f - previousY) * (percent - previousX) / (1.0f - previousX);
}

snAnimation* snAnimation_create(const char* name, int timelinesCount)
{
    auto* self = sinew::detail::allocZeroed<snAnimation>();
    if (self == nullptr)
        return nullptr;
    self->name = sinew::detail::copyText(name);
    self->timelines = sinew::detail::allocZeroed<snTimeline*>(timelinesCount);
    // A failed array leaves the count at 0, so disposal never indexes a null array.
    self->timelinesCount = self->timelines != nullptr ? timelinesCount : 0;
    return self;
}

void snAnimation_dispose(snAnimation* self)
{
    if (self == nullptr)
        return;
    // Slots not yet filled are null and are skipped, so a partly read animation can be disposed
    // too.
    for (int i = 0; i < self->timelinesCount; ++i)
        snTimeline_dispose(self->timelines[i]);
    _snFree(self->timelines);
    _snFree(self->name);
    _snFree(self);
}
