// Control base: dispatch of event masks to native targets and to the script engine, registration and removal,
// changes made during a dispatch, flags and states, touch tests, and the shared helpers (HSV, RGB, rectangles,
// sprites from frames).
#include "gx/extension/control.h"

#include "gx/base/turn.h"
#include "gx/extension/control_utils.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/extension/control_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gx::test {
namespace {

using extension::ControlUtils;
using extension::HSV;
using extension::RGBA;
using Ev = Control::EventType;

// Drives one control through its public calls and compares what it sent with an expected list of
// log lines. The two native targets and the script engine write into the same log, so a comparison
// checks the order across targets and engine as well as the content. Taking the log also empties
// it, so each comparison starts where the last one ended. The control is made after the base
// set-up, because a node takes its script type from the engine installed by then. The colour and
// rectangle tests need no scene and run without this fixture.
class ControlBaseTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // A stop in the base set-up returns only from that function, so it has to be asked for
        // here before the scene is used.
        if (gx::test::setUpStopped())
            return;
        m_control = Control::create();
        ASSERT_NE(nullptr, m_control);
        m_scene->addChild(m_control);
    }

    Control* m_control = nullptr;
    // The targets belong to the fixture and are handed out by address, so they stay valid through
    // the dispatches and through TearDown.
    EventTarget m_a{"a", &m_log};
    EventTarget m_b{"b", &m_log};
};

TEST_F(ControlBaseTest, MasksReachTargetsBitByBitThenOneScriptEvent)
{
    m_control->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::TOUCH_DOWN | Ev::TOUCH_UP_INSIDE);
    m_control->addTargetWithActionForControlEvents(&m_b, recordAction(), Ev::TOUCH_DOWN);
    // Bits run from low to high, and targets of one event in the order they were added. Mask 33 is
    // 1 | 32: bit 0 calls a and b, bit 5 calls a, then the engine gets 33. Mask 256 has no native
    // target and still reaches the engine. Mask 544 is 512 | 32: bit 9 calls nobody but stays in
    // the number the engine receives, while a mask with nothing in bits 0 to 8 sends nothing at
    // all.
    const struct
    {
        int mask;
        ControlLog expected;
    } cases[] = {
        // Each target hears its own single event; the script engine hears the whole mask once.
        {33, {"a:down", "b:down", "a:up-in", "script:33"}},
        {1, {"a:down", "b:down", "script:1"}},
        {256, {"script:256"}},
        {0, {}},
        // Bits above 8 are not looked at.
        {(1 << 9) | (1 << 12), {}},
        {(1 << 9) | 32, {"a:up-in", "script:544"}},
    };
    for (const auto& c : cases) {
        m_log.clear();
        m_control->sendActionsForControlEvents(static_cast<Ev>(c.mask));
        EXPECT_EQ(c.expected, takeLog()) << "mask " << c.mask;
    }
}

TEST_F(ControlBaseTest, NoScriptEventWithoutLuaAsScriptEngine)
{
    m_control->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::VALUE_CHANGED);
    // The script type is the one of the engine installed when the last node was made.
    m_engine->scriptType = 2;
    // This control is made after the type changed, so its dispatch gives the native line and no
    // script line.
    Control* other = Control::create();
    other->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::VALUE_CHANGED);
    other->sendActionsForControlEvents(Ev::VALUE_CHANGED);
    EXPECT_EQ(ControlLog{"a:value"}, takeLog());

    ScriptEngineManager::getInstance()->removeScriptEngine();
    m_engine = nullptr;
    // The result is dropped on purpose: making a node refreshes the script type now that no engine
    // is installed, and the next line dispatches from the older control under it.
    Control::create();
    m_control->sendActionsForControlEvents(Ev::VALUE_CHANGED);
    EXPECT_EQ(ControlLog{"a:value"}, takeLog()) << "no engine";
}

