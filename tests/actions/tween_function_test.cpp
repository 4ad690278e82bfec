// The easing curves against formulas written here in double precision, the values the curves pin exactly, and the
// dispatcher's choice by type number.
#include "gx/actions/tween_function.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace gx::test {
namespace {

namespace tf = tweenfunc;

// Spelled out because standard C++ does not promise M_PI in cmath.
constexpr double kPi = 3.14159265358979323846;

// Four parabolas of the same steepness, each shifted to its own lowest point; the added constants
// 0.75, 0.9375 and 0.984375 are the heights of those points. Times below 0 use the first arc and
// times above 1 the last, so the function is defined everywhere.
double bounce(double t)
{
    const double k = 7.5625;
    if (t < 1 / 2.75)
        return k * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return k * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return k * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return k * t * t + 0.984375;
}

// The period must not be 0, since it is a divisor. The ends are returned as they are because the
// formula misses one of them: at t = 0 with a period of 0.3 it gives about -0.0005.
double elasticIn(double t, double p)
{
    if (t == 0 || t == 1)
        return t;
    const double v = t - 1;
    return -std::pow(2, 10 * v) * std::sin((v - p / 4) * 2 * kPi / p);
}

// Here the far end needs the exception: at t = 1 with a period of 0.3 the formula gives about
// 1.0005.
double elasticOut(double t, double p)
{
    if (t == 0 || t == 1)
        return t;
    return std::pow(2, -10 * t) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
}

double elasticInOut(double t, double p)
{
    if (t == 0 || t == 1)
        return t;
    if (p == 0)
        p = 0.45;
    // Maps the time to -1..1 so that each half uses its own sign. Both formulas give 0.5 at u = 0,
    // so the curve has no jump in the middle.
    const double u = 2 * t - 1;
    if (u < 0)
        return -0.5 * std::pow(2, 10 * u) * std::sin((u - p / 4) * 2 * kPi / p);
    return 0.5 * std::pow(2, -10 * u) * std::sin((u - p / 4) * 2 * kPi / p) + 1;
}

// One row of the comparison: the number given to the dispatcher, the function it should select,
// and an independent formula in double precision, so that float rounding in the curve is measured
// against something finer.
struct Curve
{
    int type;
    std::function<float(float)> curve;
    std::function<double(double)> reference;
};

// The 32 curves of the type table; elastic ones at the period the dispatcher uses without a list (0.3).
std::vector<Curve> curves()
{
    return {
        {0, [](float t) { return tf::linear(t); }, [](double t) { return t; }},
        {1, tf::sineEaseIn, [](double t) { return 1 - std::cos(t * kPi / 2); }},
        {2, tf::sineEaseOut, [](double t) { return std::sin(t * kPi / 2); }},
        {3, tf::sineEaseInOut, [](double t) { return -0.5 * (std::cos(kPi * t) - 1); }},
        {4, tf::quadEaseIn, [](double t) { return t * t; }},
        {5, tf::quadEaseOut, [](double t) { return -t * (t - 2); }},
        {6, tf::quadEaseInOut,
         [](double t) {
             // At t = 0.25, u is 0.5 and the result 0.125; at t = 0.75, v is 0.5 and the result
             // 0.875, the mirror image.
             const double u = 2 * t, v = u - 1;
             return u < 1 ? 0.5 * u * u : -0.5 * (v * (v - 2) - 1);
         }},
        {7, tf::cubicEaseIn, [](double t) { return t * t * t; }},
        {8, tf::cubicEaseOut, [](double t) { return std::pow(t - 1, 3) + 1; }},
        {9, tf::cubicEaseInOut,
         [](double t) {
             const double u = 2 * t;
             return u < 1 ? 0.5 * std::pow(u, 3) : 0.5 * (std::pow(u - 2, 3) + 2);
         }},
        {10, tf::quartEaseIn, [](double t) { return std::pow(t, 4); }},
        {11, tf::quartEaseOut, [](double t) { return -(std::pow(t - 1, 4) - 1); }},
        {12, tf::quartEaseInOut,
         [](double t) {
             // An even power loses the sign of u - 2, hence the leading minus in the second half,
             // which the odd powers do without. At t = 0.75: -0.5 · (0.0625 - 2) = 0.96875.
             const double u = 2 * t;
             return u < 1 ? 0.5 * std::pow(u, 4) : -0.5 * (std::pow(u - 2, 4) - 2);
         }},
        {13, tf::quintEaseIn, [](double t) { return std::pow(t, 5); }},
        {14, tf::quintEaseOut, [](double t) { return std::pow(t - 1, 5) + 1; }},
        {15, tf::quintEaseInOut,
         [](double t) {
             const double u = 2 * t;
             return u < 1 ? 0.5 * std::pow(u, 5) : 0.5 * (std::pow(u - 2, 5) + 2);
         }},
        {16, tf::expoEaseIn, [](double t) { return t == 0 ? 0 : std::pow(2, 10 * (t - 1)) - 0.001; }},
        {17, tf::expoEaseOut, [](double t) { return t == 1 ? 1 : 1 - std::pow(2, -10 * t); }},
        {18, tf::expoEaseInOut,
         [](double t) {
             // Without this the ends would be missed by 0.5 · 2^-10, about 0.0005.
             if (t == 0 || t == 1)
                 return t;
             const double u = 2 * t - 1;
             return t < 0.5 ? 0.5 * std::pow(2, 10 * u) : 0.5 * (2 - std::pow(2, -10 * u));
         }},
        {19, tf::circEaseIn, [](double t) { return -(std::sqrt(1 - t * t) - 1); }},
        {20, tf::circEaseOut, [](double t) { return std::sqrt(1 - (t - 1) * (t - 1)); }},
        {21, tf::circEaseInOut,
         [](double t) {
             // Both roots stay real for the times tested: at -0.1, u is -0.2, and at 1.1, v is
             // 0.2.
             const double u = 2 * t, v = u - 2;
             return u < 1 ? -0.5 * (std::sqrt(1 - u * u) - 1) : 0.5 * (std::sqrt(1 - v * v) + 1);
         }},
        {22, [](float t) { return tf::elasticEaseIn(t, 0.3f); }, [](double t) { return elasticIn(t, 0.3); }},
        {23, [](float t) { return tf::elasticEaseOut(t, 0.3f); }, [](double t) { return elasticOut(t, 0.3); }},
        {24, [](float t) { return tf::elasticEaseInOut(t, 0.3f); }, [](double t) { return elasticInOut(t, 0.3); }},
        {25, tf::backEaseIn, [](double t) { return t * t * (2.70158 * t - 1.70158); }},
        {26, tf::backEaseOut,
         [](double t) {
             const double v = t - 1;
             return v * v * (2.70158 * v + 1.70158) + 1;
         }},
        {27, tf::backEaseInOut,
         [](double t) {
             // The two factors differ by exactly 1, which makes the halves meet: u = 1 gives 0.5
             // in the first formula, and v = -1 gives 0.5 in the second.
             const double u = 2 * t, v = u - 2;
             return u < 1 ? 0.5 * u * u * (3.5949094 * u - 2.5949094) : 0.5 * v * v * (3.5949094 * v + 2.5949094) + 1;
         }},
        {28, tf::bounceEaseIn, [](double t) { return 1 - bounce(1 - t); }},
        {29, tf::bounceEaseOut, [](double t) { return bounce(t); }},
        {30, tf::bounceEaseInOut,
         [](double t) { return t < 0.5 ? 0.5 * (1 - bounce(1 - 2 * t)) : 0.5 * bounce(2 * t - 1) + 0.5; }},
        {-1, [](float t) { return tf::customBezierEase(t, nullptr); }, [](double t) { return t; }},
    };
}

// Every curve, directly and through the dispatcher, at the nominal points and just outside 0..1 (no clamping).
TEST(TweenFunction, EveryCurveFollowsItsFormulaInAndOutOfRange)
{
    // The last two lie outside the range on purpose: a curve that clamped its input would return
    // an end value and fail.
    const float times[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f, -0.1f, 1.1f};
    for (const Curve& c : curves()) {
        for (float t : times) {
            SCOPED_TRACE("type " + std::to_string(c.type) + " at " + std::to_string(t));
            const double expected = c.reference(t);
            const float direct = c.curve(t);
            // Without a parameter list the elastic types fall back to a period of 0.3 and type -1
            // to the time itself, matching the rows above.
            const float dispatched = tf::tweenTo(t, c.type, nullptr);
            // The circular curves take the root of a negative number outside the range: type 19 at
            // 1.1 and type 20 at -0.1, where 1 - 1.21 is below zero. NaN compares unequal to
            // everything, so it is tested separately.
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(direct));
                EXPECT_TRUE(std::isnan(dispatched));
                continue;
            }
            EXPECT_NEAR(expected, direct, 2e-6);
            // Exact equality is right here, unlike against the reference, because both values
            // should come from the same float function.
            EXPECT_EQ(direct, dispatched) << "the dispatcher picks the same curve";
        }
    }
}

