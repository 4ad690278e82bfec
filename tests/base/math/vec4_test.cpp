/*
 * Checks that a packed color unpacks from its highest byte down, and that vectors start at zero
 * and copy through set.
 */
#include "gx/base/math/vec4.h"

#include <gtest/gtest.h>

TEST(Vec4, FromColorReadsRgbaBytes)
{
    // The bytes FF, 80, 40 and 00 go to x, y, z and w, each divided by 255.
    const gx::Vec4 v = gx::Vec4::fromColor(0xFF804000u);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(v.z, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(v.w, 0.0f);
    EXPECT_EQ(gx::Vec4::fromColor(0x000000FFu), gx::Vec4(0, 0, 0, 1));
}

TEST(Vec4, DefaultsToZeroAndSets)
{
    gx::Vec4 v;
    EXPECT_EQ(v, gx::Vec4(0, 0, 0, 0));
    v.set(1, 2, 3, 4);
    EXPECT_EQ(v, gx::Vec4(1, 2, 3, 4));
    gx::Vec4 w;
    w.set(v);
    EXPECT_EQ(w, v);
    EXPECT_FLOAT_EQ(v.dot(gx::Vec4(1, 1, 1, 1)), 10.0f);
    EXPECT_EQ(v - w * 2.0f + v, gx::Vec4(0, 0, 0, 0));
}
