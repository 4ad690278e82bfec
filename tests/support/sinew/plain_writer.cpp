/*
 * Turns loaded skeleton data into the plain binary form, and JSON text into the same form by
 * loading it first. One Writer walks the data once and appends to a single byte buffer in a fixed
 * order: header, bones, slots, constraints, skins, events, animations. Records refer to bones,
 * slots and events by index, so the tables must keep the order of the data's arrays. Values the
 * loader has already expanded, such as curve samples and deformed vertices, are turned back into
 * what a file stores.
 */
#include "tests/support/sinew/plain_writer.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/bounding_box_attachment.h"
#include "gx/sinew/clipping_attachment.h"
#include "gx/sinew/constraint_timelines.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/point_attachment.h"
#include "gx/sinew/region_attachment.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skeleton_json.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/slot_timelines.h"
#include "gx/sinew/transform_constraint_data.h"
#include "tests/support/sinew/bare_attachment_loader.h"
#include "tests/support/sinew/byte_writer.h"

#include <cmath>
#include <cstring>
#include <map>

namespace gx::test {

namespace {

// Serves one skeleton: the buffer grows from the first call of write() and is not reset, so a
// second call would append a second copy.
class Writer
{
public:
    // Keeps the pointer without owning the data, which must outlive the writer.
    explicit Writer(const snSkeletonData* data) : m_data(data) {}

    // The sections carry no tags or lengths, just counts, so a reader finds its place purely by
    // the order of the calls here.
    std::vector<unsigned char> write()
    {
        // With scrambled false the byte writer's key stays 0, which keeps the texts and 32-bit
        // values after the header plain too.
        m_out.header(m_data->hash, m_data->version, m_data->width, m_data->height, false);
        byte(1); // nonessential
        f32(0);
        text(nullptr);
        writeBones();
        writeSlots();
        writeConstraints();
        // The default skin comes first and without a name. If there is none, writeSkin still
        // writes a zero count to hold its place.
        writeSkin(m_data->defaultSkin);
        // Counts the skins besides the default one, which the loop below skips: three skins with a
        // default among them give 2.
        varint(static_cast<uint32_t>(m_data->skinsCount - (m_data->defaultSkin != nullptr ? 1 : 0)));
        for (int i = 0; i < m_data->skinsCount; ++i) {
            if (m_data->skins[i] == m_data->defaultSkin)
                continue;
            text(m_data->skins[i]->name);
            writeSkin(m_data->skins[i]);
        }
        varint(static_cast<uint32_t>(m_data->eventsCount));
        for (int i = 0; i < m_data->eventsCount; ++i) {
            const snEventData* e = m_data->events[i];
            text(e->name);
            signedVarint(e->intValue);
            f32(e->floatValue);
            text(e->stringValue);
        }
        varint(static_cast<uint32_t>(m_data->animationsCount));
        for (int i = 0; i < m_data->animationsCount; ++i)
            writeAnimation(m_data->animations[i]);
        return m_out.bytes;
    }

private:
    void byte(unsigned b) { m_out.byte(b); }
    void varint(uint32_t v) { m_out.varint(v); }
    void signedVarint(int v) { m_out.signedVarint(v); }
    void int32(uint32_t v) { m_out.int32(v); }
    void f32(float f) { m_out.f32(f); }
    // Null goes out as the single byte 0 and an empty text as 1, so the two stay apart; "abc" is 4
    // and then its three characters.
    void text(const char* t) { m_out.text(t); }
    // Clamps to 0..1 before scaling and rounds to the nearest step, halves upwards: 0.5 gives
    // 127.5 and so 128, 1.2 gives 255 and -0.1 gives 0.
    static unsigned colourByte(float c) { return static_cast<unsigned>(std::lround(c < 0 ? 0 : (c > 1 ? 255 : c * 255))); }
    void colour(const snColor& c)
    {
        byte(colourByte(c.r)), byte(colourByte(c.g)), byte(colourByte(c.b)), byte(colourByte(c.a));
    }
    // A count, then two bytes per value with the high one first: 300 goes out as 1, 44.
    void shorts(const unsigned short* values, int n)
    {
        varint(static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i)
            byte(values[i] >> 8), byte(values[i] & 0xFF);
    }

