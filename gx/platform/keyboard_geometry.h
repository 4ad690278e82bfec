#pragma once
// The platform view's arithmetic from view points to design units, for keyboard frames and the safe area.

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"

namespace gx {

/** How the view maps its points to design units: pixels = points × content scale; design = (pixels − viewport
 *  origin) ÷ scale. */
struct ViewScaling
{
    float contentScaleFactor = 1.0f;
    Vec2 viewPortOrigin;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
};

/** Interface orientations as the device numbers them; every supported system reports portrait to the view. */
enum class InterfaceOrientation : int
{
    UNKNOWN = 0,
    PORTRAIT = 1,
    PORTRAIT_UPSIDE_DOWN = 2,
    LANDSCAPE_RIGHT = 3,
    LANDSCAPE_LEFT = 4,
};

/** A keyboard's frames before and after its animation. */
struct KeyboardFrames
{
    Rect begin;
    Rect end;
};

/**
 * Turns a keyboard notification's frames, in view points with a top-left origin, into design units with a
 * bottom-left origin: rearranged for the orientation, scaled to pixels, stretched over the share of a taller
 * design area that hangs below the frame (negative viewport y), then divided by the view's scales.
 */
KeyboardFrames convertKeyboardFramesToDesign(const KeyboardFrames& frames, const Size& viewSizeInPoints,
                                             InterfaceOrientation orientation, const ViewScaling& scaling);

/** The safe area's corners in design units, top-left origin, kept inside the design area. */
struct SafeAreaCorners
{
    Vec2 leftBottom;
    Vec2 rightTop;
};

/** Corners of the frame less its safe-area insets (points: top, left, bottom, right), in design units. */
SafeAreaCorners safeAreaCornersInDesign(float insetTop, float insetLeft, float insetBottom, float insetRight,
                                        const Size& frameSizeInPixels, const Size& designResolutionSize,
                                        const ViewScaling& scaling);

} // namespace gx
