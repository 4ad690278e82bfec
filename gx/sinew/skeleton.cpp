#include "gx/sinew/skeleton.h"

#include "gx/sinew/attachment.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/ik_constraint.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/path_constraint.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/transform_constraint.h"
#include "gx/sinew/transform_constraint_data.h"
#include "gx/sinew/vertex_attachment.h"
#include "gx/base/log.h"

#include <cstring>

namespace {

// ---- Building the update order
//
// Bones are placed after their parents, constraints after the bones they read, and the bones a constraint moves are
// placed again after it when they are sorted anew. Sorting walks bone chains with an explicit stack of at most
// bonesCount entries, so a deep hierarchy from a file cannot exhaust the call stack.
//
// Each constraint may place again every bone below the ones it moves, so constraints × chain length entries in all.
// Bones placed, and path bone lists walked, for constraints count against kSnUpdateEntriesPerRecord per record (a
// bone, a constraint, a bone a constraint or a path attachment names); past that, constraints place no bones and
// every bone left unsorted follows the last constraint. Resets walk, per bone, a list of its sorted children, so a
// reset costs the bones it unsorts rather than every child of every bone it reaches, and a path constraint visits
// only its slot's path attachments.

class UpdateCacheBuilder
{
public:
    explicit UpdateCacheBuilder(snSkeleton* skeleton)
        : m_skeleton(skeleton),
          m_constraintCount(skeleton->ikConstraintsCount + skeleton->transformConstraintsCount
                            + skeleton->pathConstraintsCount)
    {
        m_stack = sinew::detail::allocArray<snBone*>(skeleton->bonesCount);
        // One more than needed: none of them may come back null for an empty skeleton.
        m_cached = sinew::detail::allocZeroed<unsigned char>(skeleton->bonesCount + 1);
        m_marked = sinew::detail::allocZeroed<int>(skeleton->bonesCount + 1);
        m_firstOfOrder = sinew::detail::allocArray<int>(m_constraintCount * 3 + 1);
        m_firstSortedChild = sinew::detail::allocArray<int>(skeleton->bonesCount + 1);
        m_nextSortedSibling = sinew::detail::allocArray<int>(skeleton->bonesCount + 1);
        long long records = skeleton->bonesCount;
        for (int i = 0; i < skeleton->ikConstraintsCount; ++i)
            records += 1 + skeleton->ikConstraints[i]->bonesCount;
        for (int i = 0; i < skeleton->transformConstraintsCount; ++i)
            records += 1 + skeleton->transformConstraints[i]->bonesCount;
        for (int i = 0; i < skeleton->pathConstraintsCount; ++i)
            records += 1 + skeleton->pathConstraints[i]->bonesCount;
        if (skeleton->pathConstraintsCount > 0)
            records += indexPathAttachments();
        m_budget = records * kSnUpdateEntriesPerRecord;
        // Bones whose data index is not their place are found only by walking every child.
        for (int i = 0; i < skeleton->bonesCount; ++i)
            m_listed = m_listed && positionOf(skeleton->bones[i]) == i;
    }
    ~UpdateCacheBuilder()
    {
        _snFree(m_stack);
        _snFree(m_cached);
        _snFree(m_marked);
        _snFree(m_firstOfOrder);
        _snFree(m_firstSortedChild);
        _snFree(m_nextSortedSibling);
        _snFree(m_pathStart);
        _snFree(m_pathItems);
    }

    UpdateCacheBuilder(const UpdateCacheBuilder&) = delete;
    UpdateCacheBuilder& operator=(const UpdateCacheBuilder&) = delete;

    bool ready() const
    {
        return m_stack != nullptr && m_cached != nullptr && m_marked != nullptr && m_firstOfOrder != nullptr &&
               m_firstSortedChild != nullptr && m_nextSortedSibling != nullptr &&
               (m_pathIndexed || m_skeleton->pathConstraintsCount == 0);
    }

