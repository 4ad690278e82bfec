/*
 * Keeps one shared table of animations by name and fills it from property lists.
 * addAnimationsWithFile resolves the path and loads the dictionary, addAnimationsWithDictionary
 * loads the sprite sheets it names and picks a parser by format, and the parser builds animations
 * and stores them through addAnimation. The sheets have to be in the sprite frame cache before
 * parsing starts, because both parsers look pictures up there by name. An entry that fails a check
 * is passed over and the loop goes on with the next.
 */
#include "gx/scene/animation_cache.h"

#include "gx/files/file_utils.h"
#include "gx/base/log.h"
#include "gx/scene/animation.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"

#include <cmath>
#include <new>
#include <unordered_set>

namespace gx {

namespace {

// Null before the first getInstance and again after destroyInstance, which gives up the reference
// held here.
AnimationCache* s_sharedAnimationCache = nullptr;

// Tells whether a value may be read as a number. Strings pass as well, whatever their text, so the
// conversion itself is left to asFloat or asInt.
bool isNumber(const Value& value)
{
    switch (value.getType()) {
    case Value::Type::BYTE:
    case Value::Type::INTEGER:
    case Value::Type::UNSIGNED:
    case Value::Type::FLOAT:
    case Value::Type::DOUBLE:
    case Value::Type::STRING:
        return true;
    default:
        return false;
    }
}

// A delay read from a file: a negative or non-finite one would give the animate action a time that never ends or
// runs backwards, so it refuses the entry instead.
bool readDelay(const Value& value, float* out)
{
    // An absent key fails here too, so callers for whom the value is optional test for NONE before
    // calling.
    if (!isNumber(value))
        return false;
    const float delay = value.asFloat();
    // The finite test is needed beside the sign test because NaN < 0 is false. Zero is accepted.
    // On either failure *out is left untouched and the caller's default survives.
    if (!std::isfinite(delay) || delay < 0.0f)
        return false;
    *out = delay;
    return true;
}

} // namespace

AnimationCache* AnimationCache::getInstance()
{
    if (!s_sharedAnimationCache) {
        // When the allocation fails the pointer stays null, the caller gets null, and the next
        // call tries again.
        s_sharedAnimationCache = new (std::nothrow) AnimationCache();
        if (s_sharedAnimationCache)
            s_sharedAnimationCache->init();
    }
    return s_sharedAnimationCache;
}

void AnimationCache::destroyInstance()
{
    AnimationCache* cache = s_sharedAnimationCache;
    // Cleared before the release, so a getInstance call made while the old cache is being torn
    // down makes a new cache instead of returning the dying one.
    s_sharedAnimationCache = nullptr;
    if (cache)
        cache->release();
}

void AnimationCache::addAnimation(Animation* animation, const std::string& name)
{
    if (!animation) {
        log("AnimationCache::addAnimation: null animation for '%s' ignored", name.c_str());
        return;
    }
    m_animations.insert(name, animation);
}

void AnimationCache::removeAnimation(const std::string& name)
{
    if (name.empty())
        return;
    m_animations.erase(name);
}

Animation* AnimationCache::getAnimation(const std::string& name) const
{
    return m_animations.at(name);
}

void AnimationCache::addAnimationsWithFile(const std::string& plist)
{
    if (plist.empty()) {
        log("%s error:file name is empty!", "addAnimationsWithFile");
        return;
    }
    FileUtils* files = FileUtils::getInstance();
    const std::string fullPath = files->fullPathForFilename(plist);
    // When the path cannot be resolved, the name as given is used both for reading and, below, as
    // the base for sheet names.
    const ValueMap dictionary = files->getValueMapFromFile(fullPath.empty() ? plist : fullPath);
    // Control goes on after this message: the dictionary reader returns at once on an empty
    // dictionary and adds no second log line.
    if (dictionary.empty())
        log("AnimationCache::addAnimationsWithFile error:%s not exist!", plist.c_str());
    addAnimationsWithDictionary(dictionary, fullPath.empty() ? plist : fullPath);
}

void AnimationCache::addAnimationsWithDictionary(const ValueMap& dictionary, const std::string& plist)
{
    const Value& animations = valueAt(dictionary, "animations");
    if (animations.getType() != Value::Type::MAP) {
        if (!dictionary.empty())
            log("AnimationCache: %s has no \"animations\" dictionary; nothing read", plist.c_str());
        return;
    }

    // A dictionary with no "properties" at all keeps this default and goes to parseVersion1
    // without loading any sheet.
    int format = 1;
    const Value& properties = valueAt(dictionary, "properties");
    if (properties.getType() == Value::Type::MAP) {
        const ValueMap& props = properties.asValueMap();
        const Value& formatValue = valueAt(props, "format");
        if (isNumber(formatValue)) {
            format = formatValue.asInt();
            // Another number, say 3, is only logged here; the sheets are still loaded below, and
            // then neither parser runs.
            if (format != 1 && format != 2)
                log("AnimationCache: %s has format %d; formats 1 and 2 are read", plist.c_str(), format);
        } else if (formatValue.getType() == Value::Type::NONE) {
            // The first format had no properties at all; a dictionary naming only its sheets is read as that.
            log("AnimationCache: %s has \"properties\" without a \"format\"; read as format 1", plist.c_str());
        } else {
            // 0 matches neither parser at the end, so the animations are left unread although the
            // sheets named below are still loaded.
            format = 0;
            log("AnimationCache: %s has a \"format\" that is not a number; no animation read", plist.c_str());
        }

        const Value& sheets = valueAt(props, "spritesheets");
        if (sheets.getType() == Value::Type::VECTOR) {
            FileUtils* files = FileUtils::getInstance();
            SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
            // A sheet that does not load is read again each time it is named: each name is taken once a file.
            std::unordered_set<std::string> named;
            for (const Value& sheet : sheets.asValueVector()) {
                if (sheet.getType() != Value::Type::STRING || sheet.asString().empty()) {
                    log("AnimationCache: %s names a sprite sheet that is not a file name; skipped", plist.c_str());
                    continue;
                }
                // insert reports true only for a name not seen before in this list: "a", "b", "a"
                // loads two sheets. Names are compared as written, before they are resolved
                // against the property list's path.
                if (named.insert(sheet.asString()).second)
                    frameCache->addSpriteFramesWithFile(files->fullPathFromRelativeFile(sheet.asString(), plist));
            }
        } else {
            log("AnimationCache: %s has \"properties\" without a \"spritesheets\" array; no sheet loaded",
                plist.c_str());
        }
    } else if (properties.getType() != Value::Type::NONE) {
        log("AnimationCache: %s has \"properties\" that is not a dictionary; no animation read", plist.c_str());
        return;
    }

    if (format == 1)
        parseVersion1(animations.asValueMap());
    else if (format == 2)
        parseVersion2(animations.asValueMap());
}

// Builds each animation from a plain list of sprite frame names, every frame lasting one unit, so
// "delay" becomes the delay per unit. With a delay of 0.1 and three names of which one is unknown,
// the result has two frames and a pass of 0.2 seconds, played once.
void AnimationCache::parseVersion1(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        if (entry.second.getType() != Value::Type::MAP) {
            log("AnimationCache: animation '%s' is not a dictionary; skipped", name.c_str());
            continue;
        }
        const ValueMap& description = entry.second.asValueMap();
        const Value& frameNames = valueAt(description, "frames");
        float delay = 0.0f;
        if (frameNames.getType() != Value::Type::VECTOR) {
            log("AnimationCache: animation '%s' has no \"frames\" array; skipped", name.c_str());
            continue;
        }
        // "delay" is required in this format: a missing one skips the animation, whereas
        // parseVersion2 falls back to 0 for its "delayPerUnit".
        if (!readDelay(valueAt(description, "delay"), &delay)) {
            log("AnimationCache: animation '%s' has no valid \"delay\"; skipped", name.c_str());
            continue;
        }
        if (frameNames.asValueVector().empty())
            continue;

        Vector<AnimationFrame*> frames(frameNames.asValueVector().size());
        size_t unknown = 0;
        for (const Value& frameName : frameNames.asValueVector()) {
            SpriteFrame* spriteFrame = frameName.getType() == Value::Type::STRING
                                           ? frameCache->getSpriteFrameByName(frameName.asString())
                                           : nullptr;
            // AnimationFrame accepts a null picture and would show nothing for one unit, so
            // unknown names are stopped here and counted.
            AnimationFrame* frame = spriteFrame ? AnimationFrame::create(spriteFrame, 1.0f, ValueMap()) : nullptr;
            if (frame)
                frames.pushBack(frame);
            else
                ++unknown;
        }
        if (unknown > 0)
            log("AnimationCache: animation '%s' names %zu unknown sprite frames; they are left out", name.c_str(),
                unknown);
        // With no usable frame nothing is stored, and an animation already in the table under this
        // name stays.
        if (frames.empty())
            continue;
        addAnimation(Animation::create(frames, delay, 1), name);
    }
}

