#pragma once
// gx::SpriteFrameCache: the process-wide table of named sprite frames.

namespace gx {

/** Named sprite frames loaded from sprite sheets; one per process. */
class SpriteFrameCache
{
public:
    /** The cache, created on first use. */
    static SpriteFrameCache* getInstance();
    /** Deletes the cache; the next getInstance makes a new one. */
    static void destroyInstance();

    /** Drops the frames that only the cache holds. */
    void removeUnusedSpriteFrames();

private:
    SpriteFrameCache() = default;
    ~SpriteFrameCache() = default;
};

} // namespace gx
