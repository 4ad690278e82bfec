#pragma once
// gx::Animate: plays a frame animation on a sprite, announcing frames that carry user information.

#include "gx/actions/action_interval.h"
#include "gx/base/value.h"

#include <vector>

namespace gx {

class Animation;
class EventCustom;
class SpriteFrame;

/** The user data of "GXAnimationFrameDisplayedNotification": the sprite and the shown frame's user information. */
struct AnimationFrameDisplayedInfo
{
    Node* target = nullptr;
    const ValueMap* userInfo = nullptr;
};

/**
 * Shows each frame of the animation from its split time on, once per loop; a frame with user information is
 * announced through the director's dispatcher as it is shown. Lasts one loop × the loop count. On a node that is no
 * sprite it shows nothing.
 */
class Animate : public ActionInterval
{
public:
    /** null (logged) for a null animation. */
    static Animate* create(Animation* animation);

    Animate() = default;
    ~Animate() override;

    bool initWithAnimation(Animation* animation);

    void setAnimation(Animation* animation);
    Animation* getAnimation() { return m_animation; }
    const Animation* getAnimation() const { return m_animation; }
    /** The index of the frame shown last. */
    int getCurrentFrameIndex() const { return m_currFrameIndex; }

    /** The same animation over a copy. */
    Animate* clone() const override;
    /** The frames in reverse order, same delays, loops and restore flag. */
    Animate* reverse() const override;
    void startWithTarget(Node* target) override;
    /** Puts the original frame back when the animation asks for it. */
    void stop() override;
    void update(float t) override;

private:
    void showFrame(int index);

    std::vector<float> m_splitTimes;
    int m_nextFrame = 0;
    SpriteFrame* m_origFrame = nullptr;
    int m_currFrameIndex = 0;
    unsigned int m_executedLoops = 0;
    Animation* m_animation = nullptr;
    EventCustom* m_frameDisplayedEvent = nullptr;
    AnimationFrameDisplayedInfo m_frameDisplayedEventInfo;
};

} // namespace gx
