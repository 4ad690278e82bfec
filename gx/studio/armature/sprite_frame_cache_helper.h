#pragma once
// studio::SpriteFrameCacheHelper: loads the sprite sheets armature files use and keeps their frames alive until the
// sheet is removed.

#include <map>
#include <string>
#include <vector>

namespace gx {
class SpriteFrame;
}

namespace studio {

/** Main thread only. Holds one reference on each frame of every sheet it added, per plist path. */
class SpriteFrameCacheHelper
{
public:
    /** The helper, created on first use. */
    static SpriteFrameCacheHelper* getInstance();
    /** Deletes the helper, removing every sheet it added; nothing when there is none. */
    static void purge();

    /** Adds the sheet to the sprite frame cache and retains its frames. */
    void addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath);
    /** Removes the sheet from the sprite frame cache and releases its frames. */
    void removeSpriteFrameFromFile(const std::string& plistPath);
    /** Retains the cache's frames the plist names (a missing one recorded as null); nothing when recorded already.
     *  A plist that cannot be read, or has no "frames" dictionary, records no frames. */
    void retainSpriteFrames(const std::string& plistPath);
    /** Releases the frames recorded for the plist and forgets it; nothing when it is not recorded. */
    void releaseSpriteFrames(const std::string& plistPath);

    /** The frames recorded for a plist, null entries included; empty when not recorded. */
    const std::vector<gx::SpriteFrame*>& getRetainedFrames(const std::string& plistPath) const;
    /** Whether the plist's frames are recorded. */
    bool isRecorded(const std::string& plistPath) const { return m_usedSpriteFrames.count(plistPath) != 0; }

private:
    SpriteFrameCacheHelper() = default;
    ~SpriteFrameCacheHelper();
    SpriteFrameCacheHelper(const SpriteFrameCacheHelper&) = delete;
    SpriteFrameCacheHelper& operator=(const SpriteFrameCacheHelper&) = delete;

    std::map<std::string, std::vector<gx::SpriteFrame*>> m_usedSpriteFrames;
};

} // namespace studio