    void writeBones()
    {
        varint(static_cast<uint32_t>(m_data->bonesCount));
        for (int i = 0; i < m_data->bonesCount; ++i) {
            const snBoneData* b = m_data->bones[i];
            text(b->name);
            // The first bone is the root and has no parent field at all, so writing one for it
            // would shift what follows.
            if (i > 0)
                varint(b->parent != nullptr ? static_cast<uint32_t>(b->parent->index) : 0);
            // The order of this list is the file's field order. A swap would keep the length right
            // and still load, with the values in the wrong fields.
            for (float f : {b->rotation, b->x, b->y, b->scaleX, b->scaleY, b->shearX, b->shearY, b->length})
                f32(f);
            varint(b->transformMode);
            // A constant zero word closes the bone's record; no field of the bone goes into it.
            int32(0);
        }
    }

    void writeSlots()
    {
        varint(static_cast<uint32_t>(m_data->slotsCount));
        for (int i = 0; i < m_data->slotsCount; ++i) {
            const snSlotData* s = m_data->slots[i];
            text(s->name);
            varint(static_cast<uint32_t>(s->boneData->index));
            colour(s->color);
            // The dark colour takes four bytes either way. The leading byte tells the cases apart:
            // a white dark colour is 0, 255, 255, 255, while none is four times 255.
            if (s->darkColor != nullptr) {
                byte(0);
                byte(colourByte(s->darkColor->r)), byte(colourByte(s->darkColor->g)), byte(colourByte(s->darkColor->b));
            } else {
                byte(255), byte(255), byte(255), byte(255);
            }
            text(s->attachmentName);
            varint(s->blendMode);
        }
    }

    // A counted list of bones, named by their index in the bone table.
    void bones(snBoneData* const* list, int n)
    {
        varint(static_cast<uint32_t>(n));
        for (int i = 0; i < n; ++i)
            varint(static_cast<uint32_t>(list[i]->index));
    }

    // Three counted tables, IK, transform and path, in that order. The order field is written with
    // each constraint because it ranks constraints across the three tables and cannot be told from
    // the place in one of them.
    void writeConstraints()
    {
        varint(static_cast<uint32_t>(m_data->ikConstraintsCount));
        for (int i = 0; i < m_data->ikConstraintsCount; ++i) {
            const snIkConstraintData* c = m_data->ikConstraints[i];
            text(c->name);
            varint(static_cast<uint32_t>(c->order));
            bones(c->bones, c->bonesCount);
            varint(static_cast<uint32_t>(c->target->index));
            f32(c->mix);
            // The cast keeps the low byte, so a bend direction of -1 goes out as 255 and 1 as 1.
            byte(static_cast<unsigned char>(c->bendDirection));
        }
        varint(static_cast<uint32_t>(m_data->transformConstraintsCount));
        for (int i = 0; i < m_data->transformConstraintsCount; ++i) {
            const snTransformConstraintData* c = m_data->transformConstraints[i];
            text(c->name);
            varint(static_cast<uint32_t>(c->order));
            bones(c->bones, c->bonesCount);
            varint(static_cast<uint32_t>(c->target->index));
            byte(c->local != 0), byte(c->relative != 0);
            for (float f : {c->offsetRotation, c->offsetX, c->offsetY, c->offsetScaleX, c->offsetScaleY, c->offsetShearY,
                            c->rotateMix, c->translateMix, c->scaleMix, c->shearMix})
                f32(f);
        }
        varint(static_cast<uint32_t>(m_data->pathConstraintsCount));
        for (int i = 0; i < m_data->pathConstraintsCount; ++i) {
            const snPathConstraintData* c = m_data->pathConstraints[i];
            text(c->name);
            varint(static_cast<uint32_t>(c->order));
            bones(c->bones, c->bonesCount);
            varint(static_cast<uint32_t>(c->target->index));
            // The modes go out as their enum numbers, so renumbering those enums would change the
            // file's meaning.
            varint(c->positionMode), varint(c->spacingMode), varint(c->rotateMode);
            for (float f : {c->offsetRotation, c->position, c->spacing, c->rotateMix, c->translateMix})
                f32(f);
        }
    }

