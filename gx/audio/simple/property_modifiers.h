#pragma once
// Helpers around the simple audio engine: a group that passes mute and enabled switches on to its targets, easing
// curves, and modifiers that drive one property of a sound source, the sound engine or a long audio source along such
// a curve, one step per call of modify (the caller keeps the clock).

#include "gx/audio/simple/sound_engine.h"

#include <vector>

namespace gx::simple_audio {

class LongAudioSource;

class AudioInterruptTargetGroup : public AudioInterruptProtocol
{
public:
    AudioInterruptTargetGroup();
    /** Gives the target the group's mute and enabled values, then adds it (not owned). */
    void addAudioInterruptTarget(AudioInterruptProtocol* target);
    void removeAudioInterruptTarget(AudioInterruptProtocol* target);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<AudioInterruptProtocol*> _children;
};

enum InterpolationType : int
{
    kInterpolationLinear = 0,
    kInterpolationSmooth = 1,
    kInterpolationExponential = 2,
};

class FloatInterpolator
{
public:
    FloatInterpolator(int type, float startValue, float endValue);
    /** t from 0 to 1; from 1 on (and NaN) the end value; an unknown type gives 0 below 1. */
    float interpolate(float t) const;
    float start() const { return _start; }
    void setStart(float start) { _start = start; }
    float end() const { return _end; }
    void setEnd(float end) { _end = end; }
    int interpolationType() const { return _type; }
    void setInterpolationType(int type) { _type = type; }

private:
    float _start;
    float _end;
    int _type;
};

/** Drives nothing by itself: the subclasses name the property. */
class PropertyModifier
{
public:
    PropertyModifier(int interpolationType, float startValue, float endValue);
    virtual ~PropertyModifier() = default;

    /** Below 1: the interpolated value; from 1 on: the end value, and the target stops when asked to. */
    void modify(float t);
    float startValue() const { return _startValue; }
    void setStartValue(float value);
    float endValue() const { return _endValue; }
    void setEndValue(float value);
    int interpolationType() const { return _interpolator.interpolationType(); }
    void setInterpolationType(int type) { _interpolator.setInterpolationType(type); }
    bool stopTargetWhenComplete() const { return _stopTargetWhenComplete; }
    void setStopTargetWhenComplete(bool stop) { _stopTargetWhenComplete = stop; }

protected:
    virtual void setTargetProperty(float) {}
    virtual float getTargetProperty() { return 0.0f; }
    virtual void stopTarget() {}

private:
    FloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

/** A modifier on one target, which must outlive it. */
template <typename Target>
class TargetModifier : public PropertyModifier
{
public:
    TargetModifier(Target* target, int interpolationType, float startValue, float endValue)
        : PropertyModifier(interpolationType, startValue, endValue), _target(target)
    {
    }
    Target* target() const { return _target; }

protected:
    Target* _target;
};

class SoundSourceFader : public TargetModifier<SoundSource>
{
public:
    using TargetModifier::TargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setGain(value); }
    float getTargetProperty() override { return _target->gain(); }
    void stopTarget() override { _target->stop(); }
};

class SoundSourcePanner : public TargetModifier<SoundSource>
{
public:
    using TargetModifier::TargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setPan(value); }
    float getTargetProperty() override { return _target->pan(); }
    void stopTarget() override { _target->stop(); }
};

class SoundSourcePitchBender : public TargetModifier<SoundSource>
{
public:
    using TargetModifier::TargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setPitch(value); }
    float getTargetProperty() override { return _target->pitch(); }
    void stopTarget() override { _target->stop(); }
};

class SoundEngineFader : public TargetModifier<SoundEngine>
{
public:
    using TargetModifier::TargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setMasterGain(value); }
    float getTargetProperty() override { return _target->masterGain(); }
    void stopTarget() override { _target->stopAllSounds(); }
};

class LongAudioSourceFader : public TargetModifier<LongAudioSource>
{
public:
    using TargetModifier::TargetModifier;

protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

} // namespace gx::simple_audio
