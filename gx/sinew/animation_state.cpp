#include "gx/sinew/animation_state.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/animation_state_data.h"
#include "gx/sinew/array.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/internal/timeline.h"
#include "gx/sinew/skeleton.h"
#include "gx/base/log.h"
#include "gx/base/problem_log.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

// ---- The event queue
//
// Each notification is two items, its type and its entry, followed for SN_ANIMATION_EVENT by a third, the event.

struct snEventQueueItem {
    union {
        int type;
        snTrackEntry* entry;
        snEvent* event;
    };
};

struct snEventQueue {
    snAnimationState* state;
    snEventQueueItem* objects;
    int objectsCount;
    int objectsCapacity;
    int drainDisabled; // boolean: notifications wait for the operation that set it
    // Operations of the state under way (a listener's call nests in the one delivering to it), and the entries
    // ended meanwhile: freed when the outermost ends, since every operation under way may still read them.
    int operations;
    snTrackEntry** retired;
    int retiredCount;
    int retiredCapacity;
    // Booleans: each way a drain cuts listeners that keep notifying themselves is reported once per state.
    int reportedRoundsCut, reportedFanOutCut;
};

using namespace sinew::detail;

namespace {

constexpr int kInitialQueueItems = 16;
constexpr int kInitialEvents = 128;
constexpr int kInitialPropertyIds = 128;
constexpr int kInitialEntryArrays = 16;
constexpr float kNoTrackEnd = 2147483648.0f;
// Rounds of notifications queued by listeners that one drain delivers.
constexpr int kMaxDrainRounds = 16;
// Notifications queued by listeners that one drain delivers, over all its rounds: listeners that each set two
// animations double the notifications every round, so the rounds alone would allow tens of thousands.
constexpr int kMaxListenerNotifications = 1024;
// Entries one track's current entry may mix from; the oldest beyond are ended. Mixing walks the chain recursively,
// and setting animations faster than they mix out (from a listener, say) would otherwise grow it without bound.
constexpr int kMaxMixingFrom = 64;

/** How a timeline of an entry mixes, from what the entries around it animate. */
enum TimelineMode {
    kSubsequent, // an older entry already animates the property: mix from the current pose
    kFirst,      // the first to animate it, and the entry it mixes into does not: mix back to the setup pose
    kDip,        // the entry it mixes into also animates it: hold at full weight while that one mixes in
    kDipMix,     // as dip, but fading out with the mix of the entry after that one, which does not animate it
};

snEventQueue* createQueue(snAnimationState* state)
{
    auto* queue = allocZeroed<snEventQueue>();
    if (queue == nullptr)
        return nullptr;
    queue->state = state;
    queue->objects = allocZeroed<snEventQueueItem>(kInitialQueueItems);
    queue->objectsCapacity = queue->objects != nullptr ? kInitialQueueItems : 0;
    return queue;
}

void disposeEntry(snTrackEntry* entry);

void disposeQueue(snEventQueue* queue)
{
    if (queue == nullptr)
        return;
    for (int i = 0; i < queue->retiredCount; ++i)
        disposeEntry(queue->retired[i]);
    _snFree(queue->retired);
    _snFree(queue->objects);
    _snFree(queue);
}

/** Room for count more items: the capacity doubles (from 16) until they fit. False when out of memory. */
bool reserveItems(snEventQueue* queue, int count)
{
    const int needed = queue->objectsCount + count;
    if (needed <= queue->objectsCapacity)
        return true;
    int capacity = queue->objectsCapacity > 0 ? queue->objectsCapacity : kInitialQueueItems;
    while (capacity < needed)
        capacity *= 2;
    snEventQueueItem* objects = regrowZeroed(queue->objects, queue->objectsCount, capacity);
    if (objects == nullptr)
        return false;
    queue->objects = objects;
    queue->objectsCapacity = capacity;
    return true;
}

void queueNotification(snAnimationState* state, snEventType type, snTrackEntry* entry, snEvent* event = nullptr)
{
    snEventQueue* queue = state->queue;
    if (!reserveItems(queue, type == SN_ANIMATION_EVENT ? 3 : 2))
        return;
    snEventQueueItem* items = queue->objects + queue->objectsCount;
    items[0].type = type;
    items[1].entry = entry;
    queue->objectsCount += 2;
    if (type == SN_ANIMATION_EVENT) {
        items[2].event = event;
        ++queue->objectsCount;
    }
    if (type == SN_ANIMATION_START || type == SN_ANIMATION_END)
        state->animationsChanged = 1;
}

/** The entry's own listener first, then the state's. */
void notify(snAnimationState* state, snEventType type, snTrackEntry* entry, snEvent* event)
{
    if (entry->listener != nullptr)
        entry->listener(state, type, entry, event);
    if (state->listener != nullptr)
        state->listener(state, type, entry, event);
}

void disposeEntry(snTrackEntry* entry)
{
    snIntArray_dispose(entry->timelineData);
    snTrackEntryArray_dispose(entry->timelineDipMix);
    _snFree(entry->timelinesRotation);
    _snFree(entry);
}

/** Frees an entry a notification ended: at once between operations, else when the outermost operation ends. */
void retireEntry(snEventQueue* queue, snTrackEntry* entry)
{
    if (queue->operations == 0) {
        disposeEntry(entry);
        return;
    }
    if (queue->retiredCount == queue->retiredCapacity) {
        const int capacity = queue->retiredCapacity > 0 ? queue->retiredCapacity * 2 : kInitialEntryArrays;
        snTrackEntry** retired = regrowZeroed(queue->retired, queue->retiredCount, capacity);
        if (retired == nullptr) {
            // Kept rather than freed under a caller that may still write it.
            gx::logProblem("snAnimationState: no memory to list an ended track entry; it is kept");
            return;
        }
        queue->retired = retired;
        queue->retiredCapacity = capacity;
    }
    queue->retired[queue->retiredCount++] = entry;
}

/**
 * One public operation of the state. Entries its listeners end stay allocated until the outermost operation ends:
 * the operation (and every one it nests in) reads and writes the entries it holds after the listeners return.
 */
class Operation
{
public:
    explicit Operation(snAnimationState* state) : m_queue(state->queue) { ++m_queue->operations; }
    ~Operation()
    {
        if (--m_queue->operations != 0)
            return;
        // Freeing runs no listener, so nothing is retired meanwhile.
        for (int i = 0; i < m_queue->retiredCount; ++i)
            disposeEntry(m_queue->retired[i]);
        m_queue->retiredCount = 0;
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    /** The entry an operation answers, or null when a listener ended it meanwhile and the outermost operation is
     *  about to free it. */
    snTrackEntry* answer(snTrackEntry* entry) const
    {
        if (entry == nullptr || m_queue->operations != 1)
            return entry;
        for (int i = 0; i < m_queue->retiredCount; ++i) {
            if (m_queue->retired[i] == entry)
                return nullptr;
        }
        return entry;
    }

private:
    snEventQueue* m_queue;
};

/** The kinds of notification set in mask, for a log line: "start", "interrupt and end". */
std::string kindNames(unsigned mask)
{
    static const char* const kKinds[] = {"start", "interrupt", "end", "complete", "dispose", "event"};
    std::string names;
    int left = 0;
    for (unsigned bits = mask; bits != 0; bits &= bits - 1)
        ++left;
    for (int kind = 0; kind <= SN_ANIMATION_EVENT; ++kind) {
        if ((mask & (1u << kind)) == 0)
            continue;
        --left;
        if (!names.empty())
            names += left == 0 ? " and " : ", ";
        names += kKinds[kind];
    }
    return names;
}

/**
 * Delivers the queued notifications in order; end is followed by dispose, and dispose frees the entry. What listeners
 * queue meanwhile is delivered in the same drain, one round after another, up to kMaxDrainRounds rounds: a start
 * handler that sets another animation queues a new start every round, and past the bound the rest waits for the next
 * drain instead of keeping this loop running for ever. Listeners that queue more than one notification for each
 * they hear grow every round; past kMaxListenerNotifications the rest are dropped unheard (their entries freed), as
 * waiting would only hand the next drain more than this one had.
 */
void drain(snAnimationState* state)
{
    snEventQueue* queue = state->queue;
    if (queue->drainDisabled)
        return;
    queue->drainDisabled = 1;
    int roundEnd = queue->objectsCount;
    int round = 1;
    int fromListeners = 0;
    int dropped = 0;
    unsigned loopingKinds = 0; // bit per kind whose listeners queued more
    int i = 0;
    // Listeners may queue more (and so move the items): read through the queue each time.
    for (; i < queue->objectsCount; i += 2) {
        if (i == roundEnd && dropped == 0) {
            if (round == kMaxDrainRounds) {
                if (!queue->reportedRoundsCut) {
                    queue->reportedRoundsCut = 1;
                    gx::logProblem("snAnimationState: listeners still queue notifications after %d rounds (%s "
                                   "listeners set animations that notify them again); the rest wait for the next "
                                   "drain",
                                   kMaxDrainRounds, kindNames(loopingKinds).c_str());
                }
                break;
            }
            ++round;
            roundEnd = queue->objectsCount;
        }
        const auto type = static_cast<snEventType>(queue->objects[i].type);
        snTrackEntry* entry = queue->objects[i + 1].entry;
        const bool heard = dropped == 0 && (round == 1 || ++fromListeners <= kMaxListenerNotifications);
        if (!heard)
            ++dropped;
        const int queued = queue->objectsCount;
        switch (type) {
        case SN_ANIMATION_EVENT:
            if (heard)
                notify(state, type, entry, queue->objects[i + 2].event);
            ++i;
            break;
        case SN_ANIMATION_END:
            if (heard) {
                notify(state, type, entry, nullptr);
                notify(state, SN_ANIMATION_DISPOSE, entry, nullptr);
            }
            retireEntry(queue, entry);
            break;
        case SN_ANIMATION_DISPOSE:
            if (heard)
                notify(state, type, entry, nullptr);
            retireEntry(queue, entry);
            break;
        default:
            if (heard)
                notify(state, type, entry, nullptr);
            break;
        }
        if (queue->objectsCount > queued)
            loopingKinds |= 1u << type;
    }
    if (dropped > 0 && !queue->reportedFanOutCut) {
        queue->reportedFanOutCut = 1;
        gx::logProblem("snAnimationState: %s listeners set animations that notify them again without end: more than "
                       "%d notifications in one drain; the other %d are dropped unheard",
                       kindNames(loopingKinds).c_str(), kMaxListenerNotifications, dropped);
    }
    const int left = queue->objectsCount - i;
    if (left > 0)
        std::memmove(queue->objects, queue->objects + i, sizeof(snEventQueueItem) * left);
    queue->objectsCount = left;
    queue->drainDisabled = 0;
}

/** Frees the entries that only undelivered end or dispose notifications still hold (the tracks no longer do). */
void disposeUndelivered(snAnimationState* state)
{
    snEventQueue* queue = state->queue;
    if (queue == nullptr)
        return;
    for (int i = 0; i < queue->objectsCount; i += 2) {
        const auto type = static_cast<snEventType>(queue->objects[i].type);
        snTrackEntry* entry = queue->objects[i + 1].entry;
        if (type == SN_ANIMATION_EVENT) {
            ++i;
        } else if (type == SN_ANIMATION_END || type == SN_ANIMATION_DISPOSE) {
            notify(state, SN_ANIMATION_DISPOSE, entry, nullptr);
            retireEntry(queue, entry);
        }
    }
    queue->objectsCount = 0;
}

/** The process-wide animation with no timelines that the empty-animation operations play. */
snAnimation* emptyAnimation()
{
    static snAnimation* const s_empty = snAnimation_create("<empty>", 0);
    return s_empty;
}

/** An entry of the empty animation mixes its track out over mixDuration, then ends. */
snTrackEntry* mixOutOver(snTrackEntry* entry, float mixDuration)
{
    if (entry != nullptr) {
        entry->mixDuration = mixDuration;
        entry->trackEnd = mixDuration;
    }
    return entry;
}

/** Whether operation may use the track (indices come from scripts); logs why not. */
bool acceptsTrack(const char* operation, int trackIndex)
{
    if (trackIndex >= 0 && trackIndex < kSnMaxTracks)
        return true;
    gx::log("%s: track index %d refused (tracks are 0 to %d)", operation, trackIndex, kSnMaxTracks - 1);
    return false;
}

/** Whether operation may play animation on the track; logs why not. */
bool acceptsAnimation(const char* operation, int trackIndex, const snAnimation* animation)
{
    if (!acceptsTrack(operation, trackIndex))
        return false;
    if (animation != nullptr)
        return true;
    gx::log("%s: no animation for track %d", operation, trackIndex);
    return false;
}

/** Makes track index exist (empty); false when out of memory. */
bool expandToIndex(snAnimationState* self, int index)
{
    if (index < self->tracksCount)
        return true;
    snTrackEntry** tracks = regrowZeroed(self->tracks, self->tracksCount, index + 1);
    if (tracks == nullptr)
        return false;
    self->tracks = tracks;
    self->tracksCount = index + 1;
    return true;
}

snTrackEntry* newEntry(snAnimationState* self, int trackIndex, snAnimation* animation, int loop, snTrackEntry* last)
{
    auto* entry = allocZeroed<snTrackEntry>();
    if (entry == nullptr)
        return nullptr;
    entry->timelineData = snIntArray_create(kInitialEntryArrays);
    entry->timelineDipMix = snTrackEntryArray_create(kInitialEntryArrays);
    if (entry->timelineData == nullptr || entry->timelineDipMix == nullptr) {
        disposeEntry(entry);
        return nullptr;
    }
    entry->animation = animation;
    entry->trackIndex = trackIndex;
    entry->loop = loop;
    entry->animationEnd = animation->duration;
    entry->animationLast = entry->nextAnimationLast = -1.0f;
    entry->trackLast = entry->nextTrackLast = -1.0f;
    entry->trackEnd = kNoTrackEnd;
    entry->timeScale = 1.0f;
    entry->alpha = 1.0f;
    entry->interruptAlpha = 1.0f;
    entry->mixDuration = last != nullptr ? snAnimationStateData_getMix(self->data, last->animation, animation) : 0.0f;
    return entry;
}

/** Queues dispose for every entry queued after entry. */
void disposeNext(snAnimationState* self, snTrackEntry* entry)
{
    for (snTrackEntry* next = entry->next; next != nullptr; next = next->next)
        queueNotification(self, SN_ANIMATION_DISPOSE, next);
    entry->next = nullptr;
}

/** Ends (without mixing) the entries of entry's mixing-from chain past the first depth. */
void endMixingFromBeyond(snAnimationState* self, snTrackEntry* entry, int depth)
{
    for (int kept = 0; entry != nullptr && kept < depth; ++kept)
        entry = entry->mixingFrom;
    if (entry == nullptr)
        return;
    while (snTrackEntry* from = entry->mixingFrom) {
        queueNotification(self, SN_ANIMATION_END, from);
        entry->mixingFrom = nullptr;
        entry = from;
    }
}

/** Makes current the track's entry, mixing from the one it replaces. */
void setCurrent(snAnimationState* self, int index, snTrackEntry* current, bool interrupt)
{
    snTrackEntry* from = self->tracks[index];
    self->tracks[index] = current;
    if (from != nullptr) {
        if (interrupt)
            queueNotification(self, SN_ANIMATION_INTERRUPT, from);
        current->mixingFrom = from;
        current->mixTime = 0.0f;
        // Interrupted while itself mixing in: what it had reached is all that mixes out.
        if (from->mixingFrom != nullptr && from->mixDuration > 0.0f) {
            const float reached = from->mixTime / from->mixDuration;
            current->interruptAlpha *= reached < 1.0f ? reached : 1.0f;
        }
        from->timelinesRotationCount = 0;
        endMixingFromBeyond(self, current, kMaxMixingFrom);
    }
    queueNotification(self, SN_ANIMATION_START, current);
}

// ---- Timeline modes

bool addPropertyId(snAnimationState* self, int id)
{
    for (int i = 0; i < self->propertyIDsCount; ++i) {
        if (self->propertyIDs[i] == id)
            return false;
    }
    if (self->propertyIDsCount == self->propertyIDsCapacity) {
        const int capacity = self->propertyIDsCapacity > 0 ? self->propertyIDsCapacity * 2 : kInitialPropertyIds;
        void* ids = _snRealloc(self->propertyIDs, static_cast<size_t>(capacity) * sizeof(int));
        // Out of memory the id goes unrecorded: a later timeline of it counts as first rather than subsequent.
        if (ids == nullptr)
            return true;
        self->propertyIDs = static_cast<int*>(ids);
        self->propertyIDsCapacity = capacity;
    }
    self->propertyIDs[self->propertyIDsCount++] = id;
    return true;
}

bool hasTimeline(const snTrackEntry* entry, int id)
{
    const snAnimation* animation = entry->animation;
    for (int i = 0; i < animation->timelinesCount; ++i) {
        if (snTimeline_getPropertyId(animation->timelines[i]) == id)
            return true;
    }
    return false;
}

/** The modes of entry's timelines, mixing into to (null for a track's current entry); the oldest entry of a
 *  mixing-from chain claims its property ids first. */
void setTimelineModes(snAnimationState* self, snTrackEntry* entry, snTrackEntry* to)
{
    snTrackEntryArray* mixingTo = self->mixingTo;
    if (entry->mixingFrom != nullptr) {
        const int size = mixingTo->size;
        if (to != nullptr)
            snTrackEntryArray_add(mixingTo, to);
        setTimelineModes(self, entry->mixingFrom, entry);
        mixingTo->size = size;
    }

    const snAnimation* animation = entry->animation;
    const int count = animation->timelinesCount;
    int* modes = snIntArray_setSize(entry->timelineData, count)->items;
    snTrackEntry** dipMix = snTrackEntryArray_setSize(entry->timelineDipMix, count)->items;
    // Out of memory an array keeps its old size; apply treats timelines past it as first.
    const int stored = entry->timelineData->size < entry->timelineDipMix->size ? entry->timelineData->size
                                                                                : entry->timelineDipMix->size;
    // The entry that to mixes into, if any.
    snTrackEntry* next = mixingTo->size > 0 ? mixingTo->items[mixingTo->size - 1] : nullptr;
    for (int i = 0; i < count && i < stored; ++i) {
        const int id = snTimeline_getPropertyId(animation->timelines[i]);
        if (!addPropertyId(self, id)) {
            modes[i] = kSubsequent;
        } else if (to == nullptr || !hasTimeline(to, id)) {
            modes[i] = kFirst;
        } else if (next != nullptr && !hasTimeline(next, id) && next->mixDuration > 0.0f) {
            modes[i] = kDipMix;
            dipMix[i] = next;
        } else {
            modes[i] = kDip;
        }
    }
}

void computeTimelineModes(snAnimationState* self)
{
    self->animationsChanged = 0;
    self->propertyIDsCount = 0;
    for (int i = 0; i < self->tracksCount; ++i) {
        if (self->tracks[i] != nullptr)
            setTimelineModes(self, self->tracks[i], nullptr);
    }
}

int modeOf(const snTrackEntry* entry, int timeline)
{
    return timeline < entry->timelineData->size ? entry->timelineData->items[timeline] : kFirst;
}

// ---- Applying

/** Room for every event the timeline can fire in one apply (each key once). */
bool reserveEvents(snAnimationState* self, const snTimeline* timeline)
{
    if (timeline->type != SN_TIMELINE_EVENT)
        return true;
    const int keys = reinterpret_cast<const snEventTimeline*>(timeline)->framesCount;
    if (keys > INT_MAX - self->eventsCount)
        return false;
    const int needed = self->eventsCount + keys;
    if (needed <= self->eventsCapacity)
        return true;
    const int capacity = needed > self->eventsCapacity * 2 ? needed : self->eventsCapacity * 2;
    void* events = _snRealloc(self->events, static_cast<size_t>(capacity) * sizeof(snEvent*));
    if (events == nullptr)
        return false;
    self->events = static_cast<snEvent**>(events);
    self->eventsCapacity = capacity;
    return true;
}

/** Applies a timeline; fired events go to the state's array when fireEvents is set (and there is room). */
void applyTimeline(snAnimationState* self, const snTimeline* timeline, snSkeleton* skeleton, float lastTime,
                   float time, bool fireEvents, float alpha, snMixPose pose, snMixDirection direction)
{
    snEvent** events = fireEvents && reserveEvents(self, timeline) ? self->events : nullptr;
    snTimeline_apply(timeline, skeleton, lastTime, time, events, &self->eventsCount, alpha, pose, direction);
}

/** On an entry's first mixed frame, its rotation memory: two zero-filled floats per timeline. */
void prepareRotationMemory(snTrackEntry* entry, int timelinesCount)
{
    const int size = timelinesCount * 2;
    if (entry->timelinesRotationCount == size)
        return;
    _snFree(entry->timelinesRotation);
    entry->timelinesRotation = allocZeroed<float>(size);
    entry->timelinesRotationCount = entry->timelinesRotation != nullptr ? size : 0;
}

/**
 * A rotate timeline under a mix: the bone turns from where it is by the accumulated difference, so that crossing
 * ±180 while the mix runs keeps turning the same way instead of snapping back. memory holds the accumulated turn
 * and the last difference.
 */
void applyRotateMix(const snTimeline* timeline, snSkeleton* skeleton, float time, float alpha, snMixPose pose,
                    float* memory, bool firstFrame)
{
    if (firstFrame && memory != nullptr)
        memory[0] = 0.0f;
    if (alpha == 1.0f || memory == nullptr) {
        snTimeline_apply(timeline, skeleton, 0.0f, time, nullptr, nullptr, alpha, pose, SN_MIX_DIRECTION_IN);
        return;
    }
    const auto* self = reinterpret_cast<const snRotateTimeline*>(timeline);
    snBone* bone = skeleton->bones[self->boneIndex];
    const float setup = bone->data->rotation;
    KeyedFrame at;
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, 2, time, at)) {
        if (pose == SN_MIX_POSE_SETUP)
            bone->rotation = setup;
        return;
    }
    const float keyed = keyedAngle(self->frames, at, 1);
    const float r2 = at.next < 0 ? setup + keyed : wrapDegrees(keyed + setup);

