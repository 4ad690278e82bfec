/*
 * Animates slots over time: light and dark colour, shown attachment, mesh deform and the
 * skeleton's draw order. Each create function hands its timeline an apply, a property id and a
 * dispose callback, and the setFrame functions then fill in the keys. Apply finds the keys for the
 * given time and writes to the slot or the draw order; colours and deforms are interpolated and
 * mixed by alpha, while attachments and draw orders switch whole. Where no key applies, the pose
 * decides whether the setup value comes back or the current one stays. Deforms depend on
 * attachments, as they act only while the slot shows a matching one.
 */
#include "gx/sinew/slot_timelines.h"

#include "gx/sinew/color.h"
#include "gx/sinew/internal/timeline.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/vertex_attachment.h"

#include <cstring>

using namespace sinew::detail;

namespace {

// Floats per colour key: the time, then r, g, b and a.
constexpr int kColorEntries = 5;
// Floats per two colour key: the time, the light r, g, b and a, then the dark r, g and b.
constexpr int kTwoColorEntries = 8;

int slotTimelineId(const snTimeline* timeline, int slotIndex)
{
    // The type sits above bit 24 and the slot index below it, so timelines of different type or
    // slot get different ids. A type value of 1 with slot 5 gives 16777216 + 5 = 16777221.
    return (static_cast<int>(timeline->type) << 24) + slotIndex;
}

// ---- Colour and two colour

/** Moves color toward (r, g, b, a) by alpha; the sum is clamped. */
void mixColor(snColor* color, float r, float g, float b, float a, float alpha)
{
    // Each channel moves by a share of the distance left: from 0.2 toward 1.0 at alpha 0.25 it
    // gains 0.2 and ends at 0.4.
    snColor_addFloats(color, (r - color->r) * alpha, (g - color->g) * alpha, (b - color->b) * alpha,
                      (a - color->a) * alpha);
}

/** The dark colour's r, g and b; its alpha is never keyed. */
void setDarkFromSetup(snColor* dark, const snColor* setup)
{
    dark->r = setup->r;
    dark->g = setup->g;
    dark->b = setup->b;
}

void applyColor(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snColorTimeline*>(timeline);
    snSlot* slot = skeleton->slots[self->slotIndex];
    const snColor& setup = slot->data->color;
    KeyedFrame at;
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, kColorEntries, time, at)) {
        // With no key for this time, the setup pose restores the colour at once and the current
        // pose eases it back by alpha. Any other pose leaves the slot as it is.
        if (pose == SN_MIX_POSE_SETUP)
            slot->color = setup;
        else if (pose == SN_MIX_POSE_CURRENT)
            mixColor(&slot->color, setup.r, setup.g, setup.b, setup.a, alpha);
        return;
    }
    const float* frames = self->frames;
    // Offset 0 of a key is its time, so the channels start at 1.
    const float r = keyedValue(frames, at, 1), g = keyedValue(frames, at, 2), b = keyedValue(frames, at, 3),
                a = keyedValue(frames, at, 4);
    // Set outright, a keyed colour is not clamped; only mixing clamps.
    if (alpha == 1.0f) {
        snColor_setFromFloats(&slot->color, r, g, b, a);
        return;
    }
    // Starting from the setup colour keeps what the slot showed before out of the mix. With setup
    // 1.0, current 0.0, key 0.5 and alpha 0.5 the channel ends at 0.75; mixed from the current
    // value it would end at 0.25.
    if (pose == SN_MIX_POSE_SETUP)
        slot->color = setup;
    mixColor(&slot->color, r, g, b, a, alpha);
}

