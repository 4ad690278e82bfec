/*
 * Checks how screen geometry given in view points is turned into design units, for the corners of
 * the safe area and for the begin and end frames of the on-screen keyboard. Points become pixels
 * through contentScaleFactor, and the viewport origin and the scale of each axis then lead from
 * pixels to design units. Keyboard frames are also turned to match the interface orientation. The
 * expected values are written out as numbers, or set against a second conversion that differs in
 * one input.
 */
#include "gx/platform/keyboard_geometry.h"

#include "tests/support/base/expect_rect.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

using test::expectRectNear;

// The corners have y growing downwards from the top, so leftBottom has the larger y of the two.
TEST(KeyboardGeometry, SafeAreaCornersInDesignUnits)
{
    // A notched phone held sideways: 2,436 × 1,125 pixels at scale 3, shown-all into a 1,386 × 640 design area.
    ViewScaling scaling;
    scaling.contentScaleFactor = 3.0f;
    // The scale is 1,125 / 640 = 1.7578125. The design width then takes 1,386 × 1.7578125 =
    // 2,436.328 pixels, 0.328 more than the frame has, and half of that hangs over on the left,
    // which gives the origin of -0.164.
    scaling.scaleX = scaling.scaleY = 1.7578125f;
    scaling.viewPortOrigin = Vec2(-0.1640625f, 0.0f);
    const Size frame(2436.0f, 1125.0f);
    const Size design(1386.0f, 640.0f);

    const struct
    {
        const char* what;
        // Insets in points. A left inset of 44 is 132 pixels, and (132 + 0.164) / 1.7578 = 75.187.
        // A bottom inset of 21 is 63 pixels, and (1,125 - 63) / 1.7578 = 604.16.
        float top, left, bottom, right;
        Size design;
        Vec2 leftBottom;
        Vec2 rightTop;
    } cases[] = {
        {"notch and home bar", 0.0f, 44.0f, 21.0f, 44.0f, design, Vec2(75.18667f, 604.16f), Vec2(1310.8134f, 0.0f)},
        {"no insets: clamped to the design area", 0.0f, 0.0f, 0.0f, 0.0f, design, Vec2(0.093333f, 640.0f),
         Vec2(1385.9067f, 0.0f)},
        {"design area smaller than the frame", 10.0f, 0.0f, 0.0f, 0.0f, Size(1000.0f, 500.0f), Vec2(0.093333f, 500.0f),
         Vec2(1000.0f, 17.066668f)},
    };
    // In the last case the right and bottom edges would land at 1,385.9 and 640, so they are cut
    // to the design area's 1,000 and 500. The top inset of 10 points is unaffected: 30 / 1.7578 =
    // 17.067.
    for (const auto& c : cases) {
        const SafeAreaCorners corners = safeAreaCornersInDesign(c.top, c.left, c.bottom, c.right, frame, c.design,
                                                                scaling);
        EXPECT_NEAR(corners.leftBottom.x, c.leftBottom.x, 1e-3f) << c.what;
        EXPECT_NEAR(corners.leftBottom.y, c.leftBottom.y, 1e-3f) << c.what;
        EXPECT_NEAR(corners.rightTop.x, c.rightTop.x, 1e-3f) << c.what;
        EXPECT_NEAR(corners.rightTop.y, c.rightTop.y, 1e-3f) << c.what;
    }

    // A left edge left of the design area is raised to 0.
    scaling.viewPortOrigin = Vec2(30.0f, 0.0f);
    // Without the limit the edge would be (0 - 30) / 1.7578 = -17.07.
    const SafeAreaCorners shifted = safeAreaCornersInDesign(0.0f, 0.0f, 0.0f, 0.0f, frame, design, scaling);
    EXPECT_EQ(shifted.leftBottom.x, 0.0f);
}

