/*
 * Makes the posed form of a path constraint for one skeleton and frees it again. The shared
 * constraint helpers handle what the constraint kinds have in common; this code adds the values,
 * target slot and scratch buffers particular to paths.
 */
#include "gx/editor-support/sinew/path_constraint.h"

#include "gx/editor-support/sinew/internal/constraint_records.h"
#include "gx/editor-support/sinew/path_constraint_data.h"
#include "gx/editor-support/sinew/slot_data.h"

snPathConstraint* snPathConstraint_create(snPathConstraintData* data, const snSkeleton* skeleton)
{
    auto* self = sinew::detail::createConstraint<snPathConstraint>(data, skeleton);
    if (self == nullptr)
        return nullptr;
    self->position = data->position;
    self->spacing = data->spacing;
    self->rotateMix = data->rotateMix;
    self->translateMix = data->translateMix;
    self->target = data->target != nullptr ? snSkeleton_findSlot(skeleton, data->target->name) : nullptr;
    return self;
}

void snPathConstraint_dispose(snPathConstraint* self)
{
    // Tested here and not left to disposeConstraint, because the buffers below are read through
    // self first.
    if (self == nullptr)
        return;
    _snFree(self->spaces);
    _snFree(self->positions);
    _snFree(self->world);
    _snFree(self->curves);
    _snFree(self->lengths);
    // Comes last, since it frees the record that holds the buffer pointers.
    sinew::detail::disposeConstraint(self);
}

void snPathConstraint_apply(snPathConstraint* /*self*/)
{
    // No solver yet: the constrained bones keep the pose their own update-order entries gave them.
}
