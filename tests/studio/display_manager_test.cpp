// Bone displays: switching (indexes outside the list hide), rebuilding at the current index, removal below it,
// visibility set before any display, skin records carried to added skins, frame names with and without ".png",
// texture pivots and outlines, nested armatures, particle displays, colour and hit tests.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/collider_detector.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/armature/armature_skin.h"

#include "gx/particles/particle_system_quad.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace gx::test {
namespace {

using studio::DisplayType;

// Exercises how a bone builds, switches, replaces and removes its displays, using real sprite
// frames. The fixture writes one white sheet and caches three frames cut from it, and boneWith()
// builds bones that share one armature, created on first use within a test. Tests change displays
// through the bone, then read the outcome from its display manager and its current render node.
// The armature pointers are plain pointers that hold no reference, so a test that clears the
// autorelease pool midway must first retain what it still needs.
class DisplayManagerTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // Leaving the base SetUp early does not end this one, so the stop has to be checked before
        // any files or frames are made.
        if (gx::test::setUpStopped())
            return;
        write("sheet.png", rgbaPng(8, 8, [](int, int) { return Color4B::WHITE; }));
        SpriteFrameCache* cache = SpriteFrameCache::getInstance();
        // The frames are cached under names with ".png", while several tests name their displays
        // without it, so those lookups depend on the suffix being added.
        cache->addSpriteFrame(SpriteFrame::create("sheet.png", Rect(0, 0, 4, 4)), "arm.png");
        cache->addSpriteFrame(SpriteFrame::create("sheet.png", Rect(4, 0, 4, 2)), "hand.png");
        cache->addSpriteFrame(SpriteFrame::create("sheet.png", Rect(0, 4, 2, 2)), "leg.png");
    }
    void TearDown() override
    {
        // These singletons outlive a test. Destroying them keeps texture data and frames
        // registered by one test, such as the pivot for "arm", from reaching the next.
        studio::ArmatureDataManager::destroyInstance();
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static studio::SpriteDisplayData* sprite(const std::string& name, float x = 0)
    {
        studio::SpriteDisplayData* data = studio::SpriteDisplayData::create();
        data->displayName = name;
        // The x offset is the one skin value the tests trace from record to record; the others
        // stay as create() left them.
        data->skinData.x = x;
        return data;
    }

    /** A bone of an armature at the origin, showing nothing yet, with one sprite display per name. */
    studio::Bone* boneWith(std::initializer_list<const char*> names)
    {
        // A second call in the same test reuses the armature, so a parent and child bone made this
        // way belong to the same one.
        if (!m_armature) {
            m_armatureData = studio::ArmatureData::create();
            m_armatureData->dataVersion = 1.2f;
            m_armature = studio::Armature::create();
            m_armature->setArmatureData(m_armatureData);
        }
        studio::BoneData* data = studio::BoneData::create();
        data->name = "arm";
        // The order of the names sets the display indexes: the first name becomes index 0.
        for (const char* name : names)
            data->addDisplayData(sprite(name));
        studio::Bone* bone = studio::Bone::create("arm");
        bone->setArmature(m_armature);
        // The bone data already holds its full display list here. Handing it over creates the
        // entries but selects none, so the current index starts at -1.
        bone->setBoneData(data);
        return bone;
    }

    static SpriteFrame* frame(const std::string& name)
    {
        return SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    }

    studio::ArmatureData* m_armatureData = nullptr;
    studio::Armature* m_armature = nullptr;
};

