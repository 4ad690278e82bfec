#include "gx/scene/draw_primitives.h"

namespace gx::DrawPrimitives {

// The drawing program is created with the first primitive; none exists yet.
void free() {}

} // namespace gx::DrawPrimitives
