#include "gx/scene/font_fnt.h"

namespace gx {

// No configuration is parsed yet, so there is nothing to drop.
void FontFNT::purgeCachedData() {}

} // namespace gx
