#pragma once
// gx::AnimationCache: the process-wide table of named frame animations.

namespace gx {

/** Named frame animations; one per process. */
class AnimationCache
{
public:
    /** The cache, created on first use. */
    static AnimationCache* getInstance();
    /** Deletes the cache; the next getInstance makes a new one. */
    static void destroyInstance();

private:
    AnimationCache() = default;
    ~AnimationCache() = default;
};

} // namespace gx
