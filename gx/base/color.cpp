#include "gx/base/color.h"

#include <cmath>

namespace gx {

namespace {

// f × 255 truncated towards zero, keeping the low 8 bits of the integer (so -0.5 gives 129).
// Out-of-range values take the slow path, since converting them straight to an integer is undefined.
uint8_t floatToByte(float f)
{
    const float v = f * 255.0f;
    if (v >= 0.0f && v < 256.0f)
        return static_cast<uint8_t>(v);
    if (!std::isfinite(v))
        return 0;
    float low = std::fmod(std::trunc(v), 256.0f);
    if (low < 0.0f)
        low += 256.0f;
    return static_cast<uint8_t>(low);
}

} // namespace

Color3B::Color3B(const Color4B& color) : r(color.r), g(color.g), b(color.b) {}

Color3B::Color3B(const Color4F& color) : r(floatToByte(color.r)), g(floatToByte(color.g)), b(floatToByte(color.b)) {}

Color4B::Color4B(const Color4F& color)
    : r(floatToByte(color.r)), g(floatToByte(color.g)), b(floatToByte(color.b)), a(floatToByte(color.a))
{
}

bool Color4B::operator==(const Color4F& o) const
{
    return *this == Color4B(o);
}

} // namespace gx
