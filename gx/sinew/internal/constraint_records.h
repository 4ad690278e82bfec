#pragma once
// The life cycles the three constraint kinds share: the data records (a name and a bones array) and the posed
// records (their constrained bones found by name).

#include "gx/sinew/bone_data.h"
#include "gx/sinew/internal/memory.h"
#include "gx/sinew/skeleton.h"

namespace sinew::detail {

/** A zero-filled data record with a copy of the name. */
template <class Data>
Data* createConstraintData(const char* name)
{
    auto* self = allocZeroed<Data>();
    if (self != nullptr)
        self->name = copyText(name);
    return self;
}

/** Frees the name, the bones array and the record. */
template <class Data>
void disposeConstraintData(Data* self)
{
    if (self == nullptr)
        return;
    _snFree(self->name);
    _snFree(self->bones);
    _snFree(self);
}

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