// Builds each animation from frame dictionaries that carry their own lengths. With a
// "delayPerUnit" of 0.1 and frames of 2 and 3 units, one pass is 5 units or 0.5 seconds, repeated
// "loops" times. Problems with the animation's own settings skip it whole; problems with one frame
// drop only that frame.
void AnimationCache::parseVersion2(const ValueMap& animations)
{
    SpriteFrameCache* frameCache = SpriteFrameCache::getInstance();
    for (const auto& entry : animations) {
        const std::string& name = entry.first;
        if (entry.second.getType() != Value::Type::MAP) {
            log("AnimationCache: animation '%s' is not a dictionary; skipped", name.c_str());
            continue;
        }
        const ValueMap& description = entry.second.asValueMap();
        const Value& loopsValue = valueAt(description, "loops");
        const bool restoreOriginalFrame = valueAt(description, "restoreOriginalFrame").asBool();
        const Value& frameList = valueAt(description, "frames");
        if (frameList.getType() != Value::Type::VECTOR) {
            log("AnimationCache: animation '%s' has no \"frames\" array; skipped", name.c_str());
            continue;
        }
        if (frameList.asValueVector().empty())
            continue;
        float delayPerUnit = 0.0f;
        const Value& delayValue = valueAt(description, "delayPerUnit");
        // A missing value keeps the 0 set above; one that is present but unreadable, negative or
        // not finite rejects the animation.
        if (delayValue.getType() != Value::Type::NONE && !readDelay(delayValue, &delayPerUnit)) {
            log("AnimationCache: animation '%s' has an invalid \"delayPerUnit\"; skipped", name.c_str());
            continue;
        }
        unsigned int loops = 1;
        if (loopsValue.getType() != Value::Type::NONE) {
            const int count = loopsValue.asInt();
            // Tested before the cast to unsigned, which would turn -1 into 4294967295 loops with a
            // 32-bit int. 0 is accepted and passed on, and a missing "loops" means 1.
            if (count < 0) {
                log("AnimationCache: animation '%s' has a negative \"loops\"; skipped", name.c_str());
                continue;
            }
            loops = static_cast<unsigned int>(count);
        }

        Vector<AnimationFrame*> frames(frameList.asValueVector().size());
        size_t unknown = 0;
        size_t malformed = 0;
        for (const Value& item : frameList.asValueVector()) {
            if (item.getType() != Value::Type::MAP) {
                ++malformed;
                continue;
            }
            const ValueMap& frameDescription = item.asValueMap();
            const Value& frameName = valueAt(frameDescription, "spriteframe");
            SpriteFrame* spriteFrame = frameName.getType() == Value::Type::STRING
                                           ? frameCache->getSpriteFrameByName(frameName.asString())
                                           : nullptr;
            if (!spriteFrame) {
                ++unknown;
                continue;
            }
            float delayUnits = 0.0f;
            const Value& unitsValue = valueAt(frameDescription, "delayUnits");
            // A frame without "delayUnits" lasts 0 units, not 1 as in the first format; an invalid
            // value counts the frame as malformed.
            if (unitsValue.getType() != Value::Type::NONE && !readDelay(unitsValue, &delayUnits)) {
                ++malformed;
                continue;
            }
            const Value& notification = valueAt(frameDescription, "notification");
            // Frames without a "notification" dictionary get an empty user info map and are kept.
            const ValueMap userInfo =
                notification.getType() == Value::Type::MAP ? notification.asValueMap() : ValueMap();
            if (AnimationFrame* frame = AnimationFrame::create(spriteFrame, delayUnits, userInfo))
                frames.pushBack(frame);
        }
        if (unknown > 0)
            log("AnimationCache: animation '%s' names %zu unknown sprite frames; they are left out", name.c_str(),
                unknown);
        if (malformed > 0)
            log("AnimationCache: animation '%s' has %zu malformed frames; they are left out", name.c_str(),
                malformed);

        Animation* animation = Animation::create(frames, delayPerUnit, loops);
        if (!animation)
            continue;
        // create takes no restore flag, so it is set on the finished animation before it is
        // stored.
        animation->setRestoreOriginalFrame(restoreOriginalFrame);
        addAnimation(animation, name);
    }
}

} // namespace gx
