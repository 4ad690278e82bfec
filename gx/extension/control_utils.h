#pragma once
// gx::extension::ControlUtils: helpers shared by the extension controls (HSV and RGB, rectangle union, sprites
// from sprite frames).

#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"

#include <string>

namespace gx {
class Node;
class Sprite;
} // namespace gx

namespace gx::extension {

/** A colour with components 0 to 1. */
struct RGBA
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 0.0;
};

/** Hue in degrees (-1 for black, not a number for greys), saturation and value 0 to 1. */
struct HSV
{
    double h = 0.0;
    double s = 0.0;
    double v = 0.0;
};

class ControlUtils
{
public:
    /** A sprite of the named frame at the position and anchor, added to the target; null (nothing added) when
     *  the frame is not in the sprite-frame cache. */
    static Sprite* addSpriteToTarget(const std::string& spriteName, Node* target, const Vec2& position,
                                     const Vec2& anchor);
    /** The alpha is ignored. */
    static HSV HSVfromRGB(const RGBA& value);
    /** A defined hue with zero saturation gives black; the alpha is always 1. */
    static RGBA RGBfromHSV(const HSV& value);
    /** The smallest rectangle holding both; an empty rectangle still counts with its origin. */
    static Rect RectUnion(const Rect& a, const Rect& b);
};

} // namespace gx::extension

namespace gx::detail {

/** Components 0 to 1 as bytes, truncated; out-of-range values are clamped and not-a-number gives 0. */
Color3B toColor3B(const extension::RGBA& rgb);

} // namespace gx::detail
