/*
 * Allocates, sets, adds and clamps four-float colours in place, taking their memory from the
 * runtime's allocation hooks.
 */
#include "gx/sinew/color.h"

#include "gx/sinew/allocation_hooks.h"

namespace {

// Both comparisons are false for NaN, which therefore reaches the last return unchanged.
float clampComponent(float value)
{
    if (value < 0.0f)
        return 0.0f;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

} // namespace

snColor* snColor_create()
{
    return static_cast<snColor*>(_snMalloc(sizeof(snColor), __FILE__, __LINE__));
}

void snColor_dispose(snColor* color)
{
    _snFree(color);
}

void snColor_setFromFloats(snColor* color, float r, float g, float b, float a)
{
    color->r = r;
    color->g = g;
    color->b = b;
    color->a = a;
}

void snColor_setFromColor(snColor* color, const snColor* other)
{
    *color = *other;
}

void snColor_clamp(snColor* color)
{
    color->r = clampComponent(color->r);
    color->g = clampComponent(color->g);
    color->b = clampComponent(color->b);
    color->a = clampComponent(color->a);
}

// Clamping happens once, after the sum: 0.8 plus 0.5 gives 1, and 0.2 plus -0.5 gives 0.
void snColor_addFloats(snColor* color, float r, float g, float b, float a)
{
    color->r += r;
    color->g += g;
    color->b += b;
    color->a += a;
    snColor_clamp(color);
}
