#pragma once
// Little-endian reads, alpha blocks and the block walk shared by the block decoders of gx/renderer.

#include <cstddef>
#include <cstdint>

namespace gx::detail {

inline uint32_t readLe16(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8;
}

inline uint32_t readLe32(const uint8_t* p)
{
    return readLe16(p) | readLe16(p + 2) << 16;
}

inline uint64_t readLe64(const uint8_t* p)
{
    return static_cast<uint64_t>(readLe32(p)) | static_cast<uint64_t>(readLe32(p + 4)) << 32;
}

/** The eight alphas of an interpolated-alpha block: six values in sevenths between the endpoints when a0 > a1
 *  (a0 >= a1 with seventhsWhenEqual), else four in fifths plus 0 and 255; divisions truncate. */
inline void interpolatedAlphaTable(uint8_t a0, uint8_t a1, bool seventhsWhenEqual, uint8_t out[8])
{
    const int e0 = a0;
    const int e1 = a1;
    out[0] = a0;
    out[1] = a1;
    if (e0 > e1 || (seventhsWhenEqual && e0 == e1)) {
        for (int i = 1; i <= 6; ++i)
            out[1 + i] = static_cast<uint8_t>(((7 - i) * e0 + i * e1) / 7);
    } else {
        for (int i = 1; i <= 4; ++i)
            out[1 + i] = static_cast<uint8_t>(((5 - i) * e0 + i * e1) / 5);
        out[6] = 0;
        out[7] = 255;
    }
}

/** Sixteen alphas from a block's 64 alpha bits: explicit 4-bit values, or indices into the interpolated table. */
inline void blockAlphas(uint64_t alphaBlock, bool explicitAlpha, bool seventhsWhenEqual, uint32_t alphas[16])
{
    if (explicitAlpha) {
        for (int i = 0; i < 16; ++i)
            alphas[i] = static_cast<uint32_t>((alphaBlock >> (4 * i)) & 0xF) * 17;
        return;
    }
    uint8_t table[8];
    interpolatedAlphaTable(static_cast<uint8_t>(alphaBlock & 0xFF), static_cast<uint8_t>((alphaBlock >> 8) & 0xFF),
                           seventhsWhenEqual, table);
    for (int i = 0; i < 16; ++i)
        alphas[i] = table[(alphaBlock >> (16 + 3 * i)) & 0x7];
}

/** Writes a 4×4 block: a 2-bit palette index a pixel, low bits first, with each pixel's alpha in the top byte. */
inline void writeBlock(uint32_t* output, unsigned int stride, const uint32_t palette[4], uint32_t indices,
                       const uint32_t alphas[16])
{
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            output[y * stride + x] = palette[indices & 0x3] | alphas[y * 4 + x] << 24;
            indices >>= 2;
        }
    }
}

/** Walks the 4×4 blocks of a width × height image, reading each one's leading 64-bit alpha block when the format
 *  has one, and hands decodeBlock(cursor, origin, stride, alphaBlock) the rest. A row of the data holds
 *  ⌈width/4⌉ blocks; only whole blocks are written, so edge pixels keep the caller's bytes. */
template <typename DecodeBlock>
void decodeBlocks(const uint8_t* encoded, uint8_t* output, int width, int height, bool hasAlphaBlock,
                  DecodeBlock decodeBlock)
{
    if (!encoded || !output || width < 4 || height < 4)
        return;
    auto* pixels = reinterpret_cast<uint32_t*>(output);
    // Every colour block is 8 bytes; the partial block ending a row is skipped, not decoded into the next row.
    const size_t partialBlockBytes = width % 4 ? (hasAlphaBlock ? 16 : 8) : 0;
    for (int by = 0; by < height / 4; ++by) {
        for (int bx = 0; bx < width / 4; ++bx) {
            uint64_t alphaBlock = 0;
            if (hasAlphaBlock) {
                alphaBlock = readLe64(encoded);
                encoded += 8;
            }
            uint32_t* origin = pixels + (static_cast<size_t>(by) * 4 * width + static_cast<size_t>(bx) * 4);
            decodeBlock(&encoded, origin, static_cast<unsigned>(width), alphaBlock);
        }
        encoded += partialBlockBytes;
    }
}

} // namespace gx::detail