TEST(TweenFunction, PinnedValues)
{
    // The bare formula would give 2^-10 - 0.001, slightly below zero, so the start is a special
    // case.
    EXPECT_EQ(0.0f, tf::expoEaseIn(0.0f));
    EXPECT_EQ(0.999f, tf::expoEaseIn(1.0f)) << "studio files rely on the curve stopping short of 1";
    EXPECT_EQ(0.0f, tf::expoEaseOut(0.0f));
    EXPECT_EQ(1.0f, tf::expoEaseOut(1.0f));
    // 0.5 falls on the second arc: 7.5625 · (0.5 - 1.5 / 2.75)² is 0.015625, plus 0.75.
    EXPECT_EQ(0.765625f, tf::bounceEaseOut(0.5f));
    EXPECT_EQ(1.0f, tf::bounceEaseOut(1.0f));
    // Close to the lowest point of the curve, where it swings back by a tenth; the next line
    // checks the mirrored overshoot at 1 - 0.42.
    EXPECT_NEAR(-0.1, tf::backEaseIn(0.42f), 0.001);
    EXPECT_NEAR(1.1, tf::backEaseOut(0.58f), 0.001);
    // A period of 0 stands for 0.45 in this curve, so both calls must agree to the last bit.
    for (float t : {0.1f, 0.3f, 0.5f, 0.8f})
        EXPECT_EQ(tf::elasticEaseInOut(t, 0.45f), tf::elasticEaseInOut(t, 0.0f)) << t;
}