void applyTwoColor(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                   snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                   snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snTwoColorTimeline*>(timeline);
    snSlot* slot = skeleton->slots[self->slotIndex];
    const snColor& setup = slot->data->color;
    // A slot without a dark colour keeps only its light colour keyed.
    snColor* dark = slot->data->darkColor != nullptr ? slot->darkColor : nullptr;
    // May be null, but dark is then null too, so testing dark is enough before reading setupDark.
    const snColor* setupDark = slot->data->darkColor;
    KeyedFrame at;
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, kTwoColorEntries, time, at)) {
        if (pose == SN_MIX_POSE_SETUP) {
            slot->color = setup;
            if (dark != nullptr)
                setDarkFromSetup(dark, setupDark);
        } else if (pose == SN_MIX_POSE_CURRENT) {
            // Both colours ease back by the same alpha. Passing dark->a as its own target makes
            // that channel's step zero, so the dark alpha stays put.
            mixColor(&slot->color, setup.r, setup.g, setup.b, setup.a, alpha);
            if (dark != nullptr)
                mixColor(dark, setupDark->r, setupDark->g, setupDark->b, dark->a, alpha);
        }
        return;
    }
    const float* frames = self->frames;
    const float r = keyedValue(frames, at, 1), g = keyedValue(frames, at, 2), b = keyedValue(frames, at, 3),
                a = keyedValue(frames, at, 4), r2 = keyedValue(frames, at, 5), g2 = keyedValue(frames, at, 6),
                b2 = keyedValue(frames, at, 7);
    if (alpha == 1.0f) {
        snColor_setFromFloats(&slot->color, r, g, b, a);
        // The key holds no dark alpha, so setting the colour outright writes 1 there.
        if (dark != nullptr)
            snColor_setFromFloats(dark, r2, g2, b2, 1.0f);
        return;
    }
    // Both colours return to setup before the mix, so the result depends on the setup and the key
    // and not on the last pose.
    if (pose == SN_MIX_POSE_SETUP) {
        slot->color = setup;
        if (dark != nullptr)
            setDarkFromSetup(dark, setupDark);
    }
    mixColor(&slot->color, r, g, b, a, alpha);
    if (dark != nullptr)
        mixColor(dark, r2, g2, b2, dark->a, alpha);
}

int colorPropertyId(const snTimeline* timeline)
{
    return slotTimelineId(timeline, reinterpret_cast<const snColorTimeline*>(timeline)->slotIndex);
}

int twoColorPropertyId(const snTimeline* timeline)
{
    return slotTimelineId(timeline, reinterpret_cast<const snTwoColorTimeline*>(timeline)->slotIndex);
}

// ---- Attachment

void setSetupAttachment(snSkeleton* skeleton, snSlot* slot)
{
    // Unlike snSlot_setToSetupPose, this does not clear the attachment first: a slot already
    // showing its setup attachment keeps its deform and time stamp.
    const char* name = slot->data->attachmentName;
    snSlot_setAttachment(slot,
                         name != nullptr ? snSkeleton_getAttachmentForSlotIndex(skeleton, slot->data->index, name)
                                         : nullptr);
}

void applyAttachment(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                     snEvent** /*firedEvents*/, int* /*eventsCount*/, float /*alpha*/, snMixPose pose,
                     snMixDirection direction)
{
    const auto* self = reinterpret_cast<const snAttachmentTimeline*>(timeline);
    snSlot* slot = skeleton->slots[self->slotIndex];
    // An attachment cannot be shown in part, so mixing out over the setup pose switches back to
    // the setup attachment at once, whatever the keys say.
    if (direction == SN_MIX_DIRECTION_OUT && pose == SN_MIX_POSE_SETUP) {
        setSetupAttachment(skeleton, slot);
        return;
    }
    const int frame = frameAtOrBefore(self->frames, self->framesCount, time);
    // With no key reached yet, only the setup pose changes the slot; other poses keep what it
    // shows.
    if (frame < 0) {
        if (pose == SN_MIX_POSE_SETUP)
            setSetupAttachment(skeleton, slot);
        return;
    }
    // The key's name is used whole, with no blending toward the next key and no use of alpha. A
    // null name is a key too: it hides the attachment.
    const char* name = self->attachmentNames[frame];
    snSlot_setAttachment(slot, name != nullptr ? snSkeleton_getAttachmentForSlotIndex(skeleton, self->slotIndex, name)
                                               : nullptr);
}

int attachmentPropertyId(const snTimeline* timeline)
{
    return slotTimelineId(timeline, reinterpret_cast<const snAttachmentTimeline*>(timeline)->slotIndex);
}

void disposeAttachmentTimeline(snTimeline* timeline)
{
    // The disposer is told which member holds the names and how to free one, since the timeline
    // owns a copy for each named key.
    disposeKeyTimeline(timeline, &snAttachmentTimeline::attachmentNames, _snFree);
}

// ---- Deform

/** Whether the slot shows the timeline's attachment, or a mesh that inherits its deform. */
bool deforms(const snDeformTimeline* self, const snSlot* slot)
{
    const snAttachment* attachment = slot->attachment;
    if (attachment == nullptr)
        return false;
    // Compared by address: another attachment of the same name does not match.
    if (attachment == self->attachment)
        return true;
    // The type must be tested before the cast below, as only a mesh has the parent and inherit
    // fields.
    if (attachment->type != SN_ATTACHMENT_MESH)
        return false;
    const auto* mesh = reinterpret_cast<const snMeshAttachment*>(attachment);
    // Only the direct parent is compared, and it counts only when the mesh inherits deforms.
    // super.super is the attachment record at the base of the parent mesh, the same kind of
    // pointer the timeline holds.
    return mesh->inheritDeform && mesh->parentMesh != nullptr && &mesh->parentMesh->super.super == self->attachment;
}