    float r1 = pose == SN_MIX_POSE_SETUP ? setup : bone->rotation;
    float total;
    float diff = r2 - r1;
    if (diff == 0.0f) {
        total = memory[0];
    } else {
        diff = wrapDegrees(diff);
        float lastTotal;
        float lastDiff;
        if (firstFrame) {
            lastTotal = 0.0f;
            lastDiff = diff;
        } else {
            lastTotal = memory[0];
            lastDiff = memory[1];
        }
        const bool current = diff > 0.0f;
        bool dir = lastTotal >= 0.0f;
        // The difference changed sign near 0 (not across ±180): keep the turn's direction from here.
        if (signOf(lastDiff) != signOf(diff) && std::fabs(lastDiff) <= 90.0f) {
            if (std::fabs(lastTotal) > 180.0f)
                lastTotal += 360.0f * signOf(lastTotal);
            dir = current;
        }
        total = diff + lastTotal - std::fmod(lastTotal, 360.0f);
        if (dir != current)
            total += 360.0f * signOf(lastTotal);
        memory[0] = total;
    }
    memory[1] = diff;
    r1 += total * alpha;
    bone->rotation = wrapDegrees(r1);
}

/** Applies timeline t of entry under a mix; a rotate timeline turns through the entry's rotation memory. */
void applyMixed(snAnimationState* self, snTrackEntry* entry, int t, snSkeleton* skeleton, float lastTime, float time,
                bool fireEvents, float alpha, snMixPose pose, snMixDirection direction, bool firstFrame)
{
    const snTimeline* timeline = entry->animation->timelines[t];
    if (timeline->type == SN_TIMELINE_ROTATE) {
        float* memory = entry->timelinesRotation != nullptr ? entry->timelinesRotation + t * 2 : nullptr;
        applyRotateMix(timeline, skeleton, time, alpha, pose, memory, firstFrame);
    } else {
        applyTimeline(self, timeline, skeleton, lastTime, time, fireEvents, alpha, pose, direction);
    }
}

