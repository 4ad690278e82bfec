#pragma once
// Software decoding of PVRTC (2 and 4 bits per pixel) texture levels into RGBA8888.

#include <cstdint>

namespace gx {

/** Decodes one level of width × height pixels into output (stride width × 4 bytes, bytes R, G, B, A). The level
 *  holds max(width / 4, 2) × max(height / 4, 2) blocks of 8 bytes (4 bpp; width / 8 across for 2 bpp) in twiddled
 *  order. False, with nothing written, for sizes whose block counts are not powers of two. */
bool decompressPVRTC(const uint8_t* encoded, int width, int height, uint8_t* output, int do2bit);

/** Bytes of one encoded level (at least 2 × 2 blocks of 8 bytes). */
int64_t pvrtcLevelSize(int width, int height, bool do2bit);

} // namespace gx
