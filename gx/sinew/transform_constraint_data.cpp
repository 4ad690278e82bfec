/*
 * Passes creation and disposal of the setup record straight to the detail helpers, which do the
 * allocating and freeing.
 */
#include "gx/sinew/transform_constraint_data.h"

#include "gx/sinew/internal/constraint_data_records.h"

snTransformConstraintData* snTransformConstraintData_create(const char* name)
{
    return sinew::detail::createConstraintData<snTransformConstraintData>(name);
}

void snTransformConstraintData_dispose(snTransformConstraintData* self)
{
    sinew::detail::disposeConstraintData(self);
}