    void build()
    {
        snSkeleton* skeleton = m_skeleton;
        for (int i = 0; i < skeleton->bonesCount; ++i) {
            skeleton->bones[i]->sorted = 0;
            m_firstSortedChild[i] = -1;
        }

        // One constraint per order value: the first IK constraint with it, else the first transform constraint,
        // else the first path constraint. Any other constraint with that value is never placed.
        const int orders = m_constraintCount;
        int* firstIk = m_firstOfOrder;
        int* firstTransform = firstIk + orders;
        int* firstPath = firstTransform + orders;
        firstOfEachOrder(skeleton->ikConstraints, skeleton->ikConstraintsCount, firstIk, orders);
        firstOfEachOrder(skeleton->transformConstraints, skeleton->transformConstraintsCount, firstTransform, orders);
        firstOfEachOrder(skeleton->pathConstraints, skeleton->pathConstraintsCount, firstPath, orders);
        for (int order = 0; order < orders; ++order) {
            if (firstIk[order] >= 0)
                sortIkConstraint(skeleton->ikConstraints[firstIk[order]]);
            else if (firstTransform[order] >= 0)
                sortTransformConstraint(skeleton->transformConstraints[firstTransform[order]]);
            else if (firstPath[order] >= 0)
                sortPathConstraint(skeleton->pathConstraints[firstPath[order]]);
        }
        m_finalPass = true;
        for (int i = 0; i < skeleton->bonesCount; ++i)
            sortBone(skeleton->bones[i]);
    }

private:
    /** first[order] := the position of the first constraint with that order among orders, else -1: one pass, so
     *  the order loop does not scan every list for every value. */
    template <class Constraint>
    static void firstOfEachOrder(Constraint* const* constraints, int count, int* first, int orders)
    {
        for (int order = 0; order < orders; ++order)
            first[order] = -1;
        for (int i = count - 1; i >= 0; --i) {
            const int order = constraints[i]->data->order;
            if (order >= 0 && order < orders)
                first[order] = i;
        }
    }

    bool addToCache(snUpdateKind kind, void* object)
    {
        snSkeleton* skeleton = m_skeleton;
        if (skeleton->updateCacheCount == skeleton->updateCacheCapacity &&
            !grow(skeleton->updateCache, skeleton->updateCacheCapacity))
            return false;
        skeleton->updateCache[skeleton->updateCacheCount++] = snUpdate{kind, object};
        return true;
    }

    void addToReset(snBone* bone)
    {
        snSkeleton* skeleton = m_skeleton;
        if (skeleton->updateCacheResetCount == skeleton->updateCacheResetCapacity &&
            !grow(skeleton->updateCacheReset, skeleton->updateCacheResetCapacity))
            return;
        skeleton->updateCacheReset[skeleton->updateCacheResetCount++] = bone;
    }

    /** Doubles an array of the cache (from at least one item). */
    template <class T>
    static bool grow(T*& items, int& capacity)
    {
        const int grown = capacity > 0 ? capacity * 2 : 1;
        void* block = _snRealloc(items, static_cast<size_t>(grown) * sizeof(T));
        if (block == nullptr)
            return false;
        items = static_cast<T*>(block);
        capacity = grown;
        return true;
    }

    /** The bone's position in the skeleton (its data's index), or -1 for a bone that is not one of them. */
    int positionOf(const snBone* bone) const
    {
        const int index = bone->data->index;
        return index >= 0 && index < m_skeleton->bonesCount && m_skeleton->bones[index] == bone ? index : -1;
    }

    /** Whether the bone is in the cache: bones enter it only through sortBone, which marks them. */
    bool isInCache(const snBone* bone) const
    {
        const int position = positionOf(bone);
        return position >= 0 && m_cached[position] != 0;
    }

    /** Whether constraints may still place or walk cost more bones (charged); the first time they may not, one
     *  log line. */
    bool withinBudget(long long cost)
    {
        if (m_finalPass)
            return true;
        if (!m_overBudget && m_spent + cost <= m_budget) {
            m_spent += cost;
            return true;
        }
        if (!m_overBudget) {
            m_overBudget = true;
            gx::log("snSkeleton_updateCache: the update order asks for more than %lld entries (%d for each bone and "
                    "constraint entry); later constraints place no bones",
                    m_budget, kSnUpdateEntriesPerRecord);
        }
        return false;
    }

    /** Sets the bone's sorted flag and lists it among its parent's sorted children. */
    void markSorted(snBone* bone) { markSorted(bone, positionOf(bone)); }

    /** The same for a bone whose position the caller has. */
    void markSorted(snBone* bone, int position)
    {
        if (bone->sorted)
            return;
        bone->sorted = 1;
        if (!m_listed || position < 0 || bone->parent == nullptr)
            return;
        const int parent = positionOf(bone->parent);
        if (parent < 0)
            return;
        m_nextSortedSibling[position] = m_firstSortedChild[parent];
        m_firstSortedChild[parent] = position;
    }

