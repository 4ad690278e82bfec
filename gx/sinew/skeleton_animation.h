#pragma once
// sinew::SkeletonAnimation: the skeleton node that plays animations through an animation state.
//
// Frame time accumulates and is applied once it reaches the update interval (the director's sinew interval, read
// at initialize), and only while the node was visited in the previous frame: a node outside the drawn scene stands
// still and, added back, resumes without catching up.

#include "gx/sinew/animation_state.h"
#include "gx/sinew/skeleton_renderer.h"
#include "gx/base/math/vec2.h"

#include <functional>
#include <string>


namespace sinew {

using TrackEntryListener = std::function<void(snTrackEntry*)>;
using EventListener = std::function<void(snTrackEntry*, snEvent*)>;

/** Listeners of one track entry, met through the entry's renderer object. */
struct TrackEntryListeners {
    TrackEntryListener start, interrupt, end, dispose, complete;
    EventListener event;
};

class SkeletonAnimation : public SkeletonRenderer
{
public:
    /** A node without a skeleton. */
    static SkeletonAnimation* create();
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                 float scale = 1.0f);
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonFile, snAtlas* atlas, float scale = 1.0f);
    static SkeletonAnimation* createWithBinaryFile(const std::string& skeletonFile, const std::string& atlasFile,
                                                   float scale = 1.0f);
    static SkeletonAnimation* createWithBinaryFile(const std::string& skeletonFile, snAtlas* atlas,
                                                   float scale = 1.0f);

    SkeletonAnimation();
    ~SkeletonAnimation() override;

    /** The renderer's set-up, then the animation state and the update interval; nothing without a skeleton. */
    void initialize() override;
    /** Accumulates dt; applies it at the interval when the node was visited in the previous frame. */
    void update(float deltaTime) override;
    /** Applies the accumulated time (× time scale) to the state and poses the skeleton. */
    void forceUpdate() override;
    /** The accumulated time has reached the update interval. */
    bool isNeedUpdate() override;

    /**
     * Plays name on the track and poses it at once. Null, with a log line, for an unknown name or a negative track;
     * in thread mode the call is queued and the answer is queuedEntry().
     */
    snTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    /** Queues name after the track's last entry; not posed at once. Null as setAnimation. */
    snTrackEntry* addAnimation(int trackIndex, const std::string& name, bool loop, float delay = 0.0f);
    snTrackEntry* setEmptyAnimation(int trackIndex, float mixDuration);
    void setEmptyAnimations(float mixDuration);
    snTrackEntry* addEmptyAnimation(int trackIndex, float mixDuration, float delay = 0.0f);
    void clearTracks();
    void clearTrack(int trackIndex = 0);
    void setMix(const std::string& fromAnimation, const std::string& toAnimation, float duration);
    snAnimation* findAnimation(const std::string& name) const;
    snAnimationState* getState() const { return m_state; }
    /** What a queued setAnimation or addAnimation answers: not null, and never a track entry to read. */
    static snTrackEntry* queuedEntry();

    void setStartListener(const TrackEntryListener& listener) { m_startListener = listener; }
    void setInterruptListener(const TrackEntryListener& listener) { m_interruptListener = listener; }
    void setEndListener(const TrackEntryListener& listener) { m_endListener = listener; }
    void setDisposeListener(const TrackEntryListener& listener) { m_disposeListener = listener; }
    void setCompleteListener(const TrackEntryListener& listener) { m_completeListener = listener; }
    void setEventListener(const EventListener& listener) { m_eventListener = listener; }

    /** World position of the named bone; (0, 0) without one. */
    gx::Vec2 getBonePosition(const std::string& boneName) const;
    /** Local rotation in degrees; 0 without the bone, as every query below. */
    float getBoneRotation(const std::string& boneName) const;
    /** World rotation of the bone's x axis, in degrees. */
    float getBoneRotationX(const std::string& boneName) const;
    float getBoneRotationY(const std::string& boneName) const;
    /** Length of the bone's world x axis. */
    float getBoneScaleX(const std::string& boneName) const;
    float getBoneScaleY(const std::string& boneName) const;
    /** Local shears in degrees. */
    float getBoneShearX(const std::string& boneName) const;
    float getBoneShearY(const std::string& boneName) const;

    /** Calls the node's listener for type. */
    virtual void onAnimationStateEvent(snTrackEntry* entry, snEventType type, snEvent* event);
    /** Calls the listener for type of the TrackEntryListeners the entry's renderer object holds, if any. */
    virtual void onTrackEntryEvent(snTrackEntry* entry, snEventType type, snEvent* event);

    float getUpdateInterval() const { return m_updateInterval; }
    float getAccumulatedTime() const { return m_accumulatedTime; }

private:
    friend void animationCallback(snAnimationState* state, snEventType type, snTrackEntry* entry, snEvent* event);

    snTrackEntry* play(int trackIndex, const std::string& name, bool loop, float delay, bool add);
    void disposeState();

    snAnimationState* m_state = nullptr;
    int m_listenersRunning = 0;
    bool m_ownsAnimationStateData = false;
    TrackEntryListener m_startListener;
    TrackEntryListener m_interruptListener;
    TrackEntryListener m_endListener;
    TrackEntryListener m_disposeListener;
    TrackEntryListener m_completeListener;
    EventListener m_eventListener;
    float m_accumulatedTime = 0.0f;
    float m_updateInterval = 0.0f;
};

/** The animation state's listener: hands the event to the node stored as the state's renderer object. */
void animationCallback(snAnimationState* state, snEventType type, snTrackEntry* entry, snEvent* event);

} // namespace sinew
