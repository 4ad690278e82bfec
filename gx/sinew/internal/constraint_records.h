#pragma once
// The life cycles the three posed constraint kinds share: their constrained bones found by name in the skeleton.
// The data records' helpers are in constraint_data_records.h, so the data files need not see the skeleton.

#include "gx/sinew/bone_data.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/skeleton.h"

namespace sinew::detail {

/** The zero-filled record with its bones found in the skeleton, in the data's order; null when out of memory. */
template <class Constraint, class Data>
Constraint* createConstraint(Data* data, const snSkeleton* skeleton)
{
    auto* self = allocZeroed<Constraint>();
    if (self == nullptr)
        return nullptr;
    self->data = data;
    self->bones = allocZeroed<snBone*>(data->bonesCount);
    if (self->bones == nullptr) {
        _snFree(self);
        return nullptr;
    }
    self->bonesCount = data->bonesCount;
    for (int i = 0; i < data->bonesCount; ++i) {
        const snBoneData* bone = data->bones[i];
        self->bones[i] = bone != nullptr ? snSkeleton_findBone(skeleton, bone->name) : nullptr;
    }
    return self;
}

/** The target bone of the skeleton named like the data's target, or null. */
inline snBone* findTargetBone(const snSkeleton* skeleton, const snBoneData* target)
{
    return target != nullptr ? snSkeleton_findBone(skeleton, target->name) : nullptr;
}

/** Frees the bones array and the record. */
template <class Constraint>
void disposeConstraint(Constraint* self)
{
    if (self == nullptr)
        return;
    _snFree(self->bones);
    _snFree(self);
}

} // namespace sinew::detail
