#pragma once
// studio::timeline::Frame and its fifteen kinds: the key frames of one animated property of one node.

#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
class Node;
class Sprite;
} // namespace gx

namespace studio::timeline {

class ActionTimeline;
class Timeline;

/**
 * One key frame: at its frame index it sets the property, and while tweening it interpolates towards the next key
 * frame's value. The bound node is retained from setNode until setNode(null) or destruction, so a script that
 * removes an animated node mid-play leaves no dangling pointer behind.
 */
class Frame : public gx::Ref
{
public:
    Frame() = default;
    ~Frame() override;

    virtual void setFrameIndex(unsigned int frameIndex) { m_frameIndex = frameIndex; }
    virtual unsigned int getFrameIndex() const { return m_frameIndex; }
    /** The owning timeline, not retained (the timeline retains its frames). */
    virtual void setTimeline(Timeline* timeline) { m_timeline = timeline; }
    virtual Timeline* getTimeline() const { return m_timeline; }
    virtual void setNode(gx::Node* node);
    virtual gx::Node* getNode() const { return m_node; }
    virtual void setTween(bool tween) { m_tween = tween; }
    virtual bool isTween() const { return m_tween; }
    virtual void setTweenType(int tweenType) { m_tweenType = tweenType; }
    virtual int getTweenType() const { return m_tweenType; }
    virtual void setEasingParams(const std::vector<float>& easingParams) { m_easingParams = easingParams; }
    virtual const std::vector<float>& getEasingParams() const { return m_easingParams; }
    virtual bool isEnterWhenPassed() const { return m_enterWhenPassed; }

    /** This frame became the current key frame on its way to currentFrameIndex; nextFrame follows it (or is it). */
    virtual void onEnter(Frame* nextFrame, int currentFrameIndex) = 0;
    /** Interpolates at percent of the way to the next key frame; nothing when tween is off. */
    virtual void apply(float percent);
    /** A new autoreleased frame of the same kind with the same values, without node or timeline. */
    virtual Frame* clone() = 0;

protected:
    virtual void onApply(float /*percent*/) {}
    /** The eased percent. Parameters reach the curve only when it has all it reads (8 for custom, 1 for elastic). */
    virtual float tweenPercent(float percent);
    /** Hands this frame to its action's frame-event listener. */
    virtual void emitEvent();
    virtual void cloneProperty(Frame* source);
    /** The body every kind's clone shares: a new T, its key values copied by copyValues, then the base fields. */
    template <typename T, typename CopyValues>
    Frame* cloneAs(CopyValues copyValues)
    {
        T* frame = T::create();
        if (frame) {
            copyValues(frame);
            static_cast<Frame*>(frame)->cloneProperty(this);
        }
        return frame;
    }

    unsigned int m_frameIndex = 0;
    bool m_tween = true;
    bool m_enterWhenPassed = false;
    int m_tweenType = 0;
    std::vector<float> m_easingParams;
    Timeline* m_timeline = nullptr;
    gx::Node* m_node = nullptr;
};

class VisibleFrame : public Frame
{
public:
    static VisibleFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const { return m_visible; }

protected:
    bool m_visible = true;
};

class TextureFrame : public Frame
{
public:
    static TextureFrame* create();
    /** Also keeps the node as a sprite (null when it is none). */
    void setNode(gx::Node* node) override;
    /** A sprite frame of that name, else an image file; the sprite's blending is kept either way. */
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setTextureName(const std::string& textureName) { m_textureName = textureName; }
    const std::string& getTextureName() const { return m_textureName; }

protected:
    gx::Sprite* m_sprite = nullptr;
    std::string m_textureName;
};

class RotationFrame : public Frame
{
public:
    static RotationFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setRotation(float rotation) { m_rotation = rotation; }
    float getRotation() const { return m_rotation; }

protected:
    void onApply(float percent) override;
    float m_rotation = 0.0f;
    float m_betweenRotation = 0.0f;
};

class SkewFrame : public Frame
{
public:
    static SkewFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setSkewX(float skewX) { m_skewX = skewX; }
    float getSkewX() const { return m_skewX; }
    void setSkewY(float skewY) { m_skewY = skewY; }
    float getSkewY() const { return m_skewY; }

protected:
    void onApply(float percent) override;
    /** Records the deltas towards next when tweening. */
    void recordDeltas(Frame* nextFrame);
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    float m_betweenSkewX = 0.0f;
    float m_betweenSkewY = 0.0f;
};

class RotationSkewFrame : public SkewFrame
{
public:
    static RotationSkewFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

protected:
    void onApply(float percent) override;
};

class PositionFrame : public Frame
{
public:
    static PositionFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setPosition(const gx::Vec2& position) { m_position = position; }
    const gx::Vec2& getPosition() const { return m_position; }
    void setX(float x) { m_position.x = x; }
    float getX() const { return m_position.x; }
    void setY(float y) { m_position.y = y; }
    float getY() const { return m_position.y; }

protected:
    void onApply(float percent) override;
    gx::Vec2 m_position;
    float m_betweenX = 0.0f;
    float m_betweenY = 0.0f;
};

class ScaleFrame : public Frame
{
public:
    static ScaleFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setScale(float scale) { m_scaleX = m_scaleY = scale; }
    void setScaleX(float scaleX) { m_scaleX = scaleX; }
    float getScaleX() const { return m_scaleX; }
    void setScaleY(float scaleY) { m_scaleY = scaleY; }
    float getScaleY() const { return m_scaleY; }

protected:
    void onApply(float percent) override;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_betweenScaleX = 0.0f;
    float m_betweenScaleY = 0.0f;
};

class AnchorPointFrame : public Frame
{
public:
    static AnchorPointFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAnchorPoint(const gx::Vec2& point) { m_anchorPoint = point; }
    const gx::Vec2& getAnchorPoint() const { return m_anchorPoint; }

protected:
    void onApply(float percent) override;
    gx::Vec2 m_anchorPoint{0.5f, 0.5f};
    gx::Vec2 m_betweenAnchorPoint;
};

// Held as an int: files and scripts hand any number to the setter, which keeps only these.
enum InnerActionType : int
{
    LoopAction = 0,
    NoLoopAction = 1,
    SingleFrame = 2,
};

/** Drives the timeline action that runs on the frame's own node (found by the node's tag). */
class InnerActionFrame : public Frame
{
public:
    /** The animation name that stands for the whole inner animation. */
    static const std::string AnimationAllName;

