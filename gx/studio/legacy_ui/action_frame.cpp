#include "gx/studio/legacy_ui/action_frame.h"

#include "gx/actions/action_ease.h"
#include "gx/actions/property_actions.h"
#include "gx/base/log.h"

#include <algorithm>

namespace studio {

namespace {

using gx::ActionInterval;
using Wrap = ActionInterval* (*)(ActionInterval*);

template <class Ease>
ActionInterval* wrap(ActionInterval* action)
{
    return Ease::create(action);
}

template <class Ease>
ActionInterval* wrapElastic(ActionInterval* action)
{
    return Ease::create(action, 0.3f);
}

// Indexed by easing kind 1..30.
const Wrap kEases[] = {
    wrap<gx::EaseSineIn>, wrap<gx::EaseSineOut>, wrap<gx::EaseSineInOut>,
    wrap<gx::EaseQuadraticActionIn>, wrap<gx::EaseQuadraticActionOut>, wrap<gx::EaseQuadraticActionInOut>,
    wrap<gx::EaseCubicActionIn>, wrap<gx::EaseCubicActionOut>, wrap<gx::EaseCubicActionInOut>,
    wrap<gx::EaseQuarticActionIn>, wrap<gx::EaseQuarticActionOut>, wrap<gx::EaseQuarticActionInOut>,
    wrap<gx::EaseQuinticActionIn>, wrap<gx::EaseQuinticActionOut>, wrap<gx::EaseQuinticActionInOut>,
    wrap<gx::EaseExponentialIn>, wrap<gx::EaseExponentialOut>, wrap<gx::EaseExponentialInOut>,
    wrap<gx::EaseCircleActionIn>, wrap<gx::EaseCircleActionOut>, wrap<gx::EaseCircleActionInOut>,
    wrapElastic<gx::EaseElasticIn>, wrapElastic<gx::EaseElasticOut>, wrapElastic<gx::EaseElasticInOut>,
    wrap<gx::EaseBackIn>, wrap<gx::EaseBackOut>, wrap<gx::EaseBackInOut>,
    wrap<gx::EaseBounceIn>, wrap<gx::EaseBounceOut>, wrap<gx::EaseBounceInOut>,
};
static_assert(sizeof(kEases) / sizeof(kEases[0]) == kTweenEasingMax - 1, "one wrapper per easing kind");

} // namespace

// ---- ActionFrame

gx::ActionInterval* ActionFrame::getAction(float)
{
    gx::log("Need a definition of <getAction> for ActionFrame");
    return nullptr;
}

gx::ActionInterval* ActionFrame::getAction(float duration, ActionFrame*)
{
    return getAction(duration);
}

void ActionFrame::setEasingParameter(const std::vector<float>& parameters)
{
    m_easingParameters = parameters;
}

gx::ActionInterval* ActionFrame::getEasingAction(gx::ActionInterval* action)
{
    if (action == nullptr)
        return nullptr;
    if (m_easingType == kCustomEasing) {
        // A curve needs four control values; with fewer the action stays linear.
        if (m_easingParameters.size() < 4)
            return action;
        gx::EaseBezierAction* bezier = gx::EaseBezierAction::create(action);
        if (bezier != nullptr)
            bezier->setBezierParamer(m_easingParameters[0], m_easingParameters[1], m_easingParameters[2],
                                     m_easingParameters[3]);
        return bezier;
    }
    if (m_easingType <= kLinear || m_easingType >= kTweenEasingMax)
        return action;
    return kEases[m_easingType - 1](action);
}

// ---- The five kinds

ActionMoveFrame::ActionMoveFrame()
{
    m_frameType = kKeyframeMove;
}

gx::ActionInterval* ActionMoveFrame::getAction(float duration)
{
    return getEasingAction(gx::MoveTo::create(duration, m_position));
}

ActionScaleFrame::ActionScaleFrame()
{
    m_frameType = kKeyframeScale;
}

gx::ActionInterval* ActionScaleFrame::getAction(float duration)
{
    return getEasingAction(gx::ScaleTo::create(duration, m_scaleX, m_scaleY));
}

ActionRotationFrame::ActionRotationFrame()
{
    m_frameType = kKeyframeRotate;
}

gx::ActionInterval* ActionRotationFrame::getAction(float duration)
{
    return getEasingAction(gx::RotateTo::create(duration, m_rotation));
}

gx::ActionInterval* ActionRotationFrame::getAction(float duration, ActionFrame* srcFrame)
{
    auto* source = dynamic_cast<ActionRotationFrame*>(srcFrame);
    if (source == nullptr)
        return getAction(duration);
    return getEasingAction(gx::RotateBy::create(duration, m_rotation - source->m_rotation));
}

ActionFadeFrame::ActionFadeFrame()
{
    m_frameType = kKeyframeFade;
}

gx::ActionInterval* ActionFadeFrame::getAction(float duration)
{
    const int opacity = std::clamp(static_cast<int>(m_opacity), 0, 255);
    return getEasingAction(gx::FadeTo::create(duration, static_cast<uint8_t>(opacity)));
}

ActionTintFrame::ActionTintFrame()
{
    m_frameType = kKeyframeTint;
}

gx::ActionInterval* ActionTintFrame::getAction(float duration)
{
    return getEasingAction(gx::TintTo::create(duration, m_color.r, m_color.g, m_color.b));
}

} // namespace studio
