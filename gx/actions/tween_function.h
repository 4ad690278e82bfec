#pragma once
// gx::tweenfunc: the easing curves, and tweenTo, which picks one by the easing type number studio files store.

namespace gx::tweenfunc {

/**
 * The curve of the type at time. Types outside −1..30 give sineEaseInOut. params may be null; when not, type −1
 * reads 8 values (y at 1, 3, 5, 7) and types 22–24 read the period at 0 (0.3 without a list).
 * No curve clamps its input.
 */
float tweenTo(float time, int type, const float* params);
/** tweenTo with a list of count values from a file or script: a list too short for the type's curve is not read. */
float tweenTo(float time, int type, const float* params, int count);

float linear(float time);

float sineEaseIn(float time);
float sineEaseOut(float time);
float sineEaseInOut(float time);

float quadEaseIn(float time);
float quadEaseOut(float time);
float quadEaseInOut(float time);

float cubicEaseIn(float time);
float cubicEaseOut(float time);
float cubicEaseInOut(float time);

float quartEaseIn(float time);
float quartEaseOut(float time);
float quartEaseInOut(float time);

float quintEaseIn(float time);
float quintEaseOut(float time);
float quintEaseInOut(float time);

/** 0 at 0, but 0.999 (not 1) at 1: studio timelines rely on the value. */
float expoEaseIn(float time);
float expoEaseOut(float time);
float expoEaseInOut(float time);

/** Inputs outside 0..1 give NaN (a negative square root), as the formula does. */
float circEaseIn(float time);
float circEaseOut(float time);
float circEaseInOut(float time);

/** A period of 0 gives time unchanged (the formula would divide by zero). */
float elasticEaseIn(float time, float period);
/** A period of 0 gives time unchanged (the formula would divide by zero). */
float elasticEaseOut(float time, float period);
/** A period of 0 stands for 0.45. */
float elasticEaseInOut(float time, float period);

float backEaseIn(float time);
float backEaseOut(float time);
float backEaseInOut(float time);

/** The four-parabola bounce on which the bounce curves are built. */
float bounceSegments(float time);
float bounceEaseIn(float time);
float bounceEaseOut(float time);
float bounceEaseInOut(float time);

/** A cubic Bezier of y values 1, 3, 5, 7 of the list; linear for a null list. */
float customBezierEase(float time, const float* easingParam);

float rateEaseIn(float time, float rate);
float rateEaseOut(float time, float rate);
float rateEaseInOut(float time, float rate);

/** One-dimensional cubic Bezier of the four values. */
float bezierValueAt(float a, float b, float c, float d, float time);

} // namespace gx::tweenfunc