    // Writes a flag and then the vertices, but not their number: callers put that out beforehand,
    // and a reader needs it to know where a weighted list ends.
    void vertices(const snVertexAttachment* v)
    {
        const int count = v->worldVerticesLength / 2;
        byte(v->bones != nullptr);
        // Without bones the vertices are plain coordinates, two floats per vertex.
        if (v->bones == nullptr) {
            for (int i = 0; i < v->verticesCount; ++i)
                f32(v->vertices[i]);
            return;
        }
        // Two cursors run side by side: b over the bones array, where a count precedes the indices
        // of each vertex, and w over the floats, three per influence. For bones {2, 4, 7, 1, 4}
        // the first vertex takes bones 4 and 7 with floats 0 to 5, the second bone 4 with floats 6
        // to 8.
        int b = 0, w = 0;
        for (int i = 0; i < count; ++i) {
            const int n = v->bones[b++];
            varint(static_cast<uint32_t>(n));
            for (int k = 0; k < n; ++k, w += 3) {
                varint(static_cast<uint32_t>(v->bones[b++]));
                f32(v->vertices[w]), f32(v->vertices[w + 1]), f32(v->vertices[w + 2]);
            }
        }
    }

    /** The skin and key under which mesh is filed, for a linked mesh's parent. */
    void parentOf(const snMeshAttachment* parent, const char** skin, const char** key) const
    {
        // The mesh's address is looked for in the entries of the skins, since the file names a
        // parent by skin and key. The default skin is reported as a null name. If nothing matches,
        // both outputs keep the caller's values.
        for (int s = 0; s < m_data->skinsCount; ++s) {
            for (const snSkinEntry* e = m_data->skins[s]->entries; e != nullptr; e = e->next) {
                if (e->attachment == &parent->super.super) {
                    *skin = m_data->skins[s] == m_data->defaultSkin ? nullptr : m_data->skins[s]->name;
                    *key = e->name;
                    return;
                }
            }
        }
    }

