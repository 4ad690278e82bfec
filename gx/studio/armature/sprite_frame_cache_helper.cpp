/*
 * Adds sprite sheets to the shared sprite frame cache and holds references on their frames,
 * recorded in a map by plist path. Adding fills the cache first and then retains what the plist
 * names; removing takes the sheet out of the cache and then releases the recorded references. The
 * retain and release halves can also be called alone for a sheet that is already in the cache.
 */
#include "gx/studio/armature/sprite_frame_cache_helper.h"

#include "gx/files/file_utils.h"
#include "gx/base/log.h"
#include "gx/base/value.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"

#include <new>

namespace studio {

namespace {
SpriteFrameCacheHelper* s_instance = nullptr;
// getRetainedFrames returns a reference, so its empty answer needs a vector that outlives the
// call.
const std::vector<gx::SpriteFrame*> kNoFrames;
} // namespace

SpriteFrameCacheHelper* SpriteFrameCacheHelper::getInstance()
{
    if (!s_instance)
        s_instance = new (std::nothrow) SpriteFrameCacheHelper();
    return s_instance;
}

void SpriteFrameCacheHelper::purge()
{
    // Cleared before the delete, so a getInstance call made during destruction cannot return the
    // helper being destroyed.
    SpriteFrameCacheHelper* instance = s_instance;
    s_instance = nullptr;
    delete instance;
}

SpriteFrameCacheHelper::~SpriteFrameCacheHelper()
{
    // Key order: removing one sheet never touches another's entry.
    while (!m_usedSpriteFrames.empty())
        removeSpriteFrameFromFile(m_usedSpriteFrames.begin()->first);
}

void SpriteFrameCacheHelper::addSpriteFrameFromFile(const std::string& plistPath, const std::string& imagePath)
{
    // The cache must hold the sheet before retainSpriteFrames looks its frames up by name; names
    // not yet in the cache would be recorded as null.
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plistPath, imagePath);
    retainSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::removeSpriteFrameFromFile(const std::string& plistPath)
{
    gx::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile(plistPath);
    releaseSpriteFrames(plistPath);
}

void SpriteFrameCacheHelper::retainSpriteFrames(const std::string& plistPath)
{
    // A path is retained once however often it is added, so a single removal gives everything
    // back.
    if (m_usedSpriteFrames.count(plistPath) != 0)
        return;
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const gx::ValueMap sheet = files->getValueMapFromFile(files->fullPathForFilename(plistPath));
    const gx::Value& frames = gx::valueAt(sheet, "frames");
    std::vector<gx::SpriteFrame*> retained;
    if (frames.getType() == gx::Value::Type::MAP) {
        gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
        for (const auto& entry : frames.asValueMap()) {
            gx::SpriteFrame* frame = cache->getSpriteFrameByName(entry.first);
            if (frame)
                frame->retain();
            retained.push_back(frame);
        }
    } else {
        gx::log("SpriteFrameCacheHelper: \"%s\" has no \"frames\" dictionary; no frames kept", plistPath.c_str());
    }
    m_usedSpriteFrames.emplace(plistPath, std::move(retained));
}

void SpriteFrameCacheHelper::releaseSpriteFrames(const std::string& plistPath)
{
    auto it = m_usedSpriteFrames.find(plistPath);
    if (it == m_usedSpriteFrames.end())
        return;
    const std::vector<gx::SpriteFrame*> frames = std::move(it->second);
    // The entry goes before any frame is released. plistPath may be the map's own key, as in the
    // destructor's loop, so it must not be read after this erase.
    m_usedSpriteFrames.erase(it);
    for (gx::SpriteFrame* frame : frames) {
        if (frame)
            frame->release();
    }
}

const std::vector<gx::SpriteFrame*>& SpriteFrameCacheHelper::getRetainedFrames(const std::string& plistPath) const
{
    auto it = m_usedSpriteFrames.find(plistPath);
    return it == m_usedSpriteFrames.end() ? kNoFrames : it->second;
}

} // namespace studio
