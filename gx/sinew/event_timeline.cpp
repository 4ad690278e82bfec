#include "gx/sinew/event_timeline.h"

#include "gx/sinew/event.h"
#include "gx/sinew/internal/timeline.h"

#include <limits>

using namespace sinew::detail;

namespace {

// Past any key: a wrapped loop first fires everything after the last time. Infinity, so that no last time (however
// large) counts as a wrap again.
constexpr float kPastEveryKey = std::numeric_limits<float>::infinity();

void applyEvents(const snTimeline* timeline, snSkeleton* skeleton, float lastTime, float time, snEvent** firedEvents,
                 int* eventsCount, float alpha, snMixPose pose, snMixDirection direction)
{
    const auto* self = reinterpret_cast<const snEventTimeline*>(timeline);
    const int framesCount = self->framesCount;
    if (firedEvents == nullptr || framesCount <= 0)
        return;
    const float* frames = self->frames;
    // After a wrap every key up to time fires, whatever its time: a stand-in last time (such as -1) would put keys
    // at or before it through the search, which needs a later key than the one it is given.
    bool fromStart = false;
    if (lastTime > time) {
        // The animation looped: the keys after the last time, then those from the start.
        applyEvents(timeline, skeleton, lastTime, kPastEveryKey, firedEvents, eventsCount, alpha, pose, direction);
        fromStart = true;
    } else if (lastTime >= frames[framesCount - 1]) {
        return;
    }
    if (time < frames[0])
        return;

    int frame = 0;
    if (!fromStart && lastTime >= frames[0]) {
        // Here frames[0] <= lastTime < the last key's time: two keys or more, one of them later.
        frame = searchFrame(frames, framesCount, lastTime, 1);
        // Keys sharing a time fire together.
        const float frameTime = frames[frame];
        while (frame > 0 && frames[frame - 1] == frameTime)
            --frame;
    }
    for (; frame < framesCount && time >= frames[frame]; ++frame) {
        // A frame never given its event fires nothing.
        if (self->events[frame] != nullptr)
            firedEvents[(*eventsCount)++] = self->events[frame];
    }
}

int eventPropertyId(const snTimeline* /*timeline*/)
{
    return static_cast<int>(SN_TIMELINE_EVENT) << 24;
}

void disposeEventTimeline(snTimeline* timeline)
{
    disposeKeyTimeline(timeline, &snEventTimeline::events, snEvent_dispose);
}

} // namespace

snEventTimeline* snEventTimeline_create(int framesCount)
{
    return createKeyTimeline(framesCount, &snEventTimeline::events, SN_TIMELINE_EVENT, applyEvents, eventPropertyId,
                             disposeEventTimeline);
}

void snEventTimeline_setFrame(snEventTimeline* self, int frameIndex, snEvent* event)
{
    if (event == nullptr)
        return;
    if (!isFrameIndex(frameIndex, self->framesCount, 1)) {
        snEvent_dispose(event);
        return;
    }
    snEvent_dispose(self->events[frameIndex]);
    self->frames[frameIndex] = event->time;
    self->events[frameIndex] = event;
}

