#include "gx/editor-support/sinew/ik_constraint.h"

#include "gx/editor-support/sinew/ik_constraint_data.h"
#include "gx/editor-support/sinew/internal/constraint_records.h"

snIkConstraint* snIkConstraint_create(snIkConstraintData* data, const snSkeleton* skeleton)
{
    auto* self = sinew::detail::createConstraint<snIkConstraint>(data, skeleton);
    if (self == nullptr)
        return nullptr;
    self->bendDirection = data->bendDirection;
    self->mix = data->mix;
    self->target = sinew::detail::findTargetBone(skeleton, data->target);
    return self;
}

void snIkConstraint_dispose(snIkConstraint* self)
{
    sinew::detail::disposeConstraint(self);
}

void snIkConstraint_apply(snIkConstraint* /*self*/)
{
    // No solver yet: the constrained bones keep the pose their own update-order entries gave them.
}
