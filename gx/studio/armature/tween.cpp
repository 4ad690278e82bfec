/*
 * Moves one bone along its track. play sets up the first segment and writes its pose; on later
 * advances updateHandler turns the clock's percent into a position, locateKeyFrame finds the two
 * key frames around it, setSegment stores the start pose and the difference, and applyTween writes
 * start plus percent times difference into the bone's tween data. m_fromFrame and m_deltaFrame
 * carry the segment between these steps, so setSegment has to run before applyTween can give a new
 * pose. init must come before play, which stops the clock when there is no pose to write.
 */
#include "gx/studio/armature/tween.h"

#include "gx/actions/tween_function.h"
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/armature/internal/armature_reading.h"
#include "gx/studio/armature/pose_math.h"
#include "gx/director/internal/release_and_clear.h"

#include <climits>
#include <cmath>
#include <new>

namespace studio {

namespace {

// An easing type that holds the pose for the whole segment.
constexpr int kEasingHold = 10000;
constexpr double kHalfPi = 1.5707963267948966;

} // namespace

// The result is autoreleased, so a caller that keeps it must retain it. Null when the allocation
// fails or an overriding init returns false.
Tween* Tween::create(Bone* bone)
{
    auto* tween = new (std::nothrow) Tween();
    if (!tween)
        return nullptr;
    if (!tween->init(bone)) {
        delete tween;
        return nullptr;
    }
    tween->autorelease();
    return tween;
}

Tween::Tween() = default;

Tween::~Tween()
{
    forgetBone();
    gx::detail::releaseAndClear(m_movementBoneData);
    delete m_fromFrame;
    delete m_deltaFrame;
}

bool Tween::init(Bone* bone)
{
    delete m_fromFrame;
    m_fromFrame = new FrameData();
    delete m_deltaFrame;
    m_deltaFrame = new FrameData();
    // A bone keeps only the tween it made itself; any other tween could outlive the bone it moves.
    const bool holds = bone && bone->getTween() != this;
    // Retained before forgetBone lets the old bone go: when both are the same bone, releasing
    // first could drop its last reference.
    if (holds)
        bone->retain();
    forgetBone();
    m_holdsBone = holds;
    m_bone = bone;
    // Negative means hidden; play replaces it with the display of the track's first key frame.
    if (FrameData* pose = tweenData())
        pose->displayIndex = -1;
    Armature* armature = bone ? bone->getArmature() : nullptr;
    m_animation = armature ? armature->getAnimation() : nullptr;
    return true;
}

void Tween::forgetBone()
{
    Bone* bone = m_bone;
    const bool held = m_holdsBone;
    // All fields are cleared before the release, which may destroy the bone. A call back into
    // forgetBone from there finds m_holdsBone false and does not release a second time.
    m_bone = nullptr;
    m_holdsBone = false;
    m_animation = nullptr;
    if (held)
        bone->release();
}

FrameData* Tween::tweenData() const
{
    return m_bone ? m_bone->getTweenData() : nullptr;
}

void Tween::setMovementBoneData(MovementBoneData* data)
{
    gx::detail::setRetained(m_movementBoneData, data);
}

ArmatureAnimation* Tween::getAnimation() const
{
    // Compared, never followed: only the bone's armature's own animation is known to be alive.
    const Armature* armature = m_bone ? m_bone->getArmature() : nullptr;
    return armature && armature->getAnimation() == m_animation ? m_animation : nullptr;
}

// A length of zero puts every time outside the stored segment, so the next locateKeyFrame searches
// again, starting at the first key frame.
void Tween::resetSegment()
{
    m_segmentLength = 0;
    m_segmentStart = 0;
    m_fromIndex = 0;
    m_toIndex = 0;
}

void Tween::play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop, int tweenEasing)
{
    FrameClock::play(durationTo, durationTween, loop, tweenEasing);
    m_loopType = loop != 0 ? LOOP_BLEND_IN : ONCE_BLEND_IN;
    resetSegment();
    // Compared before setMovementBoneData overwrites the old track; the choice of the first
    // segment below depends on it.
    const bool differentTrack = movementBoneData != m_movementBoneData;
    setMovementBoneData(movementBoneData);
    FrameData* const pose = tweenData();
    if (!pose || !movementBoneData || movementBoneData->frameList.empty()) {
        // Nothing to move through: the clock stays still.
        stop();
        return;
    }
    m_rawDuration = static_cast<int>(movementBoneData->duration);

    FrameData* first = movementBoneData->frameList.at(0);
    // Set before the pose becomes the start of the blend-in, because entering that segment selects
    // the display named by its starting frame.
    pose->displayIndex = first->displayIndex;

    Armature* armature = m_bone->getArmature();
    const ArmatureData* armatureData = armature ? armature->getArmatureData() : nullptr;
    if (armatureData && armatureData->dataVersion >= Bone::kVersionCombined && m_bone->getBoneData()) {
        PoseMath::subtractPose(*pose, *m_bone->getBoneData());
        pose->scaleX += 1.0f;
        pose->scaleY += 1.0f;
    }

    // A track of duration zero has a single pose: without blend-in frames it stands there at once,
    // otherwise it moves there from the current pose. updateHandler marks it complete when the
    // percent reaches 1.
    if (m_rawDuration == 0) {
        m_loopType = SINGLE_FRAME;
        setSegment(durationTo == 0 ? first : pose, first, true);
        m_frameTweenEasing = 0;
    } else if (movementBoneData->frameList.size() > 1) {
        // The track's scale comes from the file: the product is held inside the int range.
        m_durationTween = detail::toFrameIndex(static_cast<float>(durationTween) * movementBoneData->scale);
        // A delayed looping track blends into the pose at which its loop will start: a delay of
        // 0.25 locates 0.75 of the track. m_deltaFrame first serves as scratch space for that pose
        // and is then passed as the segment's target.
        if (loop != 0 && movementBoneData->delay != 0.0f) {
            const float percent = locateKeyFrame(1.0f - movementBoneData->delay);
            applyTween(percent, m_deltaFrame);
            setSegment(pose, m_deltaFrame, true);
        } else if (!differentTrack || durationTo == 0) {
            // Replaying the same track, or having no blend-in frames, starts at the first key
            // frame directly; only a different track blends from the current pose.
            setSegment(first, first, true);
        } else {
            setSegment(pose, first, true);
        }
    }
    // Writes the starting pose now instead of leaving the old one until the next advance.
    applyTween(0.0f, nullptr);
}

