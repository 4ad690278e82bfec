/*
 * Walks two skeletons in step and returns a text naming the first value that differs. The small
 * helpers compare one value or a run of values and report to one shared string, which keeps the
 * first report and ignores later ones. Loops stop as soon as that string is filled, so a count has
 * to be compared before the elements it covers; this keeps indexes inside the shorter array.
 * Skins, attachments and timelines are looked up in the second skeleton by key, other lists are
 * paired by index. Bones and slots are compared by index or name, as pointers differ between two
 * reads.
 */
#pragma once
// Compares two skeleton data field by field, allowing only the differences between the JSON and binary forms that
// the data shows (dark alpha, empty texts stored as null, skin order, draw-order frames without offsets, timeline
// order). Floats compare within 1e-4 (colours pass through bytes, curves through their control points).

#include "gx/sinew/animation.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/clipping_attachment.h"
#include "gx/sinew/constraint_timelines.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/region_attachment.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/slot_timelines.h"
#include "gx/sinew/transform_constraint_data.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

namespace gx::test {

// The difference is never cleared, so use a new object for each pair: after a mismatch, another
// call to compare would return the old text.
class SkeletonComparer
{
public:
    /** jsonToBinary: a is read from JSON and b from a binary, whose hull length is twice the stored count. */
    explicit SkeletonComparer(bool jsonToBinary = false) : m_hullDoubled(jsonToBinary) {}

