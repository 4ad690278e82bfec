/*
 * Passes mute and enabled switches on to a group of targets, and moves a property along an easing
 * curve. The caller gives modify a position t; the interpolator turns it into a value, and the
 * subclass hook writes that value to the target. From 1 on, the end value is written and the
 * target may be stopped.
 */
#include "gx/audio/simple/property_modifiers.h"

#include "gx/audio/simple/audio_manager.h"

#include <algorithm>
#include <cmath>

namespace gx::simple_audio {

AudioInterruptTargetGroup::AudioInterruptTargetGroup()
{
    _children.reserve(32);
}

void AudioInterruptTargetGroup::addAudioInterruptTarget(AudioInterruptProtocol* target)
{
    // The setters below skip unchanged values, so a late joiner must be brought into step here.
    target->setMute(_mute);
    target->setEnabled(_enabled);
    _children.push_back(target);
}

void AudioInterruptTargetGroup::removeAudioInterruptTarget(AudioInterruptProtocol* target)
{
    // Removes every entry of a target that was added more than once.
    _children.erase(std::remove(_children.begin(), _children.end(), target), _children.end());
}

void AudioInterruptTargetGroup::setMute(bool mute)
{
    if (mute == _mute)
        return;
    _mute = mute;
    for (AudioInterruptProtocol* child : _children)
        child->setMute(mute);
}

void AudioInterruptTargetGroup::setEnabled(bool enabled)
{
    if (enabled == _enabled)
        return;
    _enabled = enabled;
    for (AudioInterruptProtocol* child : _children)
        child->setEnabled(enabled);
}

FloatInterpolator::FloatInterpolator(int type, float startValue, float endValue)
    : _start(startValue), _end(endValue), _type(type)
{
}

float FloatInterpolator::interpolate(float t) const
{
    // Written as a negation so that NaN also ends here.
    if (!(t < 1.0f))
        return _end;
    switch (_type) {
    case kInterpolationLinear:
        return _start + (_end - _start) * t;
    case kInterpolationSmooth: {
        const double td = t;
        // Eases in and out: t = 0.25 gives 2.5 * 0.0625 = 0.15625 of the way, t = 0.5 gives half.
        const auto s = static_cast<float>((3.0 - 2.0 * td) * td * td);
        return _start + (_end - _start) * s;
    }
    case kInterpolationExponential:
        if (_end > _start) {
            // At t = 0 the formula would give about -0.00002, just below the start, hence the
            // special case. At t = 0.5 it gives about 0.030.
            const float e = t == 0.0f ? 0.0f : std::pow(2.0f, 10.0f * (t - 1.0f)) - 0.001f;
            return _start + e * (_end - _start);
        }
        // A falling value drops fast first: t = 0.5 has already covered 1 - 1/32, about 0.97 of
        // the way.
        return _start + (1.0f - std::pow(2.0f, -10.0f * t)) * (_end - _start);
    default:
        return 0.0f;
    }
}

PropertyModifier::PropertyModifier(int interpolationType, float startValue, float endValue)
    : _interpolator(interpolationType, startValue, endValue), _startValue(startValue), _endValue(endValue)
{
}

void PropertyModifier::modify(float t)
{
    if (t < 1.0f) {
        setTargetProperty(_interpolator.interpolate(t));
        return;
    }
    // Runs again on every further call with t from 1 on, including the stop.
    setTargetProperty(_endValue);
    if (_stopTargetWhenComplete)
        stopTarget();
}

void PropertyModifier::setStartValue(float value)
{
    _startValue = value;
    // The value is held twice, here and in the interpolator, and both must change together.
    _interpolator.setStart(value);
}

void PropertyModifier::setEndValue(float value)
{
    _endValue = value;
    _interpolator.setEnd(value);
}

void LongAudioSourceFader::setTargetProperty(float value)
{
    _target->setVolume(value);
}

float LongAudioSourceFader::getTargetProperty()
{
    return _target->volume();
}

void LongAudioSourceFader::stopTarget()
{
    _target->pause();
}

} // namespace gx::simple_audio
