// ActionFrame kinds: defaults, the action each makes and the value it reaches, every easing kind's wrapper, and the
// custom curve that needs four parameters.
#include "gx/studio/legacy_ui/action_frame.h"

#include "gx/actions/action_ease.h"
#include "gx/actions/property_actions.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeindex>

namespace gx {
namespace {

using namespace studio;

// Runs the action on a fresh node to its end.
Node* finished(ActionInterval* action)
{
    // The node is never released by the tests: it belongs to the current autorelease pool, so the
    // returned pointer is good only while that pool lives.
    Node* node = Node::create();
    // Has to come before update, because the action takes its target and starting values here.
    action->startWithTarget(node);
    // Progress is a fraction of the duration, so 1.0 jumps straight to the end whether the action
    // lasts one second or two.
    action->update(1.0f);
    return node;
}

TEST(ActionFrame, KindsStartAtTheirDefaultsAndReachTheirValues)
{
    // Declared first and so destroyed last: the actions and nodes made below stay alive until the
    // stack frames are gone.
    AutoreleasePool pool("frames");
    ActionMoveFrame move;
    ActionScaleFrame scale;
    ActionRotationFrame rotation;
    ActionFadeFrame fade;
    ActionTintFrame tint;
    EXPECT_EQ(move.getFrameType(), kKeyframeMove);
    EXPECT_EQ(move.getPosition(), Vec2::ZERO);
    EXPECT_EQ(scale.getFrameType(), kKeyframeScale);
    EXPECT_EQ(scale.getScaleX(), 1.0f);
    EXPECT_EQ(scale.getScaleY(), 1.0f);
    EXPECT_EQ(rotation.getFrameType(), kKeyframeRotate);
    EXPECT_EQ(tint.getFrameType(), kKeyframeTint);
    EXPECT_EQ(tint.getColor(), Color3B::WHITE);
    EXPECT_EQ(fade.getFrameType(), kKeyframeFade);
    EXPECT_EQ(fade.getOpacity(), 255);

    // These values differ from the defaults checked above, so an action that ignored its setter
    // would miss its target.
    move.setPosition({10, 20});
    scale.setScaleX(2);
    scale.setScaleY(3);
    rotation.setRotation(90);
    fade.setOpacity(128);
    tint.setColor({1, 2, 3});
    EXPECT_EQ(fade.getOpacity(), 128);

    // getAction runs while this array is being initialised, so the setters have to come before it.
    const struct
    {
        const char* what;
        ActionInterval* action;
        std::type_index type;
        std::function<bool(Node*)> reached;
    } rows[] = {
        {"move", move.getAction(2), typeid(MoveTo), [](Node* n) { return n->getPosition() == Vec2(10, 20); }},
        {"scale", scale.getAction(2), typeid(ScaleTo),
         [](Node* n) { return n->getScaleX() == 2 && n->getScaleY() == 3; }},
        {"rotation", rotation.getAction(2), typeid(RotateTo), [](Node* n) { return n->getRotation() == 90; }},
        {"fade", fade.getAction(2), typeid(FadeTo), [](Node* n) { return n->getOpacity() == 128; }},
        {"tint", tint.getAction(2), typeid(TintTo), [](Node* n) { return n->getColor() == Color3B(1, 2, 3); }},
        {"move ignores a source", move.getAction(2, &rotation), typeid(MoveTo),
         [](Node* n) { return n->getPosition() == Vec2(10, 20); }},
        {"rotation without a source", rotation.getAction(2, nullptr), typeid(RotateTo),
         [](Node* n) { return n->getRotation() == 90; }},
    };
    for (const auto& row : rows) {
        // Must stop the test on null, since typeid on a dereferenced null pointer throws.
        ASSERT_NE(row.action, nullptr) << row.what;
        // typeid on the object gives its exact dynamic type, so an easing wrapper or a subclass
        // would not pass as the plain action.
        EXPECT_EQ(std::type_index(typeid(*row.action)), row.type) << row.what;
        EXPECT_FLOAT_EQ(row.action->getDuration(), 2.0f) << row.what;
        EXPECT_TRUE(row.reached(finished(row.action))) << row.what;
    }

    // From a rotation frame at 30 a frame at 90 rotates by the difference.
    ActionRotationFrame from;
    from.setRotation(30);
    // A rotation source switches the result from RotateTo to RotateBy: 90 - 30 = 60, applied to a
    // new node that starts at 0.
    ActionInterval* by = rotation.getAction(1, &from);
    ASSERT_NE(by, nullptr);
    EXPECT_EQ(std::type_index(typeid(*by)), std::type_index(typeid(RotateBy)));
    EXPECT_FLOAT_EQ(finished(by)->getRotation(), 60.0f);

    // Opacity out of byte range is held to it.
    fade.setOpacity(300);
    // 300 cut down to a byte would be 44, so 255 shows that the value is clamped and does not
    // wrap.
    EXPECT_EQ(finished(fade.getAction(1))->getOpacity(), 255);

    // Opened just before the base class is used, so the message searched for below comes from
    // these calls.
    test::LogCapture log;
    // The base class has no action of its own: both overloads return null and the missing
    // definition is logged.
    ActionFrame plain;
    EXPECT_EQ(plain.getAction(1), nullptr);
    EXPECT_EQ(plain.getAction(1, &from), nullptr);
    EXPECT_NE(log.text().find("Need a definition of <getAction> for ActionFrame"), std::string::npos);
}

TEST(ActionFrame, EasingKindsWrapTheAction)
{
    AutoreleasePool pool("frames");
    // 1 to 30 each select one curve. 0 is the plain action, and -2 and 31, on either side of the
    // known kinds, must fall back to it too and not to null.
    const struct
    {
        int easing;
        std::type_index type;
    } rows[] = {
        {-2, typeid(MoveTo)},
        {0, typeid(MoveTo)},
        {1, typeid(EaseSineIn)},
        {2, typeid(EaseSineOut)},
        {3, typeid(EaseSineInOut)},
        {4, typeid(EaseQuadraticActionIn)},
        {5, typeid(EaseQuadraticActionOut)},
        {6, typeid(EaseQuadraticActionInOut)},
        {7, typeid(EaseCubicActionIn)},
        {8, typeid(EaseCubicActionOut)},
        {9, typeid(EaseCubicActionInOut)},
        {10, typeid(EaseQuarticActionIn)},
        {11, typeid(EaseQuarticActionOut)},
        {12, typeid(EaseQuarticActionInOut)},
        {13, typeid(EaseQuinticActionIn)},
        {14, typeid(EaseQuinticActionOut)},
        {15, typeid(EaseQuinticActionInOut)},
        {16, typeid(EaseExponentialIn)},
        {17, typeid(EaseExponentialOut)},
        {18, typeid(EaseExponentialInOut)},
        {19, typeid(EaseCircleActionIn)},
        {20, typeid(EaseCircleActionOut)},
        {21, typeid(EaseCircleActionInOut)},
        {22, typeid(EaseElasticIn)},
        {23, typeid(EaseElasticOut)},
        {24, typeid(EaseElasticInOut)},
        {25, typeid(EaseBackIn)},
        {26, typeid(EaseBackOut)},
        {27, typeid(EaseBackInOut)},
        {28, typeid(EaseBounceIn)},
        {29, typeid(EaseBounceOut)},
        {30, typeid(EaseBounceInOut)},
        {31, typeid(MoveTo)},
    };
    ActionMoveFrame frame;
    // With a target of 8 the exponential curve's shortfall of a thousandth is 0.008, just inside
    // the tolerance of 0.01 used below.
    frame.setPosition({8, 0});
    for (const auto& row : rows) {
        // One frame serves every row: getAction builds a new action from the easing type set at
        // that moment.
        frame.setEasingType(row.easing);
        ActionInterval* action = frame.getAction(1);
        ASSERT_NE(action, nullptr) << row.easing;
        EXPECT_EQ(std::type_index(typeid(*action)), row.type) << row.easing;
        // Every curve ends at (or, for the exponential one, within a thousandth of) the frame's value.
        EXPECT_NEAR(finished(action)->getPosition().x, 8.0f, 0.01f) << row.easing;
    }
    frame.setEasingType(kElasticEaseIn);
    // No easing parameter has been set, so this is the default period. The static_cast relies on
    // this kind giving an EaseElastic.
    EXPECT_FLOAT_EQ(static_cast<EaseElastic*>(frame.getAction(1))->getPeriod(), 0.3f);

    // The custom curve takes four parameters; with fewer the action stays bare.
    frame.setEasingType(kCustomEasing);
    // The curve needs x and y for two control points; three numbers leave the second point
    // incomplete.
    frame.setEasingParameter({0.1f, 0.2f, 0.3f});
    EXPECT_EQ(std::type_index(typeid(*frame.getAction(1))), std::type_index(typeid(MoveTo)));
    // A full set replaces the three numbers from before. Were it appended to them, the count would
    // be seven.
    frame.setEasingParameter({0.0f, 0.0f, 1.0f, 1.0f});
    EXPECT_EQ(std::type_index(typeid(*frame.getAction(1))), std::type_index(typeid(EaseBezierAction)));
    // An empty list is accepted and clears the four stored numbers.
    frame.setEasingParameter({});
    EXPECT_TRUE(frame.getEasingParameters().empty());
}

} // namespace
} // namespace gx
