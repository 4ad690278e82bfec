#pragma once
// gx::AnimationCache: the process-wide table of named frame animations, filled by code or from property lists.

#include "gx/base/map.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"

#include <string>

namespace gx {

class Animation;

/**
 * Animations by name (retained). Property lists hold "animations" (name → description) and optional "properties"
 * ("format" 1 or 2, "spritesheets" loaded into the sprite frame cache first). A description that cannot be read is
 * logged and left out; the others are kept. Main thread only.
 */
class AnimationCache : public Ref
{
public:
    /** The cache, created on first use. */
    static AnimationCache* getInstance();
    /** Releases the cache; the next getInstance makes a new one. */
    static void destroyInstance();

    AnimationCache() = default;
    ~AnimationCache() override = default;

    /** True. */
    bool init() { return true; }

    /** Stores the animation under the name, releasing one stored there before; null is refused. */
    void addAnimation(Animation* animation, const std::string& name);
    /** Drops the animation of that name, if any; nothing for an empty name. */
    void removeAnimation(const std::string& name);
    /** The animation of that name, or null. */
    Animation* getAnimation(const std::string& name) const;

    /** Reads the animations of a property-list file; sheet names in it are relative to the file. */
    void addAnimationsWithFile(const std::string& plist);
    /** Reads the animations of a property-list dictionary; plist places the sheets it names. */
    void addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist);

protected:
    /** Names of sprite frames, each lasting one unit of "delay" seconds. */
    void parseVersion1(const ValueMap& animations);
    /** Frame dictionaries with their own delay units and user info, "delayPerUnit", "loops" and
     *  "restoreOriginalFrame". */
    void parseVersion2(const ValueMap& animations);

private:
    AnimationCache(const AnimationCache&) = delete;
    AnimationCache& operator=(const AnimationCache&) = delete;

    Map<std::string, Animation*> m_animations;
};

} // namespace gx
