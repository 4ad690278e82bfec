/*
 * Makes the posed form of a transform constraint for one skeleton and frees it through the shared
 * constraint helper. The four mixes are copied into the posed record, so changing them there
 * leaves the data as it was.
 */
#include "gx/editor-support/sinew/transform_constraint.h"

#include "gx/editor-support/sinew/internal/constraint_records.h"
#include "gx/editor-support/sinew/transform_constraint_data.h"

snTransformConstraint* snTransformConstraint_create(snTransformConstraintData* data, const snSkeleton* skeleton)
{
    auto* self = sinew::detail::createConstraint<snTransformConstraint>(data, skeleton);
    if (self == nullptr)
        return nullptr;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    self->scaleMix = data->scaleMix;
    self->shearMix = data->shearMix;
    // The data refers to its target in setup terms; the posed record needs the matching bone of
    // this skeleton.
    self->target = sinew::detail::findTargetBone(skeleton, data->target);
    return self;
}

void snTransformConstraint_dispose(snTransformConstraint* self)
{
    sinew::detail::disposeConstraint(self);
}

void snTransformConstraint_apply(snTransformConstraint* /*self*/)
{
    // No solver yet: the constrained bones keep the pose their own update-order entries gave them.
}
