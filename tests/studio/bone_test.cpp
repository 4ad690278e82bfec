// Bones: what a new bone holds, pose composition at file versions before and from the combined one, node rotation
// into skews, the parent's pose carried to a child, child bone removal with and without recursion, blend marking,
// and a bare bone that stays inert.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/display_manager.h"

#include "gx/base/autorelease_pool.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

// Goes through the sixteen elements one at a time and prints the index of each that differs, so a
// failure points at a cell: 12 and 13 are the x and y translation.
void expectIdentity(const Mat4& m)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(Mat4::IDENTITY.m[i], m.m[i]) << i;
}

class BoneTest : public ::testing::Test
{
protected:
    // The create() calls leave their objects to the autorelease pool. Draining it here frees one
    // test's bones and armatures before the next begins.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    /** An armature of the given file version with a bone whose set-up pose is at (10, 5), scale 2. */
    studio::Bone* boneAtVersion(float version)
    {
        // A bone learns the file version through its armature and that armature's data, so the
        // three are linked before a test calls update. The set-up pose differs from the node's own
        // pose in position and scale, which shows whether it was taken in.
        m_data = studio::ArmatureData::create();
        m_data->dataVersion = version;
        m_armature = studio::Armature::create();
        m_armature->setArmatureData(m_data);
        studio::BoneData* setUp = studio::BoneData::create();
        setUp->name = "arm";
        setUp->x = 10;
        setUp->y = 5;
        setUp->scaleX = 2;
        setUp->scaleY = 2;
        studio::Bone* bone = studio::Bone::create("arm");
        bone->setBoneData(setUp);
        bone->setArmature(m_armature);
        return bone;
    }

    // Neither pointer owns its object: both stay valid until the pool is drained, and each call of
    // boneAtVersion replaces them.
    studio::ArmatureData* m_data = nullptr;
    studio::Armature* m_armature = nullptr;
};

