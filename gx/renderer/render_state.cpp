#include "gx/renderer/render_state.h"

namespace gx {

// No state block exists yet, so there is nothing shared to create or release.
void RenderState::initialize() {}

void RenderState::finalize() {}

} // namespace gx