TEST(TweenFunction, DispatcherParametersAndTypesOutOfRange)
{
    for (float t : {0.0f, 0.25f, 0.6f, 1.0f, 1.7f}) {
        const float params[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(t, tf::tweenTo(t, 0, params)) << "linear ignores the list";
        // Valid numbers run from -1 to 30; those on either side, near or far, get the sine in-out
        // curve instead of an error.
        EXPECT_EQ(tf::sineEaseInOut(t), tf::tweenTo(t, 31, nullptr));
        EXPECT_EQ(tf::sineEaseInOut(t), tf::tweenTo(t, -2, nullptr));
        EXPECT_EQ(tf::sineEaseInOut(t), tf::tweenTo(t, 10000, nullptr));
    }
    // The value of (1 - cos(π / 4)) / 2, far enough from 0.25 to rule out a linear fallback.
    EXPECT_NEAR(0.1464, tf::tweenTo(0.25f, 31, nullptr), 1e-4);

    // Four pairs, of which the second numbers shape the result: 0, 0.25, 0.75 and 1 give 0.375 ·
    // 0.25 + 0.375 · 0.75 + 0.125 = 0.5 at the middle. The first numbers would give 0.4625.
    const float custom[8] = {0, 0, 0.3f, 0.25f, 0.6f, 0.75f, 1, 1};
    EXPECT_FLOAT_EQ(0.0f, tf::tweenTo(0.0f, -1, custom));
    EXPECT_FLOAT_EQ(0.5f, tf::tweenTo(0.5f, -1, custom));
    EXPECT_FLOAT_EQ(1.0f, tf::tweenTo(1.0f, -1, custom));

    const float period[1] = {0.6f};
    EXPECT_EQ(tf::elasticEaseOut(0.3f, 0.6f), tf::tweenTo(0.3f, 23, period));
    EXPECT_EQ(tf::elasticEaseIn(0.3f, 0.3f), tf::tweenTo(0.3f, 22, nullptr));

    // Counted lists from files: one too short for the curve is not read (the curve's default instead).
    EXPECT_FLOAT_EQ(0.3f, tf::tweenTo(0.3f, -1, custom, 7));
    // The full curve gives 0.279 at 0.3, so the 0.3 expected for a count of 7 can only be the
    // default. A count of 8 is just enough.
    EXPECT_FLOAT_EQ(tf::tweenTo(0.3f, -1, custom), tf::tweenTo(0.3f, -1, custom, 8));
    // The count decides and not the pointer: the list is there, but with a count of 0 its period
    // of 0.6 is ignored in favour of 0.3.
    EXPECT_EQ(tf::elasticEaseOut(0.3f, 0.3f), tf::tweenTo(0.3f, 23, period, 0));
    EXPECT_EQ(tf::elasticEaseOut(0.3f, 0.6f), tf::tweenTo(0.3f, 23, period, 1));
}

// A period of 0 would divide by zero in the In and Out curves: they give the time itself, never NaN.
TEST(TweenFunction, ElasticPeriodZeroStaysFinite)
{
    for (float t : {0.0f, 0.2f, 0.5f, 0.9f, 1.0f}) {
        EXPECT_EQ(t, tf::elasticEaseIn(t, 0.0f));
        EXPECT_EQ(t, tf::elasticEaseOut(t, 0.0f));
        // This curve replaces the 0 by a usable period and so follows a real curve; the time
        // itself is not expected here.
        EXPECT_FALSE(std::isnan(tf::elasticEaseInOut(t, 0.0f)));
    }
}

TEST(TweenFunction, RateAndBezierHelpers)
{
    EXPECT_FLOAT_EQ(0.25f, tf::rateEaseIn(0.5f, 2));
    EXPECT_FLOAT_EQ(std::sqrt(0.5f), tf::rateEaseOut(0.5f, 2));
    EXPECT_FLOAT_EQ(0.125f, tf::rateEaseInOut(0.25f, 2));
    // The second half mirrors the first: 1 - 0.5 · (2 - 1.5)² = 0.875.
    EXPECT_FLOAT_EQ(1.0f - 0.125f, tf::rateEaseInOut(0.75f, 2));
    EXPECT_FLOAT_EQ(0.0f, tf::bezierValueAt(0, 0.5f, 1, 1, 0));
    EXPECT_FLOAT_EQ(1.0f, tf::bezierValueAt(0, 0.5f, 1, 1, 1));
    // At the middle the four weights are 0.125, 0.375, 0.375 and 0.125; the first value is 0 and
    // drops out, leaving 0.6875.
    EXPECT_FLOAT_EQ(0.375f * 0.5f + 0.375f + 0.125f, tf::bezierValueAt(0, 0.5f, 1, 1, 0.5f));
}

} // namespace
} // namespace gx::test