TEST(KeyboardGeometry, KeyboardFramesTurnWithTheOrientation)
{
    // A 300-point keyboard at the bottom of a 400 × 800 point view; pixels are design units here.
    const KeyboardFrames frames{Rect(0.0f, 800.0f, 400.0f, 300.0f), Rect(0.0f, 500.0f, 380.0f, 300.0f)};
    const Size view(400.0f, 800.0f);
    ViewScaling scaling;
    const struct
    {
        InterfaceOrientation orientation;
        Rect begin;
        Rect end;
    } cases[] = {
        {InterfaceOrientation::PORTRAIT, Rect(0, -300, 400, 300), Rect(0, 0, 380, 300)},
        {InterfaceOrientation::PORTRAIT_UPSIDE_DOWN, Rect(0, 800, 400, 300), Rect(20, 500, 380, 300)},
        {InterfaceOrientation::LANDSCAPE_RIGHT, Rect(800, 0, 300, 400), Rect(500, 0, 300, 380)},
        {InterfaceOrientation::LANDSCAPE_LEFT, Rect(800, 0, 300, 400), Rect(500, 20, 300, 380)},
        {InterfaceOrientation::UNKNOWN, Rect(0, 800, 400, 300), Rect(0, 500, 380, 300)},
    };
    // Portrait flips y to count from the bottom: 800 - 500 - 300 = 0 for the end frame. Landscape
    // swaps the axes, so 380 × 300 becomes 300 × 380, and an unknown orientation leaves the frames
    // as they are. The end frame is narrower than the view so that a mirrored axis shows up as 400
    // - 380 = 20.
    for (const auto& c : cases) {
        const KeyboardFrames out = convertKeyboardFramesToDesign(frames, view, c.orientation, scaling);
        const std::string where = "orientation " + std::to_string(static_cast<int>(c.orientation));
        expectRectNear(c.begin, out.begin, where + " begin");
        expectRectNear(c.end, out.end, where + " end");
    }

    // Pixels at scale 2, then design units at scale 0.5 × 0.25.
    scaling.contentScaleFactor = 2.0f;
    scaling.scaleX = 0.5f;
    scaling.scaleY = 0.25f;
    // The factors are 2 / 0.5 = 4 for x and 2 / 0.25 = 8 for y: 400 becomes 1,600, 380 becomes
    // 1,520 and 300 becomes 2,400.
    const KeyboardFrames scaled = convertKeyboardFramesToDesign(frames, view, InterfaceOrientation::PORTRAIT, scaling);
    expectRectNear(Rect(0, -2400, 1600, 2400), scaled.begin, "scaled begin");
    expectRectNear(Rect(0, 0, 1520, 2400), scaled.end, "scaled end");
}

TEST(KeyboardGeometry, DesignAreaBelowTheFrameStretchesBothFrames)
{
    const KeyboardFrames frames{Rect(0.0f, 375.0f, 667.0f, 200.0f), Rect(0.0f, 175.0f, 667.0f, 200.0f)};
    const Size view(667.0f, 375.0f);
    ViewScaling flat;
    flat.contentScaleFactor = 2.0f;
    flat.scaleX = flat.scaleY = 1.5f;
    // A copy, so that the two scalings differ in the viewport origin alone.
    ViewScaling hanging = flat;
    hanging.viewPortOrigin = Vec2(0.0f, -60.0f);

    const KeyboardFrames base = convertKeyboardFramesToDesign(frames, view, InterfaceOrientation::PORTRAIT, flat);
    const KeyboardFrames out = convertKeyboardFramesToDesign(frames, view, InterfaceOrientation::PORTRAIT, hanging);
    // 60 pixels are 40 design units: both frames are that much taller, and only the begin frame starts lower.
    expectRectNear(Rect(base.begin.origin.x, base.begin.origin.y - 40.0f, base.begin.size.width,
                        base.begin.size.height + 40.0f),
                   out.begin, "begin");
    // The end frame keeps its lower edge and its top rises by 40, while the begin frame keeps its
    // top and reaches 40 further down.
    expectRectNear(Rect(base.end.origin.x, base.end.origin.y, base.end.size.width, base.end.size.height + 40.0f),
                   out.end, "end");

    // A positive viewport y changes nothing; a zero scale leaves its axis unscaled instead of infinite.
    hanging.viewPortOrigin = Vec2(0.0f, 60.0f);
    const KeyboardFrames above = convertKeyboardFramesToDesign(frames, view, InterfaceOrientation::PORTRAIT, hanging);
    expectRectNear(base.begin, above.begin, "positive viewport y");
    flat.scaleY = 0.0f;
    const KeyboardFrames unscaled = convertKeyboardFramesToDesign(frames, view, InterfaceOrientation::PORTRAIT, flat);
    // The 200 points become 400 pixels at scale 2 and are passed on without a division.
    EXPECT_EQ(unscaled.end.size.height, 400.0f);
}

} // namespace
} // namespace gx
