#include "gx/studio/timeline/timeline_frame.h"

#include "gx/actions/tween_function.h"
#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/timeline/node_timeline.h"
#include "gx/base/log.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/blend_protocol.h"
#include "gx/scene/component.h"
#include "gx/scene/node.h"
#include "gx/scene/playable_protocol.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"

#include <new>

namespace studio::timeline {

namespace {

template <typename T>
T* createFrame()
{
    T* frame = new (std::nothrow) T();
    if (frame)
        frame->autorelease();
    return frame;
}

// Float to byte the way the files expect: toward zero, then the low 8 bits.
uint8_t narrowToByte(float value)
{
    return static_cast<uint8_t>(static_cast<int32_t>(value));
}

// The next frame as the same kind; another kind (only a script can make one) tweens towards nothing.
template <typename T>
const T* sameKind(Frame* next)
{
    return dynamic_cast<const T*>(next);
}

} // namespace

// ---- Frame

Frame::~Frame()
{
    gx::detail::releaseAndClear(m_node);
}

void Frame::setNode(gx::Node* node)
{
    gx::detail::setRetained(m_node, node);
}

void Frame::apply(float percent)
{
    if (!m_tween)
        return;
    if (m_tweenType != 0 && m_tweenType != 10000)
        percent = tweenPercent(percent);
    onApply(percent);
}

float Frame::tweenPercent(float percent)
{
    return gx::tweenfunc::tweenTo(percent, m_tweenType, m_easingParams.data(),
                                  static_cast<int>(m_easingParams.size()));
}

void Frame::emitEvent()
{
    if (m_timeline && m_timeline->getActionTimeline())
        m_timeline->getActionTimeline()->emitFrameEvent(this);
}

void Frame::cloneProperty(Frame* source)
{
    m_frameIndex = source->m_frameIndex;
    m_tween = source->m_tween;
    m_tweenType = source->m_tweenType;
    m_easingParams = source->m_easingParams;
}

// ---- VisibleFrame

VisibleFrame* VisibleFrame::create()
{
    return createFrame<VisibleFrame>();
}

void VisibleFrame::onEnter(Frame*, int)
{
    if (m_node)
        m_node->setVisible(m_visible);
}

Frame* VisibleFrame::clone()
{
    return cloneAs<VisibleFrame>([this](VisibleFrame* frame) {
        frame->setVisible(m_visible);
    });
}

// ---- TextureFrame

TextureFrame* TextureFrame::create()
{
    return createFrame<TextureFrame>();
}

void TextureFrame::setNode(gx::Node* node)
{
    Frame::setNode(node);
    m_sprite = dynamic_cast<gx::Sprite*>(node);
}

void TextureFrame::onEnter(Frame*, int)
{
    if (!m_sprite)
        return;
    // Changing the image never changes how the sprite blends.
    const gx::BlendFunc blend = m_sprite->getBlendFunc();
    if (gx::SpriteFrame* spriteFrame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(m_textureName))
        m_sprite->setSpriteFrame(spriteFrame);
    else
        m_sprite->setTexture(m_textureName);
    if (m_sprite->getBlendFunc() != blend)
        m_sprite->setBlendFunc(blend);
}

Frame* TextureFrame::clone()
{
    return cloneAs<TextureFrame>([this](TextureFrame* frame) {
        frame->setTextureName(m_textureName);
    });
}

// ---- RotationFrame

RotationFrame* RotationFrame::create()
{
    return createFrame<RotationFrame>();
}

void RotationFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    m_node->setRotation(m_rotation);
    if (m_tween) {
        const auto* next = sameKind<RotationFrame>(nextFrame);
        m_betweenRotation = next ? next->m_rotation - m_rotation : 0.0f;
    }
}

void RotationFrame::onApply(float percent)
{
    if (m_node && m_betweenRotation != 0.0f)
        m_node->setRotation(m_rotation + m_betweenRotation * percent);
}

Frame* RotationFrame::clone()
{
    return cloneAs<RotationFrame>([this](RotationFrame* frame) {
        frame->setRotation(m_rotation);
    });
}

// ---- SkewFrame and RotationSkewFrame

SkewFrame* SkewFrame::create()
{
    return createFrame<SkewFrame>();
}