TEST_F(DisplayManagerTest, IndexesChooseTheShownDisplayAndOthersHideIt)
{
    // No frame is cached for "missing.png", which gives the list a valid index with nothing to
    // draw.
    studio::Bone* bone = boneWith({"arm", "hand.png", "missing.png"});
    studio::DisplayManager* manager = bone->getDisplayManager();
    EXPECT_EQ(-1, manager->getCurrentDisplayIndex());
    EXPECT_EQ(static_cast<int>(DisplayType::None), bone->getDisplayRenderNodeType());

    struct Case {
        int index;
        int shownIndex;
        const char* frameName; // null: nothing shown
    };
    // The rows run in order on one bone, so each starts from the state the previous one left.
    // Indexes 3 and -7 both read back as -1, not as the number passed. Index 2 is inside the list
    // and is kept, although there is no node, so a current index of 0 or more does not prove that
    // something is shown.
    const Case cases[] = {
        {0, 0, "arm.png"}, // "arm" looks for "arm.png"
        {1, 1, "hand.png"},
        {-1, -1, nullptr},
        {0, 0, "arm.png"},
        {3, -1, nullptr}, // past the list
        {1, 1, "hand.png"},
        {-7, -1, nullptr},
        {2, 2, nullptr}, // an entry whose frame is missing has no node
    };
    Node* parent = Node::create();
    for (const Case& c : cases) {
        bone->changeDisplayWithIndex(c.index, false);
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.shownIndex, manager->getCurrentDisplayIndex());
        // The cast gives null both for no node and for a node of another type, so the assertion
        // further down must pass before the skin is used.
        auto* skin = dynamic_cast<studio::Skin*>(bone->getDisplayRenderNode());
        if (!c.frameName) {
            EXPECT_EQ(nullptr, bone->getDisplayRenderNode());
            EXPECT_EQ(static_cast<int>(DisplayType::None), bone->getDisplayRenderNodeType());
            continue;
        }
        ASSERT_NE(nullptr, skin);
        EXPECT_TRUE(skin->isFrameDisplayed(frame(c.frameName)));
        EXPECT_EQ(static_cast<int>(DisplayType::Sprite), bone->getDisplayRenderNodeType());
        EXPECT_EQ(bone, skin->getBone());
        // A skin that was hidden has lost its parent, so it is attached again whenever it comes
        // back, as "arm.png" does in the fourth row.
        if (!skin->getParent())
            parent->addChild(skin);
    }
    // The final row shows nothing, so any child left here would be a skin that was not detached
    // when it was replaced or hidden.
    EXPECT_EQ(0u, parent->getChildrenCount()) << "hidden displays leave their parent";

    EXPECT_EQ(nullptr, manager->getDisplayAt(3));
    EXPECT_EQ(nullptr, manager->getDisplayAt(-1));
}

TEST_F(DisplayManagerTest, ForceAtTheCurrentIndexOnlyHoldsTheDisplay)
{
    studio::Bone* bone = boneWith({"arm"});
    bone->changeDisplayWithIndex(0, false);
    Node* shown = bone->getDisplayRenderNode();
    // The index is already 0, so the node must stay the same object; what changes is the force
    // flag.
    bone->changeDisplayWithIndex(0, true);
    EXPECT_TRUE(bone->getDisplayManager()->isForceChangeDisplay());
    EXPECT_EQ(shown, bone->getDisplayRenderNode());
    // Choosing by name resolves to the same entry, yet still overwrites the flag with false.
    bone->changeDisplayWithName("arm", false);
    EXPECT_FALSE(bone->getDisplayManager()->isForceChangeDisplay());
}

TEST_F(DisplayManagerTest, AddingAndRemovingAroundTheCurrentDisplay)
{
    studio::Bone* bone = boneWith({"arm", "hand", "leg"});
    studio::DisplayManager* manager = bone->getDisplayManager();

    // A record at the current index shows at once.
    bone->changeDisplayWithIndex(0, false);
    // Adding at an occupied index replaces that entry: the list stays at three, which is why one
    // removal below leaves two.
    bone->addDisplay(sprite("leg.png"), 0);
    auto* skin = dynamic_cast<studio::Skin*>(bone->getDisplayRenderNode());
    ASSERT_NE(nullptr, skin);
    EXPECT_TRUE(skin->isFrameDisplayed(frame("leg.png")));

    // Removing below the current index leaves the index on the entry that moved into its place.
    bone->changeDisplayWithIndex(1, false);
    Node* shown = bone->getDisplayRenderNode();
    // The entries are now leg, hand, leg with hand shown at index 1. Removing the first leaves
    // hand, leg: the index stays 1, which is now the leg entry, while the hand skin remains the
    // node on show.
    bone->removeDisplay(0);
    EXPECT_EQ(1, manager->getCurrentDisplayIndex());
    EXPECT_EQ(2u, manager->getDecorativeDisplayList().size());
    EXPECT_EQ(shown, bone->getDisplayRenderNode());
    // Indexes outside the list are ignored, so the count stays at 2.
    bone->removeDisplay(9);
    bone->removeDisplay(-2);
    EXPECT_EQ(2u, manager->getDecorativeDisplayList().size());

    // Removing the current one hides it.
    bone->removeDisplay(1);
    EXPECT_EQ(-1, manager->getCurrentDisplayIndex());
    EXPECT_EQ(nullptr, bone->getDisplayRenderNode());
}