    void attachment(const char* key, const snAttachment* a)
    {
        text(a->name);
        // The pointer is formed for any kind of attachment but must be read only for meshes; the
        // type test on the next line comes first for that reason.
        const auto* mesh = reinterpret_cast<const snMeshAttachment*>(a);
        // A linked mesh has the ordinary mesh type in memory and is known by its parent. The type
        // byte below has to say which of the two layouts follows.
        const bool linked = a->type == SN_ATTACHMENT_MESH && mesh->parentMesh != nullptr;
        byte(linked ? SN_ATTACHMENT_LINKED_MESH : a->type);
        (void)key;
        switch (a->type) {
        case SN_ATTACHMENT_REGION: {
            const auto* r = reinterpret_cast<const snRegionAttachment*>(a);
            text(r->path);
            for (float f : {r->rotation, r->x, r->y, r->scaleX, r->scaleY, r->width, r->height})
                f32(f);
            colour(r->color);
            return;
        }
        case SN_ATTACHMENT_MESH:
            text(mesh->path);
            colour(mesh->color);
            // A linked mesh stores where its parent is filed instead of geometry, and returns
            // before the vertex data.
            if (linked) {
                const char* skin = nullptr;
                const char* parent = nullptr;
                parentOf(mesh->parentMesh, &skin, &parent);
                text(skin);
                text(parent);
                byte(mesh->inheritDeform != 0);
                f32(mesh->width), f32(mesh->height);
                return;
            }
            // Counts vertices, while worldVerticesLength counts coordinates: a length of 8 means 4
            // vertices and 8 texture coordinates. The same number serves the vertices written
            // further down.
            varint(static_cast<uint32_t>(mesh->super.worldVerticesLength / 2));
            for (int i = 0; i < mesh->super.worldVerticesLength; ++i)
                f32(mesh->regionUVs[i]);
            shorts(mesh->triangles, mesh->trianglesCount);
            vertices(&mesh->super);
            varint(static_cast<uint32_t>(mesh->hullLength)); // the JSON hull is a vertex count
            // The edges have their own count and go out like shorts(), high byte first, keeping
            // the low 16 bits of each index.
            varint(static_cast<uint32_t>(mesh->edgesCount));
            for (int i = 0; i < mesh->edgesCount; ++i)
                byte((mesh->edges[i] >> 8) & 0xFF), byte(mesh->edges[i] & 0xFF);
            f32(mesh->width), f32(mesh->height);
            return;
        case SN_ATTACHMENT_PATH: {
            const auto* p = reinterpret_cast<const snPathAttachment*>(a);
            byte(p->closed != 0), byte(p->constantSpeed != 0);
            varint(static_cast<uint32_t>(p->super.worldVerticesLength / 2));
            vertices(&p->super);
            // The lengths go out without a count of their own, so a reader has to derive it from
            // the vertex count.
            for (int i = 0; i < p->lengthsLength; ++i)
                f32(p->lengths[i]);
            int32(0);
            return;
        }
        case SN_ATTACHMENT_POINT: {
            const auto* p = reinterpret_cast<const snPointAttachment*>(a);
            f32(p->rotation), f32(p->x), f32(p->y);
            colour(p->color);
            return;
        }
        case SN_ATTACHMENT_CLIPPING: {
            const auto* c = reinterpret_cast<const snClippingAttachment*>(a);
            varint(static_cast<uint32_t>(c->endSlot != nullptr ? c->endSlot->index : 0));
            varint(static_cast<uint32_t>(c->super.worldVerticesLength / 2));
            vertices(&c->super);
            int32(0);
            return;
        }
        // Needs nothing but the vertex base that a bounding box shares with paths and clipping
        // shapes.
        default: { // bounding box
            const auto* v = reinterpret_cast<const snVertexAttachment*>(a);
            varint(static_cast<uint32_t>(v->worldVerticesLength / 2));
            vertices(v);
            int32(0);
            return;
        }
        }
    }

    void writeSkin(const snSkin* skin)
    {
        // A missing skin is written as one with no slots.
        if (skin == nullptr) {
            varint(0);
            return;
        }
        // Entries sit newest first: the reversed list is the order they were read in.
        std::map<int, std::vector<const snSkinEntry*>> bySlot;
        // Inserting at the front reverses the list: entries linked c, b, a come out as a, b, c.
        std::vector<const snSkinEntry*> entries;
        for (const snSkinEntry* e = skin->entries; e != nullptr; e = e->next)
            entries.insert(entries.begin(), e);
        for (const snSkinEntry* e : entries) {
            // Entries with a negative slot are left out before anything is counted, so the counts
            // below match what is written. The map then gives the slots in rising order.
            if (e->slotIndex >= 0)
                bySlot[e->slotIndex].push_back(e);
        }
        varint(static_cast<uint32_t>(bySlot.size()));
        for (const auto& slot : bySlot) {
            varint(static_cast<uint32_t>(slot.first));
            varint(static_cast<uint32_t>(slot.second.size()));
            for (const snSkinEntry* e : slot.second) {
                text(e->name);
                attachment(e->name, e->attachment);
            }
        }
    }