TEST_F(ControlBaseTest, RegistrationAndRemoval)
{
    // The same pair twice runs twice; removing the pair removes both.
    m_control->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::TOUCH_DOWN);
    m_control->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::TOUCH_DOWN);
    m_control->addTargetWithActionForControlEvents(&m_b, recordAction(), Ev::TOUCH_DOWN);
    m_control->sendActionsForControlEvents(Ev::TOUCH_DOWN);
    EXPECT_EQ((ControlLog{"a:down", "a:down", "b:down", "script:1"}), takeLog());
    // The handler here is a new value from a second call, so removal matches by equal target and
    // action, not by the registration made earlier.
    m_control->removeTargetWithActionForControlEvents(&m_a, recordAction(), Ev::TOUCH_DOWN);
    m_control->sendActionsForControlEvents(Ev::TOUCH_DOWN);
    EXPECT_EQ((ControlLog{"b:down", "script:1"}), takeLog());

    // One pair for two events: two invocations, each with its own event.
    m_control->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::TOUCH_DOWN | Ev::DRAG_EXIT);
    // Both lists are held by reference and read again after the removals below, so they must show
    // the control's current lists, not copies.
    auto& downs = m_control->dispatchListForControlEvent(Ev::TOUCH_DOWN);
    auto& exits = m_control->dispatchListForControlEvent(Ev::DRAG_EXIT);
    // One entry is b, left from the first part; the other is a, just added behind it, which is why
    // index 1 is looked at next.
    ASSERT_EQ(2u, downs.size());
    ASSERT_EQ(1u, exits.size());
    EXPECT_EQ(Ev::TOUCH_DOWN, downs.at(1)->getControlEvent());
    EXPECT_EQ(Ev::DRAG_EXIT, exits.at(0)->getControlEvent());

    // A null target matches any target; null target and action clear the event's list only.
    m_control->addTargetWithActionForControlEvents(&m_b, recordAction(), Ev::VALUE_CHANGED);
    m_control->removeTargetWithActionForControlEvents(nullptr, recordAction(), Ev::DRAG_EXIT);
    EXPECT_TRUE(exits.empty());
    m_control->removeTargetWithActionForControlEvents(nullptr, nullptr, Ev::VALUE_CHANGED);
    EXPECT_TRUE(m_control->dispatchListForControlEvent(Ev::VALUE_CHANGED).empty());
    EXPECT_EQ(2u, downs.size()) << "other events keep their targets";

    // A null target or action is stored and does nothing when its event comes.
    m_control->addTargetWithActionForControlEvents(nullptr, recordAction(), Ev::TOUCH_CANCEL);
    m_control->addTargetWithActionForControlEvents(&m_a, nullptr, Ev::TOUCH_CANCEL);
    m_control->sendActionsForControlEvents(Ev::TOUCH_CANCEL);
    EXPECT_EQ(ControlLog{"script:128"}, takeLog());
}

TEST_F(ControlBaseTest, ActionsMayChangeTargetsOrDropTheControlDuringADispatch)
{
    // a removes every target of the event and adds c: the running dispatch still reaches b, the next one only c.
    EventTarget c("c", &m_log);
    // The step removes the very registration whose call is running, as well as b, which is still
    // waiting its turn.
    m_a.onCall = [&] {
        m_control->removeTargetWithActionForControlEvents(nullptr, nullptr, Ev::TOUCH_DOWN);
        m_control->addTargetWithActionForControlEvents(&c, recordAction(), Ev::TOUCH_DOWN);
    };
    m_control->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::TOUCH_DOWN);
    m_control->addTargetWithActionForControlEvents(&m_b, recordAction(), Ev::TOUCH_DOWN);
    m_control->sendActionsForControlEvents(Ev::TOUCH_DOWN);
    EXPECT_EQ((ControlLog{"a:down", "b:down", "script:1"}), takeLog());
    // a is no longer registered, so its step does not run a second time and c is called once.
    m_control->sendActionsForControlEvents(Ev::TOUCH_DOWN);
    EXPECT_EQ((ControlLog{"c:down", "script:1"}), takeLog());

    // An action that takes the control out of the scene drops its last reference; the dispatch still ends, in the
    // turn the dispatch runs in (a touch's, or a script's), when the control goes.
    m_screen.drawFrame();
    // The removal happens at bit 5, with bit 7 and the script event still to come, so the rest of
    // the dispatch works on a control that has already left the scene.
    m_b.onCall = [&] { m_control->removeFromParent(); };
    m_control->addTargetWithActionForControlEvents(&m_b, recordAction(), Ev::TOUCH_UP_INSIDE);
    m_control->addTargetWithActionForControlEvents(&m_a, recordAction(), Ev::TOUCH_CANCEL);
    // Without this a would change the TOUCH_DOWN targets again when the cancel event calls it.
    m_a.onCall = nullptr;
    {
        // The inner braces end the turn right after the dispatch, so the control goes before the
        // log is compared.
        const Turn turn;
        m_control->sendActionsForControlEvents(Ev::TOUCH_UP_INSIDE | Ev::TOUCH_CANCEL);
    }
    // The pointer must not be used once the turn has ended.
    m_control = nullptr;
    EXPECT_EQ((ControlLog{"b:up-in", "a:cancel", "script:160"}), takeLog());
}

