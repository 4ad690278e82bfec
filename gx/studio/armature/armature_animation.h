#pragma once
// studio::ArmatureAnimation: plays the movements of one armature and reports their events.

#include "gx/studio/armature/frame_clock.h"
#include "gx/base/vector.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace studio {

class AnimationData;
class Armature;
class Bone;
class MovementData;
class Tween;

enum class MovementEventType : int
{
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

struct QueuedFrameEvent
{
    Bone* bone = nullptr;
    std::string frameEventName;
    int originFrameIndex = 0;
    int currentFrameIndex = 0;
};

struct QueuedMovementEvent
{
    Armature* armature = nullptr;
    MovementEventType movementType = MovementEventType::START;
    std::string movementID;
};

/**
 * Starts the tween of every bone the movement animates, advances them with its own clock and, at the end of each
 * update, hands the frame events and then the movement events of that update to the listeners. Events are recorded
 * only while a listener is set. Plays lists of movements one after another.
 *
 * An animation made by `new` without `init` has no armature and stays inert.
 */
class ArmatureAnimation : public FrameClock
{
public:
    using MovementListener = std::function<void(Armature*, MovementEventType, const std::string&)>;
    using FrameListener = std::function<void(Bone*, const std::string&, int, int)>;

    static ArmatureAnimation* create(Armature* armature);

    ArmatureAnimation();
    ~ArmatureAnimation() override;

    /** Stores the owner (not retained); always true. */
    virtual bool init(Armature* armature);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;

    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return m_speedScale; }
    virtual void setPlaybackScale(float scale) { setSpeedScale(scale); }
    virtual float getPlaybackScale() const { return getSpeedScale(); }
    /** Kept for scripts; the frame interval is fixed. */
    virtual void setPlaybackInterval(float /*interval*/) {}

    using FrameClock::play;
    /** -1 for durationTo and a negative loop take the movement's own; an unknown or empty name changes nothing. */
    virtual void play(const std::string& movementName, int durationTo = -1, int loop = -1);
    virtual void playAtIndex(int index, int durationTo = -1, int loop = -1) { playWithIndex(index, durationTo, loop); }
    /** An index outside the movement names is ignored. */
    virtual void playWithIndex(int index, int durationTo = -1, int loop = -1);
    virtual void playWithNames(const std::vector<std::string>& names, int durationTo = -1, bool loop = true);
    /** Indexes outside the movement names are left out of the list. */
    virtual void playWithIndexes(const std::vector<int>& indexes, int durationTo = -1, bool loop = true);
    /** Jumps to the frame of the current movement and shows it at once, without frame events. */
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    /** Retained. */
    virtual void setAnimationData(AnimationData* data);
    virtual AnimationData* getAnimationData() const { return m_animationData; }
    /** Retained. */
    virtual void setUserObject(gx::Ref* object);
    virtual gx::Ref* getUserObject() { return m_userObject; }
    virtual const gx::Ref* getUserObject() const { return m_userObject; }

    ssize_t getMovementCount() const;
    /** Empty once the movement completed. */
    std::string getCurrentMovementID() const;

    void setMovementEventCallFunc(MovementListener listener) { m_movementEventListener = std::move(listener); }
    void setFrameEventCallFunc(FrameListener listener) { m_frameEventListener = std::move(listener); }

    /** Record an event for delivery at the end of the update; nothing while its listener is unset. */
    void queueFrameEvent(Bone* bone, const std::string& eventName, int originFrameIndex, int currentFrameIndex);
    void queueMovementEvent(Armature* armature, MovementEventType type, const std::string& movementID);
    bool isIgnoreFrameEvent() const { return m_ignoreFrameEvent; }

    /** The tweens of the movement being played, each held: a bone may leave the armature and go meanwhile. */
    const gx::Vector<Tween*>& getTweenList() const { return m_tweenList; }
    /** The armature it plays (null when none, or once that armature has ended). */
    Armature* getArmature() const { return m_armature; }

protected:
    void updateHandler() override;
    void playNextInList();
    void updateArmature();

    AnimationData* m_animationData = nullptr;
    float m_speedScale = 1.0f;
    // Held: the animation data it came from may be replaced while it plays.
    MovementData* m_movementData = nullptr;
    Armature* m_armature = nullptr;
    std::string m_movementID;
    int m_toIndex = 0;
    gx::Vector<Tween*> m_tweenList;
    bool m_ignoreFrameEvent = false;
    std::deque<QueuedFrameEvent*> m_frameEventQueue;
    std::deque<QueuedMovementEvent*> m_movementEventQueue;
    std::vector<std::string> m_movementList;
    bool m_onMovementList = false;
    bool m_movementListLoop = false;
    unsigned int m_movementIndex = 0;
    int m_movementListDurationTo = -1;
    gx::Ref* m_userObject = nullptr;
    MovementListener m_movementEventListener;
    FrameListener m_frameEventListener;
};

} // namespace studio
