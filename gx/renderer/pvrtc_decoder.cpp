#include "gx/renderer/pvrtc_decoder.h"

#include "gx/renderer/internal/block_bits.h"

#include <cstddef>
#include <vector>

namespace gx {

namespace {

/*
 * A block is two little-endian 32-bit words: modulation bits, then colours.
 *   colour word bit 0       modulation mode
 *   bits 1..15  colour A    bit 15 set: RGB 5:5:4, else ARGB 3:4:4:3
 *   bits 16..31 colour B    bit 31 set: RGB 5:5:5, else ARGB 3:4:4:4
 * Colours are widened to 5 bits a channel and 4 bits of alpha. Each pixel blends the colours of the four block
 * centres around it (A and B images, bilinear) by its modulation weight out of 8.
 */
struct BlockColours
{
    int a[4]; // r, g, b (5 bits), alpha (4 bits)
    int b[4];
};

int widen4(int v) { return (v << 1) | (v >> 3); }
int widen3(int v) { return (v << 2) | (v >> 1); }

BlockColours unpackColours(uint32_t word)
{
    BlockColours c{};
    if (word & 0x8000u) {
        c.a[0] = (word >> 10) & 0x1F;
        c.a[1] = (word >> 5) & 0x1F;
        c.a[2] = widen4((word >> 1) & 0xF);
        c.a[3] = 15;
    } else {
        c.a[0] = widen4((word >> 8) & 0xF);
        c.a[1] = widen4((word >> 4) & 0xF);
        c.a[2] = widen3((word >> 1) & 0x7);
        c.a[3] = static_cast<int>((word >> 12) & 0x7) << 1;
    }
    if (word & 0x80000000u) {
        c.b[0] = (word >> 26) & 0x1F;
        c.b[1] = (word >> 21) & 0x1F;
        c.b[2] = (word >> 16) & 0x1F;
        c.b[3] = 15;
    } else {
        c.b[0] = widen4((word >> 24) & 0xF);
        c.b[1] = widen4((word >> 20) & 0xF);
        c.b[2] = widen4((word >> 16) & 0xF);
        c.b[3] = static_cast<int>((word >> 28) & 0x7) << 1;
    }
    return c;
}

bool isPowerOfTwo(int v)
{
    return v > 0 && (v & (v - 1)) == 0;
}

// Morton index of a block: the low bits of x and y interleaved (y in the lower place), then the rest of the
// longer side's coordinate above them.
uint32_t twiddle(uint32_t x, uint32_t y, uint32_t across, uint32_t down)
{
    const uint32_t shorter = across < down ? across : down;
    uint32_t index = 0;
    int shift = 0;
    for (uint32_t bit = 1; bit < shorter; bit <<= 1, ++shift) {
        if (y & bit)
            index |= 1u << (2 * shift);
        if (x & bit)
            index |= 1u << (2 * shift + 1);
    }
    const uint32_t rest = (across < down ? y : x) >> shift;
    return index | rest << (2 * shift);
}

constexpr uint8_t kWeights[4] = {0, 3, 5, 8};
// Marks a pixel that punch-through mode makes fully transparent.
constexpr uint8_t kPunchThrough = 0x80;

template <int BlockWidth>
void decode(const uint8_t* encoded, int width, int height, uint8_t* output, int across, int down)
{
    constexpr int kBlockHeight = 4;
    const int fullWidth = across * BlockWidth;
    const int fullHeight = down * kBlockHeight;
    std::vector<BlockColours> colours(static_cast<size_t>(across) * down);
    std::vector<uint8_t> modulation(static_cast<size_t>(fullWidth) * fullHeight);
    // Pixels of 2 bpp interpolated blocks that take the mean of their neighbours: 1 both ways, 2 across, 3 down.
    std::vector<uint8_t> interpolate(BlockWidth == 8 ? modulation.size() : 0);

    for (int by = 0; by < down; ++by) {
        for (int bx = 0; bx < across; ++bx) {
            const uint8_t* block = encoded + static_cast<size_t>(twiddle(bx, by, across, down)) * 8;
            uint32_t bits = detail::readLe32(block);
            const uint32_t colourWord = detail::readLe32(block + 4);
            colours[static_cast<size_t>(by) * across + bx] = unpackColours(colourWord);
            const bool modeFlag = (colourWord & 1) != 0;
            uint8_t* row0 = modulation.data() + static_cast<size_t>(by) * kBlockHeight * fullWidth + bx * BlockWidth;
            if (BlockWidth == 4) {
                for (int i = 0; i < 16; ++i, bits >>= 2) {
                    const unsigned v = bits & 3;
                    uint8_t& m = row0[(i / 4) * fullWidth + i % 4];
                    m = modeFlag ? (v == 0 ? 0 : v == 3 ? 8 : (v == 2 ? (4 | kPunchThrough) : 4)) : kWeights[v];
                }
            } else if (!modeFlag) {
                for (int i = 0; i < 32; ++i, bits >>= 1)
                    row0[(i / 8) * fullWidth + i % 8] = (bits & 1) ? 8 : 0;
            } else {
                // Half the pixels (a checkerboard) hold 2-bit weights; bit 0 picks the filling of the others
                // and gives up its place to a copy of bit 1 (and bit 20 to bit 21 for the one-way fillings).
                uint8_t fill = 1;
                if (bits & 1) {
                    fill = (bits & (1u << 20)) ? 3 : 2;
                    bits = (bits & ~(1u << 20)) | ((bits >> 1) & (1u << 20));
                }
                bits = (bits & ~1u) | ((bits >> 1) & 1u);
                uint8_t* fillRow0 = interpolate.data() + (row0 - modulation.data());
                for (int y = 0; y < 4; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        if (((x ^ y) & 1) == 0) {
                            row0[y * fullWidth + x] = kWeights[bits & 3];
                            bits >>= 2;
                        } else {
                            fillRow0[y * fullWidth + x] = fill;
                        }
                    }
                }
            }
        }
    }

