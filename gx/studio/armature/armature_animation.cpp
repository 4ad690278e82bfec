/*
 * Plays an armature's movements by starting one tween per animated bone and advancing those tweens
 * alongside its own frame clock. play resolves a movement by name, fixes timing and loop state,
 * and fills the tween list that update, pause, resume, stop and gotoAndPlay then walk.
 * updateHandler moves the loop state on whenever the percentage reaches 1, queues movement events
 * and, on completion, pulls the next name from a movement list. Events wait in two queues that
 * update empties last, so listeners run after the tweens have advanced. A movement starts only
 * once both an armature and animation data are set.
 */
#include "gx/studio/armature/armature_animation.h"

#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/armature/tween.h"
#include "gx/studio/armature/internal/armature_links.h"
#include "gx/director/internal/release_and_clear.h"

#include <cmath>
#include <new>
#include <vector>

namespace studio {

namespace {

// Gives back the reference queueFrameEvent took on the bone, then frees the record. Delivery and
// the destructor both end here, so each retain is matched once.
void releaseRecord(QueuedFrameEvent* event)
{
    if (event->bone)
        event->bone->release();
    delete event;
}

} // namespace

// The result is autoreleased: a caller that wants to keep it must retain it. Null when allocation
// or init fails.
ArmatureAnimation* ArmatureAnimation::create(Armature* armature)
{
    auto* animation = new (std::nothrow) ArmatureAnimation();
    if (!animation)
        return nullptr;
    if (!animation->init(armature)) {
        delete animation;
        return nullptr;
    }
    animation->autorelease();
    return animation;
}

ArmatureAnimation::ArmatureAnimation() = default;

ArmatureAnimation::~ArmatureAnimation()
{
    // Takes this animation out of the armature's link list and drops the tweens, so the armature
    // is not left with a pointer to a deleted object.
    init(nullptr);
    gx::detail::releaseAndClear(m_animationData);
    gx::detail::releaseAndClear(m_movementData);
    gx::detail::releaseAndClear(m_userObject);
    for (QueuedFrameEvent* event : m_frameEventQueue)
        releaseRecord(event);
    // Movement records hold their armature uncounted, so unlike frame records there is no
    // reference to give back.
    for (QueuedMovementEvent* event : m_movementEventQueue)
        delete event;
}

bool ArmatureAnimation::init(Armature* armature)
{
    // Both sides keep the link uncounted: the armature's list lets it clear this link when it ends first.
    if (armature != m_armature)
        detail::moveLink<ArmatureAnimation>(this, m_armature ? &m_armature->m_linkedAnimations : nullptr,
                                            armature ? &armature->m_linkedAnimations : nullptr);
    m_armature = armature;
    // The tweens belong to bones of the previous armature; the new one has none running until play
    // is called.
    m_tweenList.clear();
    return true;
}

void ArmatureAnimation::pause()
{
    for (Tween* tween : m_tweenList)
        tween->pause();
    FrameClock::pause();
}

void ArmatureAnimation::resume()
{
    for (Tween* tween : m_tweenList)
        tween->resume();
    FrameClock::resume();
}

// Empties the tween list as well, so a later resume reaches no tween; only play fills the list
// again.
void ArmatureAnimation::stop()
{
    for (Tween* tween : m_tweenList)
        tween->stop();
    m_tweenList.clear();
    FrameClock::stop();
}

void ArmatureAnimation::setSpeedScale(float speedScale)
{
    if (speedScale == m_speedScale)
        return;
    m_speedScale = speedScale;
    // The movement's own scale multiplies the requested speed: speed 2 with a movement scale of
    // 0.5 gives a process scale of 1. Before the first play there is no movement and the speed is
    // used as it is.
    m_processScale = m_movementData ? speedScale * m_movementData->scale : speedScale;
    if (!m_armature)
        return;
    for (const auto& entry : m_armature->getBoneDic()) {
        Bone* bone = entry.second;
        if (Tween* tween = bone->getTween())
            tween->setProcessScale(m_processScale);
        if (Armature* child = bone->getChildArmature()) {
            // A nested armature takes the combined scale as its speed, then multiplies in the
            // scale of its own movement, so scales accumulate down the nesting.
            if (child->getAnimation())
                child->getAnimation()->setSpeedScale(m_processScale);
        }
    }
}

// Later lookups by name or index use the new data at once, while the current movement plays on
// through its own reference.
void ArmatureAnimation::setAnimationData(AnimationData* data)
{
    gx::detail::setRetained(m_animationData, data);
}

void ArmatureAnimation::setUserObject(gx::Ref* object)
{
    gx::detail::setRetained(m_userObject, object);
}

ssize_t ArmatureAnimation::getMovementCount() const
{
    return m_animationData ? m_animationData->getMovementCount() : 0;
}

// m_movementID itself is kept after completion; only this getter hides it.
std::string ArmatureAnimation::getCurrentMovementID() const
{
    return m_complete ? std::string() : m_movementID;
}

// A step of zero time refreshes the pose without advancing the animation.
void ArmatureAnimation::updateArmature()
{
    if (m_armature)
        m_armature->update(0.0f);
}

void ArmatureAnimation::play(const std::string& movementName, int durationTo, int loop)
{
    if (movementName.empty() || !m_animationData || !m_armature)
        return;
    MovementData* movement = m_animationData->getMovement(movementName);
    if (!movement)
        return;
    gx::detail::setRetained(m_movementData, movement);
    m_rawDuration = movement->duration;
    m_movementID = movementName;
    m_processScale = m_speedScale * movement->scale;

    if (durationTo == -1)
        durationTo = movement->durationTo;
    // A zero tween length means the movement's raw duration: with duration 60 and durationTween 0,
    // the tween spans 60 frames.
    const int durationTween = movement->durationTween == 0 ? m_rawDuration : movement->durationTween;
    const int easing = movement->tweenEasing;
    if (loop < 0)
        loop = movement->loop ? 1 : 0;

    // A direct call to play ends list mode, so the old list does not continue once this movement
    // completes. playNextInList sets the flag again after its own call.
    m_onMovementList = false;
    FrameClock::play(durationTo, durationTween, loop, easing);
    if (m_rawDuration == 0) {
        m_loopType = SINGLE_FRAME;
    } else {
        // Playback begins in a blend-in state, which updateHandler turns into ONCE or LOOP when
        // the blend is over. A movement of zero duration has its own state and completes without a
        // START event.
        m_loopType = loop != 0 ? LOOP_BLEND_IN : ONCE_BLEND_IN;
        m_durationTween = durationTween;
    }

    m_tweenList.clear();
    // Bones with key frames get their tween started. Bones without any are switched to display
    // index -1 and their tween is stopped, unless they ignore movement data.
    for (const auto& entry : m_armature->getBoneDic()) {
        Bone* bone = entry.second;
        Tween* tween = bone->getTween();
        MovementBoneData* track = movement->getMovementBoneData(bone->getName());
        if (track && !track->frameList.empty()) {
            if (!tween)
                continue;
            m_tweenList.pushBack(tween);
            track->duration = static_cast<float>(movement->duration);
            tween->play(track, durationTo, durationTween, loop, easing);
            tween->setProcessScale(m_processScale);
            if (Armature* child = bone->getChildArmature()) {
                if (child->getAnimation())
                    child->getAnimation()->setSpeedScale(m_processScale);
            }
        } else if (!bone->isIgnoreMovementBoneData()) {
            if (DisplayManager* displays = bone->getDisplayManager())
                displays->changeDisplayWithIndex(-1, false);
            if (tween)
                tween->stop();
        }
    }
    updateArmature();
}

void ArmatureAnimation::playWithIndex(int index, int durationTo, int loop)
{
    if (!m_animationData || index < 0 || static_cast<std::size_t>(index) >= m_animationData->movementNames.size())
        return;
    // A copy: playing may not touch the names, but the list is the data's and the name must outlive the call.
    const std::string name = m_animationData->movementNames[static_cast<std::size_t>(index)];
    play(name, durationTo, loop);
}

// Replaces any earlier list and starts at its first name. Duplicates are kept and play once per
// entry; an empty list starts nothing and leaves the current movement running.
void ArmatureAnimation::playWithNames(const std::vector<std::string>& names, int durationTo, bool loop)
{
    m_movementList.clear();
    m_movementListLoop = loop;
    m_movementListDurationTo = durationTo;
    m_onMovementList = true;
    m_movementIndex = 0;
    m_movementList = names;
    playNextInList();
}

void ArmatureAnimation::playWithIndexes(const std::vector<int>& indexes, int durationTo, bool loop)
{
    std::vector<std::string> names;
    if (m_animationData) {
        const std::vector<std::string>& movementNames = m_animationData->movementNames;
        names.reserve(indexes.size());
        // Order is kept while bad indexes are dropped: with three movement names, {0, 7, 2}
        // becomes the first and third names.
        for (int index : indexes) {
            if (index >= 0 && static_cast<std::size_t>(index) < movementNames.size())
                names.push_back(movementNames[static_cast<std::size_t>(index)]);
        }
    }
    playWithNames(names, durationTo, loop);
}

void ArmatureAnimation::playNextInList()
{
    if (!m_onMovementList || m_movementList.empty())
        return;
    if (m_movementListLoop) {
        if (m_movementIndex >= m_movementList.size())
            m_movementIndex = 0;
        const std::string name = m_movementList[m_movementIndex];
        // The loop argument is 0 even for a repeating list: each movement has to reach ONCE and
        // complete, because completion is what calls for the next one.
        play(name, m_movementListDurationTo, 0);
        m_movementIndex += 1;
        // Wraps straight after the last entry: with three names, playing index 2 moves the index
        // to 3 and back to 0. Without looping the index stays at the list's size, and nothing more
        // is started.
        if (m_movementIndex >= m_movementList.size())
            m_movementIndex = 0;
    } else if (m_movementIndex < m_movementList.size()) {
        const std::string name = m_movementList[m_movementIndex];
        play(name, m_movementListDurationTo, 0);
        m_movementIndex += 1;
    }
    m_onMovementList = true;
}

void ArmatureAnimation::gotoAndPlay(int frameIndex)
{
    if (!m_movementData || frameIndex < 0 || frameIndex >= m_movementData->duration)
        return;
    // Saved rather than simply cleared afterwards, because a frame listener may call this while
    // update already has the flag set.
    const bool ignoreFrameEvent = m_ignoreFrameEvent;
    m_ignoreFrameEvent = true;
    m_playing = true;
    m_complete = false;
    m_paused = false;
    FrameClock::gotoFrame(frameIndex);
    // A one-frame movement has no span to divide: it sits at its start.
    const int duration = m_movementData->duration;
    // Dividing by duration - 1 puts the last frame at exactly 1: frame 5 of an 11-frame movement
    // gives 5 / 10 = 0.5.
    m_currentPercent =
        duration > 1 ? static_cast<float>(m_curFrameIndex) / static_cast<float>(duration - 1) : 0.0f;
    m_currentFrame = m_currentPercent * static_cast<float>(m_nextFrameIndex);
    for (Tween* tween : m_tweenList)
        tween->gotoAndPlay(frameIndex);
    // Must come before the flag is restored, so the refresh still runs with frame events ignored.
    updateArmature();
    m_ignoreFrameEvent = ignoreFrameEvent;
}

void ArmatureAnimation::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    // Has to follow the jump, which clears m_paused. A frame out of range skips the jump but still
    // pauses.
    pause();
}

