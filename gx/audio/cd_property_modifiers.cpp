/*
 * Switches for mute and enabled travel from a group to its targets, and since a group is itself
 * such a target, groups can nest. The modifiers turn a progress value into a property value:
 * modify asks the interpolator for the eased number and hands it to the subclass's
 * setTargetProperty.
 */
#include "gx/audio/cd_property_modifiers.h"

#include "gx/audio/cd_audio_manager.h"

#include <algorithm>
#include <cmath>

namespace gx::cd {

CDAudioInterruptTargetGroup::CDAudioInterruptTargetGroup()
{
    _children.reserve(32);
}

void CDAudioInterruptTargetGroup::addAudioInterruptTarget(CDAudioInterruptProtocol* target)
{
    // The setters below return early on an unchanged value, so a target added without this sync
    // would keep its own state until the group next changes.
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(target);
}

void CDAudioInterruptTargetGroup::removeAudioInterruptTarget(CDAudioInterruptProtocol* target)
{
    _children.erase(std::remove(_children.begin(), _children.end(), target), _children.end());
}

void CDAudioInterruptTargetGroup::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    for (CDAudioInterruptProtocol* child : _children)
        child->setMute(mute);
}

void CDAudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    for (CDAudioInterruptProtocol* child : _children)
        child->setEnabled(enabled);
}

CDFloatInterpolator::CDFloatInterpolator(int type, float startValue, float endValue)
    : _start(startValue), _end(endValue), _type(type)
{
}

float CDFloatInterpolator::interpolate(float t) const
{
    // Written as a negation because NaN fails every comparison and so lands on the end value.
    if (!(t < 1.0f))
        return _end;
    switch (_type) {
    case kCDInterpolationLinear:
        return _start + (_end - _start) * t;
    case kCDInterpolationSmooth: {
        const double td = t;
        // At t = 0.25 this gives 2.5 * 0.0625 = 0.15625, so a run from 0 to 8 stands at 1.25.
        const auto s = static_cast<float>((3.0 - 2.0 * td) * td * td);
        return _start + (_end - _start) * s;
    }
    case kCDInterpolationExponential:
        if (_end > _start) {
            // At t = 0 the formula would give about -0.00002, just under the start, hence the
            // special case. At 0.5 it gives 0.03025.
            const float e = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            return _start + e * (_end - _start);
        }
        // Falling values drop quickly at first: from 1 to 0, t = 0.5 already gives 0.03125.
        return _start + (1.0f - std::pow(2.0f, -10.0f * t)) * (_end - _start);
    default:
        return 0.0f;
    }
}

CDPropertyModifier::CDPropertyModifier(int interpolationType, float startValue, float endValue)
    : _interpolator(interpolationType, startValue, endValue), _startValue(startValue), _endValue(endValue)
{
}

void CDPropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    setTargetProperty(_endValue);
    if (_stopTargetWhenComplete)
        stopTarget();
}

void CDPropertyModifier::setStartValue(float value)
{
    _startValue = value;
    _interpolator.setStart(value);
}

void CDPropertyModifier::setEndValue(float value)
{
    // The end value is held twice, for modify and for the interpolator, and both must change
    // together.
    _endValue = value;
    _interpolator.setEnd(value);
}

void CDLongAudioSourceFader::setTargetProperty(float value)
{
    _target->setVolume(value);
}

float CDLongAudioSourceFader::getTargetProperty()
{
    return _target->volume();
}

void CDLongAudioSourceFader::stopTarget()
{
    _target->pause();
}

} // namespace gx::cd