    if (BlockWidth == 8) {
        for (int y = 0; y < fullHeight; ++y) {
            for (int x = 0; x < fullWidth; ++x) {
                const size_t at = static_cast<size_t>(y) * fullWidth + x;
                if (!interpolate[at])
                    continue;
                const int xMask = fullWidth - 1;
                const int yMask = fullHeight - 1;
                const int left = modulation[static_cast<size_t>(y) * fullWidth + ((x - 1) & xMask)];
                const int right = modulation[static_cast<size_t>(y) * fullWidth + ((x + 1) & xMask)];
                const int up = modulation[static_cast<size_t>((y - 1) & yMask) * fullWidth + x];
                const int downValue = modulation[static_cast<size_t>((y + 1) & yMask) * fullWidth + x];
                const uint8_t fill = interpolate[at];
                modulation[at] = static_cast<uint8_t>(fill == 1   ? (left + right + up + downValue + 2) / 4
                                                      : fill == 2 ? (left + right + 1) / 2
                                                                  : (up + downValue + 1) / 2);
            }
        }
    }

    // Each block's colours widened to 8 bits once, so a pixel only blends and shifts.
    for (BlockColours& c : colours) {
        for (int ch = 0; ch < 4; ++ch) {
            const int max = ch == 3 ? 15 : 31;
            c.a[ch] = (c.a[ch] * 255 + max / 2) / max;
            c.b[ch] = (c.b[ch] * 255 + max / 2) / max;
        }
    }

    // Block counts are powers of two, so wrapping round the edges is a mask. Bilinear weights sum to
    // BlockWidth × 4 (a power of two) and modulation weights to 8, so one shift rounds the whole blend.
    const int acrossMask = across - 1;
    const int downMask = down - 1;
    constexpr int kShift = (BlockWidth == 8 ? 5 : 4) + 3;
    constexpr int kRound = 1 << (kShift - 1);
    for (int y = 0; y < height; ++y) {
        const int py = y - kBlockHeight / 2 + fullHeight;
        const int by0 = (py / kBlockHeight) & downMask;
        const int by1 = (by0 + 1) & downMask;
        const int v = py % kBlockHeight;
        const BlockColours* top = colours.data() + static_cast<size_t>(by0) * across;
        const BlockColours* bottom = colours.data() + static_cast<size_t>(by1) * across;
        const uint8_t* modulationRow = modulation.data() + static_cast<size_t>(y) * fullWidth;
        uint8_t* out = output + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x, out += 4) {
            const int px = x - BlockWidth / 2 + fullWidth;
            const int bx0 = (px / BlockWidth) & acrossMask;
            const int bx1 = (bx0 + 1) & acrossMask;
            const int u = px % BlockWidth;
            const int w00 = (BlockWidth - u) * (kBlockHeight - v);
            const int w10 = u * (kBlockHeight - v);
            const int w01 = (BlockWidth - u) * v;
            const int w11 = u * v;
            const BlockColours& c00 = top[bx0];
            const BlockColours& c10 = top[bx1];
            const BlockColours& c01 = bottom[bx0];
            const BlockColours& c11 = bottom[bx1];
            const uint8_t m = modulationRow[x];
            const int weightB = m & 0x0F;
            const int weightA = 8 - weightB;
            for (int ch = 0; ch < 4; ++ch) {
                const int a = c00.a[ch] * w00 + c10.a[ch] * w10 + c01.a[ch] * w01 + c11.a[ch] * w11;
                const int b = c00.b[ch] * w00 + c10.b[ch] * w10 + c01.b[ch] * w01 + c11.b[ch] * w11;
                out[ch] = static_cast<uint8_t>((a * weightA + b * weightB + kRound) >> kShift);
            }
            if (m & kPunchThrough)
                out[3] = 0;
        }
    }
}

} // namespace

int64_t pvrtcLevelSize(int width, int height, bool do2bit)
{
    const int64_t across = do2bit ? width / 8 : width / 4;
    const int64_t down = height / 4;
    return (across < 2 ? 2 : across) * (down < 2 ? 2 : down) * 8;
}

bool decompressPVRTC(const uint8_t* encoded, int width, int height, uint8_t* output, int do2bit)
{
    if (!encoded || !output || width <= 0 || height <= 0)
        return false;
    const int across = (do2bit ? width / 8 : width / 4) < 2 ? 2 : (do2bit ? width / 8 : width / 4);
    const int down = height / 4 < 2 ? 2 : height / 4;
    // Morton order only covers power-of-two block counts, and the blocks must cover every pixel.
    if (!isPowerOfTwo(across) || !isPowerOfTwo(down) || width > across * (do2bit ? 8 : 4) || height > down * 4)
        return false;
    if (do2bit)
        decode<8>(encoded, width, height, output, across, down);
    else
        decode<4>(encoded, width, height, output, across, down);
    return true;
}

} // namespace gx