    /** The Bézier control points whose samples the curve holds. */
    void curve(const snCurveTimeline* timeline, int frame, int framesCount)
    {
        // A curve leads from one key to the next, so the last key has none and not even a type
        // byte is written.
        if (frame >= framesCount - 1)
            return;
        // Each key owns 19 floats: the curve type, then nine x, y pairs sampled along the curve.
        const float* c = timeline->curves + frame * 19;
        byte(static_cast<unsigned>(c[0]));
        // The other curve types are complete with their type byte.
        if (c[0] != SN_CURVE_BEZIER)
            return;
        // Recovers the control points from the samples at t = 0.1 and t = 0.9. There the curve
        // from 0 to 1 is 0.243 p1 + 0.027 p2 + 0.001 and 0.027 p1 + 0.243 p2 + 0.729, two
        // equations solved per axis. Samples 0.028 and 0.972 leave 0.027 and 0.243 once the
        // constants are taken off, which gives p1 = 0 and p2 = 1.
        const double a = 0.243, b = 0.027, det = a * a - b * b;
        for (int axis = 0; axis < 2; ++axis) {
            const double r1 = c[1 + axis] - 0.001, r9 = c[17 + axis] - 0.729;
            m_control[axis] = static_cast<float>((a * r1 - b * r9) / det);
            m_control[2 + axis] = static_cast<float>((a * r9 - b * r1) / det);
        }
        // The loop fills the array as x1, y1, x2, y2, the order written here.
        f32(m_control[0]), f32(m_control[1]), f32(m_control[2]), f32(m_control[3]);
    }

    // Writes keys whose floats are stored unchanged, each followed by its curve. The stride
    // includes the time: six floats at stride 3 are two keys, so floats 0 to 2, a curve, then
    // floats 3 to 5 and no curve. The curve is indexed by key, not by float.
    template <class Timeline>
    void keyed(const Timeline* t, int stride, int frames)
    {
        for (int f = 0; f < frames; ++f) {
            for (int k = 0; k < stride; ++k)
                f32(t->frames[f * stride + k]);
            curve(&t->super, f, frames);
        }
    }

