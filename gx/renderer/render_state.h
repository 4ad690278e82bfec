#pragma once
// gx::RenderState: render state shared by materials and the renderer.

namespace gx {

/** Render state of materials and passes; for now only the shared start-up and shut-down hooks. */
class RenderState
{
public:
    /** Creates the shared default state block; the director calls it at start and after a restart. */
    static void initialize();
    /** Releases the shared default state block; the director calls it when it resets. */
    static void finalize();
};

} // namespace gx
