#pragma once
// gx::DrawPrimitives: immediate-mode drawing of points, lines and polygons.

namespace gx::DrawPrimitives {

/** Releases the shared immediate-mode drawing program. */
void free();

} // namespace gx::DrawPrimitives