/**
 * Makes the slot's deform buffer hold count floats. A new buffer keeps what the old one held and is zero past it,
 * so a mix from a shorter deform never reads uninitialised floats. False when out of memory.
 */
bool reserveDeform(snSlot* slot, int count)
{
    // The buffer only ever grows here: a capacity of 12 also serves a deform of 8 floats.
    if (slot->attachmentVerticesCapacity >= count)
        return true;
    float* vertices = regrowZeroed(slot->attachmentVertices, slot->attachmentVerticesCount, count);
    if (vertices == nullptr)
        return false;
    // Pointer and capacity change together and only on success, so the slot never claims more
    // floats than it has.
    slot->attachmentVertices = vertices;
    slot->attachmentVerticesCapacity = count;
    return true;
}

void applyDeform(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                 snEvent** /*firedEvents*/, int* /*eventsCount*/, float alpha, snMixPose pose,
                 snMixDirection /*direction*/)
{
    const auto* self = reinterpret_cast<const snDeformTimeline*>(timeline);
    snSlot* slot = skeleton->slots[self->slotIndex];
    // This test also covers a timeline with no attachment set: the slot's attachment is non-null
    // by the time it is compared, so it cannot match null. Past this line self->attachment can be
    // read.
    if (self->framesCount <= 0 || !deforms(self, slot))
        return;
    const int count = self->frameVerticesCount;
    if (!reserveDeform(slot, count))
        return;
    // Nothing to mix from: the keyed shape is set outright.
    if (slot->attachmentVerticesCount == 0)
        alpha = 1.0f;
    float* vertices = slot->attachmentVertices;
    const auto* attachment = reinterpret_cast<const snVertexAttachment*>(self->attachment);
    // Weighted vertices are keyed as offsets, whose rest value is 0; unweighted ones are keyed as
    // positions, whose rest value is the attachment's own vertex. Each branch below follows this
    // split.
    const bool weighted = attachment->bones != nullptr;
    const float* setup = attachment->vertices;

    KeyedFrame at;
    if (!locateKeyedFrame(&self->super, self->frames, self->framesCount, 1, time, at)) {
        // A count of 0 drops the deform. An empty buffer had its alpha raised to 1 above, so under
        // the current pose it also ends here and is never eased from floats that hold no shape.
        if (pose == SN_MIX_POSE_SETUP || (pose == SN_MIX_POSE_CURRENT && alpha == 1.0f)) {
            slot->attachmentVerticesCount = 0;
        } else if (pose == SN_MIX_POSE_CURRENT) {
            slot->attachmentVerticesCount = count;
            // Eases the shape back to rest. At alpha 0.25 a weighted offset of 4 shrinks to 3, and
            // an unweighted value of 14 with setup 10 moves to 13.
            for (int i = 0; i < count; ++i) {
                if (weighted)
                    vertices[i] *= 1.0f - alpha;
                else
                    vertices[i] += (setup[i] - vertices[i]) * alpha;
            }
        }
        return;
    }

    // Set only once a key is found, since each path below then writes all count floats.
    slot->attachmentVerticesCount = count;
    const float* previous = self->frameVertices[at.previous];
    // A negative next means there is no following key to blend with, and the previous shape is
    // held.
    const float* next = at.next >= 0 ? self->frameVertices[at.next] : nullptr;
    // A null frame is no deform: the setup positions, or zero offsets.
    auto frameValue = [&](const float* frame, int i) {
        // Both kinds of rest value come from here, so a null key can blend with a filled one on
        // either side.
        return frame != nullptr ? frame[i] : (weighted ? 0.0f : setup[i]);
    };
    auto keyed = [&](int i) {
        const float value = frameValue(previous, i);
        // Interpolates between the two keys: from 2 to 6 at percent 0.25 gives 3.
        return at.next < 0 ? value : value + (frameValue(next, i) - value) * at.percent;
    };
    // At full alpha the old buffer contents are overwritten without being read, which is what lets
    // a slot without a deform start here.
    if (alpha == 1.0f) {
        for (int i = 0; i < count; ++i)
            vertices[i] = keyed(i);
    } else if (pose == SN_MIX_POSE_SETUP) {
        // Mixes from the rest shape and ignores the buffer. At alpha 0.5 a weighted offset of 4
        // gives 2, and an unweighted key of 14 over setup 10 gives 12.
        for (int i = 0; i < count; ++i)
            vertices[i] = weighted ? keyed(i) * alpha : setup[i] + (keyed(i) - setup[i]) * alpha;
    } else {
        // Mixes from the values now in the buffer, so deforms applied earlier still show through.
        // At alpha 0.5 a float of 6 with a keyed value of 10 becomes 8.
        for (int i = 0; i < count; ++i)
            vertices[i] += (keyed(i) - vertices[i]) * alpha;
    }
}

