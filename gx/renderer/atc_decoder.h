#pragma once
// Software decoding of ATC-compressed texture levels into RGBA8888, for GPUs that cannot sample ATC.

#include <cstdint>

namespace gx {

/** Block kinds of the ATC formats; the values are the image decoder's. */
enum class AtitcDecodeKind : int
{
    ATC_RGB = 1,                ///< 8-byte blocks, colour only
    ATC_EXPLICIT_ALPHA = 3,     ///< 16-byte blocks: sixteen 4-bit alphas, then colour
    ATC_INTERPOLATED_ALPHA = 5, ///< 16-byte blocks: two alpha endpoints and 3-bit codes, then colour
};

/** Decodes one level of width × height pixels, row after row from the top (stride width × 4 bytes, bytes R, G, B,
 *  A). Only pixels covered by whole blocks (width / 4 × height / 4 of them) are written; the rest keep their bytes. */
void atitcDecode(const uint8_t* encoded, uint8_t* output, int width, int height, AtitcDecodeKind kind);

/** Decodes one 4 × 4 block: reads the colour part at *cursor and moves past it, writes 32-bit pixels
 *  (R | G << 8 | B << 16 | A << 24) at output with stride pixels between rows. alphaBlock is read only when
 *  hasAlpha is set (kinds 3 and 5). */
void atitcDecodeBlock(const uint8_t** cursor, uint32_t* output, unsigned int stride, bool hasAlpha, uint64_t alphaBlock,
                      AtitcDecodeKind kind);

} // namespace gx
