#pragma once
// Hand-built sinew skeleton data for tests and benchmarks: a builder over the setup records, the attachment kinds and
// the timelines, and the two rigs "rig-basic" and "rig-constraints". Building allocates only through the sinew
// hooks, so a benchmark of it measures what a reader's allocations cost.

#include "gx/sinew/allocation_hooks.h"
#include "gx/sinew/animation.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/bounding_box_attachment.h"
#include "gx/sinew/clipping_attachment.h"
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
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/slot_timelines.h"
#include "gx/sinew/transform_constraint_data.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace gx::test {

/** A new attachment of the given kind, made as the atlas loader makes it (a linked mesh is a mesh) but without an
 *  atlas region. */
inline snAttachment* createAttachmentOfType(const char* name, snAttachmentType type)
{
    switch (type) {
    case SN_ATTACHMENT_REGION:
        return &snRegionAttachment_create(name)->super;
    case SN_ATTACHMENT_MESH:
    case SN_ATTACHMENT_LINKED_MESH:
        return &snMeshAttachment_create(name)->super.super;
    case SN_ATTACHMENT_BOUNDING_BOX:
        return &snBoundingBoxAttachment_create(name)->super.super;
    case SN_ATTACHMENT_PATH:
        return &snPathAttachment_create(name)->super.super;
    case SN_ATTACHMENT_POINT:
        return &snPointAttachment_create(name)->super.super;
    case SN_ATTACHMENT_CLIPPING:
        return &snClippingAttachment_create(name)->super.super;
    }
    return nullptr;
}

/** Copies count values into a block of the hooks, as the readers' arrays are. */
template <class T>
T* copyToHooks(const T* values, size_t count)
{
    auto* items = static_cast<T*>(_snCalloc(count + 1, sizeof(T), __FILE__, __LINE__));
    if (count > 0)
        std::memcpy(items, values, count * sizeof(T));
    return items;
}

template <class T>
T* copyToHooks(std::initializer_list<T> values)
{
    return copyToHooks(values.begin(), values.size());
}

/** Gives a vertex attachment its bone list and vertices (x, y pairs, or weighted triples). */
inline void setRigVertices(snVertexAttachment* attachment, std::initializer_list<int> bones,
                           std::initializer_list<float> vertices, int worldVerticesLength)
{
    attachment->bonesCount = static_cast<int>(bones.size());
    attachment->bones = bones.size() == 0 ? nullptr : copyToHooks(bones);
    attachment->verticesCount = static_cast<int>(vertices.size());
    attachment->vertices = copyToHooks(vertices);
    attachment->worldVerticesLength = worldVerticesLength;
}

/** A list of at most 32 records on the stack. */
template <class Record>
struct RigList {
    static constexpr int kCapacity = 32;
    Record* items[kCapacity];
    int count = 0;

    void push(Record* record)
    {
        if (count < kCapacity)
            items[count++] = record;
    }
    Record* back() const { return items[count - 1]; }
};

/** Collects setup records, then hands them to an snSkeletonData in arrays of the hooks. */
class RigBuilder
{
public:
    snBoneData* bone(const char* name, const char* parent, float x, float y, float rotation, float length = 0.0f)
    {
        snBoneData* parentData = parent != nullptr ? find(m_bones, parent) : nullptr;
        snBoneData* data = snBoneData_create(m_bones.count, name, parentData);
        data->x = x;
        data->y = y;
        data->rotation = rotation;
        data->length = length;
        m_bones.push(data);
        return data;
    }

    snSlotData* slot(const char* name, const char* bone, const char* attachmentName)
    {
        snSlotData* data = snSlotData_create(m_slots.count, name, find(m_bones, bone));
        snSlotData_setAttachmentName(data, attachmentName);
        m_slots.push(data);
        return data;
    }

    snSkin* skin(const char* name)
    {
        m_skins.push(snSkin_create(name));
        return m_skins.back();
    }

    /** Files a new attachment of the given kind in the skin under the slot's index and the name. */
    snAttachment* attach(snSkin* skin, const char* slot, const char* name, snAttachmentType type = SN_ATTACHMENT_REGION)
    {
        snAttachment* attachment = createAttachmentOfType(name, type);
        snSkin_addAttachment(skin, find(m_slots, slot)->index, name, attachment);
        return attachment;
    }