int deformPropertyId(const snTimeline* timeline)
{
    const auto* self = reinterpret_cast<const snDeformTimeline*>(timeline);
    // The attachment's id is part of the sum, so timelines that deform attachments with different
    // ids in one slot do not share a property id. No attachment counts as 0.
    const int attachmentId =
        self->attachment != nullptr ? reinterpret_cast<const snVertexAttachment*>(self->attachment)->id : 0;
    return (static_cast<int>(SN_TIMELINE_DEFORM) << 27) + attachmentId + self->slotIndex;
}

void disposeDeformTimeline(snTimeline* timeline)
{
    disposeKeyTimeline(timeline, &snDeformTimeline::frameVertices, _snFree);
}

// ---- Draw order

void setSetupDrawOrder(snSkeleton* skeleton)
{
    // The slots array is itself in setup order, so copying it restores that order. Only pointers
    // are copied, and drawOrder needs room for slotsCount of them.
    std::memcpy(skeleton->drawOrder, skeleton->slots, static_cast<size_t>(skeleton->slotsCount) * sizeof(snSlot*));
}

void applyDrawOrder(const snTimeline* timeline, snSkeleton* skeleton, float /*lastTime*/, float time,
                    snEvent** /*firedEvents*/, int* /*eventsCount*/, float /*alpha*/, snMixPose pose,
                    snMixDirection direction)
{
    const auto* self = reinterpret_cast<const snDrawOrderTimeline*>(timeline);
    // An order cannot be mixed, so alpha is ignored and mixing out over the setup pose restores
    // the setup order at once.
    if (direction == SN_MIX_DIRECTION_OUT && pose == SN_MIX_POSE_SETUP) {
        setSetupDrawOrder(skeleton);
        return;
    }
    const int frame = frameAtOrBefore(self->frames, self->framesCount, time);
    if (frame < 0) {
        if (pose == SN_MIX_POSE_SETUP)
            setSetupDrawOrder(skeleton);
        return;
    }
    const int* order = self->drawOrders[frame];
    // A null key means the setup order, so such a key needs no index array.
    if (order == nullptr) {
        setSetupDrawOrder(skeleton);
        return;
    }
    // The timeline's count may differ from the skeleton's; the smaller one bounds the reads of
    // order and the writes to drawOrder.
    const int count = self->slotsCount < skeleton->slotsCount ? self->slotsCount : skeleton->slotsCount;
    // order[i] is the index of the slot drawn at position i: {2, 0, 1} draws slot 2 first, then 0,
    // then 1.
    for (int i = 0; i < count; ++i)
        skeleton->drawOrder[i] = skeleton->slots[order[i]];
}

int drawOrderPropertyId(const snTimeline* /*timeline*/)
{
    // No slot index is added, as the order belongs to the whole skeleton: all draw order timelines
    // share this id.
    return static_cast<int>(SN_TIMELINE_DRAWORDER) << 24;
}

void disposeDrawOrderTimeline(snTimeline* timeline)
{
    disposeKeyTimeline(timeline, &snDrawOrderTimeline::drawOrders, _snFree);
}

/** Replaces *slot by a copy of count values (or by null), freeing what it held. */
template <class T>
void replaceCopy(T*& slot, const T* values, int count)
{
    // Frees first, so a key can be set again without leaking its old array, and values must not
    // point into that array.
    _snFree(slot);
    // Cleared before the copy, so a failed allocation leaves null and no dangling pointer. The
    // apply functions read null as the rest shape or the setup order.
    slot = nullptr;
    if (values == nullptr)
        return;
    slot = allocArray<T>(count);
    if (slot != nullptr && count > 0)
        std::memcpy(slot, values, static_cast<size_t>(count) * sizeof(T));
}

} // namespace

snColorTimeline* snColorTimeline_create(int framesCount)
{
    return createValueTimeline<snColorTimeline>(framesCount, kColorEntries, SN_TIMELINE_COLOR, applyColor,
                                                colorPropertyId, disposeValueTimeline<snColorTimeline>);
}