    /** Places the bone after its unsorted ancestors, each once. */
    void sortBone(snBone* bone)
    {
        // Past the budget even the walk up the unsorted ancestors would cost constraints × chain length.
        if (m_overBudget && !m_finalPass)
            return;
        int depth = 0;
        for (snBone* b = bone; b != nullptr && !b->sorted; b = b->parent)
            m_stack[depth++] = b;
        if (depth == 0 || !withinBudget(depth))
            return;
        while (depth > 0) {
            snBone* b = m_stack[--depth];
            const int position = positionOf(b);
            markSorted(b, position);
            if (addToCache(SN_UPDATE_BONE, b) && position >= 0)
                m_cached[position] = 1;
        }
    }

    /** Clears the sorted flag of every descendant reached through sorted bones, so they are placed again later. */
    void resetBelow(const snBone* bone)
    {
        if (bone == nullptr)
            return;
        int top = 0;
        const snBone* current = bone;
        for (;;) {
            const int position = m_listed ? positionOf(current) : -1;
            if (position >= 0) {
                for (int child = m_firstSortedChild[position]; child >= 0; child = m_nextSortedSibling[child]) {
                    snBone* b = m_skeleton->bones[child];
                    if (b->sorted) {
                        b->sorted = 0;
                        m_stack[top++] = b;
                    }
                }
                m_firstSortedChild[position] = -1;
            } else {
                for (int i = 0; i < current->childrenCount; ++i) {
                    snBone* child = current->children[i];
                    if (child->sorted) {
                        child->sorted = 0;
                        m_stack[top++] = child;
                    }
                }
            }
            if (top == 0)
                return;
            current = m_stack[--top];
        }
    }

    void sortIkConstraint(snIkConstraint* constraint)
    {
        sortBone(constraint->target);
        if (constraint->bonesCount == 0) {
            addToCache(SN_UPDATE_IK_CONSTRAINT, constraint);
            return;
        }
        snBone* parent = constraint->bones[0];
        sortBone(parent);
        snBone* last = constraint->bones[constraint->bonesCount - 1];
        if (constraint->bonesCount == 2 && last != nullptr && !isInCache(last))
            addToReset(last);
        addToCache(SN_UPDATE_IK_CONSTRAINT, constraint);
        resetBelow(parent);
        if (last != nullptr)
            markSorted(last);
    }

    void sortTransformConstraint(snTransformConstraint* constraint)
    {
        sortBone(constraint->target);
        const bool local = constraint->data->local != 0;
        for (int i = 0; i < constraint->bonesCount; ++i) {
            snBone* bone = constraint->bones[i];
            sortBone(bone);
            if (local && bone != nullptr && !isInCache(bone))
                addToReset(bone);
        }
        addToCache(SN_UPDATE_TRANSFORM_CONSTRAINT, constraint);
        markConstrained(constraint->bones, constraint->bonesCount);
    }

    void sortPathConstraint(snPathConstraint* constraint)
    {
        const snSlot* slot = constraint->target;
        if (slot != nullptr) {
            const int slotIndex = slot->data->index;
            snBone* slotBone = slot->bone;
            // Every attachment any skin can put on the slot counts, since a skin change keeps this order.
            if (slotIndex >= 0 && slotIndex < m_skeleton->slotsCount) {
                for (int i = m_pathStart[slotIndex]; i < m_pathStart[slotIndex + 1]; ++i)
                    sortPathAttachment(m_pathItems[i], slotBone);
            } else {
                const snSkeletonData* data = m_skeleton->data;
                if (m_skeleton->skin != nullptr)
                    sortPathAttachmentsOf(m_skeleton->skin, slotIndex, slotBone);
                if (data->defaultSkin != nullptr && data->defaultSkin != m_skeleton->skin)
                    sortPathAttachmentsOf(data->defaultSkin, slotIndex, slotBone);
                for (int i = 0; i < data->skinsCount; ++i)
                    sortPathAttachmentsOf(data->skins[i], slotIndex, slotBone);
            }
            sortPathAttachment(slot->attachment, slotBone);
        }
        for (int i = 0; i < constraint->bonesCount; ++i)
            sortBone(constraint->bones[i]);
        addToCache(SN_UPDATE_PATH_CONSTRAINT, constraint);
        markConstrained(constraint->bones, constraint->bonesCount);
    }