TEST_F(ControlBaseTest, FlagsAndStates)
{
    EXPECT_TRUE(m_control->isEnabled());
    EXPECT_FALSE(m_control->isSelected());
    EXPECT_FALSE(m_control->isHighlighted());
    EXPECT_EQ(Control::State::NORMAL, m_control->getState());
    m_control->setEnabled(false);
    EXPECT_EQ(Control::State::DISABLED, m_control->getState());
    m_control->setSelected(true);
    m_control->setHighlighted(true);
    EXPECT_EQ(Control::State::DISABLED, m_control->getState()) << "selecting and highlighting keep the state";
    // Enabling gives NORMAL although selected and highlighted were both switched on while the
    // control was disabled.
    m_control->setEnabled(true);
    EXPECT_EQ(Control::State::NORMAL, m_control->getState());

    // The bare control claims no touch.
    EXPECT_EQ(ControlLog{"behind"}, touch(EventTouch::EventCode::BEGAN, Vec2(10, 10)));
    // Ends the finger that the check above put down.
    touch(EventTouch::EventCode::ENDED, Vec2(10, 10));

    Node* parent = Node::create();
    Node* child = Node::create();
    parent->addChild(child);
    Control* nested = Control::create();
    child->addChild(nested);
    EXPECT_TRUE(nested->hasVisibleParents());
    // The hidden node is the grandparent, so looking at the direct parent alone would give the
    // wrong answer.
    parent->setVisible(false);
    EXPECT_FALSE(nested->hasVisibleParents());
}

TEST_F(ControlBaseTest, TouchInsideIncludesTheEdgesAndNeedsAParent)
{
    // With the anchor respected and set to the lower-left corner, the position is that corner: the
    // control covers x 40 to 140 and y 30 to 80.
    m_control->setIgnoreAnchorPointForPosition(false);
    m_control->setAnchorPoint(Vec2::ZERO);
    m_control->setContentSize(Size(100, 50));
    m_control->setPosition(Vec2(40, 30));
    Touch finger;
    const struct
    {
        Vec2 point;
        bool inside;
        Vec2 local;
    } cases[] = {
        {{40, 30}, true, {0, 0}},
        {{140, 80}, true, {100, 50}},
        {{90, 55}, true, {50, 25}},
        {{39.5f, 55}, false, {-0.5f, 25}},
        {{90, 80.5f}, false, {50, 50.5f}},
    };
    for (const auto& c : cases) {
        // The touch stores view coordinates while the cases are GL points, hence the conversion.
        const Vec2 ui = m_director->convertToUI(c.point);
        finger.setTouchInfo(1, ui.x, ui.y);
        EXPECT_EQ(c.inside, m_control->isTouchInside(&finger)) << c.point.x << ", " << c.point.y;
        // The local point is given for outside touches too: x 39.5 less the corner's 40 is -0.5.
        const Vec2 local = m_control->getTouchLocation(&finger);
        EXPECT_NEAR(c.local.x, local.x, 1e-3f);
        EXPECT_NEAR(c.local.y, local.y, 1e-3f);
    }
    m_control->removeFromParent();
    // The same point counted as inside in the third case, so only the missing parent can change
    // the answer.
    const Vec2 ui = m_director->convertToUI(Vec2(90, 55));
    finger.setTouchInfo(1, ui.x, ui.y);
    EXPECT_FALSE(m_control->isTouchInside(&finger));
    m_control = nullptr;
}

