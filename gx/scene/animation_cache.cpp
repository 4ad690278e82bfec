#include "gx/scene/animation_cache.h"

#include <new>

namespace gx {

namespace {
AnimationCache* s_sharedAnimationCache = nullptr;
} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (!s_sharedAnimationCache)
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    delete s_sharedAnimationCache;
    s_sharedAnimationCache = nullptr;
}

} // namespace gx