void SkewFrame::recordDeltas(Frame* nextFrame)
{
    if (!m_tween)
        return;
    const auto* next = sameKind<SkewFrame>(nextFrame);
    m_betweenSkewX = next ? next->m_skewX - m_skewX : 0.0f;
    m_betweenSkewY = next ? next->m_skewY - m_skewY : 0.0f;
}

void SkewFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    m_node->setSkewX(m_skewX);
    m_node->setSkewY(m_skewY);
    recordDeltas(nextFrame);
}

void SkewFrame::onApply(float percent)
{
    if (m_node && (m_betweenSkewX != 0.0f || m_betweenSkewY != 0.0f)) {
        m_node->setSkewX(m_skewX + percent * m_betweenSkewX);
        m_node->setSkewY(m_skewY + percent * m_betweenSkewY);
    }
}

Frame* SkewFrame::clone()
{
    return cloneAs<SkewFrame>([this](SkewFrame* frame) {
        frame->setSkewX(m_skewX);
        frame->setSkewY(m_skewY);
    });
}

RotationSkewFrame* RotationSkewFrame::create()
{
    return createFrame<RotationSkewFrame>();
}

void RotationSkewFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    m_node->setRotationSkewX(m_skewX);
    m_node->setRotationSkewY(m_skewY);
    recordDeltas(nextFrame);
}

void RotationSkewFrame::onApply(float percent)
{
    if (m_node && (m_betweenSkewX != 0.0f || m_betweenSkewY != 0.0f)) {
        m_node->setRotationSkewX(m_skewX + percent * m_betweenSkewX);
        m_node->setRotationSkewY(m_skewY + percent * m_betweenSkewY);
    }
}

Frame* RotationSkewFrame::clone()
{
    return cloneAs<RotationSkewFrame>([this](RotationSkewFrame* frame) {
        frame->setSkewX(m_skewX);
        frame->setSkewY(m_skewY);
    });
}

// ---- PositionFrame

PositionFrame* PositionFrame::create()
{
    return createFrame<PositionFrame>();
}

void PositionFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    m_node->setPosition(m_position);
    if (m_tween) {
        const auto* next = sameKind<PositionFrame>(nextFrame);
        m_betweenX = next ? next->m_position.x - m_position.x : 0.0f;
        m_betweenY = next ? next->m_position.y - m_position.y : 0.0f;
    }
}

void PositionFrame::onApply(float percent)
{
    if (m_node && (m_betweenX != 0.0f || m_betweenY != 0.0f))
        m_node->setPosition(gx::Vec2(m_position.x + m_betweenX * percent, m_position.y + m_betweenY * percent));
}

Frame* PositionFrame::clone()
{
    return cloneAs<PositionFrame>([this](PositionFrame* frame) {
        frame->setPosition(m_position);
    });
}

// ---- ScaleFrame

ScaleFrame* ScaleFrame::create()
{
    return createFrame<ScaleFrame>();
}

void ScaleFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    m_node->setScaleX(m_scaleX);
    m_node->setScaleY(m_scaleY);
    if (m_tween) {
        const auto* next = sameKind<ScaleFrame>(nextFrame);
        m_betweenScaleX = next ? next->m_scaleX - m_scaleX : 0.0f;
        m_betweenScaleY = next ? next->m_scaleY - m_scaleY : 0.0f;
    }
}

void ScaleFrame::onApply(float percent)
{
    if (m_node && (m_betweenScaleX != 0.0f || m_betweenScaleY != 0.0f)) {
        m_node->setScaleX(m_scaleX + m_betweenScaleX * percent);
        m_node->setScaleY(m_scaleY + m_betweenScaleY * percent);
    }
}

Frame* ScaleFrame::clone()
{
    return cloneAs<ScaleFrame>([this](ScaleFrame* frame) {
        frame->setScaleX(m_scaleX);
        frame->setScaleY(m_scaleY);
    });
}

// ---- AnchorPointFrame

AnchorPointFrame* AnchorPointFrame::create()
{
    return createFrame<AnchorPointFrame>();
}

void AnchorPointFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    if (m_tween) {
        const auto* next = sameKind<AnchorPointFrame>(nextFrame);
        m_betweenAnchorPoint = next ? next->m_anchorPoint - m_anchorPoint : gx::Vec2();
    }
    m_node->setAnchorPoint(m_anchorPoint);
}

