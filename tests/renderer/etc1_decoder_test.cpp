// ETC1 decoding: individual, differential and flipped blocks, modifiers, clamping and partial blocks.
#include "gx/renderer/etc1_decoder.h"

#include <gtest/gtest.h>

#include <vector>

namespace gx {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes decode4x4(const Bytes& block)
{
    Bytes out(4 * 4 * 3, 0xEE);
    EXPECT_EQ(0, etc1DecodeImage(block.data(), out.data(), 4, 4, 3, 12));
    return out;
}

Bytes at(const Bytes& pixels, int x, int y)
{
    const size_t i = static_cast<size_t>(y * 4 + x) * 3;
    return Bytes(pixels.begin() + static_cast<std::ptrdiff_t>(i), pixels.begin() + static_cast<std::ptrdiff_t>(i) + 3);
}

// Index bits: pixel (x, y) is bit x × 4 + y of the low half (low bit) and of the high half (high bit).
Bytes withIndex(Bytes block, int x, int y, int index)
{
    const int bit = x * 4 + y;
    if (index & 2)
        block[5 - bit / 8] |= static_cast<uint8_t>(1 << (bit % 8));
    if (index & 1)
        block[7 - bit / 8] |= static_cast<uint8_t>(1 << (bit % 8));
    return block;
}

TEST(Etc1Decoder, DecodesTheBlockModes)
{
    // Individual: R1 = 15 (left half red), B2 = 15 (right half blue); rows 0 of the modifiers (2, 8).
    const Bytes individual = {0xF0, 0x00, 0x0F, 0x00, 0, 0, 0, 0};
    // The same with the flip bit: top half red, bottom half blue.
    Bytes flipped = individual;
    flipped[3] |= 0x01;
    // Differential: R = 16, dR = -1 (R2 = 15); modifier rows 1 (5, 17) and 7 (47, 183).
    const Bytes differential = {0x87, 0x00, 0x00, 0x3E, 0, 0, 0, 0};

    const struct
    {
        const char* what;
        Bytes block;
        int x, y;
        Bytes expected;
    } cases[] = {
        {"individual, left half", individual, 1, 3, {255, 2, 2}},
        {"individual, right half", individual, 2, 0, {2, 2, 255}},
        {"flipped, top half", flipped, 3, 1, {255, 2, 2}},
        {"flipped, bottom half", flipped, 0, 2, {2, 2, 255}},
        {"differential, first half +5", differential, 0, 0, {137, 5, 5}},
        {"differential, second half +47", differential, 3, 3, {170, 47, 47}},
        {"index 1: +large", withIndex(individual, 2, 1, 1), 2, 1, {8, 8, 255}},
        {"index 2: -small, clamped at 0", withIndex(individual, 2, 1, 2), 2, 1, {0, 0, 253}},
        {"index 3: -large", withIndex(individual, 0, 0, 3), 0, 0, {247, 0, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, at(decode4x4(c.block), c.x, c.y)) << c.what;
}

TEST(Etc1Decoder, WritesOnlyInsideTheImage)
{
    // 6 × 5 pixels take 2 × 2 blocks; rows are 20 bytes apart, 18 of them pixels.
    const Bytes block = {0xF0, 0x00, 0x0F, 0x00, 0, 0, 0, 0};
    Bytes blocks;
    for (int i = 0; i < 4; ++i)
        blocks.insert(blocks.end(), block.begin(), block.end());
    Bytes out(20 * 5 + 4, 0xEE);
    ASSERT_EQ(0, etc1DecodeImage(blocks.data(), out.data(), 6, 5, 3, 20));
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(2, out[y * 20 + 17]) << "last pixel of row " << y;
        EXPECT_EQ(0xEE, out[y * 20 + 18]) << "padding of row " << y;
    }
    EXPECT_EQ(Bytes(4, 0xEE), Bytes(out.end() - 4, out.end()));

    // RGB565, low byte first: (255, 2, 2) is 0xF800.
    Bytes rgb565(4 * 4 * 2, 0);
    ASSERT_EQ(0, etc1DecodeImage(block.data(), rgb565.data(), 4, 4, 2, 8));
    EXPECT_EQ(0x00, rgb565[0]);
    EXPECT_EQ(0xF8, rgb565[1]);
    EXPECT_EQ(-1, etc1DecodeImage(block.data(), rgb565.data(), 4, 4, 4, 16));
}

} // namespace
} // namespace gx
