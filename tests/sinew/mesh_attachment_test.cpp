#include "gx/sinew/mesh_attachment.h"

#include "tests/sinew/sinew_test_support.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

namespace {

using gx::test::copyToHooks;
using gx::test::poolBytesInUse;

TEST(SinewMeshAttachment, TextureCoordinatesMapIntoTheRegion)
{
    // The region covers u 0.25 to 0.75 and v 0.5 to 1 of its page.
    struct Case {
        int rotate;
        float uvs[6];
    };
    const Case cases[] = {
        {0, {0.25f, 0.5f, 0.75f, 0.5f, 0.5f, 0.625f}},
        // Stored turned: region (0, 0) lands on (u, v2).
        {1, {0.25f, 1.0f, 0.25f, 0.5f, 0.375f, 0.75f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotate ? "rotated" : "unrotated");
        snMeshAttachment* mesh = snMeshAttachment_create("mesh");
        mesh->regionU = 0.25f;
        mesh->regionV = 0.5f;
        mesh->regionU2 = 0.75f;
        mesh->regionV2 = 1.0f;
        mesh->regionRotate = c.rotate;
        mesh->regionUVs = copyToHooks({0.0f, 0.0f, 1.0f, 0.0f, 0.5f, 0.25f});
        mesh->super.worldVerticesLength = 6;
        snMeshAttachment_updateUVs(mesh);
        snMeshAttachment_updateUVs(mesh); // a second call replaces the array
        for (int i = 0; i < 6; ++i)
            EXPECT_NEAR(mesh->uvs[i], c.uvs[i], 1e-6f) << "float " << i;
        snAttachment_dispose(&mesh->super.super);
    }
}

/** A mesh owning every array a reader gives it. */
snMeshAttachment* ownerMesh()
{
    snMeshAttachment* mesh = snMeshAttachment_create("parent");
    mesh->super.bones = copyToHooks({1, 0, 1, 0, 1, 0});
    mesh->super.bonesCount = 6;
    mesh->super.vertices = copyToHooks({0.0f, 0.0f, 1.0f, 10.0f, 0.0f, 1.0f, 0.0f, 10.0f, 1.0f});
    mesh->super.verticesCount = 9;
    mesh->super.worldVerticesLength = 6;
    mesh->regionUVs = copyToHooks({0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f});
    mesh->triangles = copyToHooks<unsigned short>({0, 1, 2});
    mesh->trianglesCount = 3;
    mesh->edges = copyToHooks({0, 2, 2, 4, 4, 0});
    mesh->edgesCount = 6;
    mesh->hullLength = 6;
    mesh->width = 10;
    mesh->height = 10;
    return mesh;
}

/** Reads every shared array, so a freed one shows under the address sanitizer. */
float touch(const snMeshAttachment* mesh)
{
    return mesh->super.vertices[mesh->super.verticesCount - 1] + static_cast<float>(mesh->super.bones[0]) +
           mesh->regionUVs[5] + mesh->triangles[2] + static_cast<float>(mesh->edges[5]);
}

TEST(SinewMeshAttachment, LinkedMeshesShareAndNeverFreeTheParentsArrays)
{
    const size_t before = poolBytesInUse();
    snMeshAttachment* parent = ownerMesh();
    const float parentSum = touch(parent);

    snMeshAttachment* linked = snMeshAttachment_create("linked");
    linked->width = 99; // what a reader read for itself is replaced
    ASSERT_EQ(snMeshAttachment_setParentMesh(linked, parent), linked);
    EXPECT_EQ(linked->parentMesh, parent);
    EXPECT_EQ(linked->super.vertices, parent->super.vertices);
    EXPECT_EQ(linked->super.bones, parent->super.bones);
    EXPECT_EQ(linked->super.worldVerticesLength, 6);
    EXPECT_EQ(linked->triangles, parent->triangles);
    EXPECT_EQ(linked->trianglesCount, 3);
    EXPECT_EQ(linked->edges, parent->edges);
    EXPECT_EQ(linked->hullLength, 6);
    EXPECT_EQ(linked->width, 10);
    snMeshAttachment_updateUVs(linked); // its own uvs, from the shared region UVs
    ASSERT_NE(linked->uvs, nullptr);
    EXPECT_NE(linked->uvs, parent->uvs);
    snAttachment_dispose(&linked->super.super);
    EXPECT_EQ(touch(parent), parentSum);

    // A mesh that owned arrays gives them up when linked; unlinked again, it holds none of the parent's.
    snMeshAttachment* relinked = ownerMesh();
    snMeshAttachment_setParentMesh(relinked, parent);
    EXPECT_EQ(relinked->super.vertices, parent->super.vertices);
    snMeshAttachment_setParentMesh(relinked, nullptr);
    EXPECT_EQ(relinked->parentMesh, nullptr);
    EXPECT_EQ(relinked->super.vertices, nullptr);
    EXPECT_EQ(relinked->triangles, nullptr);
    EXPECT_EQ(relinked->super.worldVerticesLength, 0);
    snAttachment_dispose(&relinked->super.super);
    EXPECT_EQ(touch(parent), parentSum);

    // A mesh named as its own parent keeps its arrays.
    snMeshAttachment_setParentMesh(parent, parent);
    EXPECT_EQ(parent->parentMesh, nullptr);
    EXPECT_EQ(touch(parent), parentSum);
    snAttachment_dispose(&parent->super.super);
    EXPECT_EQ(poolBytesInUse(), before);
}

} // namespace
