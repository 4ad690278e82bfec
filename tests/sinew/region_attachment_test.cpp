/*
 * Checks how a region attachment's quad is built, placed and textured. The attachment's placement
 * and its region's pixel sizes give corner offsets in bone space, which a bone's matrix then
 * carries into the world; texture coordinates are set separately. Offsets are derived values, so
 * they are updated after the fields they depend on. They are stored starting at the bottom-left
 * corner, while world vertices and texture coordinates start at the bottom-right, and the expected
 * arrays follow that difference.
 */
#include "gx/sinew/region_attachment.h"

#include "gx/sinew/bone.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Region {
    float x, y, scaleX, scaleY, rotation, width, height;
    // Pixels, unlike width and height above: width / originalWidth is the size of one pixel in the
    // attachment's units.
    int offsetX, offsetY, packedWidth, packedHeight, originalWidth, originalHeight;
};

TEST(SinewRegionAttachment, OffsetCornersFollowPlacementAndStripping)
{
    // Corners in stored order: bottom-left, top-left, top-right, bottom-right.
    struct Case {
        const char* what;
        Region region;
        float corners[8];
    };
    // Stripped: one pixel is 100 / 100 = 1 unit, so the left edge is -50 + 10 = -40 and the right
    // -40 + 60 = 20; the bottom is -25 + 5 = -20 and the top -20 + 30 = 10. Scaled and moved: x is
    // 10 ± 50 * 2 and y is 5 ± 25 * 0.5. Rotated 90: (x, y) becomes (-y, x), so (-50, -25) goes to
    // (25, -50).
    const Case cases[] = {
        {"unrotated", {0, 0, 1, 1, 0, 100, 50, 0, 0, 100, 50, 100, 50}, {-50, -25, -50, 25, 50, 25, 50, -25}},
        {"rotated 90", {0, 0, 1, 1, 90, 100, 50, 0, 0, 100, 50, 100, 50}, {25, -50, -25, -50, -25, 50, 25, 50}},
        {"scaled and moved", {10, 5, 2, 0.5f, 0, 100, 50, 0, 0, 100, 50, 100, 50},
         {-90, -7.5f, -90, 17.5f, 110, 17.5f, 110, -7.5f}},
        // 60 × 30 pixels kept of 100 × 50, 10 stripped at the left and 5 at the bottom.
        {"stripped", {0, 0, 1, 1, 0, 100, 50, 10, 5, 60, 30, 100, 50}, {-40, -20, -40, 10, 20, 10, 20, -20}},
        {"stripped, at twice the pixel size", {0, 0, 1, 1, 0, 200, 100, 10, 5, 60, 30, 100, 50},
         {-80, -40, -80, 20, 40, 20, 40, -40}},
        // No unstripped size: nothing to scale by, so the quad collapses to its bottom-left corner.
        {"no original size", {0, 0, 1, 1, 0, 100, 50, 10, 5, 60, 30, 0, 0}, {-50, -25, -50, -25, -50, -25, -50, -25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        snRegionAttachment* region = snRegionAttachment_create("region");
        region->x = c.region.x;
        region->y = c.region.y;
        region->scaleX = c.region.scaleX;
        region->scaleY = c.region.scaleY;
        region->rotation = c.region.rotation;
        region->width = c.region.width;
        region->height = c.region.height;
        region->regionOffsetX = c.region.offsetX;
        region->regionOffsetY = c.region.offsetY;
        region->regionWidth = c.region.packedWidth;
        region->regionHeight = c.region.packedHeight;
        region->regionOriginalWidth = c.region.originalWidth;
        region->regionOriginalHeight = c.region.originalHeight;
        // Reads the fields set above, so it has to come after them.
        snRegionAttachment_updateOffset(region);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(region->offset[i], c.corners[i], 1e-4f) << "float " << i;
        snAttachment_dispose(&region->super);
    }
}

TEST(SinewRegionAttachment, WorldCornersComeInTextureOrder)
{
    snRegionAttachment* region = snRegionAttachment_create("region");
    EXPECT_EQ(region->super.type, SN_ATTACHMENT_REGION);
    EXPECT_EQ(region->scaleX, 1.0f);
    EXPECT_EQ(region->color.a, 1.0f);
    region->width = 100;
    region->height = 50;
    // Equal packed and original sizes mean nothing is stripped, and the corners are plainly (±50,
    // ±25).
    region->regionWidth = region->regionOriginalWidth = 100;
    region->regionHeight = region->regionOriginalHeight = 50;
    snRegionAttachment_updateOffset(region);

    // A bone at (100, 200) turned 90 degrees and scaled 2 maps (x, y) to (100 - 2y, 200 + 2x).
    snBone bone{};
    bone.a = 0;
    bone.b = -2;
    bone.c = 2;
    bone.d = 0;
    bone.worldX = 100;
    bone.worldY = 200;
    // Four corners at 1, 4, 7 and 10 take two floats each; the -1 left at 0, 3, 6, 9 and 12 shows
    // that nothing is written before, between or after them.
    std::vector<float> out(13, -1.0f);
    // Bottom-right (50, -25) becomes (100 + 50, 200 + 100) = (150, 300), the first pair written.
    snRegionAttachment_computeWorldVertices(region, &bone, out.data(), 1, 3);
    // Bottom-right (50, -25), bottom-left (-50, -25), top-left (-50, 25), top-right (50, 25); 3 floats apart.
    const std::vector<float> expected = {-1, 150, 300, -1, 150, 100, -1, 50, 100, -1, 50, 300, -1};
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-4f) << "float " << i;
    snAttachment_dispose(&region->super);
}

TEST(SinewRegionAttachment, TextureCoordinatesTurnWithARotatedRegion)
{
    // Four different values, so a swapped coordinate cannot pass unnoticed.
    const float u = 0.1f, v = 0.2f, u2 = 0.3f, v2 = 0.4f;
    struct Case {
        int rotate;
        float uvs[8]; // bottom-right, bottom-left, top-left, top-right
    };
    // Turning shifts the pairs by one corner: each corner takes the pair that the corner listed
    // before it has when unrotated, and bottom-right takes top-right's (u2, v).
    const Case cases[] = {
        {0, {u2, v2, u, v2, u, v, u2, v}},
        {1, {u2, v, u2, v2, u, v2, u, v}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate ? "rotated" : "unrotated");
        snRegionAttachment* region = snRegionAttachment_create("region");
        snRegionAttachment_setUVs(region, u, v, u2, v2, c.rotate);
        // The coordinates are expected to be stored as given, without arithmetic, so they must
        // match exactly.
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(region->uvs[i], c.uvs[i]) << "float " << i;
        snAttachment_dispose(&region->super);
    }
}

} // namespace
