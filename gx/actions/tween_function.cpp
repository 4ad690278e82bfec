/*
 * Evaluates easing curves as pure functions that map a progress value, nominally 0 to 1, to an
 * eased one. tweenTo turns a numeric type into a call to one curve; its overload with a count
 * first decides whether the parameter list is long enough to read, then forwards to the other. The
 * in-out curves join two halves at time 0.5, where both give 0.5. Nothing is stored between calls,
 * so they can come in any order.
 */
#include "gx/actions/tween_function.h"

#include <cmath>
#include <cstdint>

namespace gx::tweenfunc {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Sets how far the back curves overshoot: backEaseIn dips to about −0.1 near time 0.42.
constexpr float kBack = 1.70158f;
// kBack times 1.525, which keeps the overshoot near 0.1 although each half is scaled to half
// height.
constexpr float kBackInOut = 2.5949094f;
// 2.75 squared, so the first bounce parabola reaches exactly 1 at time 1 / 2.75.
constexpr float kBounce = 7.5625f;
constexpr float kDefaultPeriod = 0.3f;
constexpr float kInOutPeriodForZero = 0.45f;

inline float pow2(float x)
{
    return std::exp2(x);
}

} // namespace

float tweenTo(float time, int type, const float* params, int count)
{
    // The curves read a fixed count: 8 for the custom Bezier, the period for the elastic ones.
    const bool enough = (type == -1 && count >= 8) || (type >= 22 && type <= 24 && count >= 1);
    // Null selects the fallbacks: type −1 with 7 values becomes linear, and type 22 with none uses
    // period 0.3. Other types lose their list too, which changes nothing because their curves take
    // no parameters.
    return tweenTo(time, type, enough ? params : nullptr);
}

// No length is known here, so a non-null list must already be long enough for the type.
float tweenTo(float time, int type, const float* params)
{
    // One range test: anything below −1 or above 30 wraps past 31 as unsigned.
    if (static_cast<uint32_t>(type) + 1u > 31u)
        return sineEaseInOut(time);
    switch (type) {
    case -1:
        return customBezierEase(time, params);
    case 0:
        return time;
    case 1:
        return sineEaseIn(time);
    case 2:
        return sineEaseOut(time);
    case 3:
        return sineEaseInOut(time);
    case 4:
        return quadEaseIn(time);
    case 5:
        return quadEaseOut(time);
    case 6:
        return quadEaseInOut(time);
    case 7:
        return cubicEaseIn(time);
    case 8:
        return cubicEaseOut(time);
    case 9:
        return cubicEaseInOut(time);
    case 10:
        return quartEaseIn(time);
    case 11:
        return quartEaseOut(time);
    case 12:
        return quartEaseInOut(time);
    case 13:
        return quintEaseIn(time);
    case 14:
        return quintEaseOut(time);
    case 15:
        return quintEaseInOut(time);
    case 16:
        return expoEaseIn(time);
    case 17:
        return expoEaseOut(time);
    case 18:
        return expoEaseInOut(time);
    case 19:
        return circEaseIn(time);
    case 20:
        return circEaseOut(time);
    case 21:
        return circEaseInOut(time);
    case 22:
        return elasticEaseIn(time, params ? params[0] : kDefaultPeriod);
    case 23:
        return elasticEaseOut(time, params ? params[0] : kDefaultPeriod);
    case 24:
        return elasticEaseInOut(time, params ? params[0] : kDefaultPeriod);
    case 25:
        return backEaseIn(time);
    case 26:
        return backEaseOut(time);
    case 27:
        return backEaseInOut(time);
    case 28:
        return bounceEaseIn(time);
    case 29:
        return bounceEaseOut(time);
    // Only type 30 gets here, since the range test has already sent the other unlisted types to
    // the sine curve.
    default:
        return bounceEaseInOut(time);
    }
}

float linear(float time)
{
    return time;
}

float sineEaseIn(float time)
{
    return 1.0f - std::cos(time * kHalfPi);
}

