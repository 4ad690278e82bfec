#include "gx/renderer/etc1_decoder.h"

#include <cstddef>

namespace gx {

namespace {

// The eight intensity-modifier rows; each pixel index picks +small, +large, −small or −large.
const int kModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint8_t clampByte(int value)
{
    return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
}

int expand4(uint32_t v)
{
    return static_cast<int>((v << 4) | v);
}

int expand5(uint32_t v)
{
    return static_cast<int>((v << 3) | (v >> 2));
}

// The 5-bit base plus a 3-bit two's-complement difference; kept inside 5 bits.
uint32_t addDelta(uint32_t base, uint32_t delta)
{
    const int signedDelta = (delta & 0x4) ? static_cast<int>(delta) - 8 : static_cast<int>(delta);
    return static_cast<uint32_t>(static_cast<int>(base) + signedDelta) & 0x1F;
}

/*
 * One block is a 64-bit big-endian word:
 *   63..40  base colours: individual mode, two RGB444 colours (R1 R2 G1 G2 B1 B2, 4 bits each);
 *           differential mode, RGB555 plus a 3-bit signed delta per channel (R dR G dG B dB)
 *   39..37  modifier row of sub-block 1     36..34  modifier row of sub-block 2
 *   33      differential bit                32      flip bit (0: two 2×4 halves side by side, 1: two 4×2 halves stacked)
 *   31..16  high index bit of each pixel    15..0   low index bit; pixel (x, y) is bit x × 4 + y
 */
void decodeBlock(const uint8_t* in, uint8_t* out, uint32_t pixelSize, uint32_t stride, uint32_t columns,
                 uint32_t rows)
{
    const uint32_t high = static_cast<uint32_t>(in[0]) << 24 | static_cast<uint32_t>(in[1]) << 16 |
                          static_cast<uint32_t>(in[2]) << 8 | in[3];
    const uint32_t low = static_cast<uint32_t>(in[4]) << 24 | static_cast<uint32_t>(in[5]) << 16 |
                         static_cast<uint32_t>(in[6]) << 8 | in[7];

    int base[2][3];
    if (high & 0x2) {
        const uint32_t r = high >> 27, g = (high >> 19) & 0x1F, b = (high >> 11) & 0x1F;
        base[0][0] = expand5(r);
        base[0][1] = expand5(g);
        base[0][2] = expand5(b);
        base[1][0] = expand5(addDelta(r, (high >> 24) & 0x7));
        base[1][1] = expand5(addDelta(g, (high >> 16) & 0x7));
        base[1][2] = expand5(addDelta(b, (high >> 8) & 0x7));
    } else {
        base[0][0] = expand4(high >> 28);
        base[1][0] = expand4((high >> 24) & 0xF);
        base[0][1] = expand4((high >> 20) & 0xF);
        base[1][1] = expand4((high >> 16) & 0xF);
        base[0][2] = expand4((high >> 12) & 0xF);
        base[1][2] = expand4((high >> 8) & 0xF);
    }
    const int* rows2[2] = {kModifiers[(high >> 5) & 0x7], kModifiers[(high >> 2) & 0x7]};
    const bool flip = (high & 0x1) != 0;

    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < columns; ++x) {
            const int half = flip ? (y >= 2) : (x >= 2);
            const uint32_t bit = x * 4 + y;
            const uint32_t index = ((low >> (bit + 16)) & 1) << 1 | ((low >> bit) & 1);
            const int magnitude = rows2[half][index & 1];
            const int modifier = (index & 2) ? -magnitude : magnitude;
            const uint8_t r = clampByte(base[half][0] + modifier);
            const uint8_t g = clampByte(base[half][1] + modifier);
            const uint8_t b = clampByte(base[half][2] + modifier);
            uint8_t* p = out + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * pixelSize;
            if (pixelSize == 3) {
                p[0] = r;
                p[1] = g;
                p[2] = b;
            } else {
                const uint32_t word = static_cast<uint32_t>(r >> 3) << 11 | static_cast<uint32_t>(g >> 2) << 5 | (b >> 3);
                p[0] = static_cast<uint8_t>(word & 0xFF);
                p[1] = static_cast<uint8_t>(word >> 8);
            }
        }
    }
}

} // namespace

int etc1DecodeImage(const uint8_t* encoded, uint8_t* output, uint32_t width, uint32_t height, uint32_t pixelSize,
                    uint32_t stride)
{
    if (pixelSize != 2 && pixelSize != 3)
        return -1;
    if (!encoded || !output)
        return -1;
    for (uint32_t by = 0; by < height; by += 4) {
        const uint32_t rows = height - by < 4 ? height - by : 4;
        for (uint32_t bx = 0; bx < width; bx += 4) {
            const uint32_t columns = width - bx < 4 ? width - bx : 4;
            decodeBlock(encoded, output + static_cast<size_t>(by) * stride + static_cast<size_t>(bx) * pixelSize,
                        pixelSize, stride, columns, rows);
            encoded += 8;
        }
    }
    return 0;
}

} // namespace gx
