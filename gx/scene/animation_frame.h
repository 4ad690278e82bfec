#pragma once
// gx::AnimationFrame: one picture of a frame animation, its length in delay units and the data it announces.

#include "gx/base/clonable.h"
#include "gx/base/ref.h"
#include "gx/base/value.h"

namespace gx {

class SpriteFrame;

/** A sprite frame (retained; may be null) shown for a number of the animation's delay units, with user info that the animate
 *  action announces when the frame is displayed. */
class AnimationFrame : public Ref, public Clonable
{
public:
    /** A new autoreleased frame; null only when out of memory. */
    static AnimationFrame* create(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    AnimationFrame() = default;
    ~AnimationFrame() override;

    /** Sets the three fields; true. */
    bool initWithSpriteFrame(SpriteFrame* spriteFrame, float delayUnits, const ValueMap& userInfo);

    SpriteFrame* getSpriteFrame() const { return m_spriteFrame; }
    /** Retains the new frame, releases the old one. */
    void setSpriteFrame(SpriteFrame* frame);

    float getDelayUnits() const { return m_delayUnits; }
    void setDelayUnits(float delayUnits) { m_delayUnits = delayUnits; }

    const ValueMap& getUserInfo() const { return m_userInfo; }
    void setUserInfo(const ValueMap& userInfo) { m_userInfo = userInfo; }

    /** A new autoreleased frame with a clone of the sprite frame, the same delay units and a copy of the user
     *  info. */
    AnimationFrame* clone() const override;

private:
    AnimationFrame(const AnimationFrame&) = delete;
    AnimationFrame& operator=(const AnimationFrame&) = delete;

    SpriteFrame* m_spriteFrame = nullptr;
    float m_delayUnits = 0.0f;
    ValueMap m_userInfo;
};

} // namespace gx
