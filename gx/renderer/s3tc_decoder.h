#pragma once
// Software decoding of S3TC (DXT1, DXT3, DXT5) texture levels into RGBA8888.

#include <cstdint>

namespace gx {

/** Block kinds; the values are the image decoder's. */
enum class S3tcDecodeKind : int
{
    DXT1 = 1, ///< 8-byte blocks, colour with one-bit alpha
    DXT3 = 3, ///< 16-byte blocks: sixteen 4-bit alphas, then colour
    DXT5 = 5, ///< 16-byte blocks: interpolated alpha, then colour
};

/** Decodes one level of width × height pixels (stride width × 4 bytes, bytes R, G, B, A). Only pixels covered by
 *  whole blocks (width / 4 × height / 4 of them) are written; the rest keep their bytes. */
void s3tcDecode(const uint8_t* encoded, uint8_t* output, int width, int height, S3tcDecodeKind kind);

/** Decodes one 4 × 4 block: reads the colour part at *cursor and moves past it, writes 32-bit pixels
 *  (R | G << 8 | B << 16 | A << 24) at output with stride pixels between rows. alphaBlock is read for DXT3 and
 *  DXT5; oneBitAlpha selects DXT1's three-colour mode when colour 0 <= colour 1. */
void s3tcDecodeBlock(const uint8_t** cursor, uint32_t* output, unsigned int stride, bool oneBitAlpha,
                     uint64_t alphaBlock, S3tcDecodeKind kind);

} // namespace gx
