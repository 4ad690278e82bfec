#pragma once
// The anti-aliased Euclidean distance transform (edtaa3) that turns glyph coverage into distance fields.

namespace gx::detail {

/** Unit gradients of the image at every non-border pixel whose value lies strictly between 0 and 1; other
 *  pixels keep what gx and gy held. */
void computeGradient(const double* image, int width, int height, double* gx, double* gy);

/** Distance from every pixel to the object (value 1) of the width × height image in [0, 1], using the
 *  gradients; distx, disty receive each pixel's offset to its nearest edge pixel. */
void edtaa3(const double* image, const double* gx, const double* gy, int width, int height, short* distx,
            short* disty, double* dist);

} // namespace gx::detail
