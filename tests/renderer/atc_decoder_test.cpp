// ATC decoding: palettes of both modes, explicit and interpolated alpha, and the walk over blocks.
#include "gx/renderer/atc_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace gx {
namespace {

using Bytes = std::vector<uint8_t>;

// The output is filled with 0xAB before decoding, so bytes the decoder leaves alone can be told
// from those it writes.
Bytes decodeLevel(const Bytes& blocks, int width, int height, AtitcDecodeKind kind)
{
    Bytes out(static_cast<size_t>(width) * height * 4, 0xAB);
    atitcDecode(blocks.data(), out.data(), width, height, kind);
    return out;
}

// The index counts pixels, not bytes, as row * width + column.
Bytes pixel(const Bytes& pixels, int index)
{
    return Bytes(pixels.begin() + index * 4, pixels.begin() + index * 4 + 4);
}

// Colour part with indices 0, 1, 2, 3 for the first four pixels.
Bytes colours(uint16_t c0, uint16_t c1)
{
    // The endpoints are stored low byte first: 0x7FFF becomes FF 7F. The index byte 0xE4 is 11 10
    // 01 00 in binary, two bits per pixel from the lowest up, and the zero bytes give the other
    // three rows index 0.
    return {static_cast<uint8_t>(c0 & 0xFF), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1 & 0xFF),
            static_cast<uint8_t>(c1 >> 8), 0xE4, 0, 0, 0};
}

TEST(AtcDecoder, PalettesOfBothModes)
{
    // The top bit of c0 picks the mode. For 0xFC0F it is set and c0 expands to (120, 0, 248). c1
    // is (0, 0, 64), so index 1 is c0 minus a quarter of it, (120, 0, 232). With c0 at 0x8000 the
    // same subtraction would go below zero and is clamped.
    const struct
    {
        const char* what;
        uint16_t c0, c1;
        Bytes expected[4];
    } cases[] = {
        {"mode clear, equal endpoints: thirds fall just below", 0x7FFF, 0xFFFF,
         {{248, 255, 248, 255}, {244, 251, 244, 255}, {244, 251, 244, 255}, {248, 255, 248, 255}}},
        {"mode set: black, c0 - c1 / 4, c0, c1", 0xFC0F, 8 << 11,
         {{0, 0, 0, 0}, {120, 0, 232, 255}, {120, 0, 248, 255}, {0, 0, 64, 255}}},
        {"mode set: a quarter above c0 stops at 0", 0x8000, 0xFFFF,
         {{0, 0, 0, 0}, {0, 0, 0, 255}, {0, 0, 0, 255}, {248, 255, 248, 255}}},
    };
    for (const auto& c : cases) {
        const Bytes pixels = decodeLevel(colours(c.c0, c.c1), 4, 4, AtitcDecodeKind::ATC_RGB);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], pixel(pixels, i)) << c.what << ", index " << i;
    }
}

TEST(AtcDecoder, ExplicitAndInterpolatedAlpha)
{
    const Bytes colour = colours(0x7FFF, 0xFFFF);
    // Four bits per pixel, low nibble first: 0, 8 and 15 become 0, 8 * 17 = 136 and 255. The alpha
    // half comes before the colour half.
    Bytes explicitBlock = {0x80, 0x0F, 0, 0, 0, 0, 0, 0};
    explicitBlock.insert(explicitBlock.end(), colour.begin(), colour.end());
    const Bytes explicitAlpha = decodeLevel(explicitBlock, 4, 4, AtitcDecodeKind::ATC_EXPLICIT_ALPHA);
    EXPECT_EQ(Bytes({248, 255, 248, 0}), pixel(explicitAlpha, 0));
    EXPECT_EQ(136, explicitAlpha[1 * 4 + 3]);
    EXPECT_EQ(255, explicitAlpha[2 * 4 + 3]);

    // Codes of pixels 0..3: 2, 6, 7, 1.
    const uint32_t codes = 2 | 6 << 3 | 7 << 6 | 1 << 9;
    // With 200 > 100 the steps are sevenths: code 2 is (6 * 200 + 100) / 7 = 185, rounded down.
    // With 10 < 20 they are fifths, code 2 being (4 * 10 + 20) / 5 = 12, and codes 6 and 7 mean 0
    // and 255. Equal endpoints under the fifths rule would give 0 and 255 for the middle two
    // pixels.
    const struct
    {
        uint8_t a0, a1;
        uint8_t expected[4];
    } cases[] = {
        {200, 100, {185, 128, 114, 100}},
        {10, 20, {12, 0, 255, 20}},
        {77, 77, {77, 77, 77, 77}}, // equal endpoints keep the sevenths rule
    };
    for (const auto& c : cases) {
        // Three-bit codes are packed from the lowest bit up, so the first four pixels take twelve
        // bits and spill into the second byte.
        Bytes block = {c.a0, c.a1, static_cast<uint8_t>(codes & 0xFF), static_cast<uint8_t>(codes >> 8), 0, 0, 0, 0};
        block.insert(block.end(), colour.begin(), colour.end());
        const Bytes pixels = decodeLevel(block, 4, 4, AtitcDecodeKind::ATC_INTERPOLATED_ALPHA);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], pixels[i * 4 + 3]) << "a0 " << int(c.a0) << " a1 " << int(c.a1) << " pixel " << i;
    }
}

