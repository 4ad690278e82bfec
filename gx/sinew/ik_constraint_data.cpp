/*
 * Makes and frees IK setup records through the shared helpers, setting only the two fields whose
 * defaults differ from the zero fill.
 */
#include "gx/sinew/ik_constraint_data.h"

#include "gx/sinew/internal/constraint_data_records.h"

snIkConstraintData* snIkConstraintData_create(const char* name)
{
    auto* self = sinew::detail::createConstraintData<snIkConstraintData>(name);
    if (self != nullptr) {
        self->bendDirection = 1;
        self->mix = 1.0f;
    }
    return self;
}

void snIkConstraintData_dispose(snIkConstraintData* self)
{
    sinew::detail::disposeConstraintData(self);
}