/** Queues the entry's fired events and its complete notification, in time order around the loop point. */
void queueEvents(snAnimationState* self, snTrackEntry* entry, float animationTime)
{
    const float animationStart = entry->animationStart;
    const float animationEnd = entry->animationEnd;
    const float duration = animationEnd - animationStart;
    const float trackLastWrapped = std::fmod(entry->trackLast, duration);

    // Events before the loop point (or the end).
    const int count = self->eventsCount;
    int i = 0;
    for (; i < count; ++i) {
        snEvent* event = self->events[i];
        if (event->time < trackLastWrapped)
            break;
        if (event->time > animationEnd)
            continue;
        queueNotification(self, SN_ANIMATION_EVENT, entry, event);
    }

    const bool complete = entry->loop
                              ? duration == 0.0f || trackLastWrapped > std::fmod(entry->trackTime, duration)
                              : animationTime >= animationEnd && entry->animationLast < animationEnd;
    if (complete)
        queueNotification(self, SN_ANIMATION_COMPLETE, entry);

    // Events after the loop point.
    for (; i < count; ++i) {
        snEvent* event = self->events[i];
        if (event->time < animationStart)
            continue;
        queueNotification(self, SN_ANIMATION_EVENT, entry, event);
    }
}

/** Applies the entries to mixes from (oldest first) and returns to's mix percent. */
float applyMixingFrom(snAnimationState* self, snTrackEntry* to, snSkeleton* skeleton, snMixPose currentPose)
{
    snTrackEntry* from = to->mixingFrom;
    if (from->mixingFrom != nullptr)
        applyMixingFrom(self, from, skeleton, currentPose);

    float mix;
    if (to->mixDuration == 0.0f) {
        // Mixed in at once: one last apply puts the properties it does not key back to the setup pose.
        mix = 1.0f;
        currentPose = SN_MIX_POSE_SETUP;
    } else {
        mix = to->mixTime / to->mixDuration;
        if (mix > 1.0f)
            mix = 1.0f;
    }

    const bool fireEvents = mix < from->eventThreshold;
    const bool attachments = mix < from->attachmentThreshold;
    const bool drawOrder = mix < from->drawOrderThreshold;
    const float animationLast = from->animationLast;
    const float animationTime = snTrackEntry_getAnimationTime(from);
    const snAnimation* animation = from->animation;
    const int count = animation->timelinesCount;
    const bool firstFrame = from->timelinesRotationCount == 0;
    if (firstFrame)
        prepareRotationMemory(from, count);

    const float alphaDip = from->alpha * to->interruptAlpha;
    const float alphaMix = alphaDip * (1.0f - mix);
    from->totalAlpha = 0.0f;
    for (int i = 0; i < count; ++i) {
        const snTimeline* timeline = animation->timelines[i];
        snMixPose pose = SN_MIX_POSE_SETUP;
        float alpha;
        switch (modeOf(from, i)) {
        case kSubsequent:
            if ((!attachments && timeline->type == SN_TIMELINE_ATTACHMENT) ||
                (!drawOrder && timeline->type == SN_TIMELINE_DRAWORDER))
                continue;
            pose = currentPose;
            alpha = alphaMix;
            break;
        case kFirst:
            alpha = alphaMix;
            break;
        case kDip:
            alpha = alphaDip;
            break;
        default: {
            const snTrackEntry* dipMix = from->timelineDipMix->items[i];
            const float left = 1.0f - dipMix->mixTime / dipMix->mixDuration;
            alpha = alphaDip * (left > 0.0f ? left : 0.0f);
            break;
        }
        }
        from->totalAlpha += alpha;
        applyMixed(self, from, i, skeleton, animationLast, animationTime, fireEvents, alpha, pose,
                   SN_MIX_DIRECTION_OUT, firstFrame);
    }

    if (to->mixDuration > 0.0f)
        queueEvents(self, from, animationTime);
    self->eventsCount = 0;
    from->nextAnimationLast = animationTime;
    from->nextTrackLast = from->trackTime;
    return mix;
}

