#include "gx/sinew/skeleton_animation.h"

#include "gx/sinew/animation_state_data.h"
#include "gx/sinew/bone.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <new>

namespace sinew {

namespace {

// Stands for "queued"; only compared against null.
snTrackEntry* const kQueued = reinterpret_cast<snTrackEntry*>(alignof(snTrackEntry));

/** What read gives for the bone, or 0 without one. */
template <typename Read>
float readBone(const snBone* bone, Read read)
{
    return bone != nullptr ? read(bone) : 0.0f;
}

template <typename... Args>
void callIfSet(const std::function<void(Args...)>& listener, Args... args)
{
    if (listener)
        listener(args...);
}

} // namespace

void animationCallback(snAnimationState* state, snEventType type, snTrackEntry* entry, snEvent* event)
{
    auto* node = static_cast<SkeletonAnimation*>(state->rendererObject);
    ++node->m_listenersRunning;
    node->onAnimationStateEvent(entry, type, event);
    --node->m_listenersRunning;
}

// ---- Creation

SkeletonAnimation* SkeletonAnimation::create()
{
    return gx::detail::finishCreate(new (std::nothrow) SkeletonAnimation(), &SkeletonAnimation::init);
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonFile,
                                                         const std::string& atlasFile, float scale)
{
    return gx::detail::createWith<SkeletonAnimation>(
        [&](SkeletonAnimation* node) { return node->initWithJsonFile(skeletonFile, atlasFile, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonFile, snAtlas* atlas, float scale)
{
    return gx::detail::createWith<SkeletonAnimation>(
        [&](SkeletonAnimation* node) { return node->initWithJsonFile(skeletonFile, atlas, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithBinaryFile(const std::string& skeletonFile,
                                                           const std::string& atlasFile, float scale)
{
    return gx::detail::createWith<SkeletonAnimation>(
        [&](SkeletonAnimation* node) { return node->initWithBinaryFile(skeletonFile, atlasFile, scale); });
}

SkeletonAnimation* SkeletonAnimation::createWithBinaryFile(const std::string& skeletonFile, snAtlas* atlas,
                                                           float scale)
{
    return gx::detail::createWith<SkeletonAnimation>(
        [&](SkeletonAnimation* node) { return node->initWithBinaryFile(skeletonFile, atlas, scale); });
}

SkeletonAnimation::SkeletonAnimation() = default;

SkeletonAnimation::~SkeletonAnimation()
{
    disposeState();
}

void SkeletonAnimation::disposeState()
{
    if (m_state == nullptr)
        return;
    snAnimationStateData* data = m_state->data;
    snAnimationState_dispose(m_state);
    m_state = nullptr;
    if (m_ownsAnimationStateData)
        snAnimationStateData_dispose(data);
    m_ownsAnimationStateData = false;
}

void SkeletonAnimation::initialize()
{
    // A listener runs inside the state's delivery of its notifications: a new state would free the one delivering.
    if (m_listenersRunning > 0) {
        GX_ASSERT(false, "SkeletonAnimation::initialize: called from a listener of the animation's own events; the "
                         "animation keeps its state");
        return;
    }
    SkeletonRenderer::initialize();
    if (m_skeleton == nullptr)
        return;
    // A second initialize starts over with a new state rather than leaking the first.
    disposeState();
    m_ownsAnimationStateData = true;
    m_state = snAnimationState_create(snAnimationStateData_create(m_skeleton->data));
    m_state->rendererObject = this;
    m_state->listener = animationCallback;
    m_accumulatedTime = 0.0f;
    gx::Director* director = gx::Director::getInstance();
    m_updateInterval = director->getSinewInterval();
    m_lastVisitedFrame = director->getTotalFrames();
    director->markFrameDirty();
}

// ---- Frame operations

void SkeletonAnimation::update(float deltaTime)
{
    gx::Director* director = gx::Director::getInstance();
    if (m_lastVisitedFrame + 1 < director->getTotalFrames())
        return; // not visited in the previous frame: time stands still
    m_accumulatedTime += deltaTime;
    if (m_accumulatedTime < m_updateInterval)
        return;
    if (!isInThread())
        forceUpdate();
    else
        director->markFrameDirty(); // the node's worker task applies it
}

void SkeletonAnimation::forceUpdate()
{
    if (m_state == nullptr)
        return;
    const float elapsed = m_accumulatedTime;
    if (isInNodeTask()) {
        // Node's update sends the script update event: that belongs to the main thread.
        advanceSkeletonClock(elapsed);
        runOnMainThread([this, elapsed] { gx::Node::update(elapsed); });
    } else {
        SkeletonRenderer::update(elapsed);
    }
    m_accumulatedTime = elapsed * m_timeScale;
    snAnimationState_update(m_state, m_accumulatedTime);
    snAnimationState_apply(m_state, m_skeleton);
    snSkeleton_updateWorldTransform(m_skeleton);
    m_accumulatedTime = 0.0f;
    gx::Director::getInstance()->markFrameDirty();
}

bool SkeletonAnimation::isNeedUpdate()
{
    return m_accumulatedTime >= m_updateInterval;
}

// ---- Animation control

snTrackEntry* SkeletonAnimation::queuedEntry()
{
    return kQueued;
}

snTrackEntry* SkeletonAnimation::play(int trackIndex, const std::string& name, bool loop, float delay, bool add)
{
    if (m_state == nullptr)
        return nullptr;
    snAnimation* animation = snSkeletonData_findAnimation(m_skeleton->data, name.c_str());
    if (animation == nullptr) {
        gx::log("Sinew: Animation not found: %s", name.c_str());
        return nullptr;
    }
    if (trackIndex < 0 || trackIndex >= kSnMaxTracks) {
        gx::log("Sinew: track %d refused for \"%s\"", trackIndex, name.c_str());
        return nullptr;
    }
    if (isInThread()) {
        gx::Director::getInstance()->markFrameDirty();
        appendOp([this, trackIndex, animation, loop, delay, add] {
            if (add)
                snAnimationState_addAnimation(m_state, trackIndex, animation, loop, delay);
            else
                snAnimationState_setAnimation(m_state, trackIndex, animation, loop);
        });
        return kQueued;
    }
    if (add)
        return snAnimationState_addAnimation(m_state, trackIndex, animation, loop, delay);
    snTrackEntry* entry = snAnimationState_setAnimation(m_state, trackIndex, animation, loop);
    forceUpdate();
    return entry;
}

snTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop)
{
    return play(trackIndex, name, loop, 0.0f, false);
}

snTrackEntry* SkeletonAnimation::addAnimation(int trackIndex, const std::string& name, bool loop, float delay)
{
    return play(trackIndex, name, loop, delay, true);
}

snTrackEntry* SkeletonAnimation::setEmptyAnimation(int trackIndex, float mixDuration)
{
    return m_state != nullptr ? snAnimationState_setEmptyAnimation(m_state, trackIndex, mixDuration) : nullptr;
}

void SkeletonAnimation::setEmptyAnimations(float mixDuration)
{
    if (m_state != nullptr)
        snAnimationState_setEmptyAnimations(m_state, mixDuration);
}

snTrackEntry* SkeletonAnimation::addEmptyAnimation(int trackIndex, float mixDuration, float delay)
{
    return m_state != nullptr ? snAnimationState_addEmptyAnimation(m_state, trackIndex, mixDuration, delay)
                              : nullptr;
}

void SkeletonAnimation::clearTracks()
{
    if (m_state == nullptr)
        return;
    snAnimationState_clearTracks(m_state);
}

void SkeletonAnimation::clearTrack(int trackIndex)
{
    if (m_state == nullptr)
        return;
    snAnimationState_clearTrack(m_state, trackIndex);
}

void SkeletonAnimation::setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration)
{
    if (m_state != nullptr)
        snAnimationStateData_setMixByName(m_state->data, fromAnimation.c_str(), toAnimation.c_str(), duration);
}

snAnimation* SkeletonAnimation::findAnimation(const std::string& name) const
{
    return m_skeleton != nullptr ? snSkeletonData_findAnimation(m_skeleton->data, name.c_str()) : nullptr;
}

// ---- Listeners

void SkeletonAnimation::onAnimationStateEvent(snTrackEntry* entry, snEventType type, snEvent* event)
{
    switch (type) {
    case SN_ANIMATION_START:
        return callIfSet(m_startListener, entry);
    case SN_ANIMATION_INTERRUPT:
        return callIfSet(m_interruptListener, entry);
    case SN_ANIMATION_END:
        return callIfSet(m_endListener, entry);
    case SN_ANIMATION_COMPLETE:
        return callIfSet(m_completeListener, entry);
    case SN_ANIMATION_DISPOSE:
        return callIfSet(m_disposeListener, entry);
    case SN_ANIMATION_EVENT:
        return callIfSet(m_eventListener, entry, event);
    }
}

void SkeletonAnimation::onTrackEntryEvent(snTrackEntry* entry, snEventType type, snEvent* event)
{
    const auto* listeners = static_cast<const TrackEntryListeners*>(entry->rendererObject);
    if (listeners == nullptr)
        return;
    switch (type) {
    case SN_ANIMATION_START:
        return callIfSet(listeners->start, entry);
    case SN_ANIMATION_INTERRUPT:
        return callIfSet(listeners->interrupt, entry);
    case SN_ANIMATION_END:
        return callIfSet(listeners->end, entry);
    case SN_ANIMATION_COMPLETE:
        return callIfSet(listeners->complete, entry);
    case SN_ANIMATION_DISPOSE:
        return callIfSet(listeners->dispose, entry);
    case SN_ANIMATION_EVENT:
        return callIfSet(listeners->event, entry, event);
    }
}

// ---- Bone queries

gx::Vec2 SkeletonAnimation::getBonePosition(const std::string& boneName) const
{
    const snBone* bone = findBone(boneName);
    return bone != nullptr ? gx::Vec2(bone->worldX, bone->worldY) : gx::Vec2(0.0f, 0.0f);
}

float SkeletonAnimation::getBoneRotation(const std::string& boneName) const
{
    return readBone(findBone(boneName), [](const snBone* bone) { return bone->rotation; });
}

float SkeletonAnimation::getBoneRotationX(const std::string& boneName) const
{
    return readBone(findBone(boneName), snBone_getWorldRotationX);
}

float SkeletonAnimation::getBoneRotationY(const std::string& boneName) const
{
    return readBone(findBone(boneName), snBone_getWorldRotationY);
}

float SkeletonAnimation::getBoneScaleX(const std::string& boneName) const
{
    return readBone(findBone(boneName), snBone_getWorldScaleX);
}

float SkeletonAnimation::getBoneScaleY(const std::string& boneName) const
{
    return readBone(findBone(boneName), snBone_getWorldScaleY);
}

float SkeletonAnimation::getBoneShearX(const std::string& boneName) const
{
    return readBone(findBone(boneName), [](const snBone* bone) { return bone->shearX; });
}

float SkeletonAnimation::getBoneShearY(const std::string& boneName) const
{
    return readBone(findBone(boneName), [](const snBone* bone) { return bone->shearY; });
}

} // namespace sinew
