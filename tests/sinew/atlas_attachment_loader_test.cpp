/*
 * Parses a small atlas, asks its attachment loader for attachments of different kinds, and checks
 * the records or the error texts that come back. Image kinds find their atlas region by path and
 * copy its data, so the expected values are read from the same regions through snAtlas_findRegion.
 * A failed request returns null and leaves its reason in the loader's two error strings. The
 * pool's byte count is compared at both ends, so whatever the test creates has to be disposed
 * before the last check.
 */
#include "gx/sinew/atlas_attachment_loader.h"

#include "gx/sinew/atlas.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/region_attachment.h"
#include "tests/sinew/sinew_test_support.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using gx::test::poolBytesInUse;

// The two regions cover different paths: head keeps 30 by 40 pixels of an original 34 by 44, so
// its size, original size and offset all differ, while turned is stored rotated.
const char* const kAtlas = "page.png\n"
                           "size: 256,128\n"
                           "format: RGBA8888\n"
                           "filter: Linear,Linear\n"
                           "repeat: none\n"
                           "head\n"
                           "  rotate: false\n"
                           "  xy: 10, 20\n"
                           "  size: 30, 40\n"
                           "  orig: 34, 44\n"
                           "  offset: 2, 3\n"
                           "  index: -1\n"
                           "turned\n"
                           "  rotate: true\n"
                           "  xy: 64, 0\n"
                           "  size: 32, 16\n"
                           "  orig: 32, 16\n"
                           "  offset: 0, 0\n"
                           "  index: -1\n";

TEST(SinewAtlasAttachmentLoader, MakesEachKindAndNamesWhatItCannot)
{
    gx::test::LogCapture log; // a missing region logs the atlas's region names
    // Taken before the atlas exists, so that the final comparison covers the atlas, the loader and
    // the attachments together.
    const size_t before = poolBytesInUse();
    snAtlas* atlas = snAtlas_create(kAtlas, static_cast<int>(std::string(kAtlas).size()), "", nullptr);
    ASSERT_NE(atlas, nullptr);
    const snAtlasRegion* head = snAtlas_findRegion(atlas, "head");
    const snAtlasRegion* turned = snAtlas_findRegion(atlas, "turned");
    snAtlasAttachmentLoader* atlasLoader = snAtlasAttachmentLoader_create(atlas);
    snAttachmentLoader* loader = &atlasLoader->super;

    struct Case {
        snAttachmentType kind;
        const char* path;
        // Differs from the requested kind for a linked mesh, which is made as a plain mesh record.
        // The rows that expect an error never reach the check of this field.
        snAttachmentType madeType; // what the record says it is
        const char* error1;
        const char* error2;
    };
    // The kinds without an image never look their path up.
    const Case cases[] = {
        {SN_ATTACHMENT_REGION, "head", SN_ATTACHMENT_REGION, nullptr, nullptr},
        {SN_ATTACHMENT_MESH, "turned", SN_ATTACHMENT_MESH, nullptr, nullptr},
        {SN_ATTACHMENT_LINKED_MESH, "head", SN_ATTACHMENT_MESH, nullptr, nullptr},
        {SN_ATTACHMENT_BOUNDING_BOX, "absent", SN_ATTACHMENT_BOUNDING_BOX, nullptr, nullptr},
        {SN_ATTACHMENT_PATH, "absent", SN_ATTACHMENT_PATH, nullptr, nullptr},
        {SN_ATTACHMENT_POINT, "absent", SN_ATTACHMENT_POINT, nullptr, nullptr},
        {SN_ATTACHMENT_CLIPPING, "absent", SN_ATTACHMENT_CLIPPING, nullptr, nullptr},
        {SN_ATTACHMENT_REGION, "absent", SN_ATTACHMENT_REGION, "Region not found: ", "absent"},
        {SN_ATTACHMENT_LINKED_MESH, "gone", SN_ATTACHMENT_MESH, "Region not found: ", "gone"},
        {static_cast<snAttachmentType>(7), "head", SN_ATTACHMENT_REGION, "Unknown attachment type: ", "7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << ", path " << c.path);
        snAttachment* attachment = snAttachmentLoader_createAttachment(loader, nullptr, c.kind, "name", c.path);
        // A failure yields no attachment, so there is nothing to dispose before the next case.
        // error2 carries the detail: the path that was not found, or the number of an unknown kind
        // even when the path exists.
        if (c.error1 != nullptr) {
            EXPECT_EQ(attachment, nullptr);
            EXPECT_STREQ(loader->error1, c.error1);
            EXPECT_STREQ(loader->error2, c.error2);
            continue;
        }
        ASSERT_NE(attachment, nullptr);
        EXPECT_EQ(loader->error1, nullptr);
        EXPECT_EQ(attachment->type, c.madeType);
        EXPECT_STREQ(attachment->name, "name");
        snAttachment_dispose(attachment);
    }

    // A region takes the atlas region, its texture coordinates and its stripping.
    auto* region = reinterpret_cast<snRegionAttachment*>(
        snAttachmentLoader_createAttachment(loader, nullptr, SN_ATTACHMENT_REGION, "face", "head"));
    // The loader returns the base record, and the cast back to the region type relies on that base
    // being the first member. The same holds for the mesh below.
    EXPECT_EQ(region->rendererObject, head);
    // On the 256 by 128 page head spans u from 10/256 to 40/256 and v from 20/128 to 60/128. The
    // corners are stored as u, v pairs, so index 4 starts the third corner.
    EXPECT_EQ(region->uvs[0], head->u2); // bottom-right
    EXPECT_EQ(region->uvs[1], head->v2);
    EXPECT_EQ(region->uvs[4], head->u); // top-left
    EXPECT_EQ(region->uvs[5], head->v);
    EXPECT_EQ(region->regionOffsetX, 2);
    EXPECT_EQ(region->regionOffsetY, 3);
    EXPECT_EQ(region->regionWidth, 30);
    EXPECT_EQ(region->regionHeight, 40);
    EXPECT_EQ(region->regionOriginalWidth, 34);
    EXPECT_EQ(region->regionOriginalHeight, 44);
    snAttachment_dispose(&region->super);

    // A mesh takes the texture rectangle and the rotation.
    auto* mesh = reinterpret_cast<snMeshAttachment*>(
        snAttachmentLoader_createAttachment(loader, nullptr, SN_ATTACHMENT_MESH, "body", "turned"));
    EXPECT_EQ(mesh->rendererObject, turned);
    EXPECT_EQ(mesh->regionU, turned->u);
    EXPECT_EQ(mesh->regionV2, turned->v2);
    // Rotation swaps the sides on the page, not in the record: turned covers 16 by 32 page pixels
    // from (64, 0), so v2 is 32/128, yet regionWidth stays 32.
    EXPECT_EQ(mesh->regionRotate, 1);
    EXPECT_EQ(mesh->regionWidth, 32);
    EXPECT_EQ(mesh->color.r, 1.0f);
    snAttachment_dispose(&mesh->super.super);

    // The loader was created over the atlas, so it goes first and the atlas after it.
    snAttachmentLoader_dispose(loader);
    snAtlas_dispose(atlas);
    EXPECT_EQ(poolBytesInUse(), before);
}

} // namespace