// ---- Updating

/** Advances the mixes of to's mixing-from chain; true when the whole chain has finished mixing out. */
bool updateMixingFrom(snAnimationState* self, snTrackEntry* to, float delta)
{
    snTrackEntry* from = to->mixingFrom;
    if (from == nullptr)
        return true;
    const bool finished = updateMixingFrom(self, from, delta);
    from->animationLast = from->nextAnimationLast;
    from->trackLast = from->nextTrackLast;

    if (to->mixTime > 0.0f && (to->mixTime >= to->mixDuration || to->timeScale == 0.0f)) {
        // Requires the mix to have been applied once with its full weight on to.
        if (from->totalAlpha == 0.0f || to->mixDuration == 0.0f) {
            to->mixingFrom = from->mixingFrom;
            to->interruptAlpha = from->interruptAlpha;
            queueNotification(self, SN_ANIMATION_END, from);
        }
        return finished;
    }
    from->trackTime += delta * from->timeScale;
    to->mixTime += delta * to->timeScale;
    return false;
}

} // namespace

float snTrackEntry_getAnimationTime(const snTrackEntry* entry)
{
    if (entry->loop) {
        const float duration = entry->animationEnd - entry->animationStart;
        if (duration == 0.0f)
            return entry->animationStart;
        return std::fmod(entry->trackTime, duration) + entry->animationStart;
    }
    const float time = entry->trackTime + entry->animationStart;
    return time < entry->animationEnd ? time : entry->animationEnd;
}

