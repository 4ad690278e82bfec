/*
 * Builds small skeletons, applies one timeline at a chosen time and compares the bone, slot or
 * constraint fields it writes with values worked out by hand. Most tests are tables: each row
 * gives a time, an alpha, a mix pose and a direction, and the loop first puts the target fields
 * into a known start state, because the skeleton is shared by all rows of a test. The curve test
 * checks the stored samples against a separate Bézier evaluation instead. Skeletons and their data
 * are created in pairs, and the skeleton is disposed before the data it points into.
 */
#include "gx/sinew/animation.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/bone_timelines.h"
#include "gx/sinew/constraint_timelines.h"
#include "gx/sinew/event.h"
#include "gx/sinew/event_data.h"
#include "gx/sinew/event_timeline.h"
#include "gx/sinew/ik_constraint.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/path_constraint.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/slot_timelines.h"
#include "gx/sinew/transform_constraint.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using gx::test::RigBuilder;
using gx::test::setRigVertices;

// Absolute, not relative. The largest values compared with it are near 180, where neighbouring
// floats lie about 1.5e-5 apart, so a few rounding steps still fit.
constexpr float kTolerance = 1e-4f;

/** Disposes a timeline of any kind when it goes out of scope. */
class Owned
{
public:
    // Accepts a concrete timeline pointer without spelling out its chain of super members. The
    // cast relies on the snTimeline base being the first thing in the struct, so that both
    // addresses are equal.
    template <class Kind>
    explicit Owned(Kind* timeline) : m_timeline(reinterpret_cast<snTimeline*>(timeline))
    {
    }
    ~Owned() { snTimeline_dispose(m_timeline); }
    // A copy would dispose the same timeline twice, so copying is ruled out. Case tables therefore
    // hold references or pointers to an Owned, which must be declared before the table and outlive
    // it.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    snTimeline* get() const { return m_timeline; }

private:
    snTimeline* m_timeline;
};

/** Writes the frames of a value timeline: the times and values of every frame, in order. */
template <class Kind>
Kind* withFrames(Kind* timeline, std::initializer_list<float> frames)
{
    // framesCount counts floats, not keys: a translate timeline of 2 keys holds time, x and y for
    // each, so the list needs 6 numbers.
    EXPECT_EQ(static_cast<int>(frames.size()), timeline->framesCount);
    std::copy(frames.begin(), frames.end(), timeline->frames);
    return timeline;
}

// Covers the timelines that fire no events: the last time is fixed at -1 and the event list and
// counter are null. The defaults, alpha 1 from the setup pose, make the result independent of what
// an earlier apply left behind.
void apply(const Owned& timeline, snSkeleton* skeleton, float time, float alpha = 1.0f,
           snMixPose pose = SN_MIX_POSE_SETUP, snMixDirection direction = SN_MIX_DIRECTION_IN)
{
    snTimeline_apply(timeline.get(), skeleton, -1.0f, time, nullptr, nullptr, alpha, pose, direction);
}

/** The difference of two angles brought into ±180, so that 180 and -180 compare equal. */
float angleBetween(float a, float b)
{
    // fmod keeps the sign of a - b and leaves a value strictly between -360 and 360, so one
    // correction in either direction is enough. For 170 and -175 the difference 345 becomes -15;
    // for -180 and 180 it is already 0.
    float d = std::fmod(a - b, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d < -180.0f)
        d += 360.0f;
    return d;
}

/**
 * One bone "root" at (3, 4); slots "plain" (white), "tinted" (with a dark colour), and mesh slots: "mesh"
 * (unweighted, 2 vertices), "weighted" (2 vertices on root), "linked" (inherits mesh's deform) and "copy" (linked
 * to mesh without its deform).
 */
struct TimelineRig {
    snSkeletonData* data = nullptr;
    snSkeleton* skeleton = nullptr;
    snMeshAttachment* mesh = nullptr;
    snMeshAttachment* weighted = nullptr;

    TimelineRig()
    {
        RigBuilder rig;
        rig.bone("root", nullptr, 3.0f, 4.0f, 0.0f);
        rig.slot("plain", "root", nullptr);
        snSlotData* tinted = rig.slot("tinted", "root", nullptr);
        // A slot has a dark colour only if its data has one when the skeleton is created, so this
        // must come before the build below. The alpha of 0.25 is unusual on purpose, so that a
        // dark alpha of 1 can be told apart from it.
        tinted->darkColor = snColor_create();
        snColor_setFromFloats(tinted->darkColor, 0.2f, 0.3f, 0.4f, 0.25f);
        rig.slot("mesh", "root", "mesh");
        rig.slot("weighted", "root", "weighted");
        rig.slot("linked", "root", "linked");
        rig.slot("copy", "root", "copy");
        snSkin* skin = rig.skin("default");
        mesh = reinterpret_cast<snMeshAttachment*>(rig.attach(skin, "mesh", "mesh", SN_ATTACHMENT_MESH));
        // No bone list means unweighted: the four floats are the x and y of two vertices, (0, 0)
        // and (10, 0).
        setRigVertices(&mesh->super, {}, {0, 0, 10, 0}, 4);
        weighted = reinterpret_cast<snMeshAttachment*>(rig.attach(skin, "weighted", "weighted", SN_ATTACHMENT_MESH));
        // Each vertex has the bone entries 1, 0, meaning one bone with index 0, and a triple of x,
        // y and weight. The same two points (0, 0) and (10, 0) thus hang on root with weight 1.
        setRigVertices(&weighted->super, {1, 0, 1, 0}, {0, 0, 1, 10, 0, 1}, 4);
        auto* linked = reinterpret_cast<snMeshAttachment*>(rig.attach(skin, "linked", "linked", SN_ATTACHMENT_MESH));
        snMeshAttachment_setParentMesh(linked, mesh);
        // This flag is the one setting that differs between "linked" and "copy". Both have mesh as
        // their parent, so the deform test can show that the flag, not the parent link, decides
        // whether mesh's keys apply.
        linked->inheritDeform = 1;
        auto* copy = reinterpret_cast<snMeshAttachment*>(rig.attach(skin, "copy", "copy", SN_ATTACHMENT_MESH));
        snMeshAttachment_setParentMesh(copy, mesh);
        data = rig.build();
        skeleton = snSkeleton_create(data);
    }
    ~TimelineRig()
    {
        // The skeleton goes first because its bones and slots point into the data.
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }

