/*
 * Converts keyboard frames and safe-area insets from view points to design units, by way of
 * pixels: values are multiplied by the content scale, adjusted for the viewport origin, then
 * divided by the scale of each axis. Nothing is kept between calls; results depend on the
 * arguments alone. Portrait keyboard frames come out measured from the bottom edge, while
 * safe-area corners stay measured from the top, so their y values cannot be compared directly.
 */
#include "gx/platform/keyboard_geometry.h"

#include <algorithm>
#include <cmath>

namespace gx {

namespace {

// Portrait turns y into the distance from the bottom edge: in a view 480 high, y 264 with height
// 216 gives 480 - 264 - 216 = 0. The landscape cases swap the axes, so width and height trade
// places too.
Rect rearrange(const Rect& rect, float viewWidth, float viewHeight, InterfaceOrientation orientation)
{
    const float x = rect.origin.x;
    const float y = rect.origin.y;
    const float w = rect.size.width;
    const float h = rect.size.height;
    switch (orientation) {
    case InterfaceOrientation::PORTRAIT:
        return Rect(x, viewHeight - y - h, w, h);
    case InterfaceOrientation::PORTRAIT_UPSIDE_DOWN:
        return Rect(viewWidth - (x + w), y, w, h);
    case InterfaceOrientation::LANDSCAPE_RIGHT:
        return Rect(y, x, h, w);
    case InterfaceOrientation::LANDSCAPE_LEFT:
        return Rect(y, viewWidth - x - w, h, w);
    default:
        return rect;
    }
}

void scaleRect(Rect& rect, float sx, float sy)
{
    rect.origin.x *= sx;
    rect.origin.y *= sy;
    rect.size.width *= sx;
    rect.size.height *= sy;
}

// A view scale of 0 or less (or not finite) would turn every value into infinities; such an axis stays unscaled.
float usableScale(float scale)
{
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

} // namespace

KeyboardFrames convertKeyboardFramesToDesign(const KeyboardFrames& frames, const Size& viewSizeInPoints,
                                             InterfaceOrientation orientation, const ViewScaling& scaling)
{
    KeyboardFrames out{rearrange(frames.begin, viewSizeInPoints.width, viewSizeInPoints.height, orientation),
                       rearrange(frames.end, viewSizeInPoints.width, viewSizeInPoints.height, orientation)};
    scaleRect(out.begin, scaling.contentScaleFactor, scaling.contentScaleFactor);
    scaleRect(out.end, scaling.contentScaleFactor, scaling.contentScaleFactor);

    // A design area taller than the frame hangs below it: both frames reach that far, and the begin frame starts
    // that much lower.
    const float viewPortY = scaling.viewPortOrigin.y;
    // Must run before the division below, while the frames are in pixels like the viewport origin.
    // With an origin of -40, both heights grow by 40 and only the begin y drops by 40.
    if (viewPortY < 0.0f) {
        out.begin.origin.y += viewPortY;
        out.begin.size.height -= viewPortY;
        out.end.size.height -= viewPortY;
    }
    const float sx = 1.0f / usableScale(scaling.scaleX);
    const float sy = 1.0f / usableScale(scaling.scaleY);
    scaleRect(out.begin, sx, sy);
    scaleRect(out.end, sx, sy);
    return out;
}

SafeAreaCorners safeAreaCornersInDesign(float insetTop, float insetLeft, float insetBottom, float insetRight,
                                        const Size& frameSizeInPixels, const Size& designResolutionSize,
                                        const ViewScaling& scaling)
{
    const float scale = scaling.contentScaleFactor;
    const float sx = usableScale(scaling.scaleX);
    const float sy = usableScale(scaling.scaleY);
    const Vec2& viewPort = scaling.viewPortOrigin;

    // Corners in pixels with a top-left origin, then in design units.
    SafeAreaCorners corners;
    corners.leftBottom = Vec2((insetLeft * scale - viewPort.x) / sx,
                              (frameSizeInPixels.height - insetBottom * scale - viewPort.y) / sy);
    corners.rightTop = Vec2((frameSizeInPixels.width - insetRight * scale - viewPort.x) / sx,
                            (insetTop * scale - viewPort.y) / sy);

    // Bars put the viewport origin above zero, so a zero inset lands outside the design area:
    // origin 60 at scale 2 gives x = -30, clamped to 0. The bottom corner has the larger y, hence
    // min there and max for the top.
    corners.leftBottom.x = std::max(corners.leftBottom.x, 0.0f);
    corners.leftBottom.y = std::min(corners.leftBottom.y, designResolutionSize.height);
    corners.rightTop.x = std::min(corners.rightTop.x, designResolutionSize.width);
    corners.rightTop.y = std::max(corners.rightTop.y, 0.0f);
    return corners;
}

} // namespace gx