    static InnerActionFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;

    /** A type that is none of the three (from a file or a script) is refused with a log line: the type stays. */
    void setInnerActionType(InnerActionType type);
    InnerActionType getInnerActionType() const { return m_innerActionType; }
    void setEnterWithName(bool isEnterWithName) { m_enterWithName = isEnterWithName; }
    /** Stored only while enter with name is on. */
    void setAnimationName(const std::string& animationName);
    void setSingleFrameIndex(int frameIndex) { m_singleFrameIndex = frameIndex; }
    int getSingleFrameIndex() const { return m_singleFrameIndex; }
    /** Stored only while enter with name is off. */
    void setStartFrameIndex(int frameIndex);
    int getStartFrameIndex() const { return m_startFrameIndex; }
    /** Stored only while enter with name is off. */
    void setEndFrameIndex(int frameIndex);
    int getEndFrameIndex() const { return m_endFrameIndex; }

protected:
    InnerActionType m_innerActionType = SingleFrame;
    int m_startFrameIndex = 0;
    int m_endFrameIndex = 0;
    int m_singleFrameIndex = 0;
    std::string m_animationName;
    bool m_enterWithName = false;
};

class ColorFrame : public Frame
{
public:
    static ColorFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setColor(const gx::Color3B& color) { m_color = color; }
    const gx::Color3B& getColor() const { return m_color; }

protected:
    void onApply(float percent) override;
    gx::Color3B m_color{255, 255, 255};
    int32_t m_betweenRed = 0;
    int32_t m_betweenGreen = 0;
    int32_t m_betweenBlue = 0;
};

class AlphaFrame : public Frame
{
public:
    static AlphaFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setAlpha(uint8_t alpha) { m_alpha = alpha; }
    uint8_t getAlpha() const { return m_alpha; }

protected:
    void onApply(float percent) override;
    uint8_t m_alpha = 255;
    int32_t m_betweenAlpha = 0;
};

/** Emits its event when the play passes it inside the played range; entered even when a step jumps over it. */
class EventFrame : public Frame
{
public:
    static EventFrame* create();
    void init();
    /** Also records the action of the frame's timeline. */
    void setNode(gx::Node* node) override;
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setEvent(const std::string& event) { m_event = event; }
    const std::string& getEvent() const { return m_event; }

protected:
    std::string m_event;
    ActionTimeline* m_action = nullptr;
};

class ZOrderFrame : public Frame
{
public:
    static ZOrderFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setZOrder(int zorder) { m_zorder = zorder; }
    int getZOrder() const { return m_zorder; }

protected:
    int m_zorder = 0;
};

class BlendFuncFrame : public Frame
{
public:
    static BlendFuncFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setBlendFunc(const gx::BlendFunc& blendFunc) { m_blendFunc = blendFunc; }
    const gx::BlendFunc& getBlendFunc() const { return m_blendFunc; }

protected:
    gx::BlendFunc m_blendFunc{gx::detail::kGlOne, gx::detail::kGlOneMinusSrcAlpha};
};

/** Starts or stops the node (or its "playable_extension" component) when the node is playable. */
class PlayableFrame : public Frame
{
public:
    static const std::string START_ACT;
    static const std::string STOP_ACT;
    static const std::string PLAYABLE_EXTENTION;

    static PlayableFrame* create();
    void onEnter(Frame* nextFrame, int currentFrameIndex) override;
    Frame* clone() override;
    void setPlayableAct(const std::string& playableAct) { m_playableAct = playableAct; }
    const std::string& getPlayableAct() const { return m_playableAct; }

protected:
    std::string m_playableAct;
};

} // namespace studio::timeline
