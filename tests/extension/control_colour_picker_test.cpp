// Colour picker: a sheet of the seven images written at test time, the hue ring and the saturation-brightness
// disc picked by touch, setColor moving both markers without events, the disc drawn in the hue (read back as
// pixels), disabling, a part outliving the picker, and sheets that lack images.
#include "gx/extension/control_colour_picker.h"

#include "gx/extension/control_hue_picker.h"
#include "gx/extension/control_saturation_brightness_picker.h"
#include "gx/renderer/renderer.h"
#include "gx/base/value.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/extension/control_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/colour_picker_sheet.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <functional>
#include <vector>

namespace gx::test {
namespace {

using extension::ControlColourPicker;
using extension::ControlHuePicker;
using extension::ControlSaturationBrightnessPicker;
using Ev = Control::EventType;
using Code = EventTouch::EventCode;

// The picker's origin on the screen (the sheet's frames are sized round it).
const Vec2 kOrigin(240, 160);

class ControlColourPickerTest : public ControlTest
{
protected:
    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        ControlTest::TearDown();
    }

    void writeSheet(const std::string& without = std::string())
    {
        ASSERT_TRUE(writeColourPickerSheet(m_dir, without));
    }

    ControlColourPicker* placedPicker()
    {
        writeSheet();
        ControlColourPicker* picker = ControlColourPicker::create();
        if (!picker)
            return nullptr;
        picker->setPosition(kOrigin);
        m_scene->addChild(picker);
        picker->addTargetWithActionForControlEvents(&m_target, recordAction(), Ev::VALUE_CHANGED);
        m_engine->logging = false;
        return picker;
    }

    // A tap at a point of the picker's space.
    ControlLog tap(const Vec2& local)
    {
        ControlLog log = touch(Code::BEGAN, kOrigin + local);
        touch(Code::ENDED, kOrigin + local);
        return log;
    }

    Pixel drawnAt(const Vec2& local)
    {
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        m_scene->render(renderer, Mat4::IDENTITY, nullptr);
        return readPixel(static_cast<int>(kOrigin.x + local.x), static_cast<int>(kOrigin.y + local.y));
    }

