/*
 * Stateless colour conversions, a rectangle union and a helper that makes a sprite from a frame
 * name. The two HSV functions share a convention, a not-a-number hue for greys, which lets a grey
 * survive the trip there and back.
 */
#include "gx/extension/control_utils.h"

#include "gx/scene/sprite.h"

#include <algorithm>
#include <cmath>

namespace gx::extension {

// A null target is allowed: the sprite is still placed and returned, but gets no parent.
Sprite* ControlUtils::addSpriteToTarget(const std::string& spriteName, Node* target, const Vec2& position,
                                        const Vec2& anchor)
{
    Sprite* sprite = Sprite::createWithSpriteFrameName(spriteName);
    if (!sprite)
        return nullptr;
    sprite->setPosition(position);
    sprite->setAnchorPoint(anchor);
    if (target)
        target->addChild(sprite);
    return sprite;
}

HSV ControlUtils::HSVfromRGB(const RGBA& value)
{
    const double max = std::max({value.r, value.g, value.b});
    const double min = std::min({value.r, value.g, value.b});
    const double delta = max - min;
    HSV out;
    // Not greater than 0 also catches a max that is not a number.
    if (!(max > 0.0)) {
        out.h = -1.0;
        out.s = 0.0;
        out.v = max;
        return out;
    }
    double sixths;
    // Finds the hue in sixths of the circle, from the largest channel. For (1, 0.5, 0) this is
    // 0.5, or 30 degrees; for (1, 0, 0.5) it is -0.5, and adding 360 to -30 gives 330. Equal
    // channels divide 0 by 0, which marks a grey.
    if (value.r >= max)
        sixths = (value.g - value.b) / delta;
    else if (value.g >= max)
        sixths = 2.0 + (value.b - value.r) / delta;
    else
        sixths = 4.0 + (value.r - value.g) / delta;
    out.s = delta / max;
    out.v = max;
    out.h = sixths * 60.0;
    if (out.h < 0.0)
        out.h += 360.0;
    return out;
}

RGBA ControlUtils::RGBfromHSV(const HSV& value)
{
    RGBA out;
    out.a = 1.0;
    if (value.s <= 0.0) {
        const double grey = std::isnan(value.h) ? value.v : 0.0;
        out.r = out.g = out.b = grey;
        return out;
    }
    // Hues from 360 up become 0 instead of wrapping, so 370 is treated as red.
    const double hh = value.h >= 360.0 || std::isnan(value.h) ? 0.0 : value.h / 60.0;
    const double whole = std::trunc(hh);
    const double f = hh - whole;
    const double v = value.v;
    // For hue 30 with full saturation and value, f is 0.5, p is 0 and t is 0.5, giving (1, 0.5,
    // 0).
    const double p = v * (1.0 - value.s);
    const double q = v * (1.0 - value.s * f);
    const double t = v * (1.0 - value.s * (1.0 - f));
    // Compared as doubles: a huge hue would overflow an integer.
    if (whole == 0.0)
        out.r = v, out.g = t, out.b = p;
    else if (whole == 1.0)
        out.r = q, out.g = v, out.b = p;
    else if (whole == 2.0)
        out.r = p, out.g = v, out.b = t;
    else if (whole == 3.0)
        out.r = p, out.g = q, out.b = v;
    else if (whole == 4.0)
        out.r = t, out.g = p, out.b = v;
    else
        out.r = v, out.g = p, out.b = q;
    return out;
}

Rect ControlUtils::RectUnion(const Rect& a, const Rect& b)
{
    Rect out = a;
    out.merge(b);
    return out;
}

} // namespace gx::extension

namespace gx::detail {

namespace {

// Truncates rather than rounds: 0.5 becomes 127, while 2.0 is capped at 255.
uint8_t toByte(double unit)
{
    const double scaled = unit * 255.0;
    // Written so that not-a-number fails the test.
    return scaled > 0.0 ? static_cast<uint8_t>(std::min(scaled, 255.0)) : 0;
}

} // namespace

Color3B toColor3B(const extension::RGBA& rgb)
{
    return Color3B(toByte(rgb.r), toByte(rgb.g), toByte(rgb.b));
}

} // namespace gx::detail