void AnchorPointFrame::onApply(float percent)
{
    if (m_node && (m_betweenAnchorPoint.x != 0.0f || m_betweenAnchorPoint.y != 0.0f))
        m_node->setAnchorPoint(m_anchorPoint + m_betweenAnchorPoint * percent);
}

Frame* AnchorPointFrame::clone()
{
    return cloneAs<AnchorPointFrame>([this](AnchorPointFrame* frame) {
        frame->setAnchorPoint(m_anchorPoint);
    });
}

// ---- InnerActionFrame

const std::string InnerActionFrame::AnimationAllName = "-- ALL --";

InnerActionFrame* InnerActionFrame::create()
{
    return createFrame<InnerActionFrame>();
}

void InnerActionFrame::setAnimationName(const std::string& animationName)
{
    if (m_enterWithName)
        m_animationName = animationName;
}

void InnerActionFrame::setStartFrameIndex(int frameIndex)
{
    if (!m_enterWithName)
        m_startFrameIndex = frameIndex;
}

void InnerActionFrame::setInnerActionType(InnerActionType type)
{
    const int value = static_cast<int>(type);
    if (value != LoopAction && value != NoLoopAction && value != SingleFrame) {
        gx::log("InnerActionFrame: inner action type %d is not 0 (loop), 1 (no loop) or 2 (single frame); the type "
                "stays %d",
                value, static_cast<int>(m_innerActionType));
        return;
    }
    m_innerActionType = type;
}

void InnerActionFrame::setEndFrameIndex(int frameIndex)
{
    if (!m_enterWithName)
        m_endFrameIndex = frameIndex;
}

void InnerActionFrame::onEnter(Frame*, int)
{
    if (!m_node)
        return;
    auto* inner = dynamic_cast<ActionTimeline*>(m_node->getActionByTag(m_node->getTag()));
    if (!inner)
        return;
    if (m_innerActionType == SingleFrame) {
        inner->gotoFrameAndPause(m_singleFrameIndex);
        return;
    }
    int start = m_startFrameIndex;
    int end = m_endFrameIndex;
    if (m_enterWithName) {
        if (m_animationName == AnimationAllName) {
            start = 0;
            end = inner->getDuration();
        } else if (inner->IsAnimationInfoExists(m_animationName)) {
            const AnimationInfo& info = inner->getAnimationInfo(m_animationName);
            start = info.startIndex;
            end = info.endIndex;
        }
    }
    // The inner range is no longer than what is left of the outer action.
    const ActionTimeline* outer = m_timeline ? m_timeline->getActionTimeline() : nullptr;
    const int outerDuration = outer ? outer->getDuration() : 0;
    const long long odd = static_cast<long long>(start) + outerDuration - end - static_cast<long long>(m_frameIndex);
    if (odd < 0)
        end = static_cast<int>(end + odd);
    if (m_innerActionType == LoopAction)
        inner->gotoFrameAndPlay(start, end, true);
    else if (m_innerActionType == NoLoopAction)
        inner->gotoFrameAndPlay(start, end, false);
}

Frame* InnerActionFrame::clone()
{
    return cloneAs<InnerActionFrame>([this](InnerActionFrame* frame) {
        frame->setInnerActionType(m_innerActionType);
        frame->setSingleFrameIndex(m_singleFrameIndex);
        if (m_enterWithName) {
            frame->setEnterWithName(true);
            frame->setAnimationName(m_animationName);
        } else {
            frame->setStartFrameIndex(m_startFrameIndex);
            frame->setEndFrameIndex(m_endFrameIndex);
        }
    });
}

// ---- ColorFrame

ColorFrame* ColorFrame::create()
{
    return createFrame<ColorFrame>();
}

void ColorFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    m_node->setColor(m_color);
    if (m_tween) {
        const auto* next = sameKind<ColorFrame>(nextFrame);
        const gx::Color3B target = next ? next->m_color : m_color;
        m_betweenRed = int32_t(target.r) - int32_t(m_color.r);
        m_betweenGreen = int32_t(target.g) - int32_t(m_color.g);
        m_betweenBlue = int32_t(target.b) - int32_t(m_color.b);
    }
}

void ColorFrame::onApply(float percent)
{
    if (!m_node || (m_betweenRed == 0 && m_betweenGreen == 0 && m_betweenBlue == 0))
        return;
    gx::Color3B color;
    color.r = narrowToByte(float(m_betweenRed) * percent + float(m_color.r));
    color.g = narrowToByte(float(m_betweenGreen) * percent + float(m_color.g));
    color.b = narrowToByte(float(m_betweenBlue) * percent + float(m_color.b));
    m_node->setColor(color);
}

