// Skins: the record's pose as node properties, quad corners from the bone-placed transform, the world transform
// through the armature (and without one), the missing frame, and the quad kept in its own slot of a batch atlas.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/armature_skin.h"

#include "gx/renderer/texture_atlas.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/affine_transform.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

namespace gx::test {
namespace {

// The skins here show one white frame of 10 by 20. Placed by its centre, it has corners at (-5,
// -10) and (5, 10), the numbers the expected corners below start from.
class SkinTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        write("skin.png", rgbaPng(10, 20, [](int, int) { return Color4B::WHITE; }));
        // Skins look their image up by frame name, so the file on disk is not enough: the frame
        // has to be in the cache under "skin.png" before a skin is created.
        SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::create("skin.png", Rect(0, 0, 10, 20)),
                                                        "skin.png");
    }
    void TearDown() override
    {
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A failed expectation here does not end the calling test, so callers assert on the pointer
    // again before they use it.
    static studio::Skin* skin()
    {
        studio::Skin* s = studio::Skin::createWithSpriteFrameName("skin.png");
        EXPECT_NE(nullptr, s);
        return s;
    }
};

// Compares x and y within 1e-4, as the corners are the result of float matrix arithmetic; `which`
// names the corner in a failure message.
void expectCorner(const Vec2& expected, const V3F_C4B_T2F& corner, const char* which)
{
    EXPECT_NEAR(expected.x, corner.vertices.x, 1e-4f) << which;
    EXPECT_NEAR(expected.y, corner.vertices.y, 1e-4f) << which;
}

TEST_F(SkinTest, RecordPoseBecomesTheNodeProperties)
{
    studio::Skin* s = skin();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ("skin.png", s->getDisplayName());
    studio::BaseData record;
    record.skewX = 0.5f;
    record.skewY = -0.5f;
    record.scaleX = 2.0f;
    record.scaleY = 3.0f;
    record.x = 7.0f;
    record.y = -4.0f;
    record.zOrder = 5;
    s->setSkinData(record);
    // Radians become degrees: 0.5 * 180 / pi = 28.6479. The y skew also changes sign, so the
    // record's -0.5 gives the same positive angle.
    EXPECT_NEAR(28.6479f, s->getRotationSkewX(), 1e-3f);
    EXPECT_NEAR(28.6479f, s->getRotationSkewY(), 1e-3f);
    EXPECT_FLOAT_EQ(2.0f, s->getScaleX());
    EXPECT_FLOAT_EQ(3.0f, s->getScaleY());
    EXPECT_EQ(Vec2(7, -4), s->getPosition());
    EXPECT_EQ(5, s->getSkinData().zOrder);
}