void Tween::gotoAndPlay(int frameIndex)
{
    FrameClock::gotoFrame(frameIndex);
    // The jump may go backwards, so the stored segment cannot be reused.
    resetSegment();
    m_playing = true;
    m_complete = false;
    m_paused = false;
    // A one-frame track has no span to divide: it sits at its start.
    m_currentPercent =
        m_rawDuration > 1 ? static_cast<float>(m_curFrameIndex) / static_cast<float>(m_rawDuration - 1) : 0.0f;
    // With m_curFrameIndex 5, m_rawDuration 11 and m_nextFrameIndex 20, the percent is 5 / 10 =
    // 0.5 and the current frame becomes 10.
    m_currentFrame = m_currentPercent * static_cast<float>(m_nextFrameIndex);
}

void Tween::gotoAndPause(int frameIndex)
{
    gotoAndPlay(frameIndex);
    pause();
}

void Tween::updateHandler()
{
    if (!m_movementBoneData || !tweenData())
        return;
    float p = m_currentPercent;
    bool searchKeyFrames = true;
    if (p >= 1.0f) {
        switch (m_loopType) {
        case SINGLE_FRAME:
            m_currentPercent = 1.0f;
            m_complete = true;
            m_playing = false;
            p = 1.0f;
            searchKeyFrames = false;
            break;
        case ONCE_BLEND_IN:
            m_loopType = ONCE;
            if (m_durationTween >= 1) {
                // The time past the end of the blend-in is carried into the main phase: 1.2 of a
                // 10-frame blend-in is 2 frames over, which is 0.1 of a 20-frame main phase. If
                // the overshoot covers the whole main phase, the tween completes below.
                p = (p - 1.0f) * static_cast<float>(m_nextFrameIndex) / static_cast<float>(m_durationTween);
                m_currentPercent = p;
                if (p < 1.0f) {
                    m_nextFrameIndex = m_durationTween;
                    m_currentFrame = p * static_cast<float>(m_durationTween);
                    resetSegment();
                    break;
                }
            }
            m_currentPercent = 1.0f;
            m_complete = true;
            m_playing = false;
            p = 1.0f;
            break;
        case ONCE:
            m_currentPercent = 1.0f;
            m_complete = true;
            m_playing = false;
            p = 1.0f;
            break;
        case LOOP_BLEND_IN:
            m_loopType = LOOP;
            // At least 1, because the delayed branch divides by it.
            m_nextFrameIndex = m_durationTween > 1 ? m_durationTween : 1;
            if (m_movementBoneData->delay == 0.0f) {
                m_currentPercent = 0.0f;
                m_currentFrame = 0.0f;
                p = 0.0f;
            } else {
                // The loop starts part of the way in: a delay of 0.25 over 40 frames gives frame
                // 30 and percent 0.75.
                m_currentFrame = (1.0f - m_movementBoneData->delay) * static_cast<float>(m_nextFrameIndex);
                p = m_currentPercent = m_currentFrame / static_cast<float>(m_nextFrameIndex);
            }
            resetSegment();
            break;
        default:
            // Only the frame counter wraps here. p is passed on unwrapped, which lets
            // locateKeyFrame see a time at or past the last key frame.
            if (m_nextFrameIndex > 0)
                m_currentFrame = std::fmod(m_currentFrame, static_cast<float>(m_nextFrameIndex));
            break;
        }
    }

    // A blend-in eases out along a quarter sine and searches no key frames.
    if (p < 1.0f && m_loopType < 0) {
        // Halfway through the blend-in this gives sin(pi / 4), about 0.71, so the motion is fast
        // first and slows towards the end.
        p = static_cast<float>(std::sin(static_cast<double>(p) * kHalfPi));
        m_currentPercent = p;
        searchKeyFrames = false;
    }
    if (searchKeyFrames && m_loopType >= 0)
        p = locateKeyFrame(p);
    // A hold skips only the pose write; the search above has already entered the key frame and
    // queued its events.
    if (m_frameTweenEasing != kEasingHold)
        applyTween(p, nullptr);
}

