/*
 * Bounds a text's outline by its font size, logging when it has to cut one.
 */
#include "gx/platform/text_bitmap.h"

#include "gx/base/log.h"

#include <algorithm>
#include <cmath>

namespace gx {

float boundedOutline(float outline, float fontSize, const char* setter)
{
    const float points = fontSize > 0.0f ? std::floor(std::min(fontSize, 1e9f)) : 0.0f;
    const float largest = std::max(1.0f, std::floor(kMaxOutlinePerFontSize * points));
    // NaN fails this comparison and is bounded too. Size 12.7 counts as 12 points, so outlines up
    // to 24 pass.
    if (outline <= largest)
        return outline;
    log("%s: an outline of %g is wider than %g times the font size %g: it is drawn %g wide", setter,
        static_cast<double>(outline), static_cast<double>(kMaxOutlinePerFontSize), static_cast<double>(points),
        static_cast<double>(largest));
    return largest;
}

} // namespace gx