    EventTarget m_target{"c", &m_log};
};

::testing::AssertionResult at(const Vec2& expected, const Vec2& actual)
{
    if (std::fabs(expected.x - actual.x) < 0.01f && std::fabs(expected.y - actual.y) < 0.01f)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ") instead of (" << expected.x
                                         << ", " << expected.y << ")";
}

TEST_F(ControlColourPickerTest, NewPickerShowsHueZero)
{
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(nullptr, picker);
    EXPECT_TRUE(Size(196, 176).equals(picker->getContentSize()));
    ControlHuePicker* ring = picker->getHuePicker();
    ControlSaturationBrightnessPicker* disc = picker->getcolourPicker();
    ASSERT_NE(nullptr, ring);
    ASSERT_NE(nullptr, disc);
    EXPECT_EQ(Vec2(-90, -80), ring->getStartPos());
    EXPECT_EQ(Vec2(-70, -60), disc->getStartPos());
    EXPECT_EQ(50, disc->getBoxSize());
    // The hue marker at the left of the ring, the disc pure red, the dragger at the right end of the box's bottom.
    EXPECT_TRUE(at(Vec2(-75, 0), ring->getSlider()->getPosition()));
    EXPECT_EQ(Color3B(255, 0, 0), disc->getBackground()->getColor());
    EXPECT_TRUE(at(Vec2(15, -25), disc->getSlider()->getPosition()));
    EXPECT_EQ(Color3B::WHITE, picker->getColor()) << "untouched until the user picks";
    EXPECT_TRUE(near(Pixel{255, 0, 0, 255}, drawnAt(Vec2(-20, -10)))) << "the disc drawn in the hue";
    EXPECT_TRUE(near(Pixel{128, 128, 128, 255}, drawnAt(Vec2(85, 80)))) << "the panel";
}

TEST_F(ControlColourPickerTest, RingTouchesPickTheHue)
{
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(nullptr, picker);
    EventTarget ringTarget("ring", &m_log);
    picker->getHuePicker()->addTargetWithActionForControlEvents(&ringTarget, recordAction(), Ev::VALUE_CHANGED);
    const struct
    {
        Vec2 local;
        bool taken;
        float hue;
    } cases[] = {
        // Straight above the ring's centre (-10, 0), and straight right of it.
        {{-10, 70}, true, 270},
        {{60, 0}, true, 180},
        {{-10, -70}, true, 90},
        {{45, 0}, false, 0},
        {{-10, -85}, false, 0},
    };
    for (const auto& c : cases) {
        picker->getHuePicker()->setHue(0);
        const ControlLog expected = c.taken ? ControlLog{"c:value", "ring:value"} : ControlLog{"behind"};
        EXPECT_EQ(expected, tap(c.local)) << c.local.x << ", " << c.local.y;
        EXPECT_NEAR(c.hue, picker->getHuePicker()->getHue(), 1e-3f) << c.local.x << ", " << c.local.y;
    }
    // Saturation and value are still 0: the hue alone picks black.
    tap(Vec2(-10, 70));
    EXPECT_EQ(Color3B(0, 0, 0), picker->getColor());
    EXPECT_NEAR(270.0, picker->getHSV().h, 1e-3);
    picker->getHuePicker()->removeTargetWithActionForControlEvents(&ringTarget, nullptr, Ev::VALUE_CHANGED);
}

// Exposes the ring's and the disc's position checks, so points exactly on a limit reach them unconverted.
class ProbeRing : public ControlHuePicker
{
public:
    using ControlHuePicker::checkSliderPosition;
};

class ProbeDisc : public ControlSaturationBrightnessPicker
{
public:
    using ControlSaturationBrightnessPicker::checkSliderPosition;
};

TEST_F(ControlColourPickerTest, LimitsOfTheRingAndTheBox)
{
    writeSheet();
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(ControlColourPicker::kSheetPlist);
    Node* target = Node::create();
    ProbeRing ring;
    ASSERT_TRUE(ring.initWithTargetAndPos(target, Vec2(-90, -80)));
    const struct
    {
        Vec2 local;
        bool taken;
    } ringCases[] = {
        // Strictly between radii 59 and 80 round (-10, 0).
        {{49, 0}, false}, {{50, 0}, true}, {{-10, 80}, false}, {{-10, 79.5f}, true}, {{-10, -59}, false},
    };
    for (const auto& c : ringCases)
        EXPECT_EQ(c.taken, ring.checkSliderPosition(c.local)) << c.local.x << ", " << c.local.y;

    ProbeDisc disc;
    ASSERT_TRUE(disc.initWithTargetAndPos(target, Vec2(-70, -60)));
    const struct
    {
        Vec2 local;
        float saturation;
        float brightness;
    } boxCases[] = {
        // The box runs from start + 35, 50 points a side; x stops one short of its right edge, y reaches the top.
        {{-35, -25}, 1.0f, 0.0f}, {{14, -25}, 0.02f, 0.0f}, {{15, 25}, 0.02f, 1.0f}, {{-10, 0}, 0.5f, 0.5f},
    };
    for (const auto& c : boxCases) {
        EXPECT_TRUE(disc.checkSliderPosition(c.local));
        EXPECT_NEAR(c.saturation, disc.getSaturation(), 1e-6f) << c.local.x << ", " << c.local.y;
        EXPECT_NEAR(c.brightness, disc.getBrightness(), 1e-6f) << c.local.x << ", " << c.local.y;
    }
    EXPECT_FALSE(disc.checkSliderPosition(Vec2(40, -10))) << "off the disc";
    ring.removeFromParent();
    disc.removeFromParent();
}

TEST_F(ControlColourPickerTest, DiscTouchesPickSaturationAndBrightness)
{
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(nullptr, picker);
    ControlSaturationBrightnessPicker* disc = picker->getcolourPicker();
    const struct
    {
        Vec2 local;
        float saturation;
        float brightness;
        Color3B colour;
    } cases[] = {
        {{15, 25.5f}, 0.02f, 1.0f, {255, 249, 249}},
        {{-35, 0}, 1.0f, 0.5f, {127, 0, 0}},
        {{-60, -30}, 1.0f, 0.0f, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ControlLog{"c:value"}, tap(c.local)) << c.local.x << ", " << c.local.y;
        EXPECT_NEAR(c.saturation, disc->getSaturation(), 1e-3f);
        EXPECT_NEAR(c.brightness, disc->getBrightness(), 1e-3f);
        EXPECT_EQ(c.colour, picker->getColor());
        EXPECT_TRUE(at(c.local, disc->getSlider()->getPosition()));
    }
    // A drag leaving the disc keeps the dragger on its edge.
    touch(Code::BEGAN, kOrigin + Vec2(-20, -10));
    touch(Code::MOVED, kOrigin + Vec2(-20, 60));
    EXPECT_TRUE(at(Vec2(-20, -10), disc->getSlider()->getPosition())) << "a move off the disc is ignored";
    touch(Code::MOVED, kOrigin + Vec2(-20, 39));
    EXPECT_TRUE(at(Vec2(-20, 39), disc->getSlider()->getPosition()));
    touch(Code::ENDED, kOrigin + Vec2(-20, 39));
    // Off the disc and the ring: nobody's.
    EXPECT_EQ(ControlLog{"behind"}, tap(Vec2(40, -10)));
}

TEST_F(ControlColourPickerTest, SetColorMovesBothMarkersWithoutEvents)
{
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(nullptr, picker);
    m_engine->logging = true;
    m_log.clear();
    picker->setColor(Color3B(0, 0, 255));
    EXPECT_EQ(Color3B(0, 0, 255), picker->getColor());
    EXPECT_NEAR(240.0f, picker->getHuePicker()->getHue(), 1e-3f);
    EXPECT_TRUE(at(Vec2(-10 + 32.5f, 65 * std::sin(3.14159265f / 3)), picker->getHuePicker()->getSlider()->getPosition()));
    EXPECT_EQ(Color3B(0, 0, 255), picker->getcolourPicker()->getBackground()->getColor());
    EXPECT_TRUE(at(Vec2(-35, 25), picker->getcolourPicker()->getSlider()->getPosition()));
    EXPECT_TRUE(near(Pixel{0, 0, 255, 255}, drawnAt(Vec2(-20, -10))));

    picker->setColor(Color3B(0, 0, 0));
    EXPECT_EQ(-1.0, picker->getHSV().h);
    EXPECT_EQ(0.0, picker->getHSV().s);
    // A grey has no hue; the ring's marker goes to 0 rather than nowhere.
    picker->setColor(Color3B(128, 128, 128));
    EXPECT_TRUE(std::isnan(picker->getHSV().h));
    EXPECT_EQ(0.0, picker->getHSV().s);
    EXPECT_TRUE(at(Vec2(-75, 0), picker->getHuePicker()->getSlider()->getPosition()));
    EXPECT_TRUE(m_log.empty()) << "no native or script event";
}

TEST_F(ControlColourPickerTest, DisablingReachesBothParts)
{
    ControlColourPicker* picker = placedPicker();
    ASSERT_NE(nullptr, picker);
    picker->setEnabled(false);
    EXPECT_FALSE(picker->getHuePicker()->isEnabled());
    EXPECT_FALSE(picker->getcolourPicker()->isEnabled());
    EXPECT_EQ(128, picker->getHuePicker()->getSlider()->getOpacity());
    EXPECT_EQ(128, picker->getcolourPicker()->getSlider()->getOpacity());
    EXPECT_EQ(ControlLog{"behind"}, tap(Vec2(-10, 70)));
    EXPECT_EQ(ControlLog{"behind"}, tap(Vec2(-20, -10)));
    picker->setEnabled(true);
    EXPECT_EQ(255, picker->getcolourPicker()->getSlider()->getOpacity());
    EXPECT_EQ(ControlLog{"c:value"}, tap(Vec2(-20, -10)));
}

// The part, after the picker's setter let go of it (it stays the picker's child).
Control* replaced(Control* part, const std::function<void()>& letGo)
{
    part->retain();
    letGo();
    part->autorelease();
    return part;
}

// A part kept past its picker, let go with the picker or replaced through its setter first, no longer sends its
// changes to the picker, which may be gone.
TEST_F(ControlColourPickerTest, APartOutlivingThePickerCallsNobody)
{
    const struct
    {
        const char* what;
        std::function<Control*(ControlColourPicker*)> keepPart;
    } cases[] = {
        {"the ring, with the picker", [](ControlColourPicker* p) { return p->getHuePicker(); }},
        {"the disc, with the picker", [](ControlColourPicker* p) { return p->getcolourPicker(); }},
        {"the ring, replaced",
         [](ControlColourPicker* p) { return replaced(p->getHuePicker(), [p] { p->setHuePicker(nullptr); }); }},
        {"the disc, replaced",
         [](ControlColourPicker* p) { return replaced(p->getcolourPicker(), [p] { p->setcolourPicker(nullptr); }); }},
    };
    for (const auto& c : cases) {
        ControlColourPicker* picker = placedPicker();
        ASSERT_NE(nullptr, picker) << c.what;
        Control* part = c.keepPart(picker);
        part->retain();
        picker->removeFromParent();
        // Drawing a frame empties the pool: the picker goes.
        m_screen.drawFrame();
        m_log.clear();
        part->sendActionsForControlEvents(Ev::VALUE_CHANGED);
        EXPECT_TRUE(m_log.empty()) << c.what;
        part->release();
    }
}

TEST_F(ControlColourPickerTest, MissingSheetOrImagesGiveNull)
{
    {
        LogCapture log;
        EXPECT_EQ(nullptr, ControlColourPicker::create()) << "no sheet at all";
        EXPECT_NE(std::string::npos, log.text().find("ControlColourPicker"));
    }
    for (const ColourPickerSheetFrame& frame : colourPickerSheetFrames()) {
        SpriteFrameCache::destroyInstance();
        writeSheet(frame.name);
        LogCapture log;
        EXPECT_EQ(nullptr, ControlColourPicker::create()) << "without " << frame.name;
        EXPECT_NE(std::string::npos, log.text().find("Picker")) << frame.name;
    }

    // The parts on their own need a target.
    LogCapture log;
    EXPECT_EQ(nullptr, ControlHuePicker::create(nullptr, Vec2::ZERO));
    EXPECT_EQ(nullptr, ControlSaturationBrightnessPicker::create(nullptr, Vec2::ZERO));
    EXPECT_NE(std::string::npos, log.text().find("no target"));
}

} // namespace
} // namespace gx::test
