#include "gx/extension/table_view_cell.h"

#include "gx/base/create_ref.h"

#include <new>

namespace gx::extension {

TableViewCell* TableViewCell::create()
{
    return detail::finishCreate(new (std::nothrow) TableViewCell(), &TableViewCell::init);
}

} // namespace gx::extension