    // Sorts the mixed timeline list into groups first, because the file wants a count before each
    // group, and then writes them as slots, bones, IK, transform, path, deform, draw order and
    // events.
    void writeAnimation(const snAnimation* animation)
    {
        text(animation->name);
        // Maps keyed by slot, bone or path constraint index: they come out in rising index order,
        // and timelines of one index keep their order in the animation.
        std::map<int, std::vector<const snTimeline*>> slots, bones, paths;
        std::vector<const snTimeline*> ik, transform, deform;
        const snDrawOrderTimeline* drawOrder = nullptr;
        const snEventTimeline* events = nullptr;
        for (int i = 0; i < animation->timelinesCount; ++i) {
            const snTimeline* t = animation->timelines[i];
            switch (t->type) {
            case SN_TIMELINE_ATTACHMENT: slots[reinterpret_cast<const snAttachmentTimeline*>(t)->slotIndex].push_back(t); break;
            case SN_TIMELINE_COLOR: slots[reinterpret_cast<const snColorTimeline*>(t)->slotIndex].push_back(t); break;
            case SN_TIMELINE_TWOCOLOR: slots[reinterpret_cast<const snTwoColorTimeline*>(t)->slotIndex].push_back(t); break;
            case SN_TIMELINE_ROTATE: bones[reinterpret_cast<const snRotateTimeline*>(t)->boneIndex].push_back(t); break;
            case SN_TIMELINE_TRANSLATE:
            case SN_TIMELINE_SCALE:
            // Scale and shear timelines are read through the translate type here and when written;
            // the type field alone tells the three apart.
            case SN_TIMELINE_SHEAR: bones[reinterpret_cast<const snTranslateTimeline*>(t)->boneIndex].push_back(t); break;
            case SN_TIMELINE_IKCONSTRAINT: ik.push_back(t); break;
            case SN_TIMELINE_TRANSFORMCONSTRAINT: transform.push_back(t); break;
            case SN_TIMELINE_PATHCONSTRAINTPOSITION:
            case SN_TIMELINE_PATHCONSTRAINTSPACING:
                // Position and spacing timelines are likewise read through one type, with a time
                // and one value per key.
                paths[reinterpret_cast<const snPathConstraintPositionTimeline*>(t)->pathConstraintIndex].push_back(t);
                break;
            case SN_TIMELINE_PATHCONSTRAINTMIX:
                paths[reinterpret_cast<const snPathConstraintMixTimeline*>(t)->pathConstraintIndex].push_back(t);
                break;
            case SN_TIMELINE_DEFORM: deform.push_back(t); break;
            case SN_TIMELINE_DRAWORDER: drawOrder = reinterpret_cast<const snDrawOrderTimeline*>(t); break;
            case SN_TIMELINE_EVENT: events = reinterpret_cast<const snEventTimeline*>(t); break;
            }
        }
        varint(static_cast<uint32_t>(slots.size()));
        for (const auto& slot : slots) {
            varint(static_cast<uint32_t>(slot.first));
            varint(static_cast<uint32_t>(slot.second.size()));
            for (const snTimeline* t : slot.second) {
                if (t->type == SN_TIMELINE_ATTACHMENT) {
                    const auto* a = reinterpret_cast<const snAttachmentTimeline*>(t);
                    // Attachment keys are a time and a name, with no curve. Their framesCount
                    // counts keys directly, unlike the timelines below, where it counts floats.
                    byte(0), varint(static_cast<uint32_t>(a->framesCount));
                    for (int f = 0; f < a->framesCount; ++f)
                        f32(a->frames[f]), text(a->attachmentNames[f]);
                } else if (t->type == SN_TIMELINE_COLOR) {
                    const auto* c = reinterpret_cast<const snColorTimeline*>(t);
                    // Five floats per key, the time and four channels, so a framesCount of 10 is 2
                    // keys.
                    const int n = c->framesCount / 5;
                    byte(1), varint(static_cast<uint32_t>(n));
                    for (int f = 0; f < n; ++f) {
                        const float* v = c->frames + f * 5;
                        f32(v[0]), colour(snColor{v[1], v[2], v[3], v[4]});
                        curve(&c->super, f, n);
                    }
                } else {
                    const auto* c = reinterpret_cast<const snTwoColorTimeline*>(t);
                    // Eight floats per key: the time, four channels of the light colour and three
                    // of the dark one.
                    const int n = c->framesCount / 8;
                    byte(2), varint(static_cast<uint32_t>(n));
                    for (int f = 0; f < n; ++f) {
                        const float* v = c->frames + f * 8;
                        f32(v[0]), colour(snColor{v[1], v[2], v[3], v[4]});
                        // The dark colour has no alpha, so a zero byte fills the fourth place, as
                        // for a slot's dark colour.
                        byte(0), byte(colourByte(v[5])), byte(colourByte(v[6])), byte(colourByte(v[7]));
                        curve(&c->super, f, n);
                    }
                }
            }
        }
        varint(static_cast<uint32_t>(bones.size()));
        for (const auto& bone : bones) {
            varint(static_cast<uint32_t>(bone.first));
            varint(static_cast<uint32_t>(bone.second.size()));
            for (const snTimeline* t : bone.second) {
                if (t->type == SN_TIMELINE_ROTATE) {
                    const auto* r = reinterpret_cast<const snRotateTimeline*>(t);
                    byte(0), varint(static_cast<uint32_t>(r->framesCount / 2));
                    keyed(r, 2, r->framesCount / 2);
                } else {
                    const auto* r = reinterpret_cast<const snTranslateTimeline*>(t);
                    // The kind is a number of the file's own, counted from 0 for rotate, and not
                    // the value of the timeline enum.
                    byte(t->type == SN_TIMELINE_TRANSLATE ? 1 : t->type == SN_TIMELINE_SCALE ? 2 : 3);
                    varint(static_cast<uint32_t>(r->framesCount / 3));
                    keyed(r, 3, r->framesCount / 3);
                }
            }
        }
        varint(static_cast<uint32_t>(ik.size()));
        for (const snTimeline* t : ik) {
            const auto* c = reinterpret_cast<const snIkConstraintTimeline*>(t);
            // Three floats per key: time, mix and bend direction. keyed() does not fit, because
            // the direction is stored as a byte.
            const int n = c->framesCount / 3;
            varint(static_cast<uint32_t>(c->ikConstraintIndex)), varint(static_cast<uint32_t>(n));
            for (int f = 0; f < n; ++f) {
                f32(c->frames[f * 3]), f32(c->frames[f * 3 + 1]);
                // The step through int matters: converting a negative float straight to an
                // unsigned type is undefined in C++, while -1 as an int becomes 255.
                byte(static_cast<unsigned char>(static_cast<int>(c->frames[f * 3 + 2])));
                curve(&c->super, f, n);
            }
        }
        varint(static_cast<uint32_t>(transform.size()));
        for (const snTimeline* t : transform) {
            const auto* c = reinterpret_cast<const snTransformConstraintTimeline*>(t);
            varint(static_cast<uint32_t>(c->transformConstraintIndex)), varint(static_cast<uint32_t>(c->framesCount / 5));
            keyed(c, 5, c->framesCount / 5);
        }
        varint(static_cast<uint32_t>(paths.size()));
        for (const auto& path : paths) {
            varint(static_cast<uint32_t>(path.first));
            varint(static_cast<uint32_t>(path.second.size()));
            for (const snTimeline* t : path.second) {
                if (t->type == SN_TIMELINE_PATHCONSTRAINTMIX) {
                    const auto* m = reinterpret_cast<const snPathConstraintMixTimeline*>(t);
                    byte(2), varint(static_cast<uint32_t>(m->framesCount / 3));
                    keyed(m, 3, m->framesCount / 3);
                } else {
                    const auto* p = reinterpret_cast<const snPathConstraintPositionTimeline*>(t);
                    // Position is 0 and spacing 1; mix timelines are marked 2 above.
                    byte(t->type == SN_TIMELINE_PATHCONSTRAINTPOSITION ? 0 : 1);
                    varint(static_cast<uint32_t>(p->framesCount / 2));
                    keyed(p, 2, p->framesCount / 2);
                }
            }
        }
        writeDeform(deform);
        // An animation without draw order keys still writes the zero count, since the events
        // follow directly.
        if (drawOrder == nullptr) {
            varint(0);
        } else {
            varint(static_cast<uint32_t>(drawOrder->framesCount));
            for (int f = 0; f < drawOrder->framesCount; ++f) {
                f32(drawOrder->frames[f]);
                const int* order = drawOrder->drawOrders[f];
                // A null order writes a count of 0 and no slots, and the loop below is then
                // skipped by its own test.
                varint(order != nullptr ? static_cast<uint32_t>(drawOrder->slotsCount) : 0);
                // Every slot named, in slot order, at its place.
                for (int s = 0; order != nullptr && s < drawOrder->slotsCount; ++s) {
                    // The order array maps places to slots, so finding a slot's place takes a
                    // search. It has no bound and relies on the array naming each slot once.
                    int place = 0;
                    while (order[place] != s)
                        ++place;
                    varint(static_cast<uint32_t>(s));
                    // The offset may be negative and wraps to 32 bits. For the order {2, 0, 1},
                    // slots 0 and 1 get 1 and slot 2 gets -2, written as 4294967294 in five bytes.
                    varint(static_cast<uint32_t>(place - s));
                }
            }
        }
        if (events == nullptr) {
            varint(0);
        } else {
            varint(static_cast<uint32_t>(events->framesCount));
            for (int f = 0; f < events->framesCount; ++f) {
                const snEvent* e = events->events[f];
                f32(e->time);
                // The event's definition is found by address. The search ends only if the event
                // points into this skeleton's own event table.
                int index = 0;
                while (m_data->events[index] != e->data)
                    ++index;
                varint(static_cast<uint32_t>(index));
                signedVarint(e->intValue);
                f32(e->floatValue);
                // The flag says whether a text follows; without one, no text field is written at
                // all.
                byte(e->stringValue != nullptr);
                if (e->stringValue != nullptr)
                    text(e->stringValue);
            }
        }
    }