TEST_F(SkinTest, QuadCornersFollowTheTransformFlipsAndVisibility)
{
    struct Case {
        const char* name;
        float x, y;
        bool flipX, visible;
        Vec2 bl, tr;
    };
    // The moved record shifts both corners by (3, 4): -5 + 3 = -2 and -10 + 4 = -6, then 5 + 3 = 8
    // and 10 + 4 = 14. A flip swaps the x of the left and right vertices. A hidden skin collapses
    // to (0, 0) whatever its record says, so its quad has no area.
    const Case cases[] = {
        {"default record", 0, 0, false, true, {-5, -10}, {5, 10}},
        {"moved record", 3, 4, false, true, {-2, -6}, {8, 14}},
        {"flipped in x", 0, 0, true, true, {5, -10}, {-5, 10}},
        {"hidden", 3, 4, false, false, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        studio::Skin* s = skin();
        ASSERT_NE(nullptr, s);
        studio::Bone* bone = studio::Bone::create("b");
        s->setBone(bone);
        studio::BaseData record;
        record.x = c.x;
        record.y = c.y;
        s->setSkinData(record);
        s->setFlippedX(c.flipX);
        s->setVisible(c.visible);
        // The quad is read only after this call, which works out the corners from the record, the
        // flip and the visibility set above.
        s->updateTransform();
        const V3F_C4B_T2F_Quad& quad = s->getQuad();
        SCOPED_TRACE(c.name);
        expectCorner(c.bl, quad.bl, "bottom left");
        expectCorner(c.tr, quad.tr, "top right");
        // The remaining corners can be put together from the two in the table because no case
        // rotates or skews the quad.
        expectCorner({c.tr.x, c.bl.y}, quad.br, "bottom right");
        expectCorner({c.bl.x, c.tr.y}, quad.tl, "top left");
    }
}

TEST_F(SkinTest, ShowingAgainKeepsTheBonePlacement)
{
    studio::Bone* bone = studio::Bone::create("b");
    bone->setPosition(10, 0);
    // The bone is updated before the skin is attached, so that its transform already carries the
    // new position.
    bone->update(0);
    studio::Skin* s = skin();
    ASSERT_NE(nullptr, s);
    s->setBone(bone);
    s->setSkinData(studio::BaseData());
    s->setVisible(false);
    s->setVisible(true);
    s->updateTransform();
    // The bone's x of 10 moves the corners from -5 and 5 to 5 and 15. Placement from the record
    // alone after the change of visibility would put them back at -5 and 5.
    expectCorner({5, -10}, s->getQuad().bl, "bottom left");
    expectCorner({15, 10}, s->getQuad().tr, "top right");
}

TEST_F(SkinTest, WorldTransformGoesThroughTheArmatureOrTheSpriteWithoutOne)
{
    studio::Armature* armature = studio::Armature::create();
    ASSERT_NE(nullptr, armature);
    armature->setPosition(100, 50);
    studio::Bone* bone = studio::Bone::create("b");
    bone->setArmature(armature);
    studio::Skin* s = skin();
    ASSERT_NE(nullptr, s);
    s->setBone(bone);
    s->setSkinData(studio::BaseData());
    // The local point (5, 10) is the centre of the 10 by 20 image, which is where the skin is
    // anchored, so it lands exactly on the armature's position. In the AR matrix that point is the
    // origin, and the position can be read from the translation in m[12] and m[13].
    EXPECT_EQ(Vec2(100, 50), PointApplyTransform(Vec2(5, 10), s->getNodeToWorldTransform()));
    const Mat4 ar = s->getNodeToWorldTransformAR();
    EXPECT_FLOAT_EQ(100.0f, ar.m[12]);
    EXPECT_FLOAT_EQ(50.0f, ar.m[13]);

    // A script-made skin without a bone stands where the scene graph puts it.
    Node* parent = Node::create();
    parent->setPosition(30, 40);
    studio::Skin* loose = skin();
    ASSERT_NE(nullptr, loose);
    parent->addChild(loose);
    loose->setSkinData(studio::BaseData());
    EXPECT_EQ(Vec2(30, 40), PointApplyTransform(Vec2(5, 10), loose->getNodeToWorldTransform()));
    const Mat4 looseAr = loose->getNodeToWorldTransformAR();
    EXPECT_FLOAT_EQ(30.0f, looseAr.m[12]);
    EXPECT_FLOAT_EQ(40.0f, looseAr.m[13]);
}

TEST_F(SkinTest, MissingFrameGivesNoSkin)
{
    EXPECT_EQ(nullptr, studio::Skin::createWithSpriteFrameName("nowhere.png"));
    studio::Skin* bare = studio::Skin::create();
    ASSERT_NE(nullptr, bare);
    bare->updateTransform(); // no bone, no texture: nothing to place, nothing to crash on
    EXPECT_EQ(nullptr, bare->getBone());
}

TEST_F(SkinTest, BatchedSkinRewritesItsOwnAtlasSlot)
{
    SpriteBatchNode* batch = SpriteBatchNode::create("skin.png");
    ASSERT_NE(nullptr, batch);
    studio::Skin* first = skin();
    studio::Skin* second = skin();
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    batch->addChild(first);
    batch->addChild(second);
    TextureAtlas* atlas = batch->getTextureAtlas();
    ASSERT_EQ(2, atlas->getTotalQuads());

    studio::BaseData record;
    record.x = 20;
    first->setSkinData(record);
    // Repeated updates have to write over the same quad. If an update added a quad instead, five
    // of them would raise the total from 2 to 7.
    for (int frame = 0; frame < 5; ++frame)
        first->updateTransform();
    EXPECT_EQ(2, atlas->getTotalQuads());
    const ssize_t slot = first->getAtlasIndex();
    // The index is checked before it is used on the raw quad array, which has no bounds check.
    ASSERT_GE(slot, 0);
    // With the record's x of 20 the left edge is -5 + 20 = 15 and the right edge 5 + 20 = 25.
    EXPECT_FLOAT_EQ(15.0f, atlas->getQuads()[slot].bl.vertices.x);
    EXPECT_FLOAT_EQ(25.0f, atlas->getQuads()[slot].tr.vertices.x);
}

} // namespace
} // namespace gx::test
