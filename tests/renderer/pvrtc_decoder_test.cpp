// PVRTC decoding: colour formats, modulation weights, punch-through alpha and the sizes it accepts.
#include "gx/renderer/pvrtc_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace gx {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes block(uint32_t modulation, uint32_t colours)
{
    Bytes out;
    for (uint32_t word : {modulation, colours})
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return out;
}

// Every block the same, so the bilinear blend of neighbours gives back the block's own colours.
Bytes uniform(const Bytes& one, int count)
{
    Bytes out;
    for (int i = 0; i < count; ++i)
        out.insert(out.end(), one.begin(), one.end());
    return out;
}

Bytes decodeUniform(const Bytes& one, int width, int height, bool twoBit)
{
    const int blocks = static_cast<int>(pvrtcLevelSize(width, height, twoBit) / 8);
    const Bytes encoded = uniform(one, blocks);
    Bytes out(static_cast<size_t>(width) * height * 4, 0xEE);
    EXPECT_TRUE(decompressPVRTC(encoded.data(), width, height, out.data(), twoBit ? 1 : 0));
    return out;
}

Bytes firstPixel(const Bytes& pixels)
{
    return Bytes(pixels.begin(), pixels.begin() + 4);
}

// Colour A (bits 1..15): opaque RGB 5:5:4 when bit 15 is set. Colour B (bits 16..31): opaque RGB 5:5:5 with bit 31.
constexpr uint32_t kBlackA = 0x8000;
constexpr uint32_t kWhiteB = 0xFFFF0000;

TEST(PvrtcDecoder, BlendsColoursByModulation)
{
    const struct
    {
        const char* what;
        Bytes block;
        bool twoBit;
        Bytes expected;
    } cases[] = {
        {"opaque red in both colours", block(0, 0xFC00FC00), false, {255, 0, 0, 255}},
        {"weight 0 takes colour A", block(0x00000000, kWhiteB | kBlackA), false, {0, 0, 0, 255}},
        {"weight 8 takes colour B", block(0xFFFFFFFF, kWhiteB | kBlackA), false, {255, 255, 255, 255}},
        {"weight 3 of 8", block(0x55555555, kWhiteB | kBlackA), false, {96, 96, 96, 255}},
        {"punch-through index 2 is transparent", block(0xAAAAAAAA, kWhiteB | kBlackA | 1), false, {128, 128, 128, 0}},
        {"translucent colours: alpha 3 bits", block(0xFFFFFFFF, 0x7FFF0000), false, {255, 255, 255, 238}},
        {"2 bpp, one bit a pixel", block(0xFFFFFFFF, kWhiteB | kBlackA), true, {255, 255, 255, 255}},
        {"2 bpp interpolated, weights 3 everywhere", block(0xFFFFFFFE, kWhiteB | kBlackA | 1), true,
         {255, 255, 255, 255}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, firstPixel(decodeUniform(c.block, c.twoBit ? 16 : 8, 8, c.twoBit))) << c.what;
}

TEST(PvrtcDecoder, SizesItAccepts)
{
    // Levels smaller than 2 × 2 blocks still read 2 × 2 blocks.
    EXPECT_EQ(32, pvrtcLevelSize(1, 1, false));
    EXPECT_EQ(32, pvrtcLevelSize(4, 4, false));
    EXPECT_EQ(32, pvrtcLevelSize(16, 8, true));
    EXPECT_EQ(2048, pvrtcLevelSize(64, 64, false));
    const Bytes red = block(0, 0xFC00FC00);
    EXPECT_EQ(Bytes({255, 0, 0, 255}), decodeUniform(red, 1, 1, false));

    const Bytes encoded = uniform(red, 16);
    Bytes out(12 * 8 * 4, 0xEE);
    EXPECT_FALSE(decompressPVRTC(encoded.data(), 12, 8, out.data(), 0)) << "3 blocks across is not a power of two";
    EXPECT_FALSE(decompressPVRTC(encoded.data(), 9, 4, out.data(), 0)) << "2 blocks do not cover 9 pixels";
    EXPECT_EQ(Bytes(12 * 8 * 4, 0xEE), out);
}

} // namespace
} // namespace gx
