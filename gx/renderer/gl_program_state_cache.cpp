#include "gx/renderer/gl_program_state_cache.h"

namespace gx {

// No program state is cached yet, so there is no instance to delete.
void GLProgramStateCache::destroyInstance() {}

} // namespace gx
