#include "gx/renderer/atc_decoder.h"

#include "gx/renderer/internal/block_bits.h"

#include <cstddef>

namespace gx {

namespace {

struct Rgb
{
    int r, g, b;
};

uint32_t pack(int r, int g, int b, uint32_t a)
{
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16 | a << 24;
}

// Colour 0 carries the mode in bit 15. Its green is read from bits 4-9, so bit 4 counts for red and green.
Rgb expandColour0(uint32_t c)
{
    return {static_cast<int>((c & 0x1F) << 3), static_cast<int>(((c >> 4) & 0x3F) << 2 | ((c >> 8) & 0x3)),
            static_cast<int>(((c >> 10) & 0x1F) << 3)};
}

Rgb expandColour1(uint32_t c)
{
    return {static_cast<int>((c & 0x1F) << 3), static_cast<int>(((c >> 5) & 0x3F) << 2 | ((c >> 9) & 0x3)),
            static_cast<int>(((c >> 11) & 0x1F) << 3)};
}

// Thirds by × 21 >> 6, as the format's reference arithmetic does.
int third(int twice, int once)
{
    return ((2 * twice + once) * 21) >> 6;
}

// c0 − c1 / 4 per channel; red and blue have three zero low bits so they divide exactly, green rounds the
// quarter up. A channel that would go below 0 stays at 0 instead of wrapping into its neighbour.
int lessQuarter(int c0, int c1, bool roundUp)
{
    const int quarter = roundUp ? (c1 + 3) / 4 : c1 / 4;
    return c0 > quarter ? c0 - quarter : 0;
}

} // namespace

void atitcDecodeBlock(const uint8_t** cursor, uint32_t* output, unsigned int stride, bool hasAlpha, uint64_t alphaBlock,
                      AtitcDecodeKind kind)
{
    const uint8_t* block = *cursor;
    const uint32_t colour0 = detail::readLe16(block);
    const uint32_t colour1 = detail::readLe16(block + 2);
    uint32_t indices = detail::readLe32(block + 4);
    *cursor = block + 8;

    const Rgb c0 = expandColour0(colour0);
    const Rgb c1 = expandColour1(colour1);
    const uint32_t baseAlpha = kind == AtitcDecodeKind::ATC_RGB ? 255u : 0u;
    uint32_t palette[4];
    if ((colour0 & 0x8000) == 0) {
        palette[0] = pack(c0.r, c0.g, c0.b, baseAlpha);
        palette[1] = pack(third(c0.r, c1.r), third(c0.g, c1.g), third(c0.b, c1.b), baseAlpha);
        palette[2] = pack(third(c1.r, c0.r), third(c1.g, c0.g), third(c1.b, c0.b), baseAlpha);
        palette[3] = pack(c1.r, c1.g, c1.b, baseAlpha);
    } else {
        palette[0] = 0;
        palette[1] = pack(lessQuarter(c0.r, c1.r, false), lessQuarter(c0.g, c1.g, true),
                          lessQuarter(c0.b, c1.b, false), baseAlpha);
        palette[2] = pack(c0.r, c0.g, c0.b, baseAlpha);
        palette[3] = pack(c1.r, c1.g, c1.b, baseAlpha);
    }

    uint32_t alphas[16] = {};
    if (hasAlpha)
        detail::blockAlphas(alphaBlock, kind == AtitcDecodeKind::ATC_EXPLICIT_ALPHA, true, alphas);
    detail::writeBlock(output, stride, palette, indices, alphas);
}

void atitcDecode(const uint8_t* encoded, uint8_t* output, int width, int height, AtitcDecodeKind kind)
{
    const bool hasAlpha = kind != AtitcDecodeKind::ATC_RGB;
    detail::decodeBlocks(encoded, output, width, height, hasAlpha,
                         [&](const uint8_t** cursor, uint32_t* origin, unsigned int stride, uint64_t alphaBlock) {
                             atitcDecodeBlock(cursor, origin, stride, hasAlpha, alphaBlock, kind);
                         });
}

} // namespace gx
