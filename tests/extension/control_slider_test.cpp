// Control slider: values from touches within the allowed range, limits moving each other, the widened touch area,
// the thumbs and the progress bar following the value (read back as pixels), and bad sprites.
#include "gx/extension/control_slider.h"

#include "gx/renderer/renderer.h"
#include "tests/extension/control_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <cmath>

namespace gx::test {
namespace {

using extension::ControlSlider;
using Ev = Control::EventType;
using Code = EventTouch::EventCode;

const Color4B kBlue(0, 0, 255, 255);
const Color4B kRed(255, 0, 0, 255);

class ControlSliderTest : public ControlTest
{
protected:
    // A 200 × 20 track (blue) with a red progress bar and a 20 × 30 thumb, centred at (240, 160): the track runs
    // from x = 140 to 340.
    ControlSlider* placedSlider(Sprite* background = nullptr)
    {
        // A caller may pass its own background, as the empty track test does; the other tests get
        // the blue one, whose colour the pixel checks rely on.
        ControlSlider* slider = ControlSlider::create(background ? background : sprite(200, 20, kBlue),
                                                      sprite(200, 20, kRed), sprite(20, 30));
        // Null goes back to the test, whose ASSERT_NE then stops it before the slider is used.
        if (!slider)
            return nullptr;
        slider->setPosition(Vec2(240, 160));
        m_scene->addChild(slider);
        slider->addTargetWithActionForControlEvents(&m_target, recordAction(), Ev::VALUE_CHANGED);
        m_engine->logging = false;
        return slider;
    }

    // Needs m_slider to be set. The finger goes down and up at the same x, at the height of the
    // track's middle, so the result depends on x alone.
    float tap(float glX)
    {
        touch(Code::BEGAN, Vec2(glX, 160));
        touch(Code::ENDED, Vec2(glX, 160));
        return m_slider->getValue();
    }