    snBone* root() const { return skeleton->bones[0]; }
    snSlot* slot(const char* name) const { return snSkeleton_findSlot(skeleton, name); }
};

// ---- Curves and frames

/** The point at parameter t of the cubic Bézier from (0, 0) to (1, 1) with the given control values. */
float bezier(float t, float c1, float c2)
{
    // The end points are 0 and 1, so the term of the first vanishes and the last adds just t³. It
    // works on one axis at a time: with t = 0.5 and control values 0.25 and 0.75 the sum is
    // 0.09375 + 0.28125 + 0.125 = 0.5.
    const float u = 1.0f - t;
    return 3.0f * u * u * t * c1 + 3.0f * u * t * t * c2 + t * t * t;
}

/** The curve's y where its x is x (bisection: x grows with t for control x values within 0 … 1). */
float bezierYAt(float x, float cx1, float cy1, float cx2, float cy2)
{
    // Sixty halvings are far more than a float can resolve, so the bounds end up equal or next to
    // each other and no convergence test is needed.
    float low = 0.0f, high = 1.0f;
    for (int i = 0; i < 60; ++i) {
        // Where the x at mid is still below the target, mid becomes the new low, otherwise the new
        // high. The conditional expression yields the variable itself, so the assignment lands in
        // the chosen bound.
        const float mid = (low + high) / 2.0f;
        (bezier(mid, cx1, cx2) < x ? low : high) = mid;
    }
    return bezier((low + high) / 2.0f, cy1, cy2);
}

