#include "gx/sinew/vertex_attachment.h"

#include "gx/sinew/bone_data.h"
#include "gx/sinew/bounding_box_attachment.h"
#include "gx/sinew/mesh_attachment.h"
#include "gx/sinew/point_attachment.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/slot.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

namespace {

using gx::test::RigBuilder;
using gx::test::setRigVertices;

constexpr float kUnset = -12345.0f;

/** Bones: root at the origin; "right" 100 along x; "up" at (0, 50) turned 90 degrees. The slot sits on "up". */
struct WeightedFixture {
    snSkeletonData* data = nullptr;
    snSkeleton* skeleton = nullptr;

    WeightedFixture()
    {
        RigBuilder rig;
        rig.bone("root", nullptr, 0, 0, 0);
        rig.bone("right", "root", 100, 0, 0);
        rig.bone("up", "root", 0, 50, 90);
        rig.slot("slot", "up", nullptr);
        data = rig.build();
        skeleton = snSkeleton_create(data);
        snSkeleton_updateWorldTransform(skeleton);
    }
    ~WeightedFixture()
    {
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }

    snSlot* slot() const { return skeleton->slots[0]; }

    void setDeform(std::initializer_list<float> values) const
    {
        snSlot* s = slot();
        _snFree(s->attachmentVertices);
        s->attachmentVertices = gx::test::copyToHooks(values);
        s->attachmentVerticesCapacity = static_cast<int>(values.size());
        s->attachmentVerticesCount = static_cast<int>(values.size());
    }
};

TEST(SinewVertexAttachment, WeightedVerticesAfterStartWithTheirDeformOffsets)
{
    WeightedFixture fixture;
    snVertexAttachment* mesh = &snMeshAttachment_create("mesh")->super;
    // Vertex 0: right only. Vertex 1: half right, half up. Vertex 2: up only. Bone indices: right 1, up 2.
    setRigVertices(mesh, {1, 1, 2, 1, 2, 1, 2},
                   {1, 1, 1, /**/ 2, 0, 0.5f, /**/ 0, 2, 0.5f, /**/ 3, 0, 1}, 6);
    // Two deform floats per influence, at the influence's position; vertex 0's must not be read.
    fixture.setDeform({900, 900, 1, 0, 0, 1, 1, 1});

    std::vector<float> out(8, kUnset);
    snVertexAttachment_computeWorldVertices(mesh, fixture.slot(), 2, 4, out.data(), 2, 4);
    // Vertex 1: right moves (3, 0) to (103, 0); up moves (0, 3) to (-3, 50); half of each: (50, 25).
    // Vertex 2: up moves (4, 1) to (-1, 54).
    const float expected[8] = {kUnset, kUnset, 50, 25, kUnset, kUnset, -1, 54};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-4f) << "float " << i;

    // Without a deform the stored positions count alone.
    fixture.slot()->attachmentVerticesCount = 0;
    snVertexAttachment_computeWorldVertices(mesh, fixture.slot(), 0, 6, out.data(), 0, 2);
    const float plain[6] = {101, 1, 50, 25, 0, 53};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(out[i], plain[i], 1e-4f) << "float " << i;
    snAttachment_dispose(&mesh->super);
}

TEST(SinewVertexAttachment, UnweightedVerticesUseTheSlotBoneAndReplaceByDeform)
{
    WeightedFixture fixture;
    snVertexAttachment* box = &snBoundingBoxAttachment_create("box")->super;
    setRigVertices(box, {}, {1, 0, 0, 2, 5, 5}, 6);
    std::vector<float> out(4, kUnset);
    snVertexAttachment_computeWorldVertices(box, fixture.slot(), 2, 4, out.data(), 0, 2);
    // "up" maps (x, y) to (-y, x + 50).
    EXPECT_NEAR(out[0], -2, 1e-4f);
    EXPECT_NEAR(out[1], 50, 1e-4f);
    EXPECT_NEAR(out[2], -5, 1e-4f);
    EXPECT_NEAR(out[3], 55, 1e-4f);

    fixture.setDeform({0, 0, 7, 0, 0, 0});
    snVertexAttachment_computeWorldVertices(box, fixture.slot(), 2, 2, out.data(), 0, 2);
    EXPECT_NEAR(out[0], 0, 1e-4f);
    EXPECT_NEAR(out[1], 57, 1e-4f);
    snAttachment_dispose(&box->super);
}

TEST(SinewVertexAttachment, IdsStepThroughBits11To26)
{
    snVertexAttachment* first = &snPointAttachment_create("a")->super;
    snVertexAttachment* second = &snPointAttachment_create("b")->super;
    EXPECT_EQ(first->id & 0x7FF, 0);
    EXPECT_EQ(second->id & ~0x7FFF800, 0);
    // Consecutive ids, 2048 apart unless the 16-bit counter wrapped between them.
    const int step = (second->id - first->id) & 0x7FFF800;
    EXPECT_EQ(step, 1 << 11);
    snAttachment_dispose(&first->super);
    snAttachment_dispose(&second->super);
}

} // namespace