float sineEaseOut(float time)
{
    return std::sin(time * kHalfPi);
}

float sineEaseInOut(float time)
{
    return -0.5f * (std::cos(kPi * time) - 1.0f);
}

float quadEaseIn(float time)
{
    return time * time;
}

float quadEaseOut(float time)
{
    return -time * (time - 2.0f);
}

float quadEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u;
    // Time 0.75 gives u = 0.5 here and a result of 0.875.
    u -= 1.0f;
    return -0.5f * (u * (u - 2.0f) - 1.0f);
}

float cubicEaseIn(float time)
{
    return time * time * time;
}

float cubicEaseOut(float time)
{
    const float v = time - 1.0f;
    return v * v * v + 1.0f;
}

float cubicEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u;
    // Subtracting 2 makes u run from −1 to 0 in the second half: time 0.75 gives u = −0.5 and
    // 0.9375.
    u -= 2.0f;
    return 0.5f * (u * u * u + 2.0f);
}

float quartEaseIn(float time)
{
    return time * time * time * time;
}

float quartEaseOut(float time)
{
    const float v = time - 1.0f;
    return -(v * v * v * v - 1.0f);
}

float quartEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u;
    u -= 2.0f;
    // An even power loses the sign of u, so the factor is negative here, unlike in the cubic and
    // quintic curves.
    return -0.5f * (u * u * u * u - 2.0f);
}

float quintEaseIn(float time)
{
    return time * time * time * time * time;
}

float quintEaseOut(float time)
{
    const float v = time - 1.0f;
    return v * v * v * v * v + 1.0f;
}

float quintEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * u * u * u * u * u;
    u -= 2.0f;
    return 0.5f * (u * u * u * u * u + 2.0f);
}

float expoEaseIn(float time)
{
    // Without the test, time 0 would give 2^−10 − 0.001, slightly below zero.
    return time == 0.0f ? 0.0f : pow2(10.0f * (time - 1.0f)) - 0.001f;
}

float expoEaseOut(float time)
{
    // The power never reaches zero: without the test, time 1 would end at about 0.99902.
    return time == 1.0f ? 1.0f : 1.0f - pow2(-10.0f * time);
}

float expoEaseInOut(float time)
{
    if (time == 0.0f || time == 1.0f)
        return time;
    const float u = 2.0f * time - 1.0f;
    if (time < 0.5f)
        return 0.5f * pow2(10.0f * u);
    return 0.5f * (2.0f - pow2(-10.0f * u));
}

float circEaseIn(float time)
{
    return -(std::sqrt(1.0f - time * time) - 1.0f);
}

float circEaseOut(float time)
{
    const float v = time - 1.0f;
    return std::sqrt(1.0f - v * v);
}

float circEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return -0.5f * (std::sqrt(1.0f - u * u) - 1.0f);
    u -= 2.0f;
    return 0.5f * (std::sqrt(1.0f - u * u) + 1.0f);
}

float elasticEaseIn(float time, float period)
{
    // Period 0 divides by zero: the curve degrades to linear.
    if (time == 0.0f || time == 1.0f || period == 0.0f)
        return time;
    const float v = time - 1.0f;
    // The quarter-period shift puts the sine at −1 when v is 0, so the curve arrives at 1 as time
    // nears 1.
    return -pow2(10.0f * v) * std::sin((v - period / 4.0f) * kPi * 2.0f / period);
}

float elasticEaseOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f || period == 0.0f)
        return time;
    return pow2(-10.0f * time) * std::sin((time - period / 4.0f) * kPi * 2.0f / period) + 1.0f;
}

float elasticEaseInOut(float time, float period)
{
    if (time == 0.0f || time == 1.0f)
        return time;
    // Unlike the other two elastic curves, this one replaces a zero period and keeps oscillating.
    if (period == 0.0f)
        period = kInOutPeriodForZero;
    const float quarter = period / 4.0f;
    const float u = 2.0f * time - 1.0f;
    if (u < 0.0f)
        return -0.5f * pow2(10.0f * u) * std::sin((u - quarter) * kPi * 2.0f / period);
    return pow2(-10.0f * u) * std::sin((u - quarter) * kPi * 2.0f / period) * 0.5f + 1.0f;
}