TEST_F(DisplayManagerTest, AddedSkinsTakeTheLastSpriteRecord)
{
    // This bone has neither bone data nor an armature; displays can be added to it all the same.
    studio::Bone* bone = studio::Bone::create("b");
    studio::Skin* first = studio::Skin::createWithSpriteFrameName("arm.png");
    bone->addDisplay(first, 0);
    EXPECT_FLOAT_EQ(0.0f, first->getSkinData().x) << "no sprite entry before it: the default record";
    EXPECT_FLOAT_EQ(1.0f, first->getSkinData().scaleX);

    bone->addDisplay(sprite("hand", 12), 1);
    studio::Skin* third = studio::Skin::createWithSpriteFrameName("leg.png");
    // Index 5 lies past the two existing entries, so the skin is appended and found at index 2. It
    // takes x = 12 from the sprite record at index 1.
    bone->addDisplay(third, 5);
    EXPECT_FLOAT_EQ(12.0f, third->getSkinData().x);
    // The offset must be in the new entry's own record as well as on the skin.
    auto* record = dynamic_cast<studio::SpriteDisplayData*>(bone->getDisplayManager()->getDisplayAt(2)->getDisplayData());
    ASSERT_NE(nullptr, record);
    EXPECT_FLOAT_EQ(12.0f, record->skinData.x);

    // A skin replacing a sprite entry keeps that entry's offset.
    studio::Skin* replacement = studio::Skin::createWithSpriteFrameName("arm.png");
    bone->addDisplay(replacement, 1);
    EXPECT_FLOAT_EQ(12.0f, replacement->getSkinData().x);
}

TEST_F(DisplayManagerTest, VisibilityBeforeAnyDisplayIsForgotten)
{
    studio::Bone* bone = boneWith({"arm", "hand"});
    studio::DisplayManager* manager = bone->getDisplayManager();
    // No node is shown yet, so this request has nothing to act on and the first display still
    // appears visible.
    manager->setVisible(false);
    bone->changeDisplayWithIndex(0, false);
    EXPECT_TRUE(bone->getDisplayRenderNode()->isVisible());

    // The same call with a display shown is remembered, so the display at index 1 comes up hidden.
    manager->setVisible(false);
    bone->changeDisplayWithIndex(1, false);
    EXPECT_FALSE(bone->getDisplayRenderNode()->isVisible()) << "once stored, later displays follow it";
}

TEST_F(DisplayManagerTest, TexturePivotAndOutlinesComeWithTheSprite)
{
    studio::TextureData* texture = studio::TextureData::create();
    // The texture is registered as "arm" while the display is called "arm.png", so finding it
    // depends on the suffix being dropped.
    texture->name = "arm";
    // The two pivot values differ from each other and from the centre, so swapped axes or an
    // unapplied pivot would fail the check.
    texture->pivotX = 0.25f;
    texture->pivotY = 0.75f;
    studio::ContourData* contour = studio::ContourData::create();
    for (Vec2 v : {Vec2(0, 0), Vec2(4, 0), Vec2(4, 4)})
        contour->addVertex(v);
    texture->addContourData(contour);
    // Registered before the bone is built, so the pivot and outline can be found when its displays
    // are set up.
    studio::ArmatureDataManager::getInstance()->addTextureData("arm", texture);

    studio::Bone* bone = boneWith({"arm.png", "hand.png"});
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(Vec2(0.25f, 0.75f), bone->getDisplayRenderNode()->getAnchorPoint());
    studio::ColliderDetector* detector = bone->getColliderDetector();
    ASSERT_NE(nullptr, detector);
    EXPECT_TRUE(detector->getActive());
    // One contour was added to the texture, which gives one collider body.
    EXPECT_EQ(1u, detector->getColliderBodyList().size());

    // "hand.png" has no texture data, so the bone reports no detector. The first entry is still in
    // the list, and its detector is switched off, not discarded, which is why the saved pointer
    // can be read again.
    bone->changeDisplayWithIndex(1, false);
    EXPECT_EQ(nullptr, bone->getColliderDetector());
    EXPECT_FALSE(detector->getActive());
}

TEST_F(DisplayManagerTest, NestedArmatureIsLinkedWhileShown)
{
    studio::Bone* bone = boneWith({"arm"});
    studio::Armature* inner = studio::Armature::create();
    inner->setName("inner");
    // The record is derived from the node itself: its kind becomes the display type and its name
    // the display name.
    bone->addDisplay(inner, 1);
    auto* record = bone->getDisplayManager()->getDisplayAt(1)->getDisplayData();
    EXPECT_EQ(static_cast<int>(DisplayType::Armature), record->displayType);
    EXPECT_EQ("inner", record->displayName);

    bone->changeDisplayWithIndex(1, false);
    // The link runs both ways, from bone to child armature and from armature to parent bone.
    // Hiding the display has to clear both ends, or one would keep pointing at the other.
    EXPECT_EQ(inner, bone->getChildArmature());
    EXPECT_EQ(bone, inner->getParentBone());
    EXPECT_FALSE(bone->getDisplayManager()->containPoint(0, 0)) << "only sprites are hit";

    bone->changeDisplayWithIndex(-1, false);
    EXPECT_EQ(nullptr, bone->getChildArmature());
    EXPECT_EQ(nullptr, inner->getParentBone());
    EXPECT_EQ(static_cast<int>(DisplayType::None), bone->getDisplayRenderNodeType());
}

