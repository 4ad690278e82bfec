#pragma once
// Conversion of plain pixel data between the texture pixel formats, for uploads outside Texture2D.

#include "gx/renderer/texture_2d.h"

#include <cstdint>

namespace gx::detail {

/** Converts pixelCount pixels of I8, AI88, RGB888 or RGBA8888 into a fresh malloc'ed buffer (free it with
 *  std::free) of the target format; null when the pair is not convertible or the formats are equal. */
unsigned char* convertPixels(const unsigned char* data, int64_t pixelCount, Texture2D::PixelFormat from,
                             Texture2D::PixelFormat to, int64_t* outLen);

} // namespace gx::detail