snAnimationState* snAnimationState_create(snAnimationStateData* data)
{
    if (emptyAnimation() == nullptr)
        return nullptr;
    auto* self = allocZeroed<snAnimationState>();
    if (self == nullptr)
        return nullptr;
    self->data = data;
    self->timeScale = 1.0f;
    self->mixingTo = snTrackEntryArray_create(kInitialEntryArrays);
    self->queue = createQueue(self);
    self->events = allocZeroed<snEvent*>(kInitialEvents);
    self->eventsCapacity = self->events != nullptr ? kInitialEvents : 0;
    self->propertyIDs = allocZeroed<int>(kInitialPropertyIds);
    self->propertyIDsCapacity = self->propertyIDs != nullptr ? kInitialPropertyIds : 0;
    if (self->mixingTo == nullptr || self->queue == nullptr || self->events == nullptr ||
        self->propertyIDs == nullptr) {
        snAnimationState_dispose(self);
        return nullptr;
    }
    return self;
}

void snAnimationState_dispose(snAnimationState* self)
{
    if (self == nullptr)
        return;
    for (int i = 0; i < self->tracksCount; ++i) {
        snTrackEntry* entry = self->tracks[i];
        while (entry != nullptr) {
            snTrackEntry* next = entry->next;
            snTrackEntry* from = entry->mixingFrom;
            while (from != nullptr) {
                snTrackEntry* nextFrom = from->mixingFrom;
                notify(self, SN_ANIMATION_DISPOSE, from, nullptr);
                disposeEntry(from);
                from = nextFrom;
            }
            notify(self, SN_ANIMATION_DISPOSE, entry, nullptr);
            disposeEntry(entry);
            entry = next;
        }
    }
    disposeUndelivered(self);
    _snFree(self->tracks);
    disposeQueue(self->queue);
    _snFree(self->events);
    _snFree(self->propertyIDs);
    snTrackEntryArray_dispose(self->mixingTo);
    _snFree(self);
}