    // Groups the deform timelines by skin and slot, since a timeline knows its attachment and slot
    // but not the skin.
    void writeDeform(const std::vector<const snTimeline*>& deform)
    {
        // skin index → slot index → timelines
        std::map<int, std::map<int, std::vector<const snDeformTimeline*>>> bySkin;
        for (const snTimeline* t : deform) {
            const auto* d = reinterpret_cast<const snDeformTimeline*>(t);
            for (int s = 0; s < m_data->skinsCount; ++s) {
                // The addresses are compared because two skins may hold different attachments
                // under one name. The first skin that yields this very attachment gets the
                // timeline, and one that none yields stays out of the counts.
                if (snSkin_getAttachment(m_data->skins[s], d->slotIndex, d->attachment->name) == d->attachment) {
                    bySkin[s][d->slotIndex].push_back(d);
                    break;
                }
            }
        }
        varint(static_cast<uint32_t>(bySkin.size()));
        for (const auto& skin : bySkin) {
            varint(static_cast<uint32_t>(skin.first));
            varint(static_cast<uint32_t>(skin.second.size()));
            for (const auto& slot : skin.second) {
                varint(static_cast<uint32_t>(slot.first));
                varint(static_cast<uint32_t>(slot.second.size()));
                for (const snDeformTimeline* d : slot.second) {
                    text(d->attachment->name);
                    const auto* v = reinterpret_cast<const snVertexAttachment*>(d->attachment);
                    varint(static_cast<uint32_t>(d->framesCount));
                    for (int f = 0; f < d->framesCount; ++f) {
                        f32(d->frames[f]);
                        const float* values = d->frameVertices[f];
                        // A key without vertices is just a count of 0.
                        if (values == nullptr) {
                            varint(0);
                        } else {
                            // The count is followed by a start of 0: the whole range is written,
                            // with no unchanged values trimmed at the ends. Unweighted keys hold
                            // final positions, so the base vertex is subtracted: 12 over a base of
                            // 10 goes out as 2. Weighted keys go out as they are.
                            varint(static_cast<uint32_t>(d->frameVerticesCount));
                            varint(0);
                            for (int k = 0; k < d->frameVerticesCount; ++k)
                                f32(v->bones == nullptr ? values[k] - v->vertices[k] : values[k]);
                        }
                        curve(&d->super, f, d->framesCount);
                    }
                }
            }
        }
    }

