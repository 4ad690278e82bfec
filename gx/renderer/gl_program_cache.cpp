#include "gx/renderer/gl_program_cache.h"

namespace gx {

// No program is cached yet, so there is no instance to delete.
void GLProgramCache::destroyInstance() {}

} // namespace gx