TEST_F(BoneTest, NewBoneStartsUnposedAndDirty)
{
    studio::Bone* bone = studio::Bone::create("b");
    ASSERT_NE(nullptr, bone);
    EXPECT_EQ("b", bone->getName());
    expectIdentity(bone->getNodeToArmatureTransform());
    EXPECT_EQ(BlendFunc::ALPHA_PREMULTIPLIED, bone->getBlendFunc());
    // A new bone is dirty so that its first update composes a pose, although the transform already
    // reads as identity.
    EXPECT_TRUE(bone->isTransformDirty());
    ASSERT_NE(nullptr, bone->getTweenData());
    // The index starts at -1 and not at 0, which would already name the first display.
    EXPECT_EQ(-1, bone->getTweenData()->displayIndex);
    ASSERT_NE(nullptr, bone->getWorldInfo());
    ASSERT_NE(nullptr, bone->getBoneData());

    // Setting the value the bone already has must leave the mark off. That check comes first,
    // because the change to ADDITIVE turns the mark on.
    bone->setBlendFunc(BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_FALSE(bone->isBlendDirty());
    bone->setBlendFunc(BlendFunc::ADDITIVE);
    EXPECT_TRUE(bone->isBlendDirty());
}

TEST_F(BoneTest, SetUpPoseIsAddedOnlyFromTheCombinedVersion)
{
    struct Case {
        float version;
        Vec2 position;
        float scale;
    };
    // 0.3 is the boundary and belongs to the combined side. At 0.2 the result is the node's own
    // pose, (0, 0) with scale 1; at 0.3 and 1.2 the set-up pose enters, giving (10, 5) with scale
    // 2.
    const Case cases[] = {{0.2f, {0, 0}, 1}, {0.3f, {10, 5}, 2}, {1.2f, {10, 5}, 2}};
    for (const Case& c : cases) {
        studio::Bone* bone = boneAtVersion(c.version);
        bone->update(1.0f / 60);
        const studio::BaseData* info = bone->getWorldInfo();
        SCOPED_TRACE(c.version);
        EXPECT_FLOAT_EQ(c.position.x, info->x);
        EXPECT_FLOAT_EQ(c.position.y, info->y);
        EXPECT_FLOAT_EQ(c.scale, info->scaleX);
        EXPECT_FLOAT_EQ(c.scale, info->scaleY);
        // Element 12 is the x translation, so the matrix must agree with the world info computed
        // in the same update.
        EXPECT_FLOAT_EQ(c.position.x, bone->getNodeToArmatureTransform().m[12]);
        EXPECT_FALSE(bone->isTransformDirty());
    }
}

TEST_F(BoneTest, NodeRotationTurnsIntoSkews)
{
    studio::Bone* bone = studio::Bone::create("b");
    // The node takes degrees and the world info holds radians: 90 becomes pi / 2, about 1.5708.
    // The x skew keeps its sign and the y skew is negated. The bone has no armature here, so
    // nothing else enters the pose.
    bone->setRotationSkewX(90);
    bone->setRotationSkewY(90);
    bone->update(0);
    EXPECT_NEAR(1.5707963f, bone->getWorldInfo()->skewX, 1e-6f);
    EXPECT_NEAR(-1.5707963f, bone->getWorldInfo()->skewY, 1e-6f);
}

TEST_F(BoneTest, ChildFollowsItsParentsPose)
{
    studio::Bone* parent = studio::Bone::create("parent");
    studio::Bone* child = studio::Bone::create("child");
    parent->addChildBone(child);
    // Adding the same child a second time must change nothing; a second list entry would have the
    // child updated twice.
    parent->addChildBone(child);
    EXPECT_EQ(1u, parent->getChildBones().size());
    EXPECT_EQ(parent, child->getParentBone());

    parent->setPosition(100, 0);
    parent->setRotation(90);
    child->setPosition(10, 0);
    // Updating the parent also updates the child. Node rotation is clockwise, so the child's
    // offset (10, 0) turns by 90 degrees into (0, -10), and adding the parent's (100, 0) gives
    // (100, -10).
    parent->update(0);
    EXPECT_NEAR(100.0f, child->getWorldInfo()->x, 1e-4f);
    EXPECT_NEAR(-10.0f, child->getWorldInfo()->y, 1e-4f);
    const Mat4 world = child->getNodeToArmatureTransform();
    EXPECT_NEAR(100.0f, world.m[12], 1e-4f);
    EXPECT_NEAR(-10.0f, world.m[13], 1e-4f);

    // Moving the parent again recomposes the child, though the child itself is clean.
    parent->setPosition(50, 0);
    // The update above cleared the flag. Setting it by hand keeps the check independent of whether
    // setPosition marks the bone.
    parent->setTransformDirty(true);
    parent->update(0);
    EXPECT_NEAR(50.0f, child->getWorldInfo()->x, 1e-4f);
}

TEST_F(BoneTest, RemovingChildBonesWithAndWithoutRecursion)
{
    for (bool recursion : {true, false}) {
        studio::Bone* root = studio::Bone::create("root");
        studio::Bone* child = studio::Bone::create("child");
        studio::Bone* grandchild = studio::Bone::create("grandchild");
        root->addChildBone(child);
        child->addChildBone(grandchild);
        // The extra reference keeps the child valid for the checks below, whatever the removal
        // releases; the release at the end of the loop pairs with it.
        child->retain();
        child->removeFromParent(recursion);
        SCOPED_TRACE(recursion);
        EXPECT_TRUE(root->getChildBones().empty());
        EXPECT_EQ(nullptr, child->getParentBone());
        // With recursion the link between child and grandchild is cut too. Without it the child
        // leaves the root with its own subtree intact.
        EXPECT_EQ(recursion ? nullptr : child, grandchild->getParentBone());
        EXPECT_EQ(recursion ? 0u : 1u, child->getChildBones().size());
        child->release();
    }
}

TEST_F(BoneTest, BareBoneStaysInert)
{
    // Plain new skips the set-up done by create, so there is no world info and no display node.
    // Each call below has to cope with that, and the transform must stay identity. The test owns
    // the reference and releases it itself.
    auto* bone = new studio::Bone();
    bone->update(1.0f / 60);
    bone->updateZOrder();
    EXPECT_EQ(nullptr, bone->getWorldInfo());
    EXPECT_EQ(nullptr, bone->getDisplayRenderNode());
    bone->changeDisplayWithIndex(0, false);
    expectIdentity(bone->getNodeToArmatureTransform());
    bone->release();

    // A display manager without a bone takes and shows displays without touching one.
    auto* manager = new studio::DisplayManager();
    manager->addDisplay(Node::create(), 0);
    manager->changeDisplayWithIndex(0, false);
    EXPECT_NE(nullptr, manager->getDisplayRenderNode());
    // Index -1 names no entry in the list, and this path too must work without a bone.
    manager->changeDisplayWithIndex(-1, false);
    manager->release();
}

} // namespace
} // namespace gx::test