TEST_F(DisplayManagerTest, ParticleDisplayFollowsPositionAndScaleNotRotation)
{
    studio::Bone* bone = studio::Bone::create("b");
    ParticleSystemQuad* particles = ParticleSystemQuad::createWithTotalParticles(4);
    ASSERT_NE(nullptr, particles);
    bone->addDisplay(particles, 0);
    bone->changeDisplayWithIndex(0, false);
    EXPECT_EQ(static_cast<int>(DisplayType::Particle), bone->getDisplayRenderNodeType());

    bone->setPosition(30, 40);
    bone->setScale(2.0f);
    bone->setRotation(90);
    // The checks follow an update, which carries the bone's transform over to the particle system.
    // Position and scale arrive as 30, 40 and 2, while the bone's 90 degrees leave the system's
    // own rotation at 0.
    bone->update(1.0f / 60);
    EXPECT_NEAR(30.0f, particles->getPositionX(), 1e-4f);
    EXPECT_NEAR(40.0f, particles->getPositionY(), 1e-4f);
    EXPECT_NEAR(2.0f, particles->getScaleX(), 1e-4f);
    EXPECT_NEAR(2.0f, particles->getScaleY(), 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, particles->getRotation());

    // Inside an armature the system points at it without being its child, and forgets it with its bone.
    studio::Bone* inArmature = boneWith({});
    ParticleSystemQuad* held = ParticleSystemQuad::createWithTotalParticles(4);
    // The test takes its own references to the system and the bone, because clearing the pool
    // below drops the ones the pool holds.
    held->retain();
    inArmature->retain();
    inArmature->addDisplay(held, 0);
    EXPECT_EQ(m_armature, held->getParent());
    // The parent pointer is set although the armature's child list stays empty, so removing
    // children would not reset it; the bone has to.
    EXPECT_EQ(0u, m_armature->getChildrenCount());
    // The armature must outlive the bone that points at it, so it is retained before the pool is
    // cleared and released only after the bone.
    m_armature->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // With the pool's reference gone, this release lets the bone go, and the system must then no
    // longer point at the armature.
    inArmature->release();
    EXPECT_EQ(nullptr, held->getParent());
    m_armature->release();
    held->release();
}

TEST_F(DisplayManagerTest, ColourIsTheTweenColourTimesTheBonesDisplayedColour)
{
    studio::Bone* bone = boneWith({"arm"});
    bone->changeDisplayWithIndex(0, false);
    // Only red is changed, so green staying at 255 shows that the channels are handled separately.
    // The bone's own colour is still white, so red comes out as 128 × 255 / 255 = 128.
    bone->getTweenData()->r = 128;
    bone->updateColor();
    EXPECT_EQ(128, bone->getDisplayRenderNode()->getColor().r);
    EXPECT_EQ(255, bone->getDisplayRenderNode()->getColor().g);
    bone->setColor(Color3B(128, 255, 255));
    // New tween or bone colours are passed to the display by this call, so it is repeated after
    // each change.
    bone->updateColor();
    EXPECT_EQ(64, bone->getDisplayRenderNode()->getColor().r); // 128 × 128 / 255, truncated
}

TEST_F(DisplayManagerTest, RemovedChildBonesHideTheirDisplays)
{
    studio::Bone* root = boneWith({"arm"});
    studio::Bone* child = boneWith({"hand"});
    root->addChildBone(child);
    child->changeDisplayWithIndex(0, false);
    ASSERT_NE(nullptr, child->getDisplayRenderNode());
    // The extra reference keeps the child valid for the check after its parent lets go of it.
    child->retain();
    root->removeChildBone(child, false);
    EXPECT_EQ(nullptr, child->getDisplayRenderNode());
    child->release();
}

TEST_F(DisplayManagerTest, HitTestOnTheShownSprite)
{
    studio::Bone* bone = boneWith({"arm"});
    studio::DisplayManager* manager = bone->getDisplayManager();
    EXPECT_FALSE(manager->containPoint(1, 1)) << "nothing shown";
    bone->changeDisplayWithIndex(0, false);
    // A zero time step advances nothing but still brings the skin's transform up to date for the
    // hit test.
    bone->update(0);
    // A 4 × 4 frame centred on the bone at the origin, edges included.
    EXPECT_TRUE(manager->containPoint(1, 1));
    // The frame reaches 2 units from the centre on each side, so (-2, 2) is exactly a corner and
    // counts as a hit. In the misses below, x = 3 is 1 unit too far and y = -2.5 is half a unit
    // too far.
    EXPECT_TRUE(manager->containPoint(-2, 2));
    EXPECT_FALSE(manager->containPoint(3, 1));
    EXPECT_FALSE(manager->containPoint(-1, -2.5f));
    // The point (1, 1) was a hit a moment ago, so the miss comes from visibility alone; the sprite
    // is still the current display.
    manager->setVisible(false);
    EXPECT_FALSE(manager->containPoint(1, 1));
}

} // namespace
} // namespace gx::test
