/*
 * Builds frame animations and keeps their total length in step with the frames added to them. The
 * factories hand a new object to one of the init methods, and the three add methods all end in
 * addSpriteFrame, which wraps a picture in an AnimationFrame of one unit. The running total of
 * units is what getDuration multiplies by the delay per unit, so code that appends a frame must
 * raise it too.
 */
#include "gx/scene/animation.h"

#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/scene/sprite_frame.h"

#include <new>

namespace gx {

Animation* Animation::create()
{
    return detail::finishCreate(new (std::nothrow) Animation(), &Animation::init);
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit,
                                             unsigned int loops)
{
    return detail::finishCreate(new (std::nothrow) Animation(), &Animation::initWithSpriteFrames, frames,
                                delayPerUnit, loops);
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    return detail::finishCreate(new (std::nothrow) Animation(), &Animation::initWithAnimationFrames, frames,
                                delayPerUnit, loops);
}

bool Animation::init()
{
    // The field itself starts at 0, so the single play of an empty animation comes from this line.
    m_loops = 1;
    m_delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delayPerUnit, unsigned int loops)
{
    m_delayPerUnit = delayPerUnit;
    m_loops = loops;
    // The total grows inside addSpriteFrame: 4 frames at 0.25 seconds give 4 units and a pass of 1
    // second.
    for (SpriteFrame* frame : frames)
        addSpriteFrame(frame);
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        unsigned int loops)
{
    m_delayPerUnit = delayPerUnit;
    m_loops = loops;
    setFrames(frames);
    // setFrames leaves the total alone, so it is summed here, starting from the 0 of a new object.
    // Frames of 1, 2 and 0.5 units at 0.2 seconds give 3.5 units, a pass of 0.7 seconds.
    for (const AnimationFrame* frame : m_frames)
        m_totalDelayUnits += frame->getDelayUnits();
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame)
{
    AnimationFrame* animationFrame = AnimationFrame::create(frame, 1.0f, ValueMap());
    if (!animationFrame)
        return;
    m_frames.pushBack(animationFrame);
    m_totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename)
{
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        log("Animation::addSpriteFrameWithFile: image %s could not be loaded; no frame added", filename.c_str());
        return;
    }
    addSpriteFrameWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect)
{
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

Animation* Animation::clone() const
{
    // The copy's total is summed anew from the shared frames; the restore flag is no argument of
    // create and has to be carried over separately.
    Animation* copy = create(m_frames, m_delayPerUnit, m_loops);
    if (copy)
        copy->setRestoreOriginalFrame(m_restoreOriginalFrame);
    return copy;
}

} // namespace gx
