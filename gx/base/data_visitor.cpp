#include "gx/base/data_visitor.h"

namespace gx {

DataVisitor::~DataVisitor() = default;

} // namespace gx
