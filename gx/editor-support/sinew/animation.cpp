/*
 * Builds and tears down an animation record together with the timelines it owns. Each timeline is
 * released through the dispose slot of its own operations table, so this code needs no knowledge
 * of the concrete kinds.
 */
#include "gx/editor-support/sinew/animation.h"

#include "gx/editor-support/sinew/internal/memory.h"

void snTimeline_dispose(snTimeline* self)
{
    if (self != nullptr && self->operations != nullptr && self->operations->dispose != nullptr)
        self->operations->dispose(self);
}

snAnimation* snAnimation_create(const char* name, int timelinesCount)
{
    auto* self = sinew::detail::allocZeroed<snAnimation>();
    if (self == nullptr)
        return nullptr;
    self->name = sinew::detail::copyText(name);
    self->timelines = sinew::detail::allocZeroed<snTimeline*>(timelinesCount);
    // If the array could not be allocated the count stays 0, which keeps the dispose loop from
    // indexing a null array.
    self->timelinesCount = self->timelines != nullptr ? timelinesCount : 0;
    return self;
}

void snAnimation_dispose(snAnimation* self)
{
    if (self == nullptr)
        return;
    for (int i = 0; i < self->timelinesCount; ++i)
        snTimeline_dispose(self->timelines[i]);
    // The array goes only after the loop above has used it to reach the timelines.
    _snFree(self->timelines);
    _snFree(self->name);
    _snFree(self);
}
