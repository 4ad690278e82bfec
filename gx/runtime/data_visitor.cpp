#include "gx/runtime/data_visitor.h"

namespace gx {

DataVisitor::~DataVisitor() = default;

} // namespace gx