    snEventData* event(const char* name)
    {
        m_events.push(snEventData_create(name));
        return m_events.back();
    }

    /** An animation of the given length owning the timelines (null ones are skipped). */
    snAnimation* animation(const char* name, float duration = 0.0f, std::initializer_list<snTimeline*> timelines = {})
    {
        snAnimation* animation = snAnimation_create(name, static_cast<int>(timelines.size()));
        animation->duration = duration;
        int count = 0;
        for (snTimeline* timeline : timelines) {
            if (timeline != nullptr)
                animation->timelines[count++] = timeline;
        }
        animation->timelinesCount = count;
        m_animations.push(animation);
        return animation;
    }

    int boneIndex(const char* name) const { return find(m_bones, name)->index; }
    int slotIndex(const char* name) const { return find(m_slots, name)->index; }
    snEventData* findEvent(const char* name) const { return find(m_events, name); }

    snIkConstraintData* ik(const char* name, int order, std::initializer_list<const char*> bones, const char* target)
    {
        snIkConstraintData* data = snIkConstraintData_create(name);
        fill(data, order, bones);
        data->target = find(m_bones, target);
        m_ik.push(data);
        return data;
    }

    snTransformConstraintData* transform(const char* name, int order, std::initializer_list<const char*> bones,
                                         const char* target)
    {
        snTransformConstraintData* data = snTransformConstraintData_create(name);
        fill(data, order, bones);
        data->target = find(m_bones, target);
        data->rotateMix = data->translateMix = data->scaleMix = data->shearMix = 1.0f;
        m_transform.push(data);
        return data;
    }

    snPathConstraintData* path(const char* name, int order, std::initializer_list<const char*> bones,
                               const char* targetSlot)
    {
        snPathConstraintData* data = snPathConstraintData_create(name);
        fill(data, order, bones);
        data->target = find(m_slots, targetSlot);
        data->rotateMix = data->translateMix = 1.0f;
        m_path.push(data);
        return data;
    }

    /** The data, owning every record built so far; the builder is empty afterwards. */
    snSkeletonData* build()
    {
        snSkeletonData* data = snSkeletonData_create();
        hand(m_bones, data->bones, data->bonesCount);
        hand(m_slots, data->slots, data->slotsCount);
        for (int i = 0; i < m_skins.count; ++i) {
            if (std::strcmp(m_skins.items[i]->name, "default") == 0)
                data->defaultSkin = m_skins.items[i];
        }
        hand(m_skins, data->skins, data->skinsCount);
        hand(m_events, data->events, data->eventsCount);
        hand(m_animations, data->animations, data->animationsCount);
        hand(m_ik, data->ikConstraints, data->ikConstraintsCount);
        hand(m_transform, data->transformConstraints, data->transformConstraintsCount);
        hand(m_path, data->pathConstraints, data->pathConstraintsCount);
        return data;
    }

private:
    template <class Record>
    static Record* find(const RigList<Record>& records, const char* name)
    {
        for (int i = 0; i < records.count; ++i) {
            if (std::strcmp(records.items[i]->name, name) == 0)
                return records.items[i];
        }
        return nullptr;
    }

    template <class Data>
    void fill(Data* data, int order, std::initializer_list<const char*> bones)
    {
        data->order = order;
        data->bonesCount = static_cast<int>(bones.size());
        data->bones = static_cast<snBoneData**>(_snCalloc(bones.size() + 1, sizeof(snBoneData*), __FILE__, __LINE__));
        int i = 0;
        for (const char* bone : bones)
            data->bones[i++] = find(m_bones, bone);
    }

    template <class Record>
    static void hand(RigList<Record>& records, Record**& outArray, int& outCount)
    {
        outArray = copyToHooks(records.items, static_cast<size_t>(records.count));
        outCount = records.count;
        records.count = 0;
    }

    RigList<snBoneData> m_bones;
    RigList<snSlotData> m_slots;
    RigList<snSkin> m_skins;
    RigList<snEventData> m_events;
    RigList<snAnimation> m_animations;
    RigList<snIkConstraintData> m_ik;
    RigList<snTransformConstraintData> m_transform;
    RigList<snPathConstraintData> m_path;
};

/**
 * "rig-basic": a chain root → upper → lower with a slot and an attachment on each, a "default" and an "alt" skin
 * (alt replaces arm and hand), two events and two animations: "walk" (1 s) keys rotate, translate, scale, shear,
 * attachment, colour, event and draw order, "idle" (2 s) rotate, translate and one event.
 */