TEST(SinewCurves, BezierSamplesFollowTheCurveAndPercentsAreClamped)
{
    struct Controls {
        float cx1, cy1, cx2, cy2;
    };
    // A symmetric ease, a lopsided curve, and one whose control points cross over. All control x
    // values stay within 0 … 1, as bezierYAt needs for its bisection.
    const Controls curves[] = {{0.25f, 0.0f, 0.75f, 1.0f}, {0.0f, 0.5f, 0.5f, 1.0f}, {0.9f, 0.1f, 0.1f, 0.9f}};
    for (const Controls& c : curves) {
        SCOPED_TRACE(testing::Message() << "controls " << c.cx1 << ' ' << c.cy1 << ' ' << c.cx2 << ' ' << c.cy2);
        Owned owner(snTranslateTimeline_create(2));
        auto* timeline = reinterpret_cast<snCurveTimeline*>(owner.get());
        snCurveTimeline_setCurve(timeline, 0, c.cx1, c.cy1, c.cx2, c.cy2);
        EXPECT_EQ(timeline->curves[0], static_cast<float>(SN_CURVE_BEZIER));
        // Slot 0 holds the curve type and is followed by nine x, y pairs for t = 0.1 … 0.9, so k =
        // 8 reads entries 17 and 18. The end points (0, 0) and (1, 1) are not among the samples.
        for (int k = 0; k < 9; ++k) {
            const float t = 0.1f * static_cast<float>(k + 1);
            EXPECT_NEAR(timeline->curves[1 + 2 * k], bezier(t, c.cx1, c.cx2), 1e-5f) << "sample " << k;
            EXPECT_NEAR(timeline->curves[2 + 2 * k], bezier(t, c.cy1, c.cy2), 1e-5f) << "sample " << k;
        }
        // Between samples the curve is taken as straight: close to the true curve, exact at both ends.
        for (float percent = 0.05f; percent < 1.0f; percent += 0.1f)
            EXPECT_NEAR(snCurveTimeline_getCurvePercent(timeline, 0, percent),
                        bezierYAt(percent, c.cx1, c.cy1, c.cx2, c.cy2), 0.02f)
                << "percent " << percent;
        EXPECT_NEAR(snCurveTimeline_getCurvePercent(timeline, 0, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(snCurveTimeline_getCurvePercent(timeline, 0, 1.0f), 1.0f, 1e-6f);
        // Percents outside 0 … 1 must give the same results as the nearest end, not extend the
        // first or last segment.
        EXPECT_NEAR(snCurveTimeline_getCurvePercent(timeline, 0, -3.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(snCurveTimeline_getCurvePercent(timeline, 0, 7.0f), 1.0f, 1e-6f);
    }

    // Three keys leave two gaps. Gap 0 keeps the curve it was created with, which the rows below
    // expect to be linear, and gap 1 is stepped.
    Owned owner(snTranslateTimeline_create(3));
    auto* timeline = reinterpret_cast<snCurveTimeline*>(owner.get());
    snCurveTimeline_setStepped(timeline, 1);
    // A stepped gap gives 0 even at percent 1, since the value at the next key's time comes from
    // the next gap. Linear and stepped results need no rounding allowance, hence the exact
    // comparison.
    const struct {
        int gap;
        float percent, expected;
    } plain[] = {{0, 0.3f, 0.3f}, {0, -0.5f, 0.0f}, {0, 1.5f, 1.0f}, {1, 0.7f, 0.0f}, {1, 1.0f, 0.0f}};
    for (const auto& row : plain)
        EXPECT_EQ(snCurveTimeline_getCurvePercent(timeline, row.gap, row.percent), row.expected)
            << "gap " << row.gap << " percent " << row.percent;
}

TEST(SinewTimelines, KeyedValuesComeFromTheFramesAroundTheTime)
{
    TimelineRig rig;
    Owned two(withFrames(snTranslateTimeline_create(2), {0, 0, 0, /**/ 2, 20, -2}));
    // The steps between keys are 10, 20, 30 and 40, so picking a wrong gap gives a wrong value. At
    // 2.5 the result is 30 + 30 * 0.5 = 45, and at 3.75 it is 60 + 40 * 0.75 = 90.
    Owned five(withFrames(snTranslateTimeline_create(5), {0, 0, 0, 1, 10, 0, 2, 30, 0, 3, 60, 0, 4, 100, 0}));
    Owned stepped(withFrames(snTranslateTimeline_create(3), {0, 0, 0, 1, 10, 0, 2, 20, 0}));
    // Only the gap after key 0 is stepped. The gap after key 1 stays linear, which shows that the
    // curve type belongs to one gap and not to the whole timeline.
    snCurveTimeline_setStepped(reinterpret_cast<snCurveTimeline*>(stepped.get()), 0);
    struct Case {
        const char* what;
        const Owned& timeline;
        float time;
        float x; // keyed, before adding the setup x of 3
    };
    const Case cases[] = {
        {"two frames: half way", two, 1.0f, 10.0f},
        {"two frames: on the first", two, 0.0f, 0.0f},
        {"two frames: on the last", two, 2.0f, 20.0f},
        {"five frames: on a key", five, 1.0f, 10.0f},
        {"five frames: half way through the third gap", five, 2.5f, 45.0f},
        {"five frames: just before the last", five, 3.75f, 90.0f},
        {"five frames: past the last", five, 10.0f, 100.0f},
        {"stepped: holds the earlier value", stepped, 0.99f, 0.0f},
        {"stepped: takes the next value at its time", stepped, 1.0f, 10.0f},
        {"stepped: the next gap is linear", stepped, 1.5f, 15.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        apply(c.timeline, rig.skeleton, c.time);
        EXPECT_NEAR(rig.root()->x, 3.0f + c.x, kTolerance);
    }
}

// From 170 to -170 the short way is +20 through 180, not -340 through 0. A quarter of the way is
// 175, and three quarters is 185, which equals -175.
TEST(SinewTimelines, RotationKeyedAcrossHalfATurnTakesTheShortWay)
{
    TimelineRig rig;
    Owned turn(snRotateTimeline_create(2));
    auto* rotate = reinterpret_cast<snRotateTimeline*>(turn.get());
    snRotateTimeline_setFrame(rotate, 0, 0.0f, 170.0f);
    snRotateTimeline_setFrame(rotate, 1, 1.0f, -170.0f);
    struct Case {
        float time, alpha;
        snMixPose pose;
        float start, expected;
    };
    // The last two rows mix from the current rotation and must also take the short way. From 160
    // toward 180 by half gives 170; from -160 toward the keyed -175 by half gives -167.5.
    const Case cases[] = {
        {0.25f, 1.0f, SN_MIX_POSE_SETUP, 0.0f, 175.0f},   {0.5f, 1.0f, SN_MIX_POSE_SETUP, 0.0f, 180.0f},
        {0.75f, 1.0f, SN_MIX_POSE_SETUP, 0.0f, -175.0f},  {1.0f, 1.0f, SN_MIX_POSE_SETUP, 0.0f, -170.0f},
        {0.5f, 0.5f, SN_MIX_POSE_CURRENT, 160.0f, 170.0f}, {0.75f, 0.5f, SN_MIX_POSE_CURRENT, -160.0f, -167.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "time " << c.time << " alpha " << c.alpha << " from " << c.start);
        rig.root()->rotation = c.start;
        apply(turn, rig.skeleton, c.time, c.alpha, c.pose);
        // The expected angle may differ from the stored one by a full turn, so the comparison is
        // made on the wrapped difference.
        EXPECT_NEAR(angleBetween(rig.root()->rotation, c.expected), 0.0f, kTolerance);
    }
}

TEST(SinewTimelines, EachPoseMixesFromItsStart)
{
    // Keys from time 1: (10, 20) then (30, 40). The bone's setup is (3, 4); it starts each case at (7, 8).
    TimelineRig rig;
    // With the setup added, the first key aims at (13, 24). By half, setup gives 3 + 10 * 0.5 = 8
    // and 4 + 20 * 0.5 = 14, while the other two poses give 7 + (13 - 7) * 0.5 = 10 and 8 + (24 -
    // 8) * 0.5 = 16.
    Owned translate(withFrames(snTranslateTimeline_create(2), {1, 10, 20, 2, 30, 40}));
    struct Case {
        const char* what;
        float time, alpha;
        snMixPose pose;
        float x, y;
    };
    const Case cases[] = {
        {"before the first key, setup writes the setup", 0.5f, 0.5f, SN_MIX_POSE_SETUP, 3.0f, 4.0f},
        {"before the first key, current moves toward the setup", 0.5f, 0.5f, SN_MIX_POSE_CURRENT, 5.0f, 6.0f},
        {"before the first key, layered writes nothing", 0.5f, 0.5f, SN_MIX_POSE_CURRENT_LAYERED, 7.0f, 8.0f},
        {"keyed, setup adds to the setup by alpha", 1.0f, 0.5f, SN_MIX_POSE_SETUP, 8.0f, 14.0f},
        {"keyed, current moves toward setup + key", 1.0f, 0.5f, SN_MIX_POSE_CURRENT, 10.0f, 16.0f},
        {"keyed, layered moves toward setup + key", 1.0f, 0.5f, SN_MIX_POSE_CURRENT_LAYERED, 10.0f, 16.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The start lies away from both the setup and the keys, so that writing nothing, writing
        // the setup and mixing each leave a different result.
        rig.root()->x = 7.0f;
        rig.root()->y = 8.0f;
        apply(translate, rig.skeleton, c.time, c.alpha, c.pose);
        EXPECT_NEAR(rig.root()->x, c.x, kTolerance);
        EXPECT_NEAR(rig.root()->y, c.y, kTolerance);
    }
}

// The target is key times setup. When mixing, one side lends its sign to the other so that the
// scale does not pass through 0: direction out keeps the sign of the start, direction in takes the
// sign of the target.
TEST(SinewTimelines, ScaleKeepsOrTakesTheSignWhenMixing)
{
    TimelineRig rig;
    Owned scale(snScaleTimeline_create(1));
    struct Case {
        const char* what;
        float setup, key, start, alpha;
        snMixPose pose;
        snMixDirection direction;
        float expected;
    };
    // With setup -1 and key -2 the target is 2. Out mixes -1 toward -2, giving -1.5; in mixes 1
    // toward 2, giving 1.5. From a current 3 toward a target of -1, out mixes 3 toward 1, giving
    // 2, and in mixes -3 toward -1, giving -2.
    const Case cases[] = {
        {"alpha 1 sets the key times the setup", 2.0f, -1.0f, 5.0f, 1.0f, SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_IN,
         -2.0f},
        {"out from a setup of -1 keeps its sign", -1.0f, -2.0f, 0.0f, 0.5f, SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_OUT,
         -1.5f},
        {"in from a setup of -1 takes the key's sign", -1.0f, -2.0f, 0.0f, 0.5f, SN_MIX_POSE_SETUP,
         SN_MIX_DIRECTION_IN, 1.5f},
        {"out from the current scale keeps its sign", 1.0f, -1.0f, 3.0f, 0.5f, SN_MIX_POSE_CURRENT,
         SN_MIX_DIRECTION_OUT, 2.0f},
        {"in from the current scale takes the key's sign", 1.0f, -1.0f, 3.0f, 0.5f, SN_MIX_POSE_CURRENT,
         SN_MIX_DIRECTION_IN, -2.0f},
    };
    auto* timeline = reinterpret_cast<snScaleTimeline*>(scale.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This changes the bone's setup data, which the scale is multiplied by. Each row writes
        // the setup, the start and the key anew, so nothing carries over from the row before.
        rig.root()->data->scaleX = rig.root()->data->scaleY = c.setup;
        rig.root()->scaleX = rig.root()->scaleY = c.start;
        // Scale keys have the same layout as translate keys, time, x and y, and are written
        // through the translate setter.
        snTranslateTimeline_setFrame(timeline, 0, 0.0f, c.key, c.key);
        apply(scale, rig.skeleton, 0.5f, c.alpha, c.pose, c.direction);
        EXPECT_NEAR(rig.root()->scaleX, c.expected, kTolerance);
        EXPECT_NEAR(rig.root()->scaleY, c.expected, kTolerance);
    }
}

void expectColor(const snColor& color, float r, float g, float b, float a)
{
    EXPECT_NEAR(color.r, r, kTolerance);
    EXPECT_NEAR(color.g, g, kTolerance);
    EXPECT_NEAR(color.b, b, kTolerance);
    EXPECT_NEAR(color.a, a, kTolerance);
}

TEST(SinewTimelines, ColorsAreClampedOnlyWhenMixed)
{
    TimelineRig rig;
    Owned color(snColorTimeline_create(1));
    // The values lie outside 0 … 1 on purpose. With alpha 1 they reach the slot unchanged, and
    // clamping shows up once alpha is below 1.
    snColorTimeline_setFrame(reinterpret_cast<snColorTimeline*>(color.get()), 0, 0.0f, 1.5f, -0.5f, 0.5f, 2.0f);
    snSlot* plain = rig.slot("plain");
    apply(color, rig.skeleton, 0.0f);
    expectColor(plain->color, 1.5f, -0.5f, 0.5f, 2.0f);
    // Setup white mixed half way: r 1.25 and a 1.5 clamp to 1.
    apply(color, rig.skeleton, 0.0f, 0.5f);
    // Green is 1 + (-0.5 - 1) * 0.5 = 0.25 and blue is 1 + (0.5 - 1) * 0.5 = 0.75, both within
    // range and so not clamped.
    expectColor(plain->color, 1.0f, 0.25f, 0.75f, 1.0f);

    // The key gives time, then the light colour with its alpha, then the dark colour as three
    // values without one.
    Owned twoColor(snTwoColorTimeline_create(1));
    snTwoColorTimeline_setFrame(reinterpret_cast<snTwoColorTimeline*>(twoColor.get()), 0, 0.0f, 0.5f, 0.5f, 0.5f,
                                0.5f, 0.6f, 0.7f, 0.8f);
    auto* timeline = reinterpret_cast<snTwoColorTimeline*>(twoColor.get());
    // A slot without a dark colour takes the light colour and nothing else.
    timeline->slotIndex = plain->data->index;
    apply(twoColor, rig.skeleton, 0.0f);
    expectColor(plain->color, 0.5f, 0.5f, 0.5f, 0.5f);
    EXPECT_EQ(plain->darkColor, nullptr);

    snSlot* tinted = rig.slot("tinted");
    // The same timeline is pointed at another slot, so the difference in outcome comes from the
    // slot's dark colour alone.
    timeline->slotIndex = tinted->data->index;
    apply(twoColor, rig.skeleton, 0.0f);
    expectColor(*tinted->darkColor, 0.6f, 0.7f, 0.8f, 1.0f);
    // Mixed from the setup dark colour (0.2, 0.3, 0.4): its alpha is never keyed.
    tinted->darkColor->a = 0.25f;
    apply(twoColor, rig.skeleton, 0.0f, 0.5f);
    // Dark red mixes as 0.2 + (0.6 - 0.2) * 0.5 = 0.4, while the alpha still reads the 0.25
    // written above. The light channels go from white toward 0.5, giving 0.75.
    expectColor(*tinted->darkColor, 0.4f, 0.5f, 0.6f, 0.25f);
    expectColor(tinted->color, 0.75f, 0.75f, 0.75f, 0.75f);
}

// A key fires when its time is after the last time and not after the current time, so consecutive
// applies neither repeat nor skip one. A last time greater than the current time means the loop
// wrapped: the keys after the last time fire first, then those from the start up to the current
// time.
TEST(SinewTimelines, EventsFireOnceEachInKeyOrder)
{
    snEventData* datas[] = {snEventData_create("a"), snEventData_create("b"), snEventData_create("c"),
                            snEventData_create("d")};
    Owned owner(snEventTimeline_create(4));
    auto* timeline = reinterpret_cast<snEventTimeline*>(owner.get());
    const float times[] = {0.0f, 0.5f, 0.5f, 1.0f};
    for (int i = 0; i < 4; ++i)
        snEventTimeline_setFrame(timeline, i, snEvent_create(datas[i], times[i]));

    struct Case {
        const char* what;
        float lastTime, time;
        const char* fired;
    };
    // Names are joined in firing order, so each string checks both which events fired and their
    // sequence. In the row from 0.5 to 0.25, b and c sit exactly at the last time and stay out; d
    // at 1 fires, then a at 0.
    const Case cases[] = {
        {"the first apply fires the key at 0", -1.0f, 0.0f, "a"},
        {"two keys at one time fire together", 0.0f, 0.5f, "bc"},
        {"keys exactly at the last time do not fire again", 0.5f, 0.6f, ""},
        {"a key exactly at the time fires", 0.6f, 1.0f, "d"},
        {"nothing after the last key", 1.0f, 1.0f, ""},
        {"a wrapped loop fires the rest, then from the start", 0.8f, 0.2f, "da"},
        {"a wrap from keys shared by two events skips them", 0.5f, 0.25f, "da"},
        {"from before the first key up to a time", -1.0f, 0.5f, "abc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The list has more room than the four keys need. The counter must restart at 0 for each
        // row, as it tells how many entries were filled. The skeleton can be null here because
        // firing events does not touch it.
        snEvent* fired[8] = {};
        int count = 0;
        snTimeline_apply(owner.get(), nullptr, c.lastTime, c.time, fired, &count, 1.0f, SN_MIX_POSE_SETUP,
                         SN_MIX_DIRECTION_IN);
        std::string names;
        for (int i = 0; i < count; ++i)
            names += fired[i]->data->name;
        EXPECT_EQ(names, c.fired);
    }
    // Without a list to fill, the counter must stay at 0 even though all four keys lie within the
    // range.
    int count = 0;
    snTimeline_apply(owner.get(), nullptr, -1.0f, 1.0f, nullptr, &count, 1.0f, SN_MIX_POSE_SETUP,
                     SN_MIX_DIRECTION_IN);
    EXPECT_EQ(count, 0);
    for (snEventData* data : datas)
        snEventData_dispose(data);
}

// Keys of an unweighted mesh hold whole positions, so mixing from the setup starts at (0, 0, 10,
// 0). Keys of a weighted mesh hold offsets, so mixing from the setup starts at 0.
TEST(SinewTimelines, DeformMovesWeightedAndUnweightedVertices)
{
    TimelineRig rig;
    const float unweightedKeys[2][4] = {{2, 2, 12, 2}, {4, 4, 14, 4}};
    const float weightedKeys[2][4] = {{2, 2, 2, 2}, {4, 4, 4, 4}};
    // Makes a timeline with two keys, at times 1 and 2, of four floats each. The slot and the
    // attachment are given separately, since a linked mesh sits in its own slot while the keys
    // belong to the parent mesh.
    auto deformOf = [&](const snMeshAttachment* attachment, const char* slot, const float (*keys)[4]) {
        snDeformTimeline* timeline = snDeformTimeline_create(2, 4);
        timeline->slotIndex = rig.slot(slot)->data->index;
        timeline->attachment = const_cast<snAttachment*>(&attachment->super.super);
        snDeformTimeline_setFrame(timeline, 0, 1.0f, keys[0]);
        snDeformTimeline_setFrame(timeline, 1, 2.0f, keys[1]);
        return timeline;
    };
    Owned unweighted(deformOf(rig.mesh, "mesh", unweightedKeys));
    Owned weighted(deformOf(rig.weighted, "weighted", weightedKeys));
    // Both timelines name mesh as their attachment but target slots that hold a linked mesh. They
    // apply only if the mesh in the slot inherits deform from it.
    Owned linked(deformOf(rig.mesh, "linked", unweightedKeys));
    Owned copy(deformOf(rig.mesh, "copy", unweightedKeys));

    enum Start { kNone, kHalf };
    struct Case {
        const char* what;
        const Owned& timeline;
        const char* slot;
        Start start; // kHalf: the deform holds 1, 1, 11, 1
        float time, alpha;
        snMixPose pose;
        int count;
        std::vector<float> vertices;
    };
    // By half from (1, 1, 11, 1), current gives 1 + (4 - 1) * 0.5 = 2.5 and 11 + (14 - 11) * 0.5 =
    // 12.5. Before the first key the unweighted third float goes toward its setup 10, giving 10.5,
    // whereas the weighted one goes toward 0, giving 5.5.
    const Case cases[] = {
        {"no deform yet: alpha counts as 1", unweighted, "mesh", kNone, 1.5f, 0.25f, SN_MIX_POSE_CURRENT, 4,
         {3, 3, 13, 3}},
        {"unweighted, setup: from the setup positions", unweighted, "mesh", kHalf, 1.0f, 0.5f, SN_MIX_POSE_SETUP, 4,
         {1, 1, 11, 1}},
        {"unweighted, current: from the deform", unweighted, "mesh", kHalf, 2.0f, 0.5f, SN_MIX_POSE_CURRENT, 4,
         {2.5f, 2.5f, 12.5f, 2.5f}},
        {"unweighted, before the first key: back toward the setup", unweighted, "mesh", kHalf, 0.0f, 0.5f,
         SN_MIX_POSE_CURRENT, 4, {0.5f, 0.5f, 10.5f, 0.5f}},
        {"before the first key, setup: no deform", unweighted, "mesh", kHalf, 0.0f, 0.5f, SN_MIX_POSE_SETUP, 0, {}},
        {"weighted, setup: the offsets by alpha", weighted, "weighted", kHalf, 2.0f, 0.5f, SN_MIX_POSE_SETUP, 4,
         {2, 2, 2, 2}},
        {"weighted, before the first key: offsets shrink", weighted, "weighted", kHalf, 0.0f, 0.5f,
         SN_MIX_POSE_CURRENT, 4, {0.5f, 0.5f, 5.5f, 0.5f}},
        {"a linked mesh that inherits deform follows", linked, "linked", kNone, 2.0f, 1.0f, SN_MIX_POSE_SETUP, 4,
         {4, 4, 14, 4}},
        {"a linked mesh without inherited deform does not", copy, "copy", kNone, 2.0f, 1.0f, SN_MIX_POSE_SETUP, 0,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snSlot* slot = rig.slot(c.slot);
        // A count of 0 means that the slot has no deform. Clearing it keeps the deform of the
        // previous row from acting as a start.
        slot->attachmentVerticesCount = 0;
        // A first apply with alpha 1 makes the slot's buffer large enough for four floats and sets
        // its count; only then can the start values be written over it.
        if (c.start == kHalf) {
            const float half[] = {1, 1, 11, 1};
            snTimeline_apply(c.timeline.get(), rig.skeleton, -1.0f, 1.0f, nullptr, nullptr, 1.0f, SN_MIX_POSE_SETUP,
                             SN_MIX_DIRECTION_IN);
            std::copy(std::begin(half), std::end(half), slot->attachmentVertices);
        }
        apply(c.timeline, rig.skeleton, c.time, c.alpha, c.pose);
        // Fatal, because the loop below indexes the slot's buffer and the expected list by this
        // count.
        ASSERT_EQ(slot->attachmentVerticesCount, c.count);
        for (int i = 0; i < c.count; ++i)
            EXPECT_NEAR(slot->attachmentVertices[i], c.vertices[i], kTolerance) << "float " << i;
    }
}

TEST(SinewTimelines, DeformThatOutgrowsTheBufferMixesFromZeroPastTheOldDeform)
{
    // A deform of two floats is held; a deform of four grows the buffer. The old floats are kept and the new ones
    // start at 0, so mixing toward (4, 4, 14, 4) by half gives exact values, never uninitialised ones.
    TimelineRig rig;
    snSlot* slot = rig.slot("mesh");
    // The slot's own buffer is released before its pointer is replaced. Capacity and count must
    // both match the two new floats, since they decide whether the timeline has to grow the
    // buffer.
    _snFree(slot->attachmentVertices);
    slot->attachmentVertices = gx::test::copyToHooks({5.0f, 5.0f});
    slot->attachmentVerticesCapacity = 2;
    slot->attachmentVerticesCount = 2;
    Owned deform(snDeformTimeline_create(1, 4));
    auto* timeline = reinterpret_cast<snDeformTimeline*>(deform.get());
    timeline->slotIndex = slot->data->index;
    timeline->attachment = &rig.mesh->super.super;
    const float keys[] = {4, 4, 14, 4};
    snDeformTimeline_setFrame(timeline, 0, 0.0f, keys);
    apply(deform, rig.skeleton, 0.0f, 0.5f, SN_MIX_POSE_CURRENT);
    ASSERT_EQ(slot->attachmentVerticesCount, 4);
    ASSERT_EQ(slot->attachmentVerticesCapacity, 4);
    // The kept floats give 5 + (4 - 5) * 0.5 = 4.5, and the new ones 0 + 14 * 0.5 = 7 and 0 + 4 *
    // 0.5 = 2. The third starts from 0, not from the mesh's setup x of 10.
    const float expected[] = {4.5f, 4.5f, 7.0f, 2.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(slot->attachmentVertices[i], expected[i], kTolerance) << "float " << i;
}

TEST(SinewTimelines, AttachmentAndDrawOrderKeysSwitchAndRestoreTheSetup)
{
    snSkeletonData* data = gx::test::buildRigBasic();
    snSkeleton* skeleton = snSkeleton_create(data);
    snSlot* hand = skeleton->slots[2];
    snAttachment* setupHand = hand->attachment;
    // If the setup had no attachment, the rows below could not tell a restored hand from a hidden
    // one.
    ASSERT_NE(setupHand, nullptr);

    Owned attachment(snAttachmentTimeline_create(2));
    auto* attachments = reinterpret_cast<snAttachmentTimeline*>(attachment.get());
    attachments->slotIndex = 2;
    snAttachmentTimeline_setFrame(attachments, 0, 1.0f, nullptr);
    snAttachmentTimeline_setFrame(attachments, 1, 2.0f, "hand");
    Owned drawOrder(snDrawOrderTimeline_create(2, 3));
    // Entry i is the index of the slot drawn at place i. A null order, as in the second key,
    // stands for the setup order.
    const int reversed[] = {2, 1, 0};
    snDrawOrderTimeline_setFrame(reinterpret_cast<snDrawOrderTimeline*>(drawOrder.get()), 0, 1.0f, reversed);
    snDrawOrderTimeline_setFrame(reinterpret_cast<snDrawOrderTimeline*>(drawOrder.get()), 1, 2.0f, nullptr);

    struct Case {
        const char* what;
        float time;
        snMixPose pose;
        snMixDirection direction;
        bool handShown;  // after starting with no hand attachment
        bool setupOrder; // after starting from the reversed order
    };
    const Case cases[] = {
        {"a null key shows nothing, an order is applied", 1.5f, SN_MIX_POSE_CURRENT, SN_MIX_DIRECTION_IN, false,
         false},
        {"a name shows its attachment, a null order is the setup", 2.0f, SN_MIX_POSE_CURRENT, SN_MIX_DIRECTION_IN,
         true, true},
        {"before the first key, setup restores both", 0.5f, SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_IN, true, true},
        {"before the first key, current changes nothing", 0.5f, SN_MIX_POSE_CURRENT, SN_MIX_DIRECTION_IN, false,
         false},
        {"mixing out with setup restores both", 1.5f, SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_OUT, true, true},
        {"mixing out from the current pose keys as usual", 1.5f, SN_MIX_POSE_CURRENT, SN_MIX_DIRECTION_OUT, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The start is the opposite of the setup in both respects, no attachment and a reversed
        // order, so that restoring the setup can be told from doing nothing.
        snSlot_setAttachment(hand, nullptr);
        for (int i = 0; i < 3; ++i)
            skeleton->drawOrder[i] = skeleton->slots[2 - i];
        apply(attachment, skeleton, c.time, 1.0f, c.pose, c.direction);
        apply(drawOrder, skeleton, c.time, 1.0f, c.pose, c.direction);
        EXPECT_EQ(hand->attachment, c.handShown ? setupHand : nullptr);
        // Slot 1 is in the middle in both orders, so comparing the two ends is enough.
        EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[c.setupOrder ? 0 : 2]);
        EXPECT_EQ(skeleton->drawOrder[2], skeleton->slots[c.setupOrder ? 2 : 0]);
    }
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

// The bend direction is a sign and is switched, not interpolated, while the mix is blended by
// alpha in the same apply. The rows check the two together because the direction of mixing affects
// the bend but not the mix.
TEST(SinewTimelines, IkBendDirectionChangesOnlyWhenMixingInOrBackToTheSetup)
{
    snSkeletonData* data = gx::test::buildRigConstraints();
    snSkeleton* skeleton = snSkeleton_create(data);
    snIkConstraint* leg = skeleton->ikConstraints[1];
    ASSERT_EQ(leg->data->bendDirection, 1);
    Owned ik(snIkConstraintTimeline_create(2));
    auto* timeline = reinterpret_cast<snIkConstraintTimeline*>(ik.get());
    timeline->ikConstraintIndex = 1;
    snIkConstraintTimeline_setFrame(timeline, 0, 1.0f, 0.5f, -1);
    snIkConstraintTimeline_setFrame(timeline, 1, 2.0f, 0.0f, 1);

    // A value that neither the keys nor the data use, so finding it afterwards proves that the
    // bend was not written.
    constexpr int kUntouched = 5;
    struct Case {
        const char* what;
        float time;
        snMixPose pose;
        snMixDirection direction;
        int bend;
        float mix; // from a start of 0.2, with alpha 0.5
    };
    // At 1.5 the keyed mix is 0.25. From the current 0.2 that gives 0.2 + 0.05 * 0.5 = 0.225, and
    // from the setup mix of 1 it gives 1 - 0.75 * 0.5 = 0.625. Before the first key, current goes
    // toward the setup: 0.2 + 0.8 * 0.5 = 0.6.
    const Case cases[] = {
        {"mixing in takes the earlier key's bend", 1.5f, SN_MIX_POSE_CURRENT, SN_MIX_DIRECTION_IN, -1, 0.225f},
        {"mixing out from the current pose keeps the bend", 1.5f, SN_MIX_POSE_CURRENT, SN_MIX_DIRECTION_OUT,
         kUntouched, 0.225f},
        {"mixing out from the setup restores the data's", 1.5f, SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_OUT, 1, 0.625f},
        {"after the last key, the last bend", 3.0f, SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_IN, 1, 0.5f},
        {"before the first key, setup: the data's", 0.0f, SN_MIX_POSE_SETUP, SN_MIX_DIRECTION_IN, 1, 1.0f},
        {"before the first key, current: the data's", 0.0f, SN_MIX_POSE_CURRENT, SN_MIX_DIRECTION_IN, 1, 0.6f},
        {"before the first key, layered: nothing", 0.0f, SN_MIX_POSE_CURRENT_LAYERED, SN_MIX_DIRECTION_IN,
         kUntouched, 0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        leg->bendDirection = kUntouched;
        leg->mix = 0.2f;
        apply(ik, skeleton, c.time, 0.5f, c.pose, c.direction);
        EXPECT_EQ(leg->bendDirection, c.bend);
        EXPECT_NEAR(leg->mix, c.mix, kTolerance);
    }
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

// Constraint keys are the values themselves and are not added to the setup, unlike bone keys. The
// setup matters only as the starting point when alpha is below 1.
TEST(SinewTimelines, ConstraintTimelinesKeyTheirSettingsAbsolutely)
{
    snSkeletonData* data = gx::test::buildRigConstraints();
    snSkeleton* skeleton = snSkeleton_create(data);
    snTransformConstraint* transform = skeleton->transformConstraints[3];
    snPathConstraint* path = skeleton->pathConstraints[0];

    auto* transformTimeline = snTransformConstraintTimeline_create(2);
    transformTimeline->transformConstraintIndex = 3;
    snTransformConstraintTimeline_setFrame(transformTimeline, 0, 0.0f, 0.0f, 0.2f, 0.4f, 0.6f);
    snTransformConstraintTimeline_setFrame(transformTimeline, 1, 1.0f, 1.0f, 0.4f, 0.0f, 0.2f);
    Owned transformOwner(transformTimeline);
    auto* position = snPathConstraintPositionTimeline_create(2);
    snPathConstraintPositionTimeline_setFrame(position, 0, 0.0f, 10.0f);
    snPathConstraintPositionTimeline_setFrame(position, 1, 1.0f, 20.0f);
    Owned positionOwner(position);
    auto* spacing = snPathConstraintSpacingTimeline_create(1);
    // Spacing keys hold a time and one value, as position keys do, and go through the same setter.
    snPathConstraintPositionTimeline_setFrame(spacing, 0, 0.0f, 4.0f);
    Owned spacingOwner(spacing);
    auto* mix = snPathConstraintMixTimeline_create(1);
    snPathConstraintMixTimeline_setFrame(mix, 0, 0.0f, 0.3f, 0.7f);
    Owned mixOwner(mix);

    // Half way with pose setup and alpha 1: the keyed values.
    for (const Owned* timeline : {&transformOwner, &positionOwner, &spacingOwner, &mixOwner})
        apply(*timeline, skeleton, 0.5f);
    // Each mix is the middle of its two keys: 0 and 1 give 0.5, 0.2 and 0.4 give 0.3, 0.4 and 0
    // give 0.2, 0.6 and 0.2 give 0.4. Spacing and path mix have a single key at 0, which still
    // holds at 0.5.
    EXPECT_NEAR(transform->rotateMix, 0.5f, kTolerance);
    EXPECT_NEAR(transform->translateMix, 0.3f, kTolerance);
    EXPECT_NEAR(transform->scaleMix, 0.2f, kTolerance);
    EXPECT_NEAR(transform->shearMix, 0.4f, kTolerance);
    EXPECT_NEAR(path->position, 15.0f, kTolerance);
    EXPECT_NEAR(path->spacing, 4.0f, kTolerance);
    EXPECT_NEAR(path->rotateMix, 0.3f, kTolerance);
    EXPECT_NEAR(path->translateMix, 0.7f, kTolerance);

    // Pose setup with alpha 0.5 mixes from the data's values (mixes of 1, position and spacing of 0).
    apply(positionOwner, skeleton, 1.0f, 0.5f);
    apply(mixOwner, skeleton, 1.0f, 0.5f);
    EXPECT_NEAR(path->position, path->data->position + (20.0f - path->data->position) * 0.5f, kTolerance);
    // The starting point is the data's mix of 1, not the 0.3 and 0.7 left by the first apply: 1 -
    // 0.7 * 0.5 = 0.65 and 1 - 0.3 * 0.5 = 0.85.
    EXPECT_NEAR(path->rotateMix, 0.65f, kTolerance);
    EXPECT_NEAR(path->translateMix, 0.85f, kTolerance);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

// An id packs the kind of timeline into the bits from 24 up and the index of the bone, slot or
// constraint into the bits below. A translate timeline on bone 2 gives 16777216 + 2 = 16777218.
TEST(SinewTimelines, PropertyIdsNameWhatEachTimelineWrites)
{
    TimelineRig rig;
    // These helpers set the index and hand the timeline back, so that one can be created and
    // configured inside a table row.
    auto indexed = [](auto* timeline, int index) {
        timeline->boneIndex = index;
        return timeline;
    };
    auto slotted = [](auto* timeline, int index) {
        timeline->slotIndex = index;
        return timeline;
    };
    auto* ik = snIkConstraintTimeline_create(1);
    ik->ikConstraintIndex = 3;
    auto* transform = snTransformConstraintTimeline_create(1);
    transform->transformConstraintIndex = 4;
    auto* position = snPathConstraintPositionTimeline_create(1);
    position->pathConstraintIndex = 5;
    auto* spacing = snPathConstraintSpacingTimeline_create(1);
    spacing->pathConstraintIndex = 6;
    auto* pathMix = snPathConstraintMixTimeline_create(1);
    pathMix->pathConstraintIndex = 7;
    // A deform id uses a larger shift and also adds the mesh's id, so two meshes deformed in the
    // same slot get different ids.
    auto* deform = slotted(snDeformTimeline_create(1, 4), 2);
    deform->attachment = &rig.mesh->super.super;
    struct Case {
        snTimeline* timeline;
        int id;
    };
    // Kinds with curves reach the base through super.super, while attachment, event and draw order
    // timelines have no curve layer and need one super. The table owns these timelines until the
    // loop disposes each one after reading its id.
    const Case cases[] = {
        {&indexed(snRotateTimeline_create(1), 2)->super.super, 2},
        {&indexed(snTranslateTimeline_create(1), 2)->super.super, (1 << 24) + 2},
        {&indexed(snScaleTimeline_create(1), 2)->super.super, (2 << 24) + 2},
        {&indexed(snShearTimeline_create(1), 2)->super.super, (3 << 24) + 2},
        {&slotted(snAttachmentTimeline_create(1), 1)->super, (4 << 24) + 1},
        {&slotted(snColorTimeline_create(1), 1)->super.super, (5 << 24) + 1},
        {&deform->super.super, (6 << 27) + rig.mesh->super.id + 2},
        {&snEventTimeline_create(1)->super, 7 << 24},
        {&snDrawOrderTimeline_create(1, 6)->super, 8 << 24},
        {&ik->super.super, (9 << 24) + 3},
        {&transform->super.super, (10 << 24) + 4},
        {&position->super.super, (11 << 24) + 5},
        {&spacing->super.super, (12 << 24) + 6},
        {&pathMix->super.super, (13 << 24) + 7},
        {&slotted(snTwoColorTimeline_create(1), 1)->super.super, (14 << 24) + 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(snTimeline_getPropertyId(c.timeline), c.id) << "type " << c.timeline->type;
        snTimeline_dispose(c.timeline);
    }
}

TEST(SinewTimelines, TimelinesWithoutFramesReadNothing)
{
    // Every kind with 0 frames (a reader refuses them, but apply must not read frames[0] either), and frames set
    // out of range, which are ignored. Under the address sanitizer a read or write past the arrays fails.
    TimelineRig rig;
    snSkeletonData* constraintsData = gx::test::buildRigConstraints();
    snSkeleton* constraints = snSkeleton_create(constraintsData);
    auto* deform = snDeformTimeline_create(0, 4);
    deform->attachment = &rig.mesh->super.super;
    deform->slotIndex = rig.slot("mesh")->data->index;
    // The calls to setFrame further down pick entries 0, 1, 4 and 7 and cast them to their kinds,
    // so the order of this table matters.
    snTimeline* timelines[] = {
        &snRotateTimeline_create(0)->super.super,
        &snTranslateTimeline_create(0)->super.super,
        &snScaleTimeline_create(0)->super.super,
        &snShearTimeline_create(0)->super.super,
        &snAttachmentTimeline_create(0)->super,
        &snColorTimeline_create(0)->super.super,
        &deform->super.super,
        &snEventTimeline_create(0)->super,
        &snDrawOrderTimeline_create(0, 6)->super,
        &snTwoColorTimeline_create(0)->super.super,
    };
    // Kept apart because these need a skeleton that has constraints, which the other rig lacks.
    snTimeline* constraintTimelines[] = {
        &snIkConstraintTimeline_create(0)->super.super,
        &snTransformConstraintTimeline_create(0)->super.super,
        &snPathConstraintPositionTimeline_create(0)->super.super,
        &snPathConstraintSpacingTimeline_create(0)->super.super,
        &snPathConstraintMixTimeline_create(0)->super.super,
    };
    snSlot_setAttachment(rig.slot("plain"), nullptr);
    const float x = rig.root()->x;
    // Each pose and direction is tried, since they lead to different code before the first key,
    // when mixing out and when mixing in. The last time of 0.5 and the time of 1 leave a range in
    // which an event could fire.
    for (snMixPose pose : {SN_MIX_POSE_SETUP, SN_MIX_POSE_CURRENT, SN_MIX_POSE_CURRENT_LAYERED}) {
        for (snMixDirection direction : {SN_MIX_DIRECTION_IN, SN_MIX_DIRECTION_OUT}) {
            snEvent* fired[1] = {};
            int count = 0;
            for (snTimeline* timeline : timelines)
                snTimeline_apply(timeline, rig.skeleton, 0.5f, 1.0f, fired, &count, 0.5f, pose, direction);
            for (snTimeline* timeline : constraintTimelines)
                snTimeline_apply(timeline, constraints, 0.5f, 1.0f, fired, &count, 0.5f, pose, direction);
            EXPECT_EQ(count, 0);
        }
    }
    EXPECT_EQ(rig.root()->x, x);
    EXPECT_EQ(rig.slot("mesh")->attachmentVerticesCount, 0);

    // With no frames, index 0 is already past the end, and -1 lies before the start. These calls
    // must come before the disposal below, which also shows that the timelines are still intact.
    snRotateTimeline_setFrame(reinterpret_cast<snRotateTimeline*>(timelines[0]), 0, 1.0f, 1.0f);
    snTranslateTimeline_setFrame(reinterpret_cast<snTranslateTimeline*>(timelines[1]), -1, 1.0f, 1.0f, 1.0f);
    snAttachmentTimeline_setFrame(reinterpret_cast<snAttachmentTimeline*>(timelines[4]), 0, 1.0f, "x");
    snEventTimeline_setFrame(reinterpret_cast<snEventTimeline*>(timelines[7]), 0, snEvent_create(nullptr, 1.0f));
    for (snTimeline* timeline : timelines)
        snTimeline_dispose(timeline);
    for (snTimeline* timeline : constraintTimelines)
        snTimeline_dispose(timeline);
    // A negative number of frames or of vertices is refused with null, unlike 0 frames, which
    // creates the empty timelines used above.
    EXPECT_EQ(snRotateTimeline_create(-1), nullptr);
    EXPECT_EQ(snDeformTimeline_create(2, -4), nullptr);
    EXPECT_EQ(snEventTimeline_create(-1), nullptr);
    snSkeleton_dispose(constraints);
    snSkeletonData_dispose(constraintsData);
}

} // namespace
