/*
 * Plays an animation's frames on a sprite by turning action time into frame indices.
 * Initialisation converts the frames' delay units into split times, the fractions of one loop at
 * which each frame begins. update folds the overall time into the current loop and passes each
 * frame that has come due to showFrame, which changes the picture and announces user information.
 * Listeners run inside that call, so state is checked again after it. The frame saved at the start
 * is put back by stop.
 */
#include "gx/actions/animate.h"

#include "gx/events/event_custom.h"
#include "gx/events/event_dispatcher.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/animation.h"
#include "gx/scene/animation_frame.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame.h"

#include <cmath>
#include <new>

namespace gx {

Animate* Animate::create(Animation* animation)
{
    return detail::finishCreate(new (std::nothrow) Animate(), &Animate::initWithAnimation, animation);
}

Animate::~Animate()
{
    if (m_animation)
        m_animation->release();
    if (m_origFrame)
        m_origFrame->release();
    // Created with new in showFrame, so this gives up the creator's own reference; the other two
    // were retained.
    if (m_frameDisplayedEvent)
        m_frameDisplayedEvent->release();
}

bool Animate::initWithAnimation(Animation* animation)
{
    if (!animation) {
        log("Animate::initWithAnimation: argument Animation must be non-nullptr");
        return false;
    }
    const float singleDuration = animation->getDuration();
    initWithDuration(singleDuration * static_cast<float>(animation->getLoops()));
    m_nextFrame = 0;
    setAnimation(animation);
    if (m_origFrame)
        m_origFrame->release();
    m_origFrame = nullptr;
    m_executedLoops = 0;

    const Vector<AnimationFrame*>& frames = animation->getFrames();
    const float totalUnits = animation->getTotalDelayUnits();
    const size_t count = frames.size();
    m_splitTimes.clear();
    m_splitTimes.reserve(count);
    // A loop of no length or no delay units would divide 0 by 0: the frames then share the loop evenly.
    const bool measured = totalUnits > 0.0f && singleDuration > 0.0f && std::isfinite(singleDuration);
    // Example: delay units 1, 2 and 1 in a loop of 2 seconds make a unit 0.5 seconds, and the
    // split times become 0, 0.25 and 0.75. Unmeasured, four frames get 0, 0.25, 0.5 and 0.75.
    const float newUnitOfTimeValue = measured ? singleDuration / totalUnits : 0.0f;
    float accumUnitsOfTime = 0.0f;
    for (size_t i = 0; i < count; ++i) {
        if (measured)
            m_splitTimes.push_back((accumUnitsOfTime * newUnitOfTimeValue) / singleDuration);
        else
            m_splitTimes.push_back(static_cast<float>(i) / static_cast<float>(count));
        accumUnitsOfTime += frames.at(i)->getDelayUnits();
    }
    return true;
}

// Swaps the retained animation only. The duration and the split times come from initWithAnimation,
// and update limits its index by both the frame count and the split count.
void Animate::setAnimation(Animation* animation)
{
    if (animation == m_animation)
        return;
    detail::setRetained(m_animation, animation);
}

Animate* Animate::clone() const
{
    return m_animation ? create(m_animation->clone()) : nullptr;
}

Animate* Animate::reverse() const
{
    if (!m_animation)
        return nullptr;
    Vector<AnimationFrame*> newArray;
    const Vector<AnimationFrame*>& frames = m_animation->getFrames();
    // Counts from size down to 1 and reads i - 1, since an unsigned index could not drop below 0
    // to end the loop.
    for (size_t i = frames.size(); i > 0; --i) {
        AnimationFrame* frame = frames.at(i - 1);
        if (!frame)
            break;
        AnimationFrame* copy = frame->clone();
        if (!copy)
            break;
        newArray.pushBack(copy);
    }
    Animation* animation = Animation::create(newArray, m_animation->getDelayPerUnit(), m_animation->getLoops());
    if (!animation)
        return nullptr;
    // Set separately, because the create call above takes only frames, delay and loops.
    animation->setRestoreOriginalFrame(m_animation->getRestoreOriginalFrame());
    return create(animation);
}

void Animate::startWithTarget(Node* target)
{
    ActionInterval::startWithTarget(target);
    if (m_origFrame)
        m_origFrame->release();
    m_origFrame = nullptr;
    auto* sprite = dynamic_cast<Sprite*>(target);
    if (sprite && m_animation && m_animation->getRestoreOriginalFrame()) {
        m_origFrame = sprite->getSpriteFrame();
        // The action needs its own reference, as showFrame replaces this frame on the sprite
        // during the run.
        if (m_origFrame)
            m_origFrame->retain();
    }
    m_nextFrame = 0;
    m_executedLoops = 0;
}

// Runs when the action finishes. The manager drops removed actions without stop, so a sprite whose
// action is removed early keeps the picture shown last.
void Animate::stop()
{
    auto* sprite = dynamic_cast<Sprite*>(m_target);
    if (sprite && m_animation && m_animation->getRestoreOriginalFrame() && m_origFrame) {
        // Restoring the frame must not change the blending.
        const BlendFunc blend = sprite->getBlendFunc();
        sprite->setSpriteFrame(m_origFrame);
        sprite->setBlendFunc(blend);
    }
    // Comes last, because the restore above still needs m_target.
    ActionInterval::stop();
}

void Animate::update(float t)
{
    if (!m_target || !m_animation)
        return;
    // Below 1 the time is scaled to loops: with 3 loops, 0.5 becomes 1.5, which is loop 1 at
    // fraction 0.5. Time 1 is left unfolded, as the remainder would be 0 and the frames still
    // waiting would not be shown.
    if (t < 1.0f) {
        t *= static_cast<float>(m_animation->getLoops());
        // A new loop begins: the frames start again from the first.
        const unsigned int loopNumber = t > 0.0f ? static_cast<unsigned int>(t) : 0u;
        if (loopNumber > m_executedLoops) {
            m_nextFrame = 0;
            ++m_executedLoops;
        }
        t = std::fmod(t, 1.0f);
    }
    // Re-read each turn: a listener of the announcement may change the frames.
    for (int i = m_nextFrame; i < static_cast<int>(m_animation->getFrames().size()) &&
                              i < static_cast<int>(m_splitTimes.size());
         ++i) {
        // Stops at the first frame still ahead. A long step shows several in turn: with splits 0,
        // 0.25 and 0.75, going from 0.1 to 0.8 shows frames 1 and 2, so neither announcement is
        // lost.
        if (m_splitTimes[static_cast<size_t>(i)] > t)
            break;
        showFrame(i);
        // A listener may have stopped this action.
        if (!m_target || !m_animation)
            return;
        m_nextFrame = i + 1;
    }
}

void Animate::showFrame(int index)
{
    AnimationFrame* frame = m_animation->getFrames().at(static_cast<size_t>(index));
    // Recorded before the announcement, so a listener asking for the current index gets this
    // frame.
    m_currFrameIndex = index;
    if (auto* sprite = dynamic_cast<Sprite*>(m_target)) {
        // A frame without a picture keeps the one shown.
        if (SpriteFrame* spriteFrame = frame->getSpriteFrame()) {
            const BlendFunc blend = sprite->getBlendFunc();
            sprite->setSpriteFrame(spriteFrame);
            sprite->setBlendFunc(blend);
        }
    }
    const ValueMap& userInfo = frame->getUserInfo();
    if (userInfo.empty())
        return;
    // Made at the first frame with user information and reused afterwards; animations without any
    // never allocate it.
    if (!m_frameDisplayedEvent) {
        m_frameDisplayedEvent = new (std::nothrow) EventCustom("GXAnimationFrameDisplayedNotification");
        if (!m_frameDisplayedEvent)
            return;
    }
    // Refilled for every announcement. The event carries a pointer to this member, and userInfo
    // points at the frame's own map, so a listener that needs the data later has to copy it.
    m_frameDisplayedEventInfo.target = m_target;
    m_frameDisplayedEventInfo.userInfo = &userInfo;
    m_frameDisplayedEvent->setUserData(&m_frameDisplayedEventInfo);
    // Listeners run now and may change the animation: the delivery's turn keeps the frame (and its user
    // information) alive meanwhile.
    if (EventDispatcher* dispatcher = Director::getInstance()->getEventDispatcher())
        dispatcher->dispatchEvent(m_frameDisplayedEvent);
}

} // namespace gx
