/*
 * Forwards creation and disposal of path constraint data to the shared constraint-data templates,
 * instantiated here for this record type.
 */
#include "gx/editor-support/sinew/path_constraint_data.h"

#include "gx/editor-support/sinew/internal/constraint_records.h"

snPathConstraintData* snPathConstraintData_create(const char* name)
{
    return sinew::detail::createConstraintData<snPathConstraintData>(name);
}

void snPathConstraintData_dispose(snPathConstraintData* self)
{
    sinew::detail::disposeConstraintData(self);
}