TEST(AtcDecoder, WalksWholeBlocksOnly)
{
    // 4 × 8: the second block lands four rows below the first.
    Bytes blocks = colours(0x000F, 0x000F);
    const Bytes second = colours(0x7C00, 0x7C00);
    blocks.insert(blocks.end(), second.begin(), second.end());
    const Bytes tall = decodeLevel(blocks, 4, 8, AtitcDecodeKind::ATC_RGB);
    EXPECT_EQ(Bytes({120, 0, 0, 255}), pixel(tall, 3 * 4));
    EXPECT_EQ(Bytes({0, 0, 248, 255}), pixel(tall, 4 * 4));

    // A side below four holds no whole block, so the decoder must write nothing even though block
    // data is supplied.
    for (const int side : {1, 2}) {
        const Bytes small = decodeLevel(blocks, side, side, AtitcDecodeKind::ATC_RGB);
        EXPECT_EQ(Bytes(static_cast<size_t>(side) * side * 4, 0xAB), small) << side << " x " << side;
    }
}

TEST(AtcDecoder, SkipsThePartialBlockEndingEachRow)
{
    // 6 × 8 holds 2 × 2 blocks, each of one colour. Pixel (0, 4) is the third block's, not the second's, and the
    // columns no whole block covers keep the caller's bytes.
    for (const AtitcDecodeKind kind : {AtitcDecodeKind::ATC_RGB, AtitcDecodeKind::ATC_INTERPOLATED_ALPHA}) {
        const bool alpha = kind != AtitcDecodeKind::ATC_RGB;
        Bytes blocks;
        std::vector<Bytes> single;
        // The four colours differ, so a block read from the wrong position shows up as a wrong
        // colour.
        for (const uint16_t colour : {0x000F, 0x01E0, 0x7C00, 0x3DEF}) {
            Bytes block = alpha ? Bytes{200, 100, 0, 0, 0, 0, 0, 0} : Bytes{};
            Bytes colourPart = colours(colour, colour);
            colourPart[4] = 0; // every index 0
            block.insert(block.end(), colourPart.begin(), colourPart.end());
            blocks.insert(blocks.end(), block.begin(), block.end());
            // The expected colour comes from decoding the block alone as a 4 x 4 image, which ties
            // this test to block placement and not to palette arithmetic.
            single.push_back(pixel(decodeLevel(block, 4, 4, kind), 0));
        }
        const Bytes level = decodeLevel(blocks, 6, 8, kind);
        EXPECT_EQ(single[0], pixel(level, 0)) << static_cast<int>(kind);
        EXPECT_EQ(single[2], pixel(level, 4 * 6)) << static_cast<int>(kind);
        // Row 7, column 3 is the last pixel of the third block; column 4 is the first one outside
        // it.
        EXPECT_EQ(single[2], pixel(level, 7 * 6 + 3)) << static_cast<int>(kind);
        EXPECT_EQ(Bytes(4, 0xAB), pixel(level, 4 * 6 + 4)) << static_cast<int>(kind);
    }
}

} // namespace
} // namespace gx