void snAnimationState_update(snAnimationState* self, float delta)
{
    const Operation operation(self);
    delta *= self->timeScale;
    for (int i = 0; i < self->tracksCount; ++i) {
        snTrackEntry* current = self->tracks[i];
        if (current == nullptr)
            continue;
        current->animationLast = current->nextAnimationLast;
        current->trackLast = current->nextTrackLast;
        float currentDelta = delta * current->timeScale;

        if (current->delay > 0.0f) {
            current->delay -= currentDelta;
            if (current->delay > 0.0f)
                continue;
            currentDelta = -current->delay;
            current->delay = 0.0f;
        }

        snTrackEntry* next = current->next;
        if (next != nullptr) {
            // The queued entry starts once the track time passes its delay, with the time left over.
            const float nextTime = current->trackLast - next->delay;
            if (nextTime >= 0.0f) {
                next->delay = 0.0f;
                next->trackTime = nextTime + delta * next->timeScale;
                current->trackTime += currentDelta;
                setCurrent(self, i, next, true);
                for (; next->mixingFrom != nullptr; next = next->mixingFrom)
                    next->mixTime += currentDelta;
                continue;
            }
        } else if (current->trackLast >= current->trackEnd && current->mixingFrom == nullptr) {
            self->tracks[i] = nullptr;
            queueNotification(self, SN_ANIMATION_END, current);
            disposeNext(self, current);
            continue;
        }

        if (current->mixingFrom != nullptr && updateMixingFrom(self, current, delta)) {
            snTrackEntry* from = current->mixingFrom;
            current->mixingFrom = nullptr;
            for (; from != nullptr; from = from->mixingFrom)
                queueNotification(self, SN_ANIMATION_END, from);
        }
        current->trackTime += currentDelta;
    }
    drain(self);
}

