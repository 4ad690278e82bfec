#include "gx/base/color.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Built during start-up, before main: checks that the constants are ready by then.
struct StartupProbe
{
    bool emptyTextReady = gx::STD_STRING_EMPTY.c_str() != nullptr && gx::STD_STRING_EMPTY.empty();
    gx::Color3B orange = gx::Color3B::ORANGE;
    gx::BlendFunc blend = gx::BlendFunc::ALPHA_PREMULTIPLIED;
};
const StartupProbe s_probe;

// Constant-initialised, so usable at compile time.
static_assert(gx::Color3B::WHITE.r == 255 && gx::Color4F::ORANGE.g == 0.5f && gx::BlendFunc::ADDITIVE.dst == 1,
              "colour constants are compile-time constants");

} // namespace

TEST(Color, NamedConstantsMatchTable)
{
    struct Case
    {
        const char* name;
        gx::Color3B c3;
        gx::Color4B c4;
        gx::Color4F f4;
        uint8_t r, g, b, a;
        float fr, fg, fb;
    };
    const Case cases[] = {
        {"white", gx::Color3B::WHITE, gx::Color4B::WHITE, gx::Color4F::WHITE, 255, 255, 255, 255, 1, 1, 1},
        {"yellow", gx::Color3B::YELLOW, gx::Color4B::YELLOW, gx::Color4F::YELLOW, 255, 255, 0, 255, 1, 1, 0},
        {"green", gx::Color3B::GREEN, gx::Color4B::GREEN, gx::Color4F::GREEN, 0, 255, 0, 255, 0, 1, 0},
        {"blue", gx::Color3B::BLUE, gx::Color4B::BLUE, gx::Color4F::BLUE, 0, 0, 255, 255, 0, 0, 1},
        {"red", gx::Color3B::RED, gx::Color4B::RED, gx::Color4F::RED, 255, 0, 0, 255, 1, 0, 0},
        {"magenta", gx::Color3B::MAGENTA, gx::Color4B::MAGENTA, gx::Color4F::MAGENTA, 255, 0, 255, 255, 1, 0, 1},
        {"black", gx::Color3B::BLACK, gx::Color4B::BLACK, gx::Color4F::BLACK, 0, 0, 0, 255, 0, 0, 0},
        {"orange", gx::Color3B::ORANGE, gx::Color4B::ORANGE, gx::Color4F::ORANGE, 255, 127, 0, 255, 1, 0.5f, 0},
        {"gray", gx::Color3B::GRAY, gx::Color4B::GRAY, gx::Color4F::GRAY, 166, 166, 166, 255, 0.65f, 0.65f, 0.65f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.c3, gx::Color3B(c.r, c.g, c.b)) << c.name;
        EXPECT_EQ(c.c4, gx::Color4B(c.r, c.g, c.b, c.a)) << c.name;
        EXPECT_EQ(c.f4, gx::Color4F(c.fr, c.fg, c.fb, 1.0f)) << c.name;
    }
    EXPECT_TRUE(s_probe.emptyTextReady);
    EXPECT_EQ(s_probe.orange, gx::Color3B(255, 127, 0));
    EXPECT_EQ(s_probe.blend, gx::BlendFunc::ALPHA_PREMULTIPLIED);
}

TEST(Color, FloatToByteTruncatesAndKeepsLowBits)
{
    struct Case
    {
        float f;
        uint8_t byte;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.0f, 255}, {0.5f, 127}, {0.0f, 0}, {0.999f, 254}, {1.0f / 255.0f, 1},
        // Outside 0..1 the low 8 bits of the truncated integer are kept.
        {-0.5f, 129}, {-0.001f, 0}, {1.5f, 126}, {2.0f, 254}, {1000.0f, 24},
        // Not a number or infinite: no integer to take bits from.
        {std::nanf(""), 0}, {inf, 0}, {-inf, 0},
    };
    for (const Case& c : cases) {
        const gx::Color4B four(gx::Color4F(c.f, c.f, c.f, c.f));
        EXPECT_EQ(four, gx::Color4B(c.byte, c.byte, c.byte, c.byte)) << c.f;
        const gx::Color3B three(gx::Color4F(c.f, 0, c.f, 1));
        EXPECT_EQ(three, gx::Color3B(c.byte, 0, c.byte)) << c.f;
    }
    EXPECT_EQ(gx::Color4B(gx::Color4F(1, 0.5f, 0, 1)), gx::Color4B(255, 127, 0, 255));
}

TEST(Color, ConvertsBetweenTypes)
{
    const gx::Color4B c4(10, 20, 30, 40);
    EXPECT_EQ(gx::Color3B(c4), gx::Color3B(10, 20, 30));
    EXPECT_EQ(gx::Color4B(gx::Color3B(10, 20, 30), 40), c4);

    const gx::Color4F f(gx::Color4B(255, 128, 0, 51));
    EXPECT_EQ(f.r, 1.0f);
    EXPECT_EQ(f.g, 128.0f / 255.0f);
    EXPECT_EQ(f.b, 0.0f);
    EXPECT_EQ(f.a, 51.0f / 255.0f);

    EXPECT_EQ(gx::Color3B(), gx::Color3B::BLACK);
    EXPECT_EQ(gx::Color4B(), gx::Color4B(0, 0, 0, 0));
    EXPECT_EQ(gx::Color4F(), gx::Color4F(0, 0, 0, 0));
}

TEST(Color, MixedComparisonsConvertInOppositeDirections)
{
    const gx::Color4B bytes(255, 127, 0, 255);
    const gx::Color4F floats(1, 0.5f, 0, 1);
    // Bytes against floats: floats become bytes, and 0.5 truncates to 127.
    EXPECT_TRUE(bytes == floats);
    EXPECT_FALSE(bytes != floats);
    // Floats against bytes: bytes become floats, and 127 / 255 is not 0.5.
    EXPECT_FALSE(floats == bytes);
    EXPECT_TRUE(floats != bytes);
    EXPECT_TRUE(gx::Color4F(1, 127.0f / 255.0f, 0, 1) == bytes);

    EXPECT_NE(gx::Color3B(1, 2, 3), gx::Color3B(1, 2, 4));
    EXPECT_NE(gx::Color4B(1, 2, 3, 4), gx::Color4B(1, 2, 3, 5));
}

TEST(BlendFunc, ConstantsHoldGlFactors)
{
    struct Case
    {
        const char* name;
        gx::BlendFunc blend;
        uint32_t src, dst;
    };
    const Case cases[] = {
        {"disable", gx::BlendFunc::DISABLE, 1, 0},
        {"premultiplied", gx::BlendFunc::ALPHA_PREMULTIPLIED, 1, 0x0303},
        {"non-premultiplied", gx::BlendFunc::ALPHA_NON_PREMULTIPLIED, 0x0302, 0x0303},
        {"additive", gx::BlendFunc::ADDITIVE, 0x0302, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.blend.src, c.src) << c.name;
        EXPECT_EQ(c.blend.dst, c.dst) << c.name;
        EXPECT_EQ(c.blend, gx::BlendFunc(c.src, c.dst)) << c.name;
    }
    EXPECT_NE(gx::BlendFunc::ADDITIVE, gx::BlendFunc::ALPHA_NON_PREMULTIPLIED);
}

TEST(Color, EmptyTextIsEmpty)
{
    EXPECT_TRUE(gx::STD_STRING_EMPTY.empty());
    EXPECT_STREQ(gx::STD_STRING_EMPTY.c_str(), "");
}