    /** Descendants are placed again after the constraint; the constrained bones themselves are done. A bone the
     *  list names again is reset once: between the resets nothing is placed, so another walk would change nothing. */
    void markConstrained(snBone* const* bones, int count)
    {
        ++m_markRound;
        for (int i = 0; i < count; ++i) {
            const int position = bones[i] != nullptr ? positionOf(bones[i]) : -1;
            if (position >= 0 && m_marked[position] == m_markRound)
                continue;
            if (position >= 0)
                m_marked[position] = m_markRound;
            resetBelow(bones[i]);
        }
        for (int i = 0; i < count; ++i) {
            if (bones[i] != nullptr)
                markSorted(bones[i]);
        }
    }

    void sortPathAttachmentsOf(const snSkin* skin, int slotIndex, snBone* slotBone)
    {
        for (const snSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next) {
            if (entry->slotIndex == slotIndex)
                sortPathAttachment(entry->attachment, slotBone);
        }
    }

    /** A path's bones: the slot bone when unweighted, else every bone its weighted lists name. */
    void sortPathAttachment(const snAttachment* attachment, snBone* slotBone)
    {
        if (attachment == nullptr || attachment->type != SN_ATTACHMENT_PATH)
            return;
        const auto* path = reinterpret_cast<const snVertexAttachment*>(attachment);
        if (path->bones == nullptr) {
            sortBone(slotBone);
            return;
        }
        // Walking the list costs its length even where every bone is sorted: a slot many constraints target
        // would otherwise cost constraints × list.
        if (!withinBudget(path->bonesCount))
            return;
        for (int i = 0; i < path->bonesCount;) {
            const int n = path->bones[i++];
            for (int j = 0; j < n && i < path->bonesCount; ++j) {
                const int boneIndex = path->bones[i++];
                if (boneIndex >= 0 && boneIndex < m_skeleton->bonesCount)
                    sortBone(m_skeleton->bones[boneIndex]);
            }
        }
    }

    /** Every path attachment the skins can put on each slot, in the order the skins are walked (the current skin,
     *  the default one, then every skin), so a path constraint visits its slot's and no other entries. Answers
     *  the bones they name, which count among the records. */
    long long indexPathAttachments()
    {
        const snSkeletonData* data = m_skeleton->data;
        const int slots = m_skeleton->slotsCount;
        m_pathStart = sinew::detail::allocZeroed<int>(slots + 2);
        if (m_pathStart == nullptr)
            return 0;
        long long named = 0;
        // Two passes: count each slot's paths, then place them after the counts of the slots before it.
        for (int pass = 0; pass < 2; ++pass) {
            const auto visit = [&](const snSkin* skin) {
                if (skin == nullptr)
                    return;
                for (const snSkinEntry* entry = skin->entries; entry != nullptr; entry = entry->next) {
                    const snAttachment* attachment = entry->attachment;
                    if (attachment == nullptr || attachment->type != SN_ATTACHMENT_PATH || entry->slotIndex < 0 ||
                        entry->slotIndex >= slots)
                        continue;
                    if (pass == 0) {
                        ++m_pathStart[entry->slotIndex + 2];
                        named += reinterpret_cast<const snVertexAttachment*>(attachment)->bonesCount;
                    } else {
                        m_pathItems[m_pathStart[entry->slotIndex + 1]++] = attachment;
                    }
                }
            };
            visit(m_skeleton->skin);
            if (data->defaultSkin != m_skeleton->skin)
                visit(data->defaultSkin);
            for (int i = 0; i < data->skinsCount; ++i)
                visit(data->skins[i]);
            if (pass == 0) {
                for (int i = 2; i < slots + 2; ++i)
                    m_pathStart[i] += m_pathStart[i - 1];
                m_pathItems = sinew::detail::allocArray<const snAttachment*>(m_pathStart[slots + 1] + 1);
                if (m_pathItems == nullptr)
                    return 0;
            }
        }
        // The second pass moved each slot's start to its end, which is where the next slot starts.
        m_pathIndexed = true;
        return named;
    }