    /** The first difference found, or an empty text. */
    std::string compare(const snSkeletonData* a, const snSkeletonData* b)
    {
        text("hash", a->hash, b->hash);
        text("version", a->version, b->version);
        number("width", a->width, b->width);
        number("height", a->height, b->height);
        // If the counts differ, the loop below is not entered at all, so b's array is not read
        // past its end. The other lists here follow the same pattern.
        count("bones", a->bonesCount, b->bonesCount);
        for (int i = 0; ok() && i < a->bonesCount; ++i) {
            const snBoneData *x = a->bones[i], *y = b->bones[i];
            text("bone", x->name, y->name);
            // A bone without a parent counts as -1, which no real index equals, so a root against
            // a child is reported as a difference.
            count("bone parent", x->parent ? x->parent->index : -1, y->parent ? y->parent->index : -1);
            // Reads eight floats in a row starting at length. This depends on the member order of
            // snBoneData: moving or inserting a member there changes what is compared.
            floats("bone pose", &x->length, &y->length, 8);
            count("bone mode", x->transformMode, y->transformMode);
        }
        count("slots", a->slotsCount, b->slotsCount);
        for (int i = 0; ok() && i < a->slotsCount; ++i) {
            const snSlotData *x = a->slots[i], *y = b->slots[i];
            text("slot", x->name, y->name);
            count("slot bone", x->boneData->index, y->boneData->index);
            text("slot attachment", x->attachmentName, y->attachmentName);
            floats("slot colour", &x->color.r, &y->color.r, 4);
            count("slot dark", x->darkColor != nullptr, y->darkColor != nullptr);
            // The ok() test is needed before the pointers are followed: if only a has a dark
            // colour, the count above has already failed and y->darkColor is null.
            if (ok() && x->darkColor != nullptr)
                floats("slot dark colour", &x->darkColor->r, &y->darkColor->r, 3); // alpha: −1 or 1 by form
            count("slot blend", x->blendMode, y->blendMode);
        }
        constraints(a, b);
        count("skins", a->skinsCount, b->skinsCount);
        // Looked up by name because the skins may come in another order. A missing skin arrives as
        // null and is reported by skin().
        for (int i = 0; ok() && i < a->skinsCount; ++i)
            skin(a->skins[i], snSkeletonData_findSkin(b, a->skins[i]->name));
        count("events", a->eventsCount, b->eventsCount);
        for (int i = 0; ok() && i < a->eventsCount; ++i) {
            text("event", a->events[i]->name, b->events[i]->name);
            count("event int", a->events[i]->intValue, b->events[i]->intValue);
            number("event float", a->events[i]->floatValue, b->events[i]->floatValue);
            text("event string", a->events[i]->stringValue, b->events[i]->stringValue);
        }
        count("animations", a->animationsCount, b->animationsCount);
        // The slot count goes along because draw-order frames are lists with one entry per slot
        // and do not carry their own length.
        for (int i = 0; ok() && i < a->animationsCount; ++i)
            animation(a->animations[i], b->animations[i], a->slotsCount);
        return m_difference;
    }

private:
    // An empty difference means that everything so far was equal; it is also the condition that
    // ends the loops.
    bool ok() const { return m_difference.empty(); }
    // Later reports are dropped, so callers may go on comparing plain values after a mismatch
    // without hiding the first cause.
    void differ(const std::string& what, const std::string& x, const std::string& y)
    {
        if (ok())
            m_difference = what + ": " + x + " vs " + y;
    }
    // Null and empty texts count as equal, since both become an empty string before the
    // comparison.
    void text(const char* what, const char* x, const char* y)
    {
        const std::string sx = x != nullptr ? x : "", sy = y != nullptr ? y : "";
        if (sx != sy)
            differ(what, sx, sy);
    }
    // Also used for enums, indexes and conditions, which convert to long; a condition then shows
    // as 0 or 1 in the report.
    void count(const char* what, long x, long y)
    {
        if (x != y)
            differ(what, std::to_string(x), std::to_string(y));
    }
    void number(const char* what, float x, float y)
    {
        // Written as a negated <= so that NaN is reported: every comparison with NaN is false,
        // while a plain > test would let it pass as equal.
        if (!(std::fabs(x - y) <= 1e-4f))
            differ(what, std::to_string(x), std::to_string(y));
    }
    // Both pointers must have n floats behind them. With n at 0 or below nothing is read, so null
    // pointers are fine then.
    void floats(const char* what, const float* x, const float* y, int n)
    {
        for (int i = 0; ok() && i < n; ++i)
            number(what, x[i], y[i]);
    }
    void ints(const char* what, const int* x, const int* y, int n)
    {
        for (int i = 0; ok() && i < n; ++i)
            count(what, x[i], y[i]);
    }
    // Works on any constraint data with name, order, bonesCount and bones members, which spares a
    // copy for each of the three kinds. One label serves all the values, so a report names the
    // kind of constraint and not the member.
    template <class Data>
    void boneList(const char* what, const Data* x, const Data* y)
    {
        text(what, x->name, y->name);
        count(what, x->order, y->order);
        count(what, x->bonesCount, y->bonesCount);
        for (int i = 0; ok() && i < x->bonesCount; ++i)
            count(what, x->bones[i]->index, y->bones[i]->index);
    }
    void constraints(const snSkeletonData* a, const snSkeletonData* b)
    {
        count("ik", a->ikConstraintsCount, b->ikConstraintsCount);
        for (int i = 0; ok() && i < a->ikConstraintsCount; ++i) {
            const snIkConstraintData *x = a->ikConstraints[i], *y = b->ikConstraints[i];
            boneList("ik", x, y);
            count("ik target", x->target->index, y->target->index);
            count("ik bend", x->bendDirection, y->bendDirection);
            number("ik mix", x->mix, y->mix);
        }
        count("transform", a->transformConstraintsCount, b->transformConstraintsCount);
        for (int i = 0; ok() && i < a->transformConstraintsCount; ++i) {
            const snTransformConstraintData *x = a->transformConstraints[i], *y = b->transformConstraints[i];
            boneList("transform", x, y);
            count("transform target", x->target->index, y->target->index);
            // Ten floats in a row from rotateMix on; like the bone pose, this relies on the order
            // of the members.
            floats("transform values", &x->rotateMix, &y->rotateMix, 10);
            // Compared as zero or not zero, so two reads that store different nonzero values for
            // true still match.
            count("transform local", x->local != 0, y->local != 0);
            count("transform relative", x->relative != 0, y->relative != 0);
        }
        count("path", a->pathConstraintsCount, b->pathConstraintsCount);
        for (int i = 0; ok() && i < a->pathConstraintsCount; ++i) {
            const snPathConstraintData *x = a->pathConstraints[i], *y = b->pathConstraints[i];
            boneList("path", x, y);
            count("path target", x->target->index, y->target->index);
            // Packs the three modes into one number, so modes 1, 2, 0 give 9 + 6 + 0 = 15.
            // Different modes give different numbers as long as spacingMode and rotateMode stay
            // within 0 … 2; a fourth value would need a larger factor.
            count("path modes", x->positionMode * 9 + x->spacingMode * 3 + x->rotateMode,
                  y->positionMode * 9 + y->spacingMode * 3 + y->rotateMode);
            // Five floats in a row from offsetRotation on.
            floats("path values", &x->offsetRotation, &y->offsetRotation, 5);
        }
    }
    // Shared by every attachment kind that is built on vertices. All three lengths are compared
    // first, because a's lengths then bound the reads from both sides.
    void vertices(const char* what, const snVertexAttachment* x, const snVertexAttachment* y)
    {
        count(what, x->worldVerticesLength, y->worldVerticesLength);
        count(what, x->bonesCount, y->bonesCount);
        count(what, x->verticesCount, y->verticesCount);
        if (ok())
            ints(what, x->bones, y->bones, x->bonesCount);
        if (ok())
            floats(what, x->vertices, y->vertices, x->verticesCount);
    }
    void skin(const snSkin* x, const snSkin* y)
    {
        if (y == nullptr)
            return differ("skin", x->name, "missing");
        int entries = 0, others = 0;
        // Entries of a with a negative slot index are left out of the count and skipped below,
        // while b's are all counted. Three entries in a, one of them negative, therefore match two
        // in b.
        for (const snSkinEntry* e = x->entries; e != nullptr; e = e->next)
            entries += e->slotIndex >= 0;
        for (const snSkinEntry* e = y->entries; e != nullptr; e = e->next)
            ++others;
        count("skin entries", entries, others);
        for (const snSkinEntry* e = x->entries; ok() && e != nullptr; e = e->next) {
            if (e->slotIndex < 0)
                continue;
            // Lookup by slot and name makes the order of the entries irrelevant. Together with the
            // equal counts, finding each entry of a in b also shows that b has no extra ones.
            const snAttachment* other = snSkin_getAttachment(y, e->slotIndex, e->name);
            if (other == nullptr)
                return differ("attachment", e->name, "missing");
            attachment(e->attachment, other);
        }
    }
    void attachment(const snAttachment* x, const snAttachment* y)
    {
        text("attachment", x->name, y->name);
        count("attachment type", x->type, y->type);
        // The switch looks at a's type only but casts both sides to it, so it must not be reached
        // when the types differ.
        if (!ok())
            return;
        switch (x->type) {
        case SN_ATTACHMENT_REGION: {
            // The casts rely on the attachment's common part being the first member of the
            // concrete struct.
            const auto *r = reinterpret_cast<const snRegionAttachment*>(x), *s = reinterpret_cast<const snRegionAttachment*>(y);
            text("region path", r->path, s->path);
            // Eleven floats in a row from x on, again tied to the order of the members.
            floats("region", &r->x, &s->x, 11);
            floats("region offset", r->offset, s->offset, 8);
            return;
        }
        case SN_ATTACHMENT_MESH: {
            const auto *m = reinterpret_cast<const snMeshAttachment*>(x), *n = reinterpret_cast<const snMeshAttachment*>(y);
            text("mesh path", m->path, n->path);
            floats("mesh colour", &m->color.r, &n->color.r, 4);
            count("mesh linked", m->parentMesh != nullptr, n->parentMesh != nullptr);
            if (m->parentMesh != nullptr) {
                text("mesh parent", m->parentMesh->super.super.name, n->parentMesh->super.super.name);
                count("mesh inherit", m->inheritDeform != 0, n->inheritDeform != 0);
            }
            vertices("mesh vertices", &m->super, &n->super);
            count("mesh triangles", m->trianglesCount, n->trianglesCount);
            // Goes through count one index at a time, which widens each to long.
            for (int i = 0; ok() && i < m->trianglesCount; ++i)
                count("mesh triangle", m->triangles[i], n->triangles[i]);
            // The length is the one that vertices() has already found equal on both sides, two
            // floats for each vertex.
            if (ok())
                floats("mesh uvs", m->regionUVs, n->regionUVs, m->super.worldVerticesLength);
            // A JSON hull of 4 becomes 8 here and matches the 8 of a binary. When both sides have
            // the same form the factor is 1.
            count("mesh hull", m->hullLength * (m_hullDoubled ? 2 : 1), n->hullLength);
            count("mesh edges", m->edgesCount, n->edgesCount);
            if (ok())
                ints("mesh edge", m->edges, n->edges, m->edgesCount);
            number("mesh width", m->width, n->width);
            number("mesh height", m->height, n->height);
            return;
        }
        case SN_ATTACHMENT_PATH: {
            const auto *p = reinterpret_cast<const snPathAttachment*>(x), *q = reinterpret_cast<const snPathAttachment*>(y);
            vertices("path vertices", &p->super, &q->super);
            count("path lengths", p->lengthsLength, q->lengthsLength);
            if (ok())
                floats("path length", p->lengths, q->lengths, p->lengthsLength);
            count("path closed", p->closed != 0, q->closed != 0);
            count("path constant speed", p->constantSpeed != 0, q->constantSpeed != 0);
            return;
        }
        case SN_ATTACHMENT_CLIPPING: {
            const auto *c = reinterpret_cast<const snClippingAttachment*>(x), *d = reinterpret_cast<const snClippingAttachment*>(y);
            vertices("clipping vertices", &c->super, &d->super);
            // A clip without an end slot counts as -1, so having one on a single side is a
            // difference.
            count("clipping end", c->endSlot ? c->endSlot->index : -1, d->endSlot ? d->endSlot->index : -1);
            return;
        }
        default:
            // A type without a case above is read as a vertex attachment, so a new type that does
            // not start with snVertexAttachment needs its own case.
            vertices("vertices", reinterpret_cast<const snVertexAttachment*>(x),
                     reinterpret_cast<const snVertexAttachment*>(y));
        }
    }
    /** The timeline of the same property; deform timelines by slot and attachment name, since vertex
     *  attachment ids differ between reads. */
    static const snTimeline* matching(const snAnimation* animation, const snTimeline* t)
    {
        // Searches from the start for every timeline, so the order in b does not matter; null
        // means that b has none for this property.
        for (int i = 0; i < animation->timelinesCount; ++i) {
            const snTimeline* other = animation->timelines[i];
            if (t->type == SN_TIMELINE_DEFORM && other->type == SN_TIMELINE_DEFORM) {
                const auto *p = reinterpret_cast<const snDeformTimeline*>(t), *q = reinterpret_cast<const snDeformTimeline*>(other);
                if (p->slotIndex == q->slotIndex && std::strcmp(p->attachment->name, q->attachment->name) == 0)
                    return other;
            } else if (t->type != SN_TIMELINE_DEFORM && snTimeline_getPropertyId(other) == snTimeline_getPropertyId(t)) {
                return other;
            }
        }
        return nullptr;
    }
    // Compares the key values and curves of a timeline type T that has framesCount, frames and a
    // curve part as super. The stride is the number of floats per key, its time included.
    template <class T>
    void keyed(const char* what, const snTimeline* x, const snTimeline* y, int stride)
    {
        const auto *p = reinterpret_cast<const T*>(x), *q = reinterpret_cast<const T*>(y);
        count(what, p->framesCount, q->framesCount);
        if (ok())
            floats(what, p->frames, q->frames, p->framesCount);
        // framesCount counts floats, not keys, and there is one curve of 19 floats between two
        // neighbouring keys. Three rotate keys give framesCount 6, so (6 / 2 - 1) × 19 = 38
        // floats; a single key gives 0 and nothing is read.
        if (ok() && stride > 0)
            floats("curves", p->super.curves, q->super.curves, (p->framesCount / stride - 1) * 19);
    }
    void animation(const snAnimation* a, const snAnimation* b, int slotsCount)
    {
        text("animation", a->name, b->name);
        number("duration", a->duration, b->duration);
        count("timelines", a->timelinesCount, b->timelinesCount);
        for (int i = 0; ok() && i < a->timelinesCount; ++i) {
            const snTimeline* x = a->timelines[i];
            const snTimeline* y = matching(b, x);
            // A timeline has no name, so the report gives its property id instead.
            if (y == nullptr)
                return differ("timeline", std::to_string(snTimeline_getPropertyId(x)), "missing");
            switch (x->type) {
            // The last argument must match the layout of the timeline's frames: a time and one
            // value make 2, a time and four colour channels make 5, and three dark channels more
            // make 8. A wrong stride would compare too few curves or read past their end.
            case SN_TIMELINE_ROTATE: keyed<snRotateTimeline>("rotate", x, y, 2); break;
            case SN_TIMELINE_TRANSLATE:
            case SN_TIMELINE_SCALE:
            // Translate, scale and shear are all read through the one struct, which requires them
            // to share its layout.
            case SN_TIMELINE_SHEAR: keyed<snTranslateTimeline>("translate", x, y, 3); break;
            case SN_TIMELINE_COLOR: keyed<snColorTimeline>("colour", x, y, 5); break;
            case SN_TIMELINE_TWOCOLOR: keyed<snTwoColorTimeline>("two colour", x, y, 8); break;
            case SN_TIMELINE_IKCONSTRAINT: keyed<snIkConstraintTimeline>("ik", x, y, 3); break;
            case SN_TIMELINE_TRANSFORMCONSTRAINT: keyed<snTransformConstraintTimeline>("transform", x, y, 5); break;
            case SN_TIMELINE_PATHCONSTRAINTPOSITION:
            // Spacing is read through the position struct and so depends on the two having the
            // same members.
            case SN_TIMELINE_PATHCONSTRAINTSPACING: keyed<snPathConstraintPositionTimeline>("path", x, y, 2); break;
            case SN_TIMELINE_PATHCONSTRAINTMIX: keyed<snPathConstraintMixTimeline>("path mix", x, y, 3); break;
            case SN_TIMELINE_ATTACHMENT: {
                const auto *p = reinterpret_cast<const snAttachmentTimeline*>(x), *q = reinterpret_cast<const snAttachmentTimeline*>(y);
                count("attachment frames", p->framesCount, q->framesCount);
                // Names go through text, so a key whose name is null on one side and empty on the
                // other counts as equal.
                for (int f = 0; ok() && f < p->framesCount; ++f)
                    text("attachment key", p->attachmentNames[f], q->attachmentNames[f]);
                break;
            }
            case SN_TIMELINE_DEFORM: {
                const auto *p = reinterpret_cast<const snDeformTimeline*>(x), *q = reinterpret_cast<const snDeformTimeline*>(y);
                // Stride 1, because frames holds only the times here; the vertices of each key are
                // in frameVertices and are compared below.
                keyed<snDeformTimeline>("deform", x, y, 1);
                // Must come before the loop, since this length bounds the reads from both sides.
                count("deform length", p->frameVerticesCount, q->frameVerticesCount);
                for (int f = 0; ok() && f < p->framesCount; ++f)
                    floats("deform frame", p->frameVertices[f], q->frameVertices[f], p->frameVerticesCount);
                break;
            }
            case SN_TIMELINE_DRAWORDER: {
                const auto *p = reinterpret_cast<const snDrawOrderTimeline*>(x), *q = reinterpret_cast<const snDrawOrderTimeline*>(y);
                count("draw order frames", p->framesCount, q->framesCount);
                for (int f = 0; ok() && f < p->framesCount; ++f) {
                    // Slot s stands in for a missing list, so a frame that spells out 0, 1, 2
                    // equals one without a list, whichever side has it.
                    for (int s = 0; ok() && s < slotsCount; ++s) // no list is the setup order
                        count("draw order", p->drawOrders[f] ? p->drawOrders[f][s] : s, q->drawOrders[f] ? q->drawOrders[f][s] : s);
                }
                break;
            }
            case SN_TIMELINE_EVENT: {
                const auto *p = reinterpret_cast<const snEventTimeline*>(x), *q = reinterpret_cast<const snEventTimeline*>(y);
                count("event frames", p->framesCount, q->framesCount);
                for (int f = 0; ok() && f < p->framesCount; ++f) {
                    // The event is identified by the name in its data, as the two skeletons hold
                    // separate event objects.
                    text("event", p->events[f]->data->name, q->events[f]->data->name);
                    number("event time", p->events[f]->time, q->events[f]->time);
                    count("event int", p->events[f]->intValue, q->events[f]->intValue);
                    text("event string", p->events[f]->stringValue, q->events[f]->stringValue);
                }
                break;
            }
            // For a type without a case the check ends with having found a partner in b; a new
            // timeline type needs a case for its keys to be compared.
            default: break;
            }
        }
    }

    // Affects the hull length of meshes and nothing else.
    bool m_hullDoubled;
    // Set only through differ, in the form "what: x vs y", with a's value first.
    std::string m_difference;
};

} // namespace gx::test