Frame* ColorFrame::clone()
{
    return cloneAs<ColorFrame>([this](ColorFrame* frame) {
        frame->setColor(m_color);
    });
}

// ---- AlphaFrame

AlphaFrame* AlphaFrame::create()
{
    return createFrame<AlphaFrame>();
}

void AlphaFrame::onEnter(Frame* nextFrame, int)
{
    if (!m_node)
        return;
    m_node->setOpacity(m_alpha);
    if (m_tween) {
        const auto* next = sameKind<AlphaFrame>(nextFrame);
        m_betweenAlpha = next ? int32_t(next->m_alpha) - int32_t(m_alpha) : 0;
    }
}

void AlphaFrame::onApply(float percent)
{
    if (m_node)
        m_node->setOpacity(narrowToByte(float(m_betweenAlpha) * percent + float(m_alpha)));
}

Frame* AlphaFrame::clone()
{
    return cloneAs<AlphaFrame>([this](AlphaFrame* frame) {
        frame->setAlpha(m_alpha);
    });
}

// ---- EventFrame

EventFrame* EventFrame::create()
{
    EventFrame* frame = createFrame<EventFrame>();
    if (frame)
        frame->init();
    return frame;
}

void EventFrame::init()
{
    m_enterWhenPassed = true;
}

void EventFrame::setNode(gx::Node* node)
{
    Frame::setNode(node);
    m_action = m_timeline ? m_timeline->getActionTimeline() : nullptr;
}

void EventFrame::onEnter(Frame*, int currentFrameIndex)
{
    // The recorded action counts only while it still owns the frame's timeline; otherwise it may be gone.
    if (!m_action || !m_timeline || m_timeline->getActionTimeline() != m_action)
        return;
    const long long index = m_frameIndex;
    if (index >= m_action->getStartFrame() && index <= m_action->getEndFrame() && index <= currentFrameIndex)
        emitEvent();
}

Frame* EventFrame::clone()
{
    return cloneAs<EventFrame>([this](EventFrame* frame) {
        frame->setEvent(m_event);
    });
}

// ---- ZOrderFrame

ZOrderFrame* ZOrderFrame::create()
{
    return createFrame<ZOrderFrame>();
}

void ZOrderFrame::onEnter(Frame*, int)
{
    if (m_node)
        m_node->setLocalZOrder(m_zorder);
}

Frame* ZOrderFrame::clone()
{
    return cloneAs<ZOrderFrame>([this](ZOrderFrame* frame) {
        frame->setZOrder(m_zorder);
    });
}

// ---- BlendFuncFrame

BlendFuncFrame* BlendFuncFrame::create()
{
    return createFrame<BlendFuncFrame>();
}

void BlendFuncFrame::onEnter(Frame*, int)
{
    if (auto* blending = dynamic_cast<gx::BlendProtocol*>(m_node))
        blending->setBlendFunc(m_blendFunc);
}

Frame* BlendFuncFrame::clone()
{
    return cloneAs<BlendFuncFrame>([this](BlendFuncFrame* frame) {
        frame->setBlendFunc(m_blendFunc);
    });
}

// ---- PlayableFrame

const std::string PlayableFrame::START_ACT = "start";
const std::string PlayableFrame::STOP_ACT = "stop";
const std::string PlayableFrame::PLAYABLE_EXTENTION = "playable_extension";

PlayableFrame* PlayableFrame::create()
{
    return createFrame<PlayableFrame>();
}

void PlayableFrame::onEnter(Frame*, int)
{
    if (!m_node)
        return;
    auto* playable = dynamic_cast<gx::PlayableProtocol*>(m_node);
    if (!playable)
        playable = dynamic_cast<gx::PlayableProtocol*>(m_node->getComponent(PLAYABLE_EXTENTION));
    if (!playable)
        return;
    if (m_playableAct == START_ACT)
        playable->start();
    else if (m_playableAct == STOP_ACT)
        playable->stop();
}

Frame* PlayableFrame::clone()
{
    return cloneAs<PlayableFrame>([this](PlayableFrame* frame) {
        frame->setPlayableAct(m_playableAct);
    });
}

} // namespace studio::timeline