inline snSkeletonData* buildRigBasic()
{
    RigBuilder rig;
    rig.bone("root", nullptr, 10.0f, 20.0f, 0.0f);
    rig.bone("upper", "root", 0.0f, 30.0f, 30.0f, 50.0f);
    rig.bone("lower", "upper", 50.0f, 0.0f, 45.0f, 40.0f);
    rig.slot("body", "root", "body");
    rig.slot("arm", "upper", "arm");
    rig.slot("hand", "lower", "hand");
    snSkin* defaultSkin = rig.skin("default");
    rig.attach(defaultSkin, "body", "body");
    rig.attach(defaultSkin, "arm", "arm");
    rig.attach(defaultSkin, "hand", "hand");
    snSkin* alt = rig.skin("alt");
    rig.attach(alt, "arm", "arm");
    rig.attach(alt, "hand", "hand");
    snEventData* step = rig.event("footstep");
    step->intValue = 1;
    step->floatValue = 0.5f;
    snEventData* cheer = rig.event("cheer");

    // walk (1 s): every bone and slot kind, a Bezier and a stepped gap, two footsteps and a draw-order swap.
    snRotateTimeline* swing = snRotateTimeline_create(3);
    swing->boneIndex = rig.boneIndex("upper");
    snRotateTimeline_setFrame(swing, 0, 0.0f, 0.0f);
    snRotateTimeline_setFrame(swing, 1, 0.5f, 40.0f);
    snRotateTimeline_setFrame(swing, 2, 1.0f, 0.0f);
    snCurveTimeline_setCurve(&swing->super, 0, 0.25f, 0.0f, 0.75f, 1.0f);
    snTranslateTimeline* bob = snTranslateTimeline_create(3);
    bob->boneIndex = rig.boneIndex("root");
    snTranslateTimeline_setFrame(bob, 0, 0.0f, 0.0f, 0.0f);
    snTranslateTimeline_setFrame(bob, 1, 0.5f, 5.0f, 0.0f);
    snTranslateTimeline_setFrame(bob, 2, 1.0f, 0.0f, 0.0f);
    snCurveTimeline_setStepped(&bob->super, 1);
    snScaleTimeline* squash = snScaleTimeline_create(3);
    squash->boneIndex = rig.boneIndex("lower");
    snTranslateTimeline_setFrame(squash, 0, 0.0f, 1.0f, 1.0f);
    snTranslateTimeline_setFrame(squash, 1, 0.5f, 1.2f, 0.8f);
    snTranslateTimeline_setFrame(squash, 2, 1.0f, 1.0f, 1.0f);
    snShearTimeline* lean = snShearTimeline_create(2);
    lean->boneIndex = rig.boneIndex("lower");
    snTranslateTimeline_setFrame(lean, 0, 0.0f, 0.0f, 0.0f);
    snTranslateTimeline_setFrame(lean, 1, 1.0f, 10.0f, 0.0f);
    snAttachmentTimeline* grip = snAttachmentTimeline_create(2);
    grip->slotIndex = rig.slotIndex("hand");
    snAttachmentTimeline_setFrame(grip, 0, 0.0f, "hand");
    snAttachmentTimeline_setFrame(grip, 1, 0.5f, nullptr);
    snColorTimeline* flush = snColorTimeline_create(2);
    flush->slotIndex = rig.slotIndex("body");
    snColorTimeline_setFrame(flush, 0, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    snColorTimeline_setFrame(flush, 1, 1.0f, 1.0f, 0.5f, 0.5f, 1.0f);
    snEventTimeline* steps = snEventTimeline_create(2);
    snEventTimeline_setFrame(steps, 0, snEvent_create(step, 0.25f));
    snEventTimeline_setFrame(steps, 1, snEvent_create(step, 0.75f));
    snDrawOrderTimeline* order = snDrawOrderTimeline_create(2, 3);
    snDrawOrderTimeline_setFrame(order, 0, 0.0f, nullptr);
    const int handFirst[] = {2, 1, 0};
    snDrawOrderTimeline_setFrame(order, 1, 0.5f, handFirst);
    rig.animation("walk", 1.0f,
                  {&swing->super.super, &bob->super.super, &squash->super.super, &lean->super.super, &grip->super,
                   &flush->super.super, &steps->super, &order->super});

    // idle (2 s): the arm sways back, the root rises, one cheer half way.
    snRotateTimeline* sway = snRotateTimeline_create(3);
    sway->boneIndex = rig.boneIndex("upper");
    snRotateTimeline_setFrame(sway, 0, 0.0f, 0.0f);
    snRotateTimeline_setFrame(sway, 1, 1.0f, -20.0f);
    snRotateTimeline_setFrame(sway, 2, 2.0f, 0.0f);
    snTranslateTimeline* rise = snTranslateTimeline_create(2);
    rise->boneIndex = rig.boneIndex("root");
    snTranslateTimeline_setFrame(rise, 0, 0.0f, 0.0f, 0.0f);
    snTranslateTimeline_setFrame(rise, 1, 2.0f, 0.0f, 4.0f);
    snEventTimeline* cheers = snEventTimeline_create(1);
    snEventTimeline_setFrame(cheers, 0, snEvent_create(cheer, 1.0f));
    rig.animation("idle", 2.0f, {&sway->super.super, &rise->super.super, &cheers->super});
    snSkeletonData* data = rig.build();
    data->width = 120.0f;
    data->height = 200.0f;
    return data;
}

/**
 * "rig-constraints": a one-bone and a two-bone IK, the four transform-constraint variants and a path constraint
 * whose weighted path names two bones, with order values 0 to 6.
 */
inline snSkeletonData* buildRigConstraints()
{
    RigBuilder rig;
    rig.bone("root", nullptr, 0.0f, 0.0f, 0.0f);
    rig.bone("hip", "root", 0.0f, 40.0f, -90.0f, 30.0f);
    rig.bone("knee", "hip", 30.0f, 0.0f, 20.0f, 30.0f);
    rig.bone("foot-target", "root", 15.0f, -5.0f, 0.0f);
    rig.bone("torso", "root", 0.0f, 40.0f, 90.0f, 25.0f);
    rig.bone("chest", "torso", 25.0f, 0.0f, 0.0f, 20.0f);
    rig.bone("aim", "root", 40.0f, 80.0f, 0.0f);
    rig.bone("follow-world", "root", 5.0f, 5.0f, 10.0f, 10.0f);
    rig.bone("follow-relative", "root", -5.0f, 5.0f, 20.0f, 10.0f);
    rig.bone("follow-local", "torso", 5.0f, 0.0f, 30.0f, 10.0f);
    rig.bone("follow-local-relative", "torso", 10.0f, 0.0f, 40.0f, 10.0f);
    rig.bone("tail", "root", -10.0f, 0.0f, 180.0f, 20.0f);
    rig.bone("tail-tip", "tail", 20.0f, 0.0f, 0.0f, 20.0f);
    rig.slot("body", "root", "body");
    rig.slot("path", "root", "path");
    snSkin* defaultSkin = rig.skin("default");
    rig.attach(defaultSkin, "body", "body");
    auto* path = reinterpret_cast<snPathAttachment*>(rig.attach(defaultSkin, "path", "path", SN_ATTACHMENT_PATH));
    // An open path of two points (each with its incoming and outgoing control point), the first moved by root, the
    // second by aim: a {count, bone index} list and an (x, y, weight) triple per vertex.
    setRigVertices(&path->super, {1, 0, 1, 0, 1, 0, 1, 6, 1, 6, 1, 6},
                   {-30, 0, 1, -20, 0, 1, -10, 10, 1, /**/ -10, -10, 1, 0, 0, 1, 10, 10, 1}, 12);
    path->lengths = copyToHooks({100.05102f, 0.0f});
    path->lengthsLength = 2;

    rig.ik("look", 0, {"chest"}, "aim");
    rig.ik("leg", 1, {"hip", "knee"}, "foot-target");
    rig.transform("world", 2, {"follow-world"}, "aim");
    rig.transform("world-relative", 3, {"follow-relative"}, "aim")->relative = 1;
    rig.transform("local", 4, {"follow-local"}, "chest")->local = 1;
    snTransformConstraintData* localRelative = rig.transform("local-relative", 5, {"follow-local-relative"}, "chest");
    localRelative->local = 1;
    localRelative->relative = 1;
    rig.path("tail", 6, {"tail", "tail-tip"}, "path");
    return rig.build();
}

} // namespace gx::test