    snSkeleton* m_skeleton;
    int m_constraintCount;
    snBone** m_stack = nullptr;           // scratch for sortBone and resetBelow
    unsigned char* m_cached = nullptr;    // by bone position: in the cache
    int* m_marked = nullptr;              // by bone position: the markConstrained round that reset it last
    int m_markRound = 0;
    int* m_firstOfOrder = nullptr;        // by order: the first IK, transform and path constraint with it
    int* m_firstSortedChild = nullptr;    // by bone position: its last child marked sorted, or -1
    int* m_nextSortedSibling = nullptr;   // by bone position: the sorted child its parent listed before it, or -1
    bool m_listed = true;                 // every bone at its data index: the sorted-children lists hold
    long long m_budget = 0;               // bones constraints may place and walk in all
    long long m_spent = 0;
    int* m_pathStart = nullptr;           // by slot: where its path attachments start in m_pathItems (one more)
    const snAttachment** m_pathItems = nullptr;
    bool m_pathIndexed = false;
    bool m_overBudget = false;
    bool m_finalPass = false;             // the pass placing every bone left, never refused
};

template <class Constraint, class Data>
bool createConstraints(Constraint**& outConstraints, int& outCount, Data* const* data, int count,
                       Constraint* (*create)(Data*, const snSkeleton*), const snSkeleton* skeleton)
{
    outConstraints = sinew::detail::allocZeroed<Constraint*>(count);
    if (outConstraints == nullptr)
        return false;
    outCount = count;
    for (int i = 0; i < count; ++i) {
        outConstraints[i] = create(data[i], skeleton);
        if (outConstraints[i] == nullptr)
            return false;
    }
    return true;
}

template <class Constraint>
void disposeConstraints(Constraint** constraints, int count, void (*dispose)(Constraint*))
{
    if (constraints == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        dispose(constraints[i]);
    _snFree(constraints);
}

/** Bones in data order, each linked to its parent and listed among the parent's children. */
bool createBones(snSkeleton* self)
{
    const snSkeletonData* data = self->data;
    self->bones = sinew::detail::allocZeroed<snBone*>(data->bonesCount);
    if (self->bones == nullptr)
        return false;
    self->bonesCount = data->bonesCount;
    for (int i = 0; i < data->bonesCount; ++i) {
        snBoneData* boneData = data->bones[i];
        // Parents come first; an index that does not point back makes a root rather than a cycle.
        const int parentIndex = boneData->parent != nullptr ? boneData->parent->index : -1;
        snBone* parent = parentIndex >= 0 && parentIndex < i ? self->bones[parentIndex] : nullptr;
        snBone* bone = snBone_create(boneData, self, parent);
        if (bone == nullptr)
            return false;
        self->bones[i] = bone;
        if (parent != nullptr)
            ++parent->childrenCount;
    }
    for (int i = 0; i < self->bonesCount; ++i) {
        snBone* bone = self->bones[i];
        bone->children = sinew::detail::allocZeroed<snBone*>(bone->childrenCount);
        if (bone->children == nullptr)
            return false;
        bone->childrenCount = 0;
    }
    for (int i = 0; i < self->bonesCount; ++i) {
        snBone* bone = self->bones[i];
        if (bone->parent != nullptr)
            bone->parent->children[bone->parent->childrenCount++] = bone;
    }
    self->root = self->bonesCount > 0 ? self->bones[0] : nullptr;
    return true;
}

bool createSlots(snSkeleton* self)
{
    const snSkeletonData* data = self->data;
    self->slots = sinew::detail::allocZeroed<snSlot*>(data->slotsCount);
    self->drawOrder = sinew::detail::allocZeroed<snSlot*>(data->slotsCount);
    if (self->slots == nullptr || self->drawOrder == nullptr)
        return false;
    self->slotsCount = data->slotsCount;
    for (int i = 0; i < data->slotsCount; ++i) {
        snSlotData* slotData = data->slots[i];
        const int boneIndex = slotData->boneData != nullptr ? slotData->boneData->index : -1;
        if (boneIndex < 0 || boneIndex >= self->bonesCount)
            return false;
        self->slots[i] = snSlot_create(slotData, self->bones[boneIndex]);
        if (self->slots[i] == nullptr)
            return false;
    }
    std::memcpy(self->drawOrder, self->slots, static_cast<size_t>(self->slotsCount) * sizeof(snSlot*));
    return true;
}

} // namespace

snSkeleton* snSkeleton_create(snSkeletonData* data)
{
    auto* self = sinew::detail::allocZeroed<snSkeleton>();
    if (self == nullptr)
        return nullptr;
    self->data = data;
    snColor_setFromFloats(&self->color, 1.0f, 1.0f, 1.0f, 1.0f);
    const bool built =
        createBones(self) && createSlots(self) &&
        createConstraints(self->ikConstraints, self->ikConstraintsCount, data->ikConstraints,
                          data->ikConstraintsCount, snIkConstraint_create, self) &&
        createConstraints(self->transformConstraints, self->transformConstraintsCount, data->transformConstraints,
                          data->transformConstraintsCount, snTransformConstraint_create, self) &&
        createConstraints(self->pathConstraints, self->pathConstraintsCount, data->pathConstraints,
                          data->pathConstraintsCount, snPathConstraint_create, self);
    if (!built) {
        snSkeleton_dispose(self);
        return nullptr;
    }
    snSkeleton_updateCache(self);
    return self;
}

void snSkeleton_dispose(snSkeleton* self)
{
    if (self == nullptr)
        return;
    _snFree(self->updateCache);
    _snFree(self->updateCacheReset);
    if (self->bones != nullptr) {
        for (int i = 0; i < self->bonesCount; ++i)
            snBone_dispose(self->bones[i]);
        _snFree(self->bones);
    }
    if (self->slots != nullptr) {
        for (int i = 0; i < self->slotsCount; ++i)
            snSlot_dispose(self->slots[i]);
        _snFree(self->slots);
    }
    _snFree(self->drawOrder);
    disposeConstraints(self->ikConstraints, self->ikConstraintsCount, snIkConstraint_dispose);
    disposeConstraints(self->transformConstraints, self->transformConstraintsCount, snTransformConstraint_dispose);
    disposeConstraints(self->pathConstraints, self->pathConstraintsCount, snPathConstraint_dispose);
    _snFree(self);
}

void snSkeleton_updateCache(snSkeleton* self)
{
    _snFree(self->updateCache);
    _snFree(self->updateCacheReset);
    self->updateCacheCapacity =
        self->bonesCount + self->ikConstraintsCount + self->transformConstraintsCount + self->pathConstraintsCount;
    self->updateCache = sinew::detail::allocArray<snUpdate>(self->updateCacheCapacity);
    if (self->updateCache == nullptr)
        self->updateCacheCapacity = 0;
    self->updateCacheCount = 0;
    self->updateCacheResetCapacity = self->bonesCount;
    self->updateCacheReset = sinew::detail::allocArray<snBone*>(self->updateCacheResetCapacity);
    if (self->updateCacheReset == nullptr)
        self->updateCacheResetCapacity = 0;
    self->updateCacheResetCount = 0;

    UpdateCacheBuilder builder(self);
    if (builder.ready())
        builder.build();
}

void snSkeleton_updateWorldTransform(snSkeleton* self)
{
    for (int i = 0; i < self->updateCacheResetCount; ++i) {
        snBone* bone = self->updateCacheReset[i];
        bone->ax = bone->x;
        bone->ay = bone->y;
        bone->arotation = bone->rotation;
        bone->ascaleX = bone->scaleX;
        bone->ascaleY = bone->scaleY;
        bone->ashearX = bone->shearX;
        bone->ashearY = bone->shearY;
        bone->appliedValid = 1;
    }
    for (int i = 0; i < self->updateCacheCount; ++i) {
        const snUpdate& update = self->updateCache[i];
        switch (update.kind) {
        case SN_UPDATE_BONE:
            snBone_updateWorldTransform(static_cast<snBone*>(update.object));
            break;
        case SN_UPDATE_IK_CONSTRAINT:
            snIkConstraint_apply(static_cast<snIkConstraint*>(update.object));
            break;
        case SN_UPDATE_PATH_CONSTRAINT:
            snPathConstraint_apply(static_cast<snPathConstraint*>(update.object));
            break;
        case SN_UPDATE_TRANSFORM_CONSTRAINT:
            snTransformConstraint_apply(static_cast<snTransformConstraint*>(update.object));
            break;
        }
    }
}

void snSkeleton_setToSetupPose(snSkeleton* self)
{
    snSkeleton_setBonesToSetupPose(self);
    snSkeleton_setSlotsToSetupPose(self);
}

void snSkeleton_setBonesToSetupPose(snSkeleton* self)
{
    for (int i = 0; i < self->bonesCount; ++i)
        snBone_setToSetupPose(self->bones[i]);
    for (int i = 0; i < self->ikConstraintsCount; ++i) {
        snIkConstraint* constraint = self->ikConstraints[i];
        constraint->bendDirection = constraint->data->bendDirection;
        constraint->mix = constraint->data->mix;
    }
    for (int i = 0; i < self->transformConstraintsCount; ++i) {
        snTransformConstraint* constraint = self->transformConstraints[i];
        const snTransformConstraintData* data = constraint->data;
        constraint->rotateMix = data->rotateMix;
        constraint->translateMix = data->translateMix;
        constraint->scaleMix = data->scaleMix;
        constraint->shearMix = data->shearMix;
    }
    for (int i = 0; i < self->pathConstraintsCount; ++i) {
        snPathConstraint* constraint = self->pathConstraints[i];
        const snPathConstraintData* data = constraint->data;
        constraint->position = data->position;
        constraint->spacing = data->spacing;
        constraint->rotateMix = data->rotateMix;
        constraint->translateMix = data->translateMix;
    }
}

void snSkeleton_setSlotsToSetupPose(snSkeleton* self)
{
    std::memcpy(self->drawOrder, self->slots, static_cast<size_t>(self->slotsCount) * sizeof(snSlot*));
    for (int i = 0; i < self->slotsCount; ++i)
        snSlot_setToSetupPose(self->slots[i]);
}

// The skeleton's bones and slots stand where their data's do: the data finds the first of a name.
snBone* snSkeleton_findBone(const snSkeleton* self, const char* name)
{
    const int index = snSkeletonData_findBoneIndex(self->data, name);
    return index >= 0 && index < self->bonesCount ? self->bones[index] : nullptr;
}

snSlot* snSkeleton_findSlot(const snSkeleton* self, const char* name)
{
    const int index = snSkeletonData_findSlotIndex(self->data, name);
    return index >= 0 && index < self->slotsCount ? self->slots[index] : nullptr;
}

int snSkeleton_setSkinByName(snSkeleton* self, const char* skinName)
{
    if (skinName == nullptr) {
        snSkeleton_setSkin(self, nullptr);
        return 1;
    }
    snSkin* skin = snSkeletonData_findSkin(self->data, skinName);
    if (skin == nullptr)
        return 0;
    snSkeleton_setSkin(self, skin);
    return 1;
}

void snSkin_attachAll(const snSkin* self, snSkeleton* skeleton, const snSkin* oldSkin)
{
    if (oldSkin == nullptr)
        return;
    for (const snSkinEntry* entry = oldSkin->entries; entry != nullptr; entry = entry->next) {
        if (entry->slotIndex < 0 || entry->slotIndex >= skeleton->slotsCount)
            continue;
        snSlot* slot = skeleton->slots[entry->slotIndex];
        if (slot->attachment != entry->attachment)
            continue;
        snAttachment* attachment = snSkin_getAttachment(self, entry->slotIndex, entry->name);
        if (attachment != nullptr)
            snSlot_setAttachment(slot, attachment);
    }
}

void snSkeleton_setSkin(snSkeleton* self, snSkin* skin)
{
    if (skin != nullptr) {
        if (self->skin != nullptr) {
            snSkin_attachAll(skin, self, self->skin);
        } else {
            for (int i = 0; i < self->slotsCount; ++i) {
                snSlot* slot = self->slots[i];
                const char* name = slot->data->attachmentName;
                if (name == nullptr)
                    continue;
                snAttachment* attachment = snSkin_getAttachment(skin, i, name);
                if (attachment != nullptr)
                    snSlot_setAttachment(slot, attachment);
            }
        }
    }
    self->skin = skin;
}

snAttachment* snSkeleton_getAttachmentForSlotIndex(const snSkeleton* self, int slotIndex, const char* attachmentName)
{
    if (slotIndex == -1)
        return nullptr;
    if (self->skin != nullptr) {
        snAttachment* attachment = snSkin_getAttachment(self->skin, slotIndex, attachmentName);
        if (attachment != nullptr)
            return attachment;
    }
    if (self->data->defaultSkin != nullptr)
        return snSkin_getAttachment(self->data->defaultSkin, slotIndex, attachmentName);
    return nullptr;
}

void snSkeleton_update(snSkeleton* self, float deltaTime)
{
    self->time += deltaTime;
}