float backEaseIn(float time)
{
    return time * time * ((kBack + 1.0f) * time - kBack);
}

float backEaseOut(float time)
{
    // Mirrors backEaseIn, so it rises to about 1.1 near time 0.58 before settling at 1.
    const float v = time - 1.0f;
    return v * v * ((kBack + 1.0f) * v + kBack) + 1.0f;
}

float backEaseInOut(float time)
{
    float u = time * 2.0f;
    if (u < 1.0f)
        return u * u * ((kBackInOut + 1.0f) * u - kBackInOut) / 2.0f;
    u -= 2.0f;
    return u * u * ((kBackInOut + 1.0f) * u + kBackInOut) / 2.0f + 1.0f;
}

// Each branch recentres time on its parabola's lowest point and lifts it so that neighbours meet
// at 1. At time 2 / 2.75 the offset is −0.25 / 2.75, giving 0.0625 + 0.9375 = 1.
float bounceSegments(float time)
{
    if (time < 1.0f / 2.75f)
        return kBounce * time * time;
    if (time < 2.0f / 2.75f) {
        time -= 1.5f / 2.75f;
        return kBounce * time * time + 0.75f;
    }
    if (time < 2.5f / 2.75f) {
        time -= 2.25f / 2.75f;
        return kBounce * time * time + 0.9375f;
    }
    time -= 2.625f / 2.75f;
    return kBounce * time * time + 0.984375f;
}

float bounceEaseIn(float time)
{
    return 1.0f - bounceSegments(1.0f - time);
}

float bounceEaseOut(float time)
{
    return bounceSegments(time);
}

float bounceEaseInOut(float time)
{
    // The first half is bounceEaseIn at double speed and half height: time 0.25 gives (1 −
    // 0.765625) · 0.5, about 0.117.
    if (time < 0.5f)
        return (1.0f - bounceSegments(1.0f - time * 2.0f)) * 0.5f;
    return bounceSegments(time * 2.0f - 1.0f) * 0.5f + 0.5f;
}

float customBezierEase(float time, const float* easingParam)
{
    if (!easingParam)
        return time;
    // Time is used directly as the Bezier parameter, and the values at even indexes are not read.
    // The result starts at value 1 and ends at value 7, so it runs from 0 to 1 only if the list
    // says so.
    const float u = 1.0f - time;
    return std::pow(u, 3.0f) * easingParam[1] + 3.0f * time * u * u * easingParam[3] +
           3.0f * time * time * u * easingParam[5] + std::pow(time, 3.0f) * easingParam[7];
}

float rateEaseIn(float time, float rate)
{
    return std::pow(time, rate);
}

float rateEaseOut(float time, float rate)
{
    // The inverse of rateEaseIn for the same rate: with rate 2, time 0.25 gives 0.5.
    return std::pow(time, 1.0f / rate);
}

float rateEaseInOut(float time, float rate)
{
    const float u = time * 2.0f;
    if (u < 1.0f)
        return 0.5f * std::pow(u, rate);
    // Mirrors the first half about the midpoint: with rate 2, time 0.75 gives 1 − 0.5 · 0.25 =
    // 0.875.
    return 1.0f - 0.5f * std::pow(2.0f - u, rate);
}

float bezierValueAt(float a, float b, float c, float d, float time)
{
    // The four weights add up to 1: the curve starts at a and ends at d, while b and c only pull
    // it towards them.
    const float u = 1.0f - time;
    return std::pow(u, 3.0f) * a + 3.0f * time * u * u * b + 3.0f * time * time * u * c +
           std::pow(time, 3.0f) * d;
}

} // namespace gx::tweenfunc
