// S3TC decoding: colour modes of DXT1, the alpha tables of DXT3 and DXT5, and the walk over blocks.
#include "gx/renderer/s3tc_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace gx {
namespace {

using Bytes = std::vector<uint8_t>;

// One 4 × 4 level; returns its 16 pixels as R, G, B, A.
Bytes decodeBlock(const Bytes& block, S3tcDecodeKind kind)
{
    Bytes out(4 * 4 * 4, 0xEE);
    s3tcDecode(block.data(), out.data(), 4, 4, kind);
    return out;
}

Bytes pixel(const Bytes& pixels, int index)
{
    return Bytes(pixels.begin() + index * 4, pixels.begin() + index * 4 + 4);
}

// Colour part: two RGB565 colours and indices 0, 1, 2, 3 for the first four pixels.
Bytes colours(uint16_t c0, uint16_t c1)
{
    return {static_cast<uint8_t>(c0 & 0xFF), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1 & 0xFF),
            static_cast<uint8_t>(c1 >> 8), 0xE4, 0, 0, 0};
}

TEST(S3tcDecoder, Dxt1ColourModes)
{
    const struct
    {
        const char* what;
        uint16_t c0, c1;
        Bytes expected[4];
    } cases[] = {
        {"c0 = c1: three colours and transparent black", 0xF800, 0xF800,
         {{248, 0, 0, 255}, {248, 0, 0, 255}, {248, 0, 0, 255}, {0, 0, 0, 0}}},
        {"c0 < c1: halfway colour", 0x0000, 0x07E0, {{0, 0, 0, 255}, {0, 255, 0, 255}, {0, 127, 0, 255}, {0, 0, 0, 0}}},
        {"c0 > c1: thirds by x 21 >> 6", 0xFFFF, 0x0000,
         {{248, 255, 248, 255}, {0, 0, 0, 255}, {162, 167, 162, 255}, {81, 83, 81, 255}}},
    };
    for (const auto& c : cases) {
        const Bytes pixels = decodeBlock(colours(c.c0, c.c1), S3tcDecodeKind::DXT1);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], pixel(pixels, i)) << c.what << ", index " << i;
    }
}

TEST(S3tcDecoder, AlphaTables)
{
    // DXT3: pixels 0, 1, 2 have nibbles 0, 8, 15; DXT3 colours use all four entries even when c0 <= c1.
    Bytes dxt3 = {0x80, 0x0F, 0, 0, 0, 0, 0, 0};
    const Bytes colour = colours(0xF800, 0xF800);
    dxt3.insert(dxt3.end(), colour.begin(), colour.end());
    const Bytes explicitAlpha = decodeBlock(dxt3, S3tcDecodeKind::DXT3);
    EXPECT_EQ(Bytes({248, 0, 0, 0}), pixel(explicitAlpha, 0));
    EXPECT_EQ(Bytes({248, 0, 0, 136}), pixel(explicitAlpha, 1));
    EXPECT_EQ(Bytes({244, 0, 0, 255}), pixel(explicitAlpha, 2)) << "a third, not a half";
    EXPECT_EQ(Bytes({244, 0, 0, 0}), pixel(explicitAlpha, 3)) << "a colour, not transparent black";

    // DXT5: codes of pixels 0..3 are 2, 6, 7, 0 (3 bits each from bit 16).
    const uint32_t codes = 2 | 6 << 3 | 7 << 6 | 0 << 9;
    const struct
    {
        uint8_t a0, a1;
        uint8_t expected[4];
    } cases[] = {
        {200, 100, {185, 128, 114, 200}}, // sevenths
        {10, 20, {12, 0, 255, 10}},        // fifths, then 0 and 255
        {50, 50, {50, 0, 255, 50}},        // equal endpoints take the fifths rule
    };
    for (const auto& c : cases) {
        Bytes dxt5 = {c.a0, c.a1, static_cast<uint8_t>(codes & 0xFF), static_cast<uint8_t>(codes >> 8), 0, 0, 0, 0};
        dxt5.insert(dxt5.end(), colour.begin(), colour.end());
        const Bytes pixels = decodeBlock(dxt5, S3tcDecodeKind::DXT5);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c.expected[i], pixels[i * 4 + 3]) << "a0 " << int(c.a0) << " a1 " << int(c.a1) << " pixel " << i;
    }
}

TEST(S3tcDecoder, WalksWholeBlocksOnly)
{
    // 8 × 4: a red block, then a blue one.
    Bytes blocks = colours(0xF800, 0xF800);
    const Bytes blue = colours(0x001F, 0x001F);
    blocks.insert(blocks.end(), blue.begin(), blue.end());
    for (size_t i : {4u, 12u})
        blocks[i] = 0; // every index 0
    Bytes out(8 * 4 * 4, 0xEE);
    s3tcDecode(blocks.data(), out.data(), 8, 4, S3tcDecodeKind::DXT1);
    EXPECT_EQ(Bytes({248, 0, 0, 255}), pixel(out, 3 * 8 + 3));
    EXPECT_EQ(Bytes({0, 0, 248, 255}), pixel(out, 3 * 8 + 4));

    // Under 4 pixels high nothing is written.
    Bytes small(4 * 2 * 4, 0xEE);
    s3tcDecode(blocks.data(), small.data(), 4, 2, S3tcDecodeKind::DXT1);
    EXPECT_EQ(Bytes(4 * 2 * 4, 0xEE), small);
}

TEST(S3tcDecoder, SkipsThePartialBlockEndingEachRow)
{
    // 6 × 8 holds 2 × 2 blocks, each of one colour: pixel (0, 4) is the third block's, not the second's.
    for (const S3tcDecodeKind kind : {S3tcDecodeKind::DXT1, S3tcDecodeKind::DXT5}) {
        const bool alpha = kind != S3tcDecodeKind::DXT1;
        Bytes blocks;
        std::vector<Bytes> single;
        for (const uint16_t colour : {0xF800, 0x07E0, 0x001F, 0x8410}) {
            Bytes block = alpha ? Bytes{255, 0, 0, 0, 0, 0, 0, 0} : Bytes{};
            Bytes colourPart = colours(colour, colour);
            colourPart[4] = 0; // every index 0
            block.insert(block.end(), colourPart.begin(), colourPart.end());
            blocks.insert(blocks.end(), block.begin(), block.end());
            single.push_back(pixel(decodeBlock(block, kind), 0));
        }
        Bytes level(6 * 8 * 4, 0xEE);
        s3tcDecode(blocks.data(), level.data(), 6, 8, kind);
        EXPECT_EQ(single[0], pixel(level, 0)) << static_cast<int>(kind);
        EXPECT_EQ(single[2], pixel(level, 4 * 6)) << static_cast<int>(kind);
        EXPECT_EQ(single[2], pixel(level, 7 * 6 + 3)) << static_cast<int>(kind);
        EXPECT_EQ(Bytes(4, 0xEE), pixel(level, 4 * 6 + 4)) << static_cast<int>(kind);
    }
}

} // namespace
} // namespace gx
