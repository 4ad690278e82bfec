#include "gx/scene/font_free_type.h"

namespace gx {

// FreeType is not started by anything yet, so there is nothing to release.
void FontFreeType::shutdownFreeType() {}

} // namespace gx
