#pragma once
// studio::ActionFrame and its five kinds: key frames of the older studio UI actions, each turned into an eased
// engine action.

#include "gx/base/color.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"

#include <vector>

namespace gx {
class ActionInterval;
} // namespace gx

namespace studio {

enum ActionFrameType
{
    kKeyframeMove = 0,
    kKeyframeScale,
    kKeyframeRotate,
    kKeyframeTint,
    kKeyframeFade,
    kKeyframeMax
};

/** The easing kinds of a frame; -1 is a cubic Bézier curve from the easing parameters. */
enum EasingType
{
    kCustomEasing = -1,
    kLinear,
    kSineEaseIn, kSineEaseOut, kSineEaseInOut,
    kQuadEaseIn, kQuadEaseOut, kQuadEaseInOut,
    kCubicEaseIn, kCubicEaseOut, kCubicEaseInOut,
    kQuartEaseIn, kQuartEaseOut, kQuartEaseInOut,
    kQuintEaseIn, kQuintEaseOut, kQuintEaseInOut,
    kExpoEaseIn, kExpoEaseOut, kExpoEaseInOut,
    kCircEaseIn, kCircEaseOut, kCircEaseInOut,
    kElasticEaseIn, kElasticEaseOut, kElasticEaseInOut,
    kBackEaseIn, kBackEaseOut, kBackEaseInOut,
    kBounceEaseIn, kBounceEaseOut, kBounceEaseInOut,
    kTweenEasingMax
};

/** A key frame: the frame index at which its value is reached and how the way there is eased. */
class ActionFrame : public gx::Ref
{
public:
    ActionFrame() = default;
    ~ActionFrame() override = default;

    void setFrameIndex(int index) { m_frameIndex = index; }
    int getFrameIndex() const { return m_frameIndex; }
    /** Kept for scripts; the actions do not use it. */
    void setFrameTime(float time) { m_frameTime = time; }
    float getFrameTime() const { return m_frameTime; }
    void setFrameType(int type) { m_frameType = type; }
    int getFrameType() const { return m_frameType; }
    void setEasingType(int type) { m_easingType = type; }
    int getEasingType() const { return m_easingType; }
    const std::vector<float>& getEasingParameters() const { return m_easingParameters; }

    /** The action that reaches this frame's value over duration (autoreleased), or null; logs for a plain frame. */
    virtual gx::ActionInterval* getAction(float duration);
    /** The same, from the source frame's value; only rotation frames use the source. */
    virtual gx::ActionInterval* getAction(float duration, ActionFrame* srcFrame);
    /** Replaces the easing parameters. */
    virtual void setEasingParameter(const std::vector<float>& parameters);

protected:
    /** The action wrapped in this frame's easing; null stays null, an unknown kind leaves it bare. */
    virtual gx::ActionInterval* getEasingAction(gx::ActionInterval* action);

    int m_frameType = kKeyframeMove;
    int m_frameIndex = 0;
    float m_frameTime = 0.0f;
    int m_easingType = kLinear;
    std::vector<float> m_easingParameters;
};

class ActionMoveFrame : public ActionFrame
{
public:
    ActionMoveFrame();
    void setPosition(const gx::Vec2& position) { m_position = position; }
    gx::Vec2 getPosition() const { return m_position; }
    /** MoveTo the position. */
    gx::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    gx::Vec2 m_position;
};

class ActionScaleFrame : public ActionFrame
{
public:
    ActionScaleFrame();
    void setScaleX(float scale) { m_scaleX = scale; }
    float getScaleX() const { return m_scaleX; }
    void setScaleY(float scale) { m_scaleY = scale; }
    float getScaleY() const { return m_scaleY; }
    /** ScaleTo the two scales. */
    gx::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
};

class ActionRotationFrame : public ActionFrame
{
public:
    ActionRotationFrame();
    void setRotation(float rotation) { m_rotation = rotation; }
    float getRotation() const { return m_rotation; }
    /** RotateTo the angle. */
    gx::ActionInterval* getAction(float duration) override;
    /** RotateBy the difference from a source rotation frame; RotateTo without one. */
    gx::ActionInterval* getAction(float duration, ActionFrame* srcFrame) override;

protected:
    float m_rotation = 0.0f;
};

class ActionFadeFrame : public ActionFrame
{
public:
    ActionFadeFrame();
    void setOpacity(int opacity) { m_opacity = static_cast<float>(opacity); }
    int getOpacity() const { return static_cast<int>(m_opacity); }
    /** FadeTo the opacity, held to 0..255. */
    gx::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    float m_opacity = 255.0f;
};

class ActionTintFrame : public ActionFrame
{
public:
    ActionTintFrame();
    void setColor(const gx::Color3B& color) { m_color = color; }
    gx::Color3B getColor() const { return m_color; }
    /** TintTo the colour. */
    gx::ActionInterval* getAction(float duration) override;
    using ActionFrame::getAction;

protected:
    gx::Color3B m_color = gx::Color3B::WHITE;
};

} // namespace studio
