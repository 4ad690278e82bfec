#pragma once
// studio::FrameClock: the frame clock of an armature's animation and of every bone's tween.

#include "gx/base/ref.h"

namespace studio {

/** Phase of a process. Negative values are blend-in phases. */
enum AnimationLoopType : int
{
    SINGLE_FRAME = -4,
    ONCE_BLEND_IN = -3,
    LOOP_BLEND_IN = -2,
    LOOP = 0,
    IDLE = 1,
    ONCE = 2,
};

/**
 * Turns elapsed seconds into a fractional frame of the current phase and its percent, which may pass 1 just before
 * the phase changes; subclasses run the phase changes in updateHandler. Idle (paused and complete) until played.
 */
class FrameClock : public gx::Ref
{
public:
    FrameClock();
    ~FrameClock() override;

    /** Starts the first phase, durationTo frames long; durationTween and loop are the subclasses'. */
    virtual void play(int durationTo, int durationTween, int loop, int tweenEasing);
    virtual void pause();
    virtual void resume();
    virtual void stop();
    /** Advances by dt seconds; a dt over a second (a stall) or not a number is dropped. */
    virtual void update(float dt);
    /** The frame index the current percent has reached across the whole movement. */
    virtual int updateFrameIndex();

    virtual void setProcessScale(float scale) { m_processScale = scale; }
    virtual float getProcessScale() const { return m_processScale; }
    virtual void setPaused(bool paused) { m_paused = paused; }
    virtual bool isPaused() const { return m_paused; }
    virtual void setComplete(bool complete) { m_complete = complete; }
    virtual bool isComplete() const { return m_complete; }
    virtual void setPlaying(bool playing) { m_playing = playing; }
    virtual bool isPlaying() const { return m_playing; }
    virtual float getCurrentPercent() const { return m_currentPercent; }
    virtual int getRawDuration() const { return m_rawDuration; }

    /** Leaves a blend-in for its main phase, at the frame index. */
    virtual void gotoFrame(int frameIndex);

protected:
    /** Runs after every advance; the base does nothing. */
    virtual void updateHandler() {}

    float m_processScale = 1.0f;
    bool m_paused = true;
    bool m_complete = true;
    bool m_playing = false;
    float m_currentPercent = 0.0f;
    int m_rawDuration = 0;
    int m_loopType = IDLE;
    int m_tweenEasing = 0;
    float m_frameInterval = 1.0f / 60.0f;
    int m_durationTween = 0;
    float m_currentFrame = 0.0f;
    int m_curFrameIndex = 0;
    // Set by play and gotoFrame before use; zero keeps a clock that was never played from dividing by garbage.
    int m_nextFrameIndex = 0;
    bool m_loopBack = false;
};

} // namespace studio