void ArmatureAnimation::update(float dt)
{
    FrameClock::update(dt);
    // No listener runs inside this loop; one that called play would clear m_tweenList while it is
    // being walked.
    for (Tween* tween : m_tweenList)
        tween->update(dt);

    if (m_frameEventQueue.empty() && m_movementEventQueue.empty())
        return;
    // A listener may take the armature out of the scene or rebuild it (which drops this animation): the update's
    // turn keeps both until it ends.
    while (!m_frameEventQueue.empty()) {
        QueuedFrameEvent* event = m_frameEventQueue.front();
        // Removed before the listener runs, so a nested update or the destructor cannot handle the
        // same record twice. Events the listener queues meanwhile are delivered by this same loop.
        m_frameEventQueue.pop_front();
        m_ignoreFrameEvent = true;
        // A copy: the listener may replace itself, which would end the one running.
        if (FrameListener listener = m_frameEventListener)
            listener(event->bone, event->frameEventName, event->originFrameIndex, event->currentFrameIndex);
        m_ignoreFrameEvent = false;
        releaseRecord(event);
    }
    while (!m_movementEventQueue.empty()) {
        QueuedMovementEvent* event = m_movementEventQueue.front();
        m_movementEventQueue.pop_front();
        // With the listener unset since queuing, the record is freed undelivered.
        if (MovementListener listener = m_movementEventListener)
            listener(event->armature, event->movementType, event->movementID);
        delete event;
    }
}

