#include "gx/sinew/path_constraint_data.h"

#include "gx/sinew/internal/constraint_data_records.h"

snPathConstraintData* snPathConstraintData_create(const char* name)
{
    return sinew::detail::createConstraintData<snPathConstraintData>(name);
}

void snPathConstraintData_dispose(snPathConstraintData* self)
{
    sinew::detail::disposeConstraintData(self);
}
