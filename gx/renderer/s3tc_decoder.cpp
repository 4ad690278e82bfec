/*
 * Decodes S3TC blocks on the CPU into 32-bit pixels. s3tcDecode lets detail::decodeBlocks walk the
 * level and hands s3tcDecodeBlock a cursor, an output origin and the block's alpha bits. That call
 * builds a four-colour palette from two stored colours and passes it with the indices and alphas
 * to detail::writeBlock.
 */
#include "gx/renderer/s3tc_decoder.h"

#include "gx/renderer/internal/block_bits.h"

#include <cstddef>

namespace gx {

namespace {

struct Rgb
{
    uint32_t r, g, b;
};

Rgb expand565(uint32_t c)
{
    // Green repeats its top bits below, so 63 becomes 255; five-bit red and blue are only shifted,
    // so 31 becomes 248.
    const uint32_t g6 = (c >> 5) & 0x3F;
    return {((c >> 11) & 0x1F) << 3, g6 << 2 | g6 >> 4, (c & 0x1F) << 3};
}

uint32_t pack(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

uint32_t third(uint32_t twice, uint32_t once)
{
    // Two thirds of one value plus one third of the other, with 21/64 standing in for 1/3: 255 and
    // 255 give 16065 >> 6 = 251.
    return ((2 * twice + once) * 21) >> 6;
}

} // namespace

void s3tcDecodeBlock(const uint8_t** cursor, uint32_t* output, unsigned int stride, bool oneBitAlpha,
                     uint64_t alphaBlock, S3tcDecodeKind kind)
{
    const uint8_t* block = *cursor;
    const uint32_t colour0 = detail::readLe16(block);
    const uint32_t colour1 = detail::readLe16(block + 2);
    uint32_t indices = detail::readLe32(block + 4);
    *cursor = block + 8;

    const Rgb c0 = expand565(colour0);
    const Rgb c1 = expand565(colour1);
    // Colours of DXT3 and DXT5 blocks carry no alpha: it comes from the alpha block.
    const uint32_t opaque = kind == S3tcDecodeKind::DXT1 ? 255u : 0u;
    uint32_t palette[4];
    palette[0] = pack(c0.r, c0.g, c0.b, opaque);
    palette[1] = pack(c1.r, c1.g, c1.b, opaque);
    // The order of the packed 16-bit colours chooses the mode: here a midpoint and a transparent
    // fourth entry, otherwise two blends.
    if (oneBitAlpha && colour0 <= colour1) {
        palette[2] = pack((c0.r + c1.r) / 2, (c0.g + c1.g) / 2, (c0.b + c1.b) / 2, opaque);
        palette[3] = 0;
    } else {
        palette[2] = pack(third(c0.r, c1.r), third(c0.g, c1.g), third(c0.b, c1.b), opaque);
        palette[3] = pack(third(c1.r, c0.r), third(c1.g, c0.g), third(c1.b, c0.b), opaque);
    }

    uint32_t alphas[16] = {};
    if (kind != S3tcDecodeKind::DXT1)
        detail::blockAlphas(alphaBlock, kind == S3tcDecodeKind::DXT3, false, alphas);
    detail::writeBlock(output, stride, palette, indices, alphas);
}

void s3tcDecode(const uint8_t* encoded, uint8_t* output, int width, int height, S3tcDecodeKind kind)
{
    detail::decodeBlocks(encoded, output, width, height, kind != S3tcDecodeKind::DXT1,
                         [&](const uint8_t** cursor, uint32_t* origin, unsigned int stride, uint64_t alphaBlock) {
                             s3tcDecodeBlock(cursor, origin, stride, kind == S3tcDecodeKind::DXT1, alphaBlock, kind);
                         });
}

} // namespace gx