    const snSkeletonData* m_data;
    SkeletonByteWriter m_out;
    // Scratch space of curve(), overwritten by each Bézier curve.
    float m_control[4] = {};
};

} // namespace

// Leaves the data untouched and returns the finished bytes by value.
std::vector<unsigned char> writePlainSkeleton(const snSkeletonData* data)
{
    return Writer(data).write();
}

// Loads the JSON with an atlas-free loader and writes the result. Empty bytes mean failure; error
// may be null and is set only then.
std::vector<unsigned char> plainSkeletonFromJson(const std::string& json, std::string* error)
{
    snAttachmentLoader* loader = createBareAttachmentLoader();
    snSkeletonJson* reader = snSkeletonJson_createWithLoader(loader);
    snSkeletonData* data = snSkeletonJson_readSkeletonDataWithLength(reader, json.data(), json.size());
    std::vector<unsigned char> bytes;
    // The message is copied into the caller's string here, while the reader that holds it still
    // exists.
    if (data != nullptr)
        bytes = writePlainSkeleton(data);
    else if (error != nullptr)
        *error = reader->error != nullptr ? reader->error : "unreadable";
    // Released in the reverse order of creation, after the bytes have been written, so nothing
    // returned points into the data.
    snSkeletonData_dispose(data);
    snSkeletonJson_dispose(reader);
    snAttachmentLoader_dispose(loader);
    return bytes;
}

} // namespace gx::test
