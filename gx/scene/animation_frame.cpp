/*
 * Pairs a retained sprite frame with its length and user info. Initialisation goes through
 * setSpriteFrame, so the reference is managed in one place until the destructor gives it back.
 */
#include "gx/scene/animation_frame.h"

#include "gx/base/create_ref.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite_frame.h"

#include <new>

namespace gx {

AnimationFrame* AnimationFrame::create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    return detail::finishCreate(new (std::nothrow) AnimationFrame(), &AnimationFrame::initWithSpriteFrame,
                                spriteFrame, delayUnits, userInfo);
}

AnimationFrame::~AnimationFrame()
{
    if (m_spriteFrame)
        m_spriteFrame->release();
}

bool AnimationFrame::initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo)
{
    setSpriteFrame(spriteFrame);
    m_delayUnits = delayUnits;
    m_userInfo = userInfo;
    return true;
}

void AnimationFrame::setSpriteFrame(SpriteFrame* frame)
{
    detail::setRetained(m_spriteFrame, frame);
}

AnimationFrame* AnimationFrame::clone() const
{
    // The picture is cloned too, so changing the copy's sprite frame object leaves this one's
    // alone; a missing picture stays missing.
    SpriteFrame* frame = m_spriteFrame ? m_spriteFrame->clone() : nullptr;
    return create(frame, m_delayUnits, m_userInfo);
}

} // namespace gx