void snColorTimeline_setFrame(snColorTimeline* self, int frameIndex, float time, float r, float g, float b, float a)
{
    // An index outside the timeline is ignored and writes nothing.
    if (!isFrameIndex(frameIndex, self->framesCount, kColorEntries))
        return;
    // Keys lie end to end in one float array: key 2 starts at float 10.
    float* frame = self->frames + frameIndex * kColorEntries;
    frame[0] = time;
    frame[1] = r;
    frame[2] = g;
    frame[3] = b;
    frame[4] = a;
}

snTwoColorTimeline* snTwoColorTimeline_create(int framesCount)
{
    return createValueTimeline<snTwoColorTimeline>(framesCount, kTwoColorEntries, SN_TIMELINE_TWOCOLOR,
                                                   applyTwoColor, twoColorPropertyId,
                                                   disposeValueTimeline<snTwoColorTimeline>);
}

void snTwoColorTimeline_setFrame(snTwoColorTimeline* self, int frameIndex, float time, float r, float g, float b,
                                 float a, float r2, float g2, float b2)
{
    if (!isFrameIndex(frameIndex, self->framesCount, kTwoColorEntries))
        return;
    // With 8 floats a key, key 2 starts at float 16. The values below must keep the order that
    // applyTwoColor reads by offset.
    float* frame = self->frames + frameIndex * kTwoColorEntries;
    const float values[kTwoColorEntries] = {time, r, g, b, a, r2, g2, b2};
    std::memcpy(frame, values, sizeof(values));
}

snAttachmentTimeline* snAttachmentTimeline_create(int framesCount)
{
    return createKeyTimeline(framesCount, &snAttachmentTimeline::attachmentNames, SN_TIMELINE_ATTACHMENT,
                             applyAttachment, attachmentPropertyId, disposeAttachmentTimeline);
}

void snAttachmentTimeline_setFrame(snAttachmentTimeline* self, int frameIndex, float time, const char* attachmentName)
{
    if (!isFrameIndex(frameIndex, self->framesCount, 1))
        return;
    self->frames[frameIndex] = time;
    // The key owns its name, so the previous copy is freed when a key is set again. A null name
    // makes a key that hides the attachment.
    _snFree(self->attachmentNames[frameIndex]);
    self->attachmentNames[frameIndex] = copyText(attachmentName);
}

snDeformTimeline* snDeformTimeline_create(int framesCount, int frameVerticesCount)
{
    // Refused before anything is allocated, as the count later sizes the copy made for each key.
    if (frameVerticesCount < 0)
        return nullptr;
    snDeformTimeline* self = createKeyTimeline(framesCount, &snDeformTimeline::frameVertices, SN_TIMELINE_DEFORM,
                                               applyDeform, deformPropertyId, disposeDeformTimeline);
    // One count serves all keys. It has to be in place before the first setFrame, which copies
    // that many floats from its argument.
    if (self != nullptr)
        self->frameVerticesCount = frameVerticesCount;
    return self;
}

void snDeformTimeline_setFrame(snDeformTimeline* self, int frameIndex, float time, const float* vertices)
{
    if (!isFrameIndex(frameIndex, self->framesCount, 1))
        return;
    self->frames[frameIndex] = time;
    // vertices must hold frameVerticesCount floats, or be null for a key with no deform.
    replaceCopy(self->frameVertices[frameIndex], vertices, self->frameVerticesCount);
}

snDrawOrderTimeline* snDrawOrderTimeline_create(int framesCount, int slotsCount)
{
    if (slotsCount < 0)
        return nullptr;
    snDrawOrderTimeline* self = createKeyTimeline(framesCount, &snDrawOrderTimeline::drawOrders,
                                                  SN_TIMELINE_DRAWORDER, applyDrawOrder, drawOrderPropertyId,
                                                  disposeDrawOrderTimeline);
    // The number of indices in each key; setFrame copies that many and applyDrawOrder uses it to
    // bound its loop.
    if (self != nullptr)
        self->slotsCount = slotsCount;
    return self;
}

void snDrawOrderTimeline_setFrame(snDrawOrderTimeline* self, int frameIndex, float time, const int* drawOrder)
{
    if (!isFrameIndex(frameIndex, self->framesCount, 1))
        return;
    self->frames[frameIndex] = time;
    // drawOrder must hold slotsCount indices, or be null for a key that restores the setup order.
    replaceCopy(self->drawOrders[frameIndex], drawOrder, self->slotsCount);
}
