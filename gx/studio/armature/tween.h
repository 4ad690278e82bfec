#pragma once
// studio::Tween: moves one bone through the key frames of its track in the movement being played.

#include "gx/studio/armature/frame_clock.h"

namespace studio {

class ArmatureAnimation;
class Bone;
class FrameData;
class MovementBoneData;

/**
 * A clock of its own that blends the bone from its current pose into the movement's first pose (sine ease-out),
 * then interpolates between the key frames around the current time. Writes the bone's tween data and enters each
 * key frame's display, z order, blend function, child movement and frame event as the time reaches it.
 *
 * A tween made by `new` without `init` has no bone and no segment records and stays inert.
 */
class Tween : public FrameClock
{
public:
    static Tween* create(Bone* bone);

    Tween();
    ~Tween() override;

    /** Takes the bone's tween data (hidden) and its armature's animation, if any; always true. A tween that is not
     *  the bone's own holds the bone. */
    virtual bool init(Bone* bone);
    /** The bone is going or has replaced this tween: the tween moves nothing from now on. */
    void forgetBone();
    /** Starts the track: a blend-in of durationTo frames, then durationTween frames once or looping. */
    virtual void play(MovementBoneData* movementBoneData, int durationTo, int durationTween, int loop,
                      int tweenEasing);
    using FrameClock::play;
    /** Jumps into the main phase at the frame; the pose follows at the next advance. */
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    /** Held: the track may be a script's, or its records may be replaced while the tween plays it. */
    virtual void setMovementBoneData(MovementBoneData* data);
    virtual MovementBoneData* getMovementBoneData() const { return m_movementBoneData; }
    /** The bone it moves (null before init). */
    Bone* getBone() const { return m_bone; }
    /** The animation that hears frame events; not retained. */
    virtual void setAnimation(ArmatureAnimation* animation) { m_animation = animation; }
    /** Null unless it is still the animation of the bone's armature: that animation may have been replaced or
     *  have gone with its armature. */
    virtual ArmatureAnimation* getAnimation() const;

protected:
    void updateHandler() override;
    /** Finds the segment around the percent of the track, entering (and reporting) every key frame passed; returns
     *  the eased percent within the segment. */
    virtual float locateKeyFrame(float percent);
    virtual void setSegment(FrameData* from, FrameData* to, bool limit);
    /** Writes the segment's pose at the percent into node (the tween data when null). */
    virtual FrameData* applyTween(float percent, FrameData* node);
    virtual void applyColorTween(float percent, FrameData* node);
    virtual void enterKeyFrame(FrameData* keyFrame);

    void resetSegment();
    /** The pose the tween writes: its bone's tween data, which the bone replaces when it is initialised again. */
    FrameData* tweenData() const;

    MovementBoneData* m_movementBoneData = nullptr;
    FrameData* m_fromFrame = nullptr;
    FrameData* m_deltaFrame = nullptr;
    Bone* m_bone = nullptr;
    int m_frameTweenEasing = 0;
    int m_segmentLength = 0;
    int m_segmentStart = 0;
    int m_fromIndex = 0;
    int m_toIndex = 0;
    ArmatureAnimation* m_animation = nullptr;
    bool m_passedLastFrame = false;
    /** A tween that is not its bone's own holds that bone with a count. */
    bool m_holdsBone = false;
};

} // namespace studio
