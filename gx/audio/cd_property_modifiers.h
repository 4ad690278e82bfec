#pragma once
// Helpers around the simple audio engine: a group that passes mute and enabled switches on to its targets, easing
// curves, and modifiers that drive one property of a sound source, the sound engine or a long audio source along such
// a curve, one step per call of modify (the caller keeps the clock).

#include "gx/audio/cd_sound_engine.h"

#include <vector>

namespace gx::cd {

class CDLongAudioSource;

class CDAudioInterruptTargetGroup : public CDAudioInterruptProtocol
{
public:
    CDAudioInterruptTargetGroup();
    /** Gives the target the group's mute and enabled values, then adds it (not owned). */
    void addAudioInterruptTarget(CDAudioInterruptProtocol* target);
    void removeAudioInterruptTarget(CDAudioInterruptProtocol* target);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    bool _mute = false;
    bool _enabled = true;
    std::vector<CDAudioInterruptProtocol*> _children;
};

enum CDInterpolationType : int
{
    kCDInterpolationLinear = 0,
    kCDInterpolationSmooth = 1,
    kCDInterpolationExponential = 2,
};

class CDFloatInterpolator
{
public:
    CDFloatInterpolator(int type, float startValue, float endValue);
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
class CDPropertyModifier
{
public:
    CDPropertyModifier(int interpolationType, float startValue, float endValue);
    virtual ~CDPropertyModifier() = default;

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
    CDFloatInterpolator _interpolator;
    float _startValue;
    float _endValue;
    bool _stopTargetWhenComplete = false;
};

/** A modifier on one target, which must outlive it. */
template <typename Target>
class CDTargetModifier : public CDPropertyModifier
{
public:
    CDTargetModifier(Target* target, int interpolationType, float startValue, float endValue)
        : CDPropertyModifier(interpolationType, startValue, endValue), _target(target)
    {
    }
    Target* target() const { return _target; }

protected:
    Target* _target;
};

class CDSoundSourceFader : public CDTargetModifier<CDSoundSource>
{
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setGain(value); }
    float getTargetProperty() override { return _target->gain(); }
    void stopTarget() override { _target->stop(); }
};

class CDSoundSourcePanner : public CDTargetModifier<CDSoundSource>
{
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setPan(value); }
    float getTargetProperty() override { return _target->pan(); }
    void stopTarget() override { _target->stop(); }
};

class CDSoundSourcePitchBender : public CDTargetModifier<CDSoundSource>
{
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setPitch(value); }
    float getTargetProperty() override { return _target->pitch(); }
    void stopTarget() override { _target->stop(); }
};

class CDSoundEngineFader : public CDTargetModifier<CDSoundEngine>
{
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void setTargetProperty(float value) override { _target->setMasterGain(value); }
    float getTargetProperty() override { return _target->masterGain(); }
    void stopTarget() override { _target->stopAllSounds(); }
};

class CDLongAudioSourceFader : public CDTargetModifier<CDLongAudioSource>
{
public:
    using CDTargetModifier::CDTargetModifier;

protected:
    void setTargetProperty(float value) override;
    float getTargetProperty() override;
    void stopTarget() override;
};

} // namespace gx::cd