int snAnimationState_apply(snAnimationState* self, snSkeleton* skeleton)
{
    const Operation operation(self);
    if (self->animationsChanged)
        computeTimelineModes(self);

    int applied = 0;
    for (int i = 0; i < self->tracksCount; ++i) {
        snTrackEntry* current = self->tracks[i];
        if (current == nullptr || current->delay > 0.0f)
            continue;
        applied = 1;
        const snMixPose currentPose = i == 0 ? SN_MIX_POSE_CURRENT : SN_MIX_POSE_CURRENT_LAYERED;

        float mix = current->alpha;
        if (current->mixingFrom != nullptr)
            mix *= applyMixingFrom(self, current, skeleton, currentPose);
        else if (current->trackTime >= current->trackEnd && current->next == nullptr)
            mix = 0.0f;

        const float animationLast = current->animationLast;
        const float animationTime = snTrackEntry_getAnimationTime(current);
        const snAnimation* animation = current->animation;
        const int count = animation->timelinesCount;
        if (mix == 1.0f) {
            for (int t = 0; t < count; ++t)
                applyTimeline(self, animation->timelines[t], skeleton, animationLast, animationTime, true, 1.0f,
                              SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_IN);
        } else {
            const bool firstFrame = current->timelinesRotationCount == 0;
            if (firstFrame)
                prepareRotationMemory(current, count);
            for (int t = 0; t < count; ++t) {
                const snMixPose pose = modeOf(current, t) >= kFirst ? SN_MIX_POSE_SETUP : currentPose;
                applyMixed(self, current, t, skeleton, animationLast, animationTime, true, mix, pose,
                           SN_MIX_DIRECTION_IN, firstFrame);
            }
        }
        queueEvents(self, current, animationTime);
        self->eventsCount = 0;
        current->nextAnimationLast = animationTime;
        current->nextTrackLast = current->trackTime;
    }
    drain(self);
    return applied;
}