void ArmatureAnimation::updateHandler()
{
    if (m_currentPercent < 1.0f)
        return;
    switch (m_loopType) {
    case SINGLE_FRAME:
    case ONCE:
        m_currentPercent = 1.0f;
        m_complete = true;
        m_playing = false;
        // Queued before the next movement starts, since play overwrites m_movementID and the event
        // must name the one that ended.
        queueMovementEvent(m_armature, MovementEventType::COMPLETE, m_movementID);
        playNextInList();
        break;
    case ONCE_BLEND_IN:
        m_loopType = ONCE;
        // Carries the overshoot into the movement: percent 1.25 over 8 blend frames leaves frame
        // 2, and with a 40-frame tween the new percent is 2 / 40 = 0.05.
        m_currentFrame = (m_currentPercent - 1.0f) * static_cast<float>(m_nextFrameIndex);
        m_currentPercent = m_durationTween > 0 ? m_currentFrame / static_cast<float>(m_durationTween) : 1.0f;
        // The overshoot already covers the whole movement, so START is skipped; the state is ONCE
        // by now, and the next call completes it.
        if (m_currentPercent >= 1.0f)
            break;
        m_nextFrameIndex = m_durationTween;
        queueMovementEvent(m_armature, MovementEventType::START, m_movementID);
        break;
    case LOOP_BLEND_IN:
        m_loopType = LOOP;
        m_currentPercent = std::fmod(m_currentPercent, 1.0f);
        // Wrapped by the blend's length, so this must precede the new m_nextFrameIndex: frame 10
        // of 8 becomes 2. Zero is handled apart because fmod by zero yields NaN.
        m_currentFrame =
            m_nextFrameIndex == 0 ? 0.0f : std::fmod(m_currentFrame, static_cast<float>(m_nextFrameIndex));
        // At least 1, so the LOOP state has a non-zero length to wrap by.
        m_nextFrameIndex = m_durationTween < 2 ? 1 : m_durationTween;
        queueMovementEvent(m_armature, MovementEventType::START, m_movementID);
        break;
    default:
        if (m_nextFrameIndex > 0)
            m_currentFrame = std::fmod(m_currentFrame, static_cast<float>(m_nextFrameIndex));
        m_toIndex = 0;
        queueMovementEvent(m_armature, MovementEventType::LOOP_COMPLETE, m_movementID);
        break;
    }
}

void ArmatureAnimation::queueFrameEvent(Bone* bone, const std::string& eventName, int originFrameIndex,
                                        int currentFrameIndex)
{
    // Without a listener nothing is allocated or retained, and an event raised now is not
    // delivered to one set later.
    if (!m_frameEventListener)
        return;
    auto* event = new QueuedFrameEvent();
    // Owned until delivered: an event queued by a jump outside the update waits for the next frame's.
    if (bone)
        bone->retain();
    event->bone = bone;
    event->frameEventName = eventName;
    event->originFrameIndex = originFrameIndex;
    event->currentFrameIndex = currentFrameIndex;
    m_frameEventQueue.push_back(event);
}

void ArmatureAnimation::queueMovementEvent(Armature* armature, MovementEventType type, const std::string& movementID)
{
    if (!m_movementEventListener)
        return;
    auto* event = new QueuedMovementEvent();
    // Stored without a retain, unlike the bone of a frame event.
    event->armature = armature;
    event->movementType = type;
    event->movementID = movementID;
    m_movementEventQueue.push_back(event);
}

} // namespace studio