float Tween::locateKeyFrame(float percent)
{
    if (!m_movementBoneData)
        return 0.0f;
    const gx::Vector<FrameData*>& frames = m_movementBoneData->frameList;
    const int n = static_cast<int>(frames.size());
    if (n == 0)
        return 0.0f;
    // A delayed track starts its loop partway in and runs over 1 in the middle of a cycle: 1.25
    // continues at 0.25.
    if (percent > 1.0f && m_movementBoneData->delay != 0.0f)
        percent = std::fmod(percent, 1.0f);
    // Key frame indexes count from 0, so a track of 21 frames ends at index 20; a percent of 0.25
    // is then time 5.
    const float t = percent * static_cast<float>(m_rawDuration - 1);

    // While the time stays inside the stored segment nothing is searched, so its key frame is
    // entered only once.
    if (t < static_cast<float>(m_segmentStart) || t >= static_cast<float>(m_segmentStart + m_segmentLength)) {
        FrameData* first = frames.at(0);
        FrameData* last = frames.at(static_cast<std::size_t>(n - 1));
        if (t < static_cast<float>(first->frameIndex)) {
            setSegment(first, first, true);
            return m_currentPercent;
        }
        if (t >= static_cast<float>(last->frameIndex)) {
            // On first reaching the last key frame the search below still runs, so that the events
            // on the way there are queued. After that the pose rests on the last key frame until
            // the time falls back.
            if (m_passedLastFrame) {
                setSegment(last, last, true);
                return m_currentPercent;
            }
            m_passedLastFrame = true;
        } else {
            m_passedLastFrame = false;
        }

        // setMovementBoneData may have put in a shorter track since the last search.
        if (m_toIndex < 0 || m_toIndex >= n)
            m_toIndex = 0;
        FrameData* from = nullptr;
        FrameData* to = nullptr;
        // Bounded: key frames out of time order would otherwise never meet the stop rule.
        for (int step = 0; step < n; ++step) {
            // The search resumes at the end of the previous segment, so a long advance passes over
            // each key frame in between and queues its event. With key frames at 0, 10 and 20 and
            // a time of 12, a search from the start passes 0 and stops at 10. Only the frame it
            // stops at is entered through setSegment.
            m_fromIndex = m_toIndex;
            from = frames.at(static_cast<std::size_t>(m_fromIndex));
            m_segmentStart = from->frameIndex;
            m_toIndex = m_fromIndex + 1 >= n ? 0 : m_fromIndex + 1;
            to = frames.at(static_cast<std::size_t>(m_toIndex));
            ArmatureAnimation* animation = getAnimation();
            if (!from->eventName.empty() && animation && !animation->isIgnoreFrameEvent())
                animation->queueFrameEvent(m_bone, from->eventName, from->frameIndex, static_cast<int>(t));
            const float fromIndex = static_cast<float>(from->frameIndex);
            if (t == fromIndex || (m_passedLastFrame && m_fromIndex == n - 1) ||
                (fromIndex <= t && t < static_cast<float>(to->frameIndex)))
                break;
        }
        m_segmentLength = to->frameIndex - from->frameIndex;
        m_frameTweenEasing = from->tweenEasing;
        setSegment(from, to, false);
    }

    const float r = m_segmentLength != 0
                        ? (t - static_cast<float>(m_segmentStart)) / static_cast<float>(m_segmentLength)
                        : 0.0f;
    // The key frame's own easing wins; zero falls back to the easing given for the whole movement.
    const int easing = m_frameTweenEasing != 0 ? m_frameTweenEasing : m_tweenEasing;
    if (easing == 0 || easing == kEasingHold || m_passedLastFrame)
        return r;
    // The easing list comes from a file: a list too short for its curve is not read.
    return gx::tweenfunc::tweenTo(r, easing, m_fromFrame->easingParams, m_fromFrame->easingParamCount);
}

