#include "gx/scene/sprite_frame_cache.h"

#include <new>

namespace gx {

namespace {
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;
} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance()
{
    if (!s_sharedSpriteFrameCache)
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance()
{
    delete s_sharedSpriteFrameCache;
    s_sharedSpriteFrameCache = nullptr;
}

void SpriteFrameCache::removeUnusedSpriteFrames()
{
    // Sprite frames do not exist yet, so none can be unused.
}

} // namespace gx
