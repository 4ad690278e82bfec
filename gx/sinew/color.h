#pragma once
// snColor: the sinew runtime's four-float colour, held by value in records and by pointer for dark tints.

/** r, g, b and a, each nominally 0 to 1. */
struct snColor {
    float r, g, b, a;
};

/** An uninitialised colour from the hooks: callers set all four values at once. */
snColor* snColor_create();
/** Frees a colour made by snColor_create; null is ignored. */
void snColor_dispose(snColor* color);
void snColor_setFromFloats(snColor* color, float r, float g, float b, float a);
void snColor_setFromColor(snColor* color, const snColor* other);
/** Each component below 0 becomes 0 and above 1 becomes 1; anything else (NaN too) is left alone. */
void snColor_clamp(snColor* color);
/** Adds the four values, then clamps. */
void snColor_addFloats(snColor* color, float r, float g, float b, float a);
