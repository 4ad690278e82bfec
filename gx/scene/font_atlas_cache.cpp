#include "gx/scene/font_atlas_cache.h"

namespace gx {

// No atlas is cached yet, so there is nothing to release.
void FontAtlasCache::purgeCachedData() {}

} // namespace gx