TEST(ControlUtils, HSVfromRGBAndBack)
{
    const double nan = std::nan("");
    // Black has hue -1, while grey divides by a zero spread and has a NaN hue. For (1, 0, 0.5) red
    // is largest, so the hue is 60 · (0 - 0.5) = -30, brought into range as 330. The green row has
    // alpha 0 to show that alpha plays no part.
    const struct
    {
        RGBA rgb;
        HSV hsv;
    } toHsv[] = {
        {{0, 0, 0, 1}, {-1, 0, 0}},
        {{0.5, 0.5, 0.5, 1}, {nan, 0, 0.5}},
        {{1, 0, 0, 1}, {0, 1, 1}},
        {{0, 1, 0, 0}, {120, 1, 1}},
        {{0, 0, 0.5, 1}, {240, 1, 0.5}},
        {{1, 0, 1, 1}, {300, 1, 1}},
        {{1, 0, 0.5, 1}, {330, 1, 1}},
        {{nan, nan, nan, 1}, {-1, 0, nan}},
    };
    for (const auto& c : toHsv) {
        const HSV out = ControlUtils::HSVfromRGB(c.rgb);
        // NaN is unequal even to itself, so an expected NaN needs its own check; other values may
        // differ by rounding.
        const auto same = [](double expected, double actual) {
            return std::isnan(expected) ? std::isnan(actual) : std::fabs(expected - actual) < 1e-9;
        };
        EXPECT_TRUE(same(c.hsv.h, out.h) && same(c.hsv.s, out.s) && same(c.hsv.v, out.v))
            << "(" << c.rgb.r << ", " << c.rgb.g << ", " << c.rgb.b << ") gave (" << out.h << ", " << out.s << ", "
            << out.v << ")";
    }

    // With hue 180, saturation 0.5 and value 1 the weakest channel is 1 · (1 - 0.5) = 0.5, giving
    // (0.5, 1, 1). A NaN hue with full saturation comes out as red, the same as hue 0.
    const struct
    {
        HSV hsv;
        RGBA rgb;
    } toRgb[] = {
        // Grey: an undefined hue keeps the value; a defined hue with zero saturation is black.
        {{nan, 0, 0.5}, {0.5, 0.5, 0.5, 1}},
        {{120, 0, 0.5}, {0, 0, 0, 1}},
        {{360, 1, 1}, {1, 0, 0, 1}},
        {{300, 1, 1}, {1, 0, 1, 1}},
        {{60, 1, 1}, {1, 1, 0, 1}},
        {{180, 0.5, 1}, {0.5, 1, 1, 1}},
        {{nan, 1, 1}, {1, 0, 0, 1}},
        // A hue of a full turn or more counts as 0.
        {{1e30, 1, 1}, {1, 0, 0, 1}},
    };
    for (const auto& c : toRgb) {
        const RGBA out = ControlUtils::RGBfromHSV(c.hsv);
        EXPECT_NEAR(c.rgb.r, out.r, 1e-9) << "hue " << c.hsv.h;
        EXPECT_NEAR(c.rgb.g, out.g, 1e-9) << "hue " << c.hsv.h;
        EXPECT_NEAR(c.rgb.b, out.b, 1e-9) << "hue " << c.hsv.h;
        // HSV has no alpha, so the result is fully opaque.
        EXPECT_EQ(1.0, out.a);
    }
}

TEST(ControlUtils, RectUnionCountsEmptyRectangles)
{
    // The first pair spans x 10 to 35 and y 0 to 30, hence 25 × 30. An empty rectangle still
    // counts as a point: the zero one pulls the second union back to the origin, and the one at
    // (1, 1) stretches the third from -5 to 1, a side of 6.
    const struct
    {
        Rect a, b, expected;
    } cases[] = {
        {{10, 10, 20, 20}, {25, 0, 10, 15}, {10, 0, 25, 30}},
        {{10, 10, 20, 20}, Rect::ZERO, {0, 0, 30, 30}},
        {{-5, -5, 2, 2}, {1, 1, 0, 0}, {-5, -5, 6, 6}},
    };
    for (const auto& c : cases) {
        const Rect out = ControlUtils::RectUnion(c.a, c.b);
        EXPECT_TRUE(out.equals(c.expected)) << out.origin.x << ", " << out.origin.y << ", " << out.size.width
                                            << ", " << out.size.height;
    }
}

TEST_F(ControlBaseTest, AddSpriteToTargetByFrameName)
{
    writeImage("frames.png", 16, 16);
    // This sprite serves only to load the image and lend its texture to the frame.
    Texture2D* texture = Sprite::create("frames.png")->getTexture();
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 4)),
                                                    "knob.png");
    Node* target = Node::create();
    // The frame is 8 × 4 inside a 16 × 16 image, so the size check below tells the frame from the
    // whole texture.
    Sprite* knob = ControlUtils::addSpriteToTarget("knob.png", target, Vec2(3, 4), Vec2(0.5f, 1));
    ASSERT_NE(nullptr, knob);
    EXPECT_EQ(target, knob->getParent());
    EXPECT_EQ(Vec2(3, 4), knob->getPosition());
    EXPECT_EQ(Vec2(0.5f, 1), knob->getAnchorPoint());
    EXPECT_TRUE(Size(8, 4).equals(knob->getContentSize()));

    // An unknown frame name gives null and leaves the target's children as they were.
    EXPECT_EQ(nullptr, ControlUtils::addSpriteToTarget("missing.png", target, Vec2::ZERO, Vec2::ZERO));
    EXPECT_EQ(1u, target->getChildrenCount());
    // The cache is shared by the whole process, so the entry is taken out to keep other tests from
    // finding it.
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("knob.png");
}

} // namespace
} // namespace gx::test