void Tween::setSegment(FrameData* from, FrameData* to, bool limit)
{
    if (!m_fromFrame || !m_deltaFrame || !from || !to)
        return;
    // A negative display index marks a hidden frame, which offers no pose to move from or to. When
    // just one end is hidden, the visible end's pose is used for the whole segment.
    if (from->displayIndex < 0 && to->displayIndex >= 0) {
        m_fromFrame->copy(to);
        m_deltaFrame->subtract(to, to, limit);
    } else if (to->displayIndex < 0 && from->displayIndex >= 0) {
        m_fromFrame->copy(from);
        m_deltaFrame->subtract(to, to, limit);
    } else {
        m_fromFrame->copy(from);
        m_deltaFrame->subtract(from, to, limit);
    }
    FrameData* const pose = tweenData();
    // The pose can itself be the start of a later blend-in. Its isTween is set back to true
    // because a false value copied into m_fromFrame would make applyTween pin that blend to
    // percent 0.
    if (!from->isTween && pose) {
        pose->copy(from);
        pose->isTween = true;
    }
    enterKeyFrame(from);
}

FrameData* Tween::applyTween(float percent, FrameData* node)
{
    if (!node)
        node = tweenData();
    if (!node || !m_fromFrame || !m_deltaFrame)
        return node;
    // A key frame that does not tween keeps its own pose until the next one is entered.
    if (!m_fromFrame->isTween)
        percent = 0.0f;
    node->x = m_fromFrame->x + percent * m_deltaFrame->x;
    node->y = m_fromFrame->y + percent * m_deltaFrame->y;
    node->skewX = m_fromFrame->skewX + percent * m_deltaFrame->skewX;
    node->skewY = m_fromFrame->skewY + percent * m_deltaFrame->skewY;
    node->scaleX = m_fromFrame->scaleX + percent * m_deltaFrame->scaleX;
    node->scaleY = m_fromFrame->scaleY + percent * m_deltaFrame->scaleY;
    if (m_bone)
        m_bone->setTransformDirty(true);
    if (m_deltaFrame->useColorInfo)
        applyColorTween(percent, node);
    return node;
}

void Tween::applyColorTween(float percent, FrameData* node)
{
    // Held inside the int range: channels and their differences from a file may lie anywhere in it.
    auto channel = [percent](int from, int delta) {
        const float value = static_cast<float>(from) + percent * static_cast<float>(delta);
        if (!(value > static_cast<float>(INT_MIN)))
            return value != value ? from : INT_MIN;
        if (!(value < static_cast<float>(INT_MAX)))
            return INT_MAX;
        // The cast drops the fraction: from 255 with a difference of -255 at 0.5 gives 127.5,
        // stored as 127. The tests above also keep NaN out of it by answering with the start
        // value.
        return static_cast<int>(value);
    };
    node->a = channel(m_fromFrame->a, m_deltaFrame->a);
    node->r = channel(m_fromFrame->r, m_deltaFrame->r);
    node->g = channel(m_fromFrame->g, m_deltaFrame->g);
    node->b = channel(m_fromFrame->b, m_deltaFrame->b);
    if (m_bone)
        m_bone->updateColor();
}

void Tween::enterKeyFrame(FrameData* keyFrame)
{
    if (!keyFrame || !m_bone)
        return;
    DisplayManager* displays = m_bone->getDisplayManager();
    // A display forced on the bone is left alone; key frames then change only the other
    // properties.
    if (displays && !displays->isForceChangeDisplay())
        displays->changeDisplayWithIndex(keyFrame->displayIndex, false);
    if (FrameData* pose = tweenData())
        pose->zOrder = keyFrame->zOrder;
    m_bone->updateZOrder();
    m_bone->setBlendFunc(keyFrame->blendFunc);
    // A key frame without a movement name lets the child armature carry on with what it is
    // playing.
    Armature* child = m_bone->getChildArmature();
    if (child && child->getAnimation() && !keyFrame->movementName.empty())
        child->getAnimation()->play(keyFrame->movementName, -1, -1);
}

} // namespace studio
