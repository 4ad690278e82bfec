#include "gx/sinew/internal/reader_common.h"

#include "gx/sinew/animation.h"
#include "gx/sinew/attachment_loader.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/constraint_timelines.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/internal/name_table.h"
#include "gx/sinew/internal/timeline.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot_timelines.h"

#include <cmath>
#include <cstring>

namespace sinew::detail {

namespace {
constexpr size_t kMaxErrorLength = 255;

bool allFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

/** The frames of a kind without curves (one time each, or entries floats a frame). */
template <class Kind>
bool framesFinite(const snTimeline* timeline)
{
    const auto* self = reinterpret_cast<const Kind*>(timeline);
    return allFinite(self->frames, self->framesCount);
}

/** The frames and the curve samples of an eased kind of entries floats a frame. */
template <class Kind>
bool curveFramesFinite(const snTimeline* timeline, int entries)
{
    const auto* self = reinterpret_cast<const Kind*>(timeline);
    const int frames = self->framesCount / entries;
    return allFinite(self->frames, self->framesCount)
        && allFinite(self->super.curves, frames > 1 ? (frames - 1) * kCurveFloats : 0);
}

bool deformFramesFinite(const snTimeline* timeline)
{
    const auto* self = reinterpret_cast<const snDeformTimeline*>(timeline);
    if (!curveFramesFinite<snDeformTimeline>(timeline, 1))
        return false;
    for (int i = 0; i < self->framesCount; ++i) {
        if (self->frameVertices[i] != nullptr && !allFinite(self->frameVertices[i], self->frameVerticesCount))
            return false;
    }
    return true;
}

bool keysFinite(const snTimeline* timeline)
{
    switch (timeline->type) {
    case SN_TIMELINE_ROTATE: return curveFramesFinite<snRotateTimeline>(timeline, 2);
    case SN_TIMELINE_TRANSLATE:
    case SN_TIMELINE_SCALE:
    case SN_TIMELINE_SHEAR: return curveFramesFinite<snTranslateTimeline>(timeline, 3);
    case SN_TIMELINE_ATTACHMENT: return framesFinite<snAttachmentTimeline>(timeline);
    case SN_TIMELINE_COLOR: return curveFramesFinite<snColorTimeline>(timeline, 5);
    case SN_TIMELINE_DEFORM: return deformFramesFinite(timeline);
    case SN_TIMELINE_EVENT: return framesFinite<snEventTimeline>(timeline);
    case SN_TIMELINE_DRAWORDER: return framesFinite<snDrawOrderTimeline>(timeline);
    case SN_TIMELINE_IKCONSTRAINT: return curveFramesFinite<snIkConstraintTimeline>(timeline, 3);
    case SN_TIMELINE_TRANSFORMCONSTRAINT: return curveFramesFinite<snTransformConstraintTimeline>(timeline, 5);
    case SN_TIMELINE_PATHCONSTRAINTPOSITION:
    case SN_TIMELINE_PATHCONSTRAINTSPACING: return curveFramesFinite<snPathConstraintPositionTimeline>(timeline, 2);
    case SN_TIMELINE_PATHCONSTRAINTMIX: return curveFramesFinite<snPathConstraintMixTimeline>(timeline, 3);
    case SN_TIMELINE_TWOCOLOR: return curveFramesFinite<snTwoColorTimeline>(timeline, 8);
    }
    return true;
}
} // namespace

void setReaderErrorBytes(char** error, const char* text1, const char* text2, size_t length)
{
    _snFree(*error);
    *error = nullptr;
    const size_t first = std::strlen(text1);
    size_t second = text2 != nullptr ? length : 0;
    if (first + second > kMaxErrorLength)
        second = first < kMaxErrorLength ? kMaxErrorLength - first : 0;
    auto* text = static_cast<char*>(_snMalloc(first + second + 1, __FILE__, __LINE__));
    if (text == nullptr)
        return;
    std::memcpy(text, text1, first);
    if (second > 0)
        std::memcpy(text + first, text2, second);
    text[first + second] = '\0';
    *error = text;
}

void setReaderError(char** error, const char* text1, const char* text2)
{
    setReaderErrorBytes(error, text1, text2, text2 != nullptr ? std::strlen(text2) : 0);
}

TimelineList::~TimelineList()
{
    for (int i = 0; i < count; ++i)
        snTimeline_dispose(items[i]);
    _snFree(items);
}

bool TimelineList::add(snTimeline* timeline, float lastTime)
{
    if (timeline == nullptr)
        return false;
    if (count == capacity) {
        const int grown = capacity == 0 ? 2 : capacity * 2;
        snTimeline** more = regrowZeroed(items, count, grown);
        if (more == nullptr) {
            snTimeline_dispose(timeline);
            return false;
        }
        items = more;
        capacity = grown;
    }
    items[count++] = timeline;
    if (lastTime > duration)
        duration = lastTime;
    return true;
}

bool TimelineList::keysAreFinite() const
{
    for (int i = 0; i < count; ++i) {
        if (!keysFinite(items[i]))
            return false;
    }
    return true;
}

snAnimation* TimelineList::finish(const char* name)
{
    snAnimation* animation = snAnimation_create(name, count);
    if (animation == nullptr || animation->timelinesCount != count) {
        snAnimation_dispose(animation);
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        animation->timelines[i] = items[i];
    animation->duration = duration;
    count = 0;
    return animation;
}

bool addLinkedMesh(snLinkedMesh** meshes, int* count, int* capacity, snMeshAttachment* mesh, const char* skin,
                   int slotIndex, const char* parent)
{
    if (*count == *capacity) {
        const int grown = *capacity < 8 ? 8 : *capacity * 2;
        snLinkedMesh* more = regrowZeroed(*meshes, *count, grown);
        if (more == nullptr)
            return false;
        *meshes = more;
        *capacity = grown;
    }
    snLinkedMesh& entry = (*meshes)[(*count)++];
    entry.parent = copyText(parent != nullptr ? parent : "");
    entry.skin = copyText(skin);
    entry.slotIndex = slotIndex;
    entry.mesh = mesh;
    return true;
}

void clearLinkedMeshes(snLinkedMesh* meshes, int* count)
{
    for (int i = 0; i < *count; ++i) {
        _snFree(meshes[i].parent);
        _snFree(meshes[i].skin);
    }
    *count = 0;
}

AttachmentIndex::~AttachmentIndex()
{
    _snFree(m_slots);
}

uint32_t AttachmentIndex::hash(const snSkin* skin, int slotIndex, const char* name)
{
    uint64_t h = hashName(name) + static_cast<uint64_t>(static_cast<uint32_t>(slotIndex)) * 0x9e3779b97f4a7c15ull
        + reinterpret_cast<uintptr_t>(skin) * 0xc2b2ae3d27d4eb4full;
    h ^= h >> 32;
    h *= 0xd6e8feb86659fd93ull;
    h ^= h >> 32;
    return static_cast<uint32_t>(h);
}

bool AttachmentIndex::build(const snSkeletonData* data)
{
    long long entries = 0;
    for (int i = 0; i < data->skinsCount; ++i) {
        for (const snSkinEntry* e = data->skins[i] != nullptr ? data->skins[i]->entries : nullptr; e != nullptr;
             e = e->next)
            ++entries;
    }
    uint32_t size = 2;
    while (size < entries * 2 && size < (1u << 30))
        size *= 2;
    _snFree(m_slots);
    m_slots = allocZeroed<Filed>(static_cast<int>(size));
    if (m_slots == nullptr)
        return false;
    m_mask = size - 1;
    for (int i = 0; i < data->skinsCount; ++i) {
        const snSkin* skin = data->skins[i];
        // Entries run newest first, and the first filed under a pair stays: the skin's own lookup finds the newest.
        for (const snSkinEntry* e = skin != nullptr ? skin->entries : nullptr; e != nullptr; e = e->next) {
            if (e->name == nullptr)
                continue;
            for (uint32_t at = hash(skin, e->slotIndex, e->name) & m_mask;; at = (at + 1) & m_mask) {
                Filed& filed = m_slots[at];
                if (filed.entry == nullptr) {
                    filed = Filed{skin, e};
                    break;
                }
                if (filed.skin == skin && filed.entry->slotIndex == e->slotIndex
                    && sameName(filed.entry->name, e->name))
                    break;
            }
        }
    }
    return true;
}

snAttachment* AttachmentIndex::find(const snSkin* skin, int slotIndex, const char* name) const
{
    if (m_slots == nullptr || skin == nullptr || name == nullptr)
        return nullptr;
    for (uint32_t at = hash(skin, slotIndex, name) & m_mask;; at = (at + 1) & m_mask) {
        const Filed& filed = m_slots[at];
        if (filed.entry == nullptr)
            return nullptr;
        if (filed.skin == skin && filed.entry->slotIndex == slotIndex && sameName(filed.entry->name, name))
            return filed.entry->attachment;
    }
}

bool resolveLinkedMeshes(snSkeletonData* data, snAttachmentLoader* loader, const AttachmentIndex& attachments,
                         snLinkedMesh* meshes, int count, char** error)
{
    long long copied = 0;
    for (int i = 0; i < count; ++i) {
        const snLinkedMesh& linked = meshes[i];
        const snSkin* skin = linked.skin == nullptr ? data->defaultSkin : snSkeletonData_findSkin(data, linked.skin);
        if (skin == nullptr) {
            setReaderError(error, "Skin not found: ", linked.skin != nullptr ? linked.skin : "default");
            return false;
        }
        snAttachment* parent = attachments.find(skin, linked.slotIndex, linked.parent);
        // Only a mesh can lend its arrays: anything else of that name is as good as missing.
        if (parent == nullptr || parent->type != SN_ATTACHMENT_MESH) {
            setReaderError(error, "Parent mesh not found: ", linked.parent);
            return false;
        }
        copied += reinterpret_cast<const snVertexAttachment*>(parent)->worldVerticesLength;
        if (copied > kMaxLinkedMeshValues) {
            setReaderError(error, kLinkedMeshValuesError, linked.mesh->super.super.name);
            return false;
        }
        snMeshAttachment_setParentMesh(linked.mesh, reinterpret_cast<snMeshAttachment*>(parent));
        snMeshAttachment_updateUVs(linked.mesh);
        snAttachmentLoader_configureAttachment(loader, &linked.mesh->super.super);
    }
    return true;
}

snVertexAttachment* findVertexAttachment(const AttachmentIndex& attachments, const snSkin* skin, int slotIndex,
                                         const char* name)
{
    snAttachment* attachment = attachments.find(skin, slotIndex, name);
    if (attachment == nullptr || attachment->type == SN_ATTACHMENT_REGION)
        return nullptr;
    return reinterpret_cast<snVertexAttachment*>(attachment);
}

int deformFrameLength(const snVertexAttachment* attachment)
{
    return attachment->bones != nullptr ? attachment->verticesCount / 3 * 2 : attachment->verticesCount;
}

void addSetupVertices(float* frame, const snVertexAttachment* attachment)
{
    if (attachment->bones != nullptr)
        return;
    for (int i = 0; i < attachment->verticesCount; ++i)
        frame[i] += attachment->vertices[i];
}

bool buildDrawOrder(int slotsCount, const int* slots, const int* offsets, int offsetsCount, int* order)
{
    if (offsetsCount > slotsCount)
        return false;
    int* unchanged = allocArray<int>(slotsCount + 1);
    if (unchanged == nullptr)
        return false;
    for (int i = 0; i < slotsCount; ++i)
        order[i] = -1;
    int originalIndex = 0;
    int unchangedIndex = 0;
    bool ok = true;
    for (int i = 0; i < offsetsCount && ok; ++i) {
        const int slotIndex = slots[i];
        if (slotIndex < originalIndex || slotIndex >= slotsCount) {
            ok = false;
            break;
        }
        while (originalIndex != slotIndex)
            unchanged[unchangedIndex++] = originalIndex++;
        const long long place = static_cast<long long>(originalIndex) + offsets[i];
        if (place < 0 || place >= slotsCount || order[place] != -1) {
            ok = false;
            break;
        }
        order[place] = originalIndex++;
    }
    while (ok && originalIndex < slotsCount)
        unchanged[unchangedIndex++] = originalIndex++;
    for (int i = slotsCount - 1; ok && i >= 0; --i) {
        if (order[i] == -1) {
            if (unchangedIndex == 0)
                ok = false;
            else
                order[i] = unchanged[--unchangedIndex];
        }
    }
    _snFree(unchanged);
    return ok;
}

} // namespace sinew::detail
