#pragma once
// studio::timeline::ActionTimeline: the action that plays a studio timeline animation on a node tree.

#include "gx/actions/action.h"
#include "gx/studio/timeline/node_timeline.h"
#include "gx/scene/playable_protocol.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace studio::timeline {

class ActionTimelineNode;

/** A named range of frames, with a callback run when the play reaches its end. */
struct AnimationInfo
{
    AnimationInfo() = default;
    AnimationInfo(const std::string& otherName, int otherStartIndex, int otherEndIndex)
        : name(otherName), startIndex(otherStartIndex), endIndex(otherEndIndex)
    {
    }

    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    std::function<void()> clipEndCallBack;
};

/**
 * Timelines grouped by action tag. Started on a node, it binds each timeline to the node of its subtree whose
 * "ComExtensionData" carries the tag; each step turns time into a frame (1/60 s each) and moves every timeline
 * there, then runs the reached frame's end callbacks, then the last-frame listener. Never done: it stays with the
 * action manager until removed. Main thread only.
 */
class ActionTimeline : public gx::Action, public gx::PlayableProtocol
{
public:
    using FrameEventCallFunc = std::function<void(Frame*)>;
    using FrameEndCallFunc = std::function<void()>;

    /** A new autoreleased action, or null. */
    static ActionTimeline* create();

    ActionTimeline();
    ~ActionTimeline() override;

    virtual bool init();

    /** Plays the animation info of that name, when there is one. */
    virtual void play(const std::string& animationName, bool loop);

    virtual void gotoFrameAndPlay(int startIndex);
    virtual void gotoFrameAndPlay(int startIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, bool loop);
    virtual void gotoFrameAndPlay(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void gotoFrameAndPause(int startIndex);

    virtual void pause();
    virtual void resume();
    virtual bool isPlaying() const { return m_playing; }

    virtual void setTimeSpeed(float speed) { m_timeSpeed = speed; }
    virtual float getTimeSpeed() const { return m_timeSpeed; }
    virtual void setDuration(int duration) { m_duration = duration; }
    virtual int getDuration() const { return m_duration; }
    virtual int getStartFrame() const { return m_startFrame; }
    virtual int getEndFrame() const { return m_endFrame; }
    /** Only inside the play range; moves no timeline. */
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return m_currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const gx::Vector<Timeline*>& getTimelines() const { return m_timelineList; }

    /** Ignored when an info of that name exists; registers its clip end callback at its end index. */
    virtual void addAnimationInfo(const AnimationInfo& animationInfo);
    virtual void removeAnimationInfo(const std::string& animationName);
    virtual bool IsAnimationInfoExists(const std::string& animationName) const;
    /** The info of that name, or an empty record when there is none. */
    virtual const AnimationInfo& getAnimationInfo(const std::string& animationName) const;
    virtual void setAnimationEndCallFunc(const std::string& animationName, const FrameEndCallFunc& func);

    void setFrameEventCallFunc(const FrameEventCallFunc& listener) { m_frameEventListener = listener; }
    void clearFrameEventCallFunc() { m_frameEventListener = nullptr; }
    void setLastFrameCallFunc(const FrameEndCallFunc& listener) { m_lastFrameListener = listener; }
    void clearLastFrameCallFunc() { m_lastFrameListener = nullptr; }

    /** Stored under (frame index, key), replacing one already there; an empty function is ignored. */
    virtual void addFrameEndCallFunc(int frameIndex, const std::string& funcKey, const FrameEndCallFunc& func);
    virtual void removeFrameEndCallFunc(int frameIndex, const std::string& funcKey);
    virtual void removeFrameEndCallFuncs(int frameIndex);
    virtual void clearFrameEndCallFuncs();

    // gx::Action
    ActionTimeline* clone() const override;
    ActionTimeline* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(gx::Node* target) override;
    void step(float delta) override;

    // gx::PlayableProtocol
    /** Plays the whole animation, looped. */
    void start() override;
    /** Pauses; the target and the bound nodes stay. */
    void stop() override;

    /** Hands the frame to the frame-event listener. */
    virtual void emitFrameEvent(Frame* frame);
    /** Every timeline jumps to the frame; nothing before the action has a target. */
    virtual void gotoFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);
    /** Runs a copy of the frame's end callbacks in key order. */
    virtual void emitFrameEndCallFuncs(int frameIndex);

protected:

    /** Timelines as they stand now, retained, for a walk that listeners may change. */
    class TimelineWalk;

    std::map<int, gx::Vector<Timeline*>> m_timelineMap;
    gx::Vector<Timeline*> m_timelineList;
    int m_duration = 0;
    double m_time = 0.0;
    float m_timeSpeed = 1.0f;
    float m_frameInternal = 1.0f / 60.0f;
    bool m_playing = false;
    int m_currentFrame = 0;
    int m_startFrame = 0;
    int m_endFrame = 0;
    bool m_loop = false;
    FrameEventCallFunc m_frameEventListener;
    FrameEndCallFunc m_lastFrameListener;
    std::map<int, std::map<std::string, FrameEndCallFunc>> m_frameEndCallFuncs;
    std::map<std::string, AnimationInfo> m_animationInfos;

private:
    friend class ActionTimelineNode;
    void unlinkCarrier(const ActionTimelineNode* node);

    // Nodes that name this action without a reference: they forget it when it is destroyed.
    std::vector<ActionTimelineNode*> m_carriers;
    // Reused by walks that do not nest, so a steady step allocates nothing.
    std::vector<Timeline*> m_walkBuffer;
    int m_walkDepth = 0;
};

} // namespace studio::timeline
