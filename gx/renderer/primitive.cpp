#include "gx/renderer/primitive.h"

namespace gx {

Primitive::Primitive() = default;

Primitive::~Primitive() = default;

void Primitive::draw() {}

} // namespace gx