snTrackEntry* snAnimationState_setAnimation(snAnimationState* self, int trackIndex, snAnimation* animation, int loop)
{
    if (!acceptsAnimation("snAnimationState_setAnimation", trackIndex, animation) || !expandToIndex(self, trackIndex))
        return nullptr;
    const Operation operation(self);
    snTrackEntry* current = self->tracks[trackIndex];
    // Replaced before it was ever applied: it ends at once and the new entry mixes from what it mixed from.
    const bool neverApplied = current != nullptr && current->nextTrackLast == -1.0f;
    snTrackEntry* entry =
        newEntry(self, trackIndex, animation, loop, neverApplied ? current->mixingFrom : current);
    if (entry == nullptr)
        return nullptr;
    bool interrupt = true;
    if (current != nullptr) {
        if (neverApplied) {
            self->tracks[trackIndex] = current->mixingFrom;
            queueNotification(self, SN_ANIMATION_INTERRUPT, current);
            queueNotification(self, SN_ANIMATION_END, current);
            disposeNext(self, current);
            interrupt = false;
        } else {
            disposeNext(self, current);
        }
    }
    setCurrent(self, trackIndex, entry, interrupt);
    drain(self);
    return operation.answer(entry);
}

snTrackEntry* snAnimationState_addAnimation(snAnimationState* self, int trackIndex, snAnimation* animation, int loop,
                                            float delay)
{
    if (!acceptsAnimation("snAnimationState_addAnimation", trackIndex, animation) || !expandToIndex(self, trackIndex))
        return nullptr;
    const Operation operation(self);
    snTrackEntry* last = self->tracks[trackIndex];
    while (last != nullptr && last->next != nullptr)
        last = last->next;
    snTrackEntry* entry = newEntry(self, trackIndex, animation, loop, last);
    if (entry == nullptr)
        return nullptr;

    if (last == nullptr) {
        setCurrent(self, trackIndex, entry, true);
        drain(self);
    } else {
        last->next = entry;
        if (delay <= 0.0f) {
            const float duration = last->animationEnd - last->animationStart;
            if (duration != 0.0f) {
                // After the loop the last entry is in (or its end), mixing in before it.
                if (last->loop)
                    delay += duration * (1.0f + std::trunc(last->trackTime / duration));
                else
                    delay += duration;
                delay -= snAnimationStateData_getMix(self->data, last->animation, animation);
            } else {
                delay = 0.0f;
            }
        }
    }
    entry->delay = delay;
    return operation.answer(entry);
}

snTrackEntry* snAnimationState_setEmptyAnimation(snAnimationState* self, int trackIndex, float mixDuration)
{
    if (!acceptsTrack("snAnimationState_setEmptyAnimation", trackIndex))
        return nullptr;
    const Operation operation(self);
    return operation.answer(
        mixOutOver(snAnimationState_setAnimation(self, trackIndex, emptyAnimation(), 0), mixDuration));
}

snTrackEntry* snAnimationState_addEmptyAnimation(snAnimationState* self, int trackIndex, float mixDuration,
                                                 float delay)
{
    if (!acceptsTrack("snAnimationState_addEmptyAnimation", trackIndex))
        return nullptr;
    if (delay <= 0.0f)
        delay -= mixDuration;
    const Operation operation(self);
    return operation.answer(
        mixOutOver(snAnimationState_addAnimation(self, trackIndex, emptyAnimation(), 0, delay), mixDuration));
}

void snAnimationState_setEmptyAnimations(snAnimationState* self, float mixDuration)
{
    const Operation operation(self);
    snEventQueue* queue = self->queue;
    const int wasDisabled = queue->drainDisabled;
    queue->drainDisabled = 1;
    for (int i = 0; i < self->tracksCount; ++i) {
        snTrackEntry* current = self->tracks[i];
        if (current != nullptr)
            snAnimationState_setEmptyAnimation(self, current->trackIndex, mixDuration);
    }
    queue->drainDisabled = wasDisabled;
    drain(self);
}

void snAnimationState_clearTrack(snAnimationState* self, int trackIndex)
{
    if (!acceptsTrack("snAnimationState_clearTrack", trackIndex) || trackIndex >= self->tracksCount)
        return;
    const Operation operation(self);
    snTrackEntry* current = self->tracks[trackIndex];
    if (current == nullptr)
        return;
    queueNotification(self, SN_ANIMATION_END, current);
    disposeNext(self, current);
    endMixingFromBeyond(self, current, 0);
    self->tracks[trackIndex] = nullptr;
    drain(self);
}

void snAnimationState_clearTracks(snAnimationState* self)
{
    const Operation operation(self);
    snEventQueue* queue = self->queue;
    const int wasDisabled = queue->drainDisabled;
    queue->drainDisabled = 1;
    for (int i = 0; i < self->tracksCount; ++i)
        snAnimationState_clearTrack(self, i);
    self->tracksCount = 0;
    queue->drainDisabled = wasDisabled;
    drain(self);
}