    EventTarget m_target{"s", &m_log};
    ControlSlider* m_slider = nullptr;
};

TEST_F(ControlSliderTest, TouchesStayInTheAllowedRange)
{
    m_slider = placedSlider();
    ASSERT_NE(nullptr, m_slider);
    EXPECT_FLOAT_EQ(0.0f, m_slider->getMinimumValue());
    EXPECT_FLOAT_EQ(1.0f, m_slider->getMaximumValue());
    // Until a limit is set the allowed range is 0 to 0.
    EXPECT_FLOAT_EQ(0.0f, tap(240));
    EXPECT_FLOAT_EQ(0.0f, tap(330));

    // Setting a limit also opens the allowed range, here to 0 to 5. The value is then (x − 140) ÷
    // 200 · 5: at 190 that is 50 ÷ 200 · 5 = 1.25. Half a thumb is 10 points, so 135 (5 before the
    // track) and 349 (9 past it) are still taken.
    m_slider->setMaximumValue(5);
    const struct
    {
        float glX;
        float value;
    } cases[] = {
        {240, 2.5f}, {190, 1.25f}, {340, 5.0f},
        // Within half a thumb of the track's ends: taken as the end.
        {135, 0.0f}, {349, 5.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(c.value, tap(c.glX)) << "at " << c.glX;

    // The allowed range clamps the result but does not rescale the track: x = 150 still stands for
    // 0.25 and is raised to 1, and x = 330 stands for 4.75 and is lowered to 4.
    m_slider->setMinimumAllowedValue(1);
    m_slider->setMaximumAllowedValue(4);
    EXPECT_FLOAT_EQ(1.0f, tap(150));
    EXPECT_FLOAT_EQ(4.0f, tap(330));

    // Beyond half a thumb, the touch is not claimed.
    EXPECT_EQ(ControlLog{"behind"}, touch(Code::BEGAN, Vec2(125, 160)));
    // 125 is 15 points left of the track, more than the 10 of half a thumb.
    touch(Code::ENDED, Vec2(125, 160));
}

TEST_F(ControlSliderTest, LimitsMoveEachOtherAndEverySetSends)
{
    m_slider = placedSlider();
    ASSERT_NE(nullptr, m_slider);
    // Drops whatever was logged while the slider was being set up, so that the count at the end
    // covers the four calls below.
    m_log.clear();
    // A minimum of 3 crosses the maximum of 1, which moves to 3 + 1 = 4, and the value of 0 is
    // pulled up to 3.
    m_slider->setMinimumValue(3);
    EXPECT_FLOAT_EQ(3.0f, m_slider->getMinimumValue());
    EXPECT_FLOAT_EQ(4.0f, m_slider->getMaximumValue());
    EXPECT_FLOAT_EQ(3.0f, m_slider->getValue());
    // The other way round: the minimum of 3 drops to 2 − 1 = 1 and the value comes down to 2.
    m_slider->setMaximumValue(2);
    EXPECT_FLOAT_EQ(1.0f, m_slider->getMinimumValue());
    EXPECT_FLOAT_EQ(2.0f, m_slider->getValue());
    // The value is already 2, so this call changes nothing and still counts as one of the four
    // events.
    m_slider->setValue(2);
    m_slider->setValue(-50);
    EXPECT_FLOAT_EQ(1.0f, m_slider->getValue());
    EXPECT_EQ(ControlLog(4, "s:value"), takeLog()) << "each set sends, changed or not";
}

TEST_F(ControlSliderTest, ThumbsFollowTheTouchAndTheProgressBarIsCropped)
{
    m_slider = placedSlider();
    ASSERT_NE(nullptr, m_slider);
    // The maximum is 1 already; the call is needed because it opens the allowed range, without
    // which the touches below would give 0.
    m_slider->setMaximumValue(1);
    touch(Code::BEGAN, Vec2(190, 160));
    EXPECT_TRUE(m_slider->isSelected());
    // While the slider is held the two thumbs swap visibility; the release swaps them back.
    EXPECT_FALSE(m_slider->getThumbSprite()->isVisible());
    EXPECT_TRUE(m_slider->getSelectedThumbSprite()->isVisible());
    EXPECT_EQ(Color3B(166, 166, 166), m_slider->getSelectedThumbSprite()->getColor());
    touch(Code::MOVED, Vec2(290, 160));
    // (290 − 140) ÷ 200 = 0.75. The thumb's x is measured from the track's left end, so it is 0.75
    // · 200 = 150, and the progress bar is cropped to the same width.
    EXPECT_FLOAT_EQ(0.75f, m_slider->getValue());
    EXPECT_FLOAT_EQ(150.0f, m_slider->getThumbSprite()->getPositionX());
    EXPECT_FLOAT_EQ(150.0f, m_slider->getProgressSprite()->getTextureRect().size.width);
    touch(Code::ENDED, Vec2(290, 160));
    EXPECT_FALSE(m_slider->isSelected());
    EXPECT_TRUE(m_slider->getThumbSprite()->isVisible());
    EXPECT_FALSE(m_slider->getSelectedThumbSprite()->isVisible());

    // Drawn: red up to the thumb, blue after it.
    m_slider->setValue(0.5f);
    // With the thumb hidden, just the track and the bar are drawn. At 0.5 they meet at x = 240,
    // and the two pixels are read 50 points to either side.
    m_slider->getThumbSprite()->setVisible(false);
    Renderer* renderer = m_screen.renderer();
    renderer->clear();
    m_scene->render(renderer, Mat4::IDENTITY, nullptr);
    EXPECT_TRUE(near(Pixel{255, 0, 0, 255}, readPixel(190, 160)));
    EXPECT_TRUE(near(Pixel{0, 0, 255, 255}, readPixel(290, 160)));

    // A cancelled touch leaves the slider selected.
    touch(Code::BEGAN, Vec2(240, 160));
    touch(Code::CANCELLED, Vec2(240, 160));
    EXPECT_TRUE(m_slider->isSelected());
}

TEST_F(ControlSliderTest, DisabledSlidersDimTheThumbAndTakeNoTouch)
{
    m_slider = placedSlider();
    ASSERT_NE(nullptr, m_slider);
    m_slider->setMaximumValue(1);
    m_slider->setEnabled(false);
    EXPECT_EQ(128, m_slider->getThumbSprite()->getOpacity());
    // x = 240 is the middle of the track, so position cannot be the reason for the refusal.
    EXPECT_EQ(ControlLog{"behind"}, touch(Code::BEGAN, Vec2(240, 160)));
    touch(Code::ENDED, Vec2(240, 160));
    m_slider->setEnabled(true);
    EXPECT_EQ(255, m_slider->getThumbSprite()->getOpacity());
}

TEST_F(ControlSliderTest, EmptyTrackGivesZero)
{
    // A sprite made without an image gives a track with no width to divide the touch's offset by.
    m_slider = placedSlider(Sprite::create());
    ASSERT_NE(nullptr, m_slider);
    // Opens the allowed range to 0 to 10, so that a zero below cannot come from an allowed range
    // of 0 to 0.
    m_slider->setMaximumValue(10);
    const float value = tap(240);
    // Checked by itself so that a division of zero by zero is reported as such and not just as a
    // wrong number.
    EXPECT_FALSE(std::isnan(value));
    EXPECT_FLOAT_EQ(0.0f, value);
}

TEST_F(ControlSliderTest, MissingSpritesGiveNull)
{
    LogCapture log;
    EXPECT_EQ(nullptr, ControlSlider::create(sprite(10, 10), nullptr, sprite(4, 4)));
    EXPECT_EQ(nullptr, ControlSlider::create(sprite(10, 10), sprite(10, 10), nullptr));
    // The overload that takes file names has to fail in the same way when the images do not exist.
    EXPECT_EQ(nullptr, ControlSlider::create("none.png", "none.png", "none.png", "none.png"));
    EXPECT_NE(std::string::npos, log.text().find("ControlSlider"));
}

} // namespace
} // namespace gx::test
