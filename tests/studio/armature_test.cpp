// Armatures: the bone tree built by name (parents first, missing parents and cycles made top bones), starting
// displays from the first movement, size and anchor, the nesting cap, bones outliving their armature, bare
// armatures, a listener that removes its armature, hit tests, and drawn pixels for z order and blend selection.
#include "gx/studio/armature/armature.h"
#include "gx/base/turn.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/decorative_display.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/studio/armature/tween.h"

#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/affine_transform.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/armature_builder.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::test {
namespace {

/** An 8 × 8 frame of one colour, its texture flagged premultiplied or not. */
void addSolidFrame(const std::string& name, Color4B colour, bool premultiplied = true)
{
    // 64 pixels of four bytes each make 256 bytes, the full content of an 8 × 8 RGBA8888 image
    // with no row padding.
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 64; ++i)
        pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
    // A new texture starts with one reference of its own; handing that to the pool below leaves
    // the sprite frame in the cache as what the tests reach the texture through.
    auto* texture = new Texture2D();
    texture->initWithData(pixels.data(), static_cast<int64_t>(pixels.size()), Texture2D::PixelFormat::RGBA8888, 8, 8,
                          Size(8, 8), premultiplied);
    texture->autorelease();
    SpriteFrameCache::getInstance()->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 8, 8)), name);
}

/** A one-key-frame track placing the bone at x with z order z. */
studio::MovementBoneData* pose(const std::string& bone, float x, int z = 0, int display = 0)
{
    // The track gets two key frames, 0 and 1, with the same pose, so a tween between them has
    // nothing to change and the bone stays at x for the whole movement.
    studio::FrameData* first = keyFrame(0, x, display);
    first->zOrder = z;
    studio::FrameData* second = studio::FrameData::create();
    second->copy(first);
    // Set after the copy, so that index 1 stands whatever the copy brought over from the first key
    // frame.
    second->frameIndex = 1;
    return track(bone, {first, second});
}

// Gives each test four solid frames by name, which the bone records use as displays, and a screen
// whose pixels can be read. Armature records and sprite frames live in singletons, so TearDown has
// to empty them.
class ArmatureTest : public SpriteFixture
{
protected:
    void SetUp() override
    {
        // A skip or fatal failure inside the base SetUp returns only from that function, so the
        // check below is needed before any texture is made.
        SpriteFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        // Both are opaque, so in an overlap the pixel shows only the skin drawn last, which the z
        // order test reads.
        addSolidFrame("red.png", Color4B(255, 0, 0, 255));
        addSolidFrame("green.png", Color4B(0, 255, 0, 255));
        // Half-transparent red, once with its colour premultiplied and once straight.
        addSolidFrame("glass.png", Color4B(128, 0, 0, 128), true);
        // Straight red 255 at alpha 128 gives 255 × 128 / 255 = 128 once multiplied, the colour
        // glass.png stores already, so both should look the same over black.
        addSolidFrame("straight.png", Color4B(255, 0, 0, 128), false);
    }
    void TearDown() override
    {
        // Both singletons outlast a test; destroying them keeps one test's records and frames from
        // being found by the next. The pool is cleared last and lets go of the autoreleased
        // objects the test left there.
        studio::ArmatureDataManager::destroyInstance();
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    /** Draws the scene again into the buffer readPixel reads. */
    void redraw(Scene* scene)
    {
        // Cleared first, so that the pixels read next come from this drawing alone. The blend rows
        // that expect 0 rely on it, since an earlier row has painted the same spot red.
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        scene->render(renderer, Mat4::IDENTITY, nullptr);
    }

    // readPixel gives the channels in the order red, green, blue, alpha, so index 0 is red and
    // index 1 below is green.
    static int red(int x, int y) { return readPixel(x, y)[0]; }
    static int green(int x, int y) { return readPixel(x, y)[1]; }
};

// The records are listed in an unhelpful order on purpose of the check: hand needs arm and arm
// needs root, so building hand must first build the other two, and the later entries must find
// them already there.
TEST_F(ArmatureTest, CreateBuildsTheBoneTreeParentsFirst)
{
    // Children listed before their parents; one names no bone, two name each other.
    registerArmature("tree",
                     {boneRecord("hand", "arm", {"red.png"}), boneRecord("arm", "root", {"red.png"}),
                      boneRecord("root", "", {"red.png"}), boneRecord("stray", "ghost", {"red.png"}),
                      boneRecord("a", "b", {}), boneRecord("b", "a", {})},
                     {movement("first", 2, true, {pose("hand", 0), pose("root", 0)})});
    // No movement is played here; the displays checked below come from creation itself, which
    // looks at the first movement's tracks.
    studio::Armature* armature = studio::Armature::create("tree");
    ASSERT_NE(nullptr, armature);
    EXPECT_EQ(6u, armature->getBoneDic().size());
    // A bone can be reached twice, as a list entry and as another bone's parent. Six children for
    // six records shows that the second visit adds nothing.
    EXPECT_EQ(6u, armature->getChildren().size()) << "each bone built once";
    studio::Bone* root = armature->getBone("root");
    studio::Bone* arm = armature->getBone("arm");
    EXPECT_EQ(root, arm->getParentBone());
    EXPECT_EQ(arm, armature->getBone("hand")->getParentBone());
    EXPECT_EQ(nullptr, armature->getBone("stray")->getParentBone()) << "a missing parent makes a top bone";
    // Either bone of the pair may end up on top, so the test accepts both outcomes. The count of
    // three below then rules out that both lost their parent, which would make four.
    const bool cycleBroken =
        armature->getBone("a")->getParentBone() == nullptr || armature->getBone("b")->getParentBone() == nullptr;
    EXPECT_TRUE(cycleBroken);
    EXPECT_EQ(3u, armature->getTopBones().size()) << "root, stray and one of the cycle";

    EXPECT_NE(nullptr, armature->getBone("hand")->getDisplayRenderNode()) << "tracked in the first movement";
    EXPECT_NE(nullptr, root->getDisplayRenderNode());
    EXPECT_EQ(nullptr, arm->getDisplayRenderNode()) << "no track: hidden until a movement shows it";

    EXPECT_EQ(nullptr, studio::Armature::create("nobody")) << "unregistered";
}

// Covers two ways to have nothing to play: an armature with no animation record, and one
// registered with an empty list of movements. Both must still give an armature with its bones.
TEST_F(ArmatureTest, MissingAnimationOrMovementsGiveBonesWithoutDisplays)
{
    // Added to the manager directly instead of through registerArmature, so no movements are
    // registered along with it.
    studio::ArmatureData* data = studio::ArmatureData::create();
    data->addBoneData(boneRecord("solo", "", {"red.png"}));
    studio::ArmatureDataManager::getInstance()->addArmatureData("bare", data);
    studio::Armature* noAnimation = studio::Armature::create("bare");
    ASSERT_NE(nullptr, noAnimation);
    EXPECT_EQ(nullptr, noAnimation->getBone("solo")->getDisplayRenderNode());
    // These three calls have no assertion of their own: play by name, play by index and update
    // must simply return when there is no animation record to look in.
    noAnimation->getAnimation()->play("walk");
    noAnimation->getAnimation()->playWithIndex(0);
    noAnimation->update(1.0f / 60);

    registerArmature("still", {boneRecord("solo", "", {"red.png"})}, {});
    studio::Armature* noMovements = studio::Armature::create("still");
    ASSERT_NE(nullptr, noMovements);
    EXPECT_EQ(0, noMovements->getAnimation()->getMovementCount());
    EXPECT_EQ(nullptr, noMovements->getBone("solo")->getDisplayRenderNode());
}

TEST_F(ArmatureTest, ArmaturesKeepTheirRecordsWhenTheManagerDropsThem)
{
    registerArmature("kept", {boneRecord("body", "", {"red.png"})}, {movement("rest", 2, true, {pose("body", 0)})});
    studio::Armature* armature = studio::Armature::create("kept");
    ASSERT_NE(nullptr, armature);
    // The manager lets go of its record while the armature is in use; the armature's own pointer
    // must still lead to it, name included.
    studio::ArmatureDataManager::getInstance()->removeArmatureData("kept");
    EXPECT_EQ(nullptr, studio::ArmatureDataManager::getInstance()->getArmatureData("kept"));
    ASSERT_NE(nullptr, armature->getArmatureData());
    EXPECT_EQ("kept", armature->getArmatureData()->name);

    // A manager made apart from a bone holds that bone, which may die first otherwise.
    studio::Bone* bone = studio::Bone::create("loose");
    studio::DisplayManager* manager = studio::DisplayManager::create(bone);
    manager->retain();
    // This drops the references the pool holds on both objects. The manager lives on through the
    // retain above, and the bone has no holder left but the manager, so reading its name relies on
    // that hold.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ("loose", bone->getName());
    // Balances the retain. The bone may go together with the manager here, so neither pointer is
    // used afterwards.
    manager->release();
}

TEST_F(ArmatureTest, SizeAndAnchorKeepTheBonesOriginAtThePosition)
{
    registerArmature("box", {boneRecord("body", "", {"red.png"})}, {movement("rest", 2, true, {pose("body", 10)})});
    studio::Armature* armature = studio::Armature::create("box");
    ASSERT_NE(nullptr, armature);
    // The 8 × 8 skin is centred on the bone at (10, 0).
    EXPECT_TRUE(Size(8, 8).equals(armature->getContentSize()));
    // The skin covers x 6 to 14 and y -4 to 4, so its lower left corner is (6, -4); the offset is
    // that corner negated.
    EXPECT_TRUE(Vec2(-6, 4).equals(armature->getOffsetPoints()));
    // With a size of 8 × 8 this means an anchor of (-0.75, 0.5): -0.75 × 8 = -6 and 0.5 × 8 = 4.
    // The anchor thus lies outside the box, exactly on the bones' origin.
    EXPECT_TRUE(Vec2(-6, 4).equals(armature->getAnchorPointInPoints())) << "size times anchor, no offset";
    armature->setPosition(30, 40);
    const Vec2 origin = PointApplyTransform(Vec2::ZERO, armature->getNodeToParentTransform());
    EXPECT_TRUE(Vec2(30, 40).equals(origin));
    EXPECT_TRUE(armature->getArmatureTransformDirty());
    // No time passes, yet the update clears the dirty flag, so the flag depends on an update
    // having run and not on the animation having moved.
    armature->update(0);
    EXPECT_FALSE(armature->getArmatureTransformDirty());

    // Without a name there is no record to build from: the armature gets a default name and,
    // having no bones, a zero size.
    studio::Armature* empty = studio::Armature::create();
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ("new_armature", empty->getName());
    EXPECT_TRUE(Size::ZERO.equals(empty->getContentSize()));
}

TEST_F(ArmatureTest, NestedArmaturesStopAtTheDepthCap)
{
    // Registers an armature with a single bone whose only display is another armature, given by
    // name. The name is resolved when an armature is created, so "ping" can point to "pong" before
    // that is registered.
    auto nested = [](const char* name, const char* inner) {
        studio::BoneData* bone = boneRecord("holder", "", {});
        studio::ArmatureDisplayData* display = studio::ArmatureDisplayData::create();
        display->displayName = inner;
        bone->addDisplayData(display);
        registerArmature(name, {bone}, {movement("show", 2, true, {pose("holder", 0)})});
    };
    // Follows the first display of each holder downwards. At the deepest level the display is not
    // an armature, the cast gives null and the loop ends; the display list must still have its
    // entry there, because at(0) is read at every level.
    auto depth = [](studio::Armature* armature) {
        int levels = 0;
        while (armature) {
            ++levels;
            studio::Bone* holder = armature->getBone("holder");
            armature = dynamic_cast<studio::Armature*>(
                holder->getDisplayManager()->getDecorativeDisplayList().at(0)->getDisplay());
        }
        return levels;
    };
    // One armature holds itself, the other two hold each other in turn. A check that only compared
    // a name with its direct parent would miss the second case, so the limit has to count levels.
    nested("self", "self");
    nested("ping", "pong");
    nested("pong", "ping");
    EXPECT_EQ(studio::Armature::kMaxNestingDepth, depth(studio::Armature::create("self")));
    studio::Armature* ping = studio::Armature::create("ping");
    EXPECT_EQ(studio::Armature::kMaxNestingDepth, depth(ping));
    EXPECT_NE(nullptr, ping->getBone("holder")->getChildArmature()) << "the shown nested armature is linked";
    // Runs one frame on the deeply nested result; there is nothing to compare, it only has to
    // return.
    ping->update(1.0f / 60);
}

TEST_F(ArmatureTest, BonesOutlivingTheirArmatureForgetIt)
{
    registerArmature("brief", {boneRecord("body", "", {"red.png"})}, {movement("rest", 2, true, {pose("body", 0)})});
    studio::Armature* armature = studio::Armature::create("brief");
    ASSERT_NE(nullptr, armature);
    studio::Bone* bone = armature->getBone("body");
    // The test's own reference keeps the bone alive when the pool is cleared, while the armature
    // has no other holder and dies with that clear.
    bone->retain();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Bone and tween each point back without keeping the target alive, so both pointers have to be
    // reset when the armature goes, or they would dangle.
    EXPECT_EQ(nullptr, bone->getArmature());
    EXPECT_EQ(nullptr, bone->getTween()->getAnimation());
    // Both updates run with those pointers null, the state a bone held by other code would be in.
    bone->update(1.0f / 60);
    bone->getTween()->update(1.0f / 60);
    bone->release();
}

TEST_F(ArmatureTest, BareArmatureIsInertInAScene)
{
    // Made with new and never given init, so there is no animation object and there are no bones.
    // Drawing, updating and hit testing must cope with that.
    auto* bare = new studio::Armature();
    bare->autorelease();
    Scene* scene = Scene::create();
    scene->addChild(bare);
    render(scene);
    bare->update(1.0f / 60);
    EXPECT_EQ(nullptr, bare->getAnimation());
    EXPECT_EQ(nullptr, bare->getBoneAtPoint(0, 0));
}

TEST_F(ArmatureTest, ListenerMayRemoveItsArmatureDuringDelivery)
{
    // The event sits on key frame 1, not on 0, so that it is reached by an update and not already
    // by play.
    studio::FrameData* mark = keyFrame(1, 0, 0, "mark");
    registerArmature("quitter", {boneRecord("body", "", {"red.png"})},
                     {movement("go", 3, true, {track("body", {keyFrame(0, 0), mark, keyFrame(2, 0)})})});
    Scene* scene = Scene::create();
    render(scene);
    // Counted after a first render and before the armature is added, so the comparison at the end
    // is against the scene's own children.
    const std::size_t camerasOnly = scene->getChildren().size();
    studio::Armature* armature = studio::Armature::create("quitter");
    ASSERT_NE(nullptr, armature);
    scene->addChild(armature);
    // Played before the listeners are set: a movement played with 0 blend-in frames announces its
    // start at once, and that must not add to the count.
    armature->getAnimation()->play("go", 0);
    int heard = 0;
    armature->getAnimation()->setFrameEventCallFunc([&](studio::Bone* bone, const std::string&, int, int) {
        // Both listeners add to the same counter, so a movement event delivered after the removal
        // would show up as a second one.
        ++heard;
        armature->removeFromParent();
        // The bone is used after its armature has left the scene, so the objects have to stay
        // alive until the delivery is over.
        EXPECT_EQ("body", bone->getName()) << "the bone is still there";
    });
    armature->getAnimation()->setMovementEventCallFunc(
        [&](studio::Armature* which, studio::MovementEventType, const std::string&) {
            ++heard;
            which->removeFromParent();
        });
    // The scheduled update reaches the key frame; the armature is released when the frame ends.
    for (int i = 0; i < 4; ++i)
        m_screen.drawFrame();
    // The loop above draws four frames, enough to go past the three-frame movement's end; the
    // count stays at one because a removed armature gets no more updates.
    EXPECT_EQ(1, heard) << "removed at the first event";
    EXPECT_EQ(camerasOnly, scene->getChildren().size());
}

TEST_F(ArmatureTest, ListenerMayRebuildItsArmatureDuringDelivery)
{
    registerArmature("phoenix", {boneRecord("body", "", {"red.png"})},
                     {movement("go", 3, true, {pose("body", 0)})});
    studio::Armature* armature = studio::Armature::create("phoenix");
    ASSERT_NE(nullptr, armature);
    int rebuilt = 0;
    // Set before play this time, so the start event arrives while play is still running.
    armature->getAnimation()->setMovementEventCallFunc(
        [&](studio::Armature* which, studio::MovementEventType, const std::string&) {
            ++rebuilt;
            // Builds the armature anew and replaces the animation whose play call is still on the
            // stack below this listener.
            which->init("phoenix");
        });
    {
        // As a script's call and a frame's update are: the turn keeps the animation the rebuild lets go.
        const Turn turn;
        armature->getAnimation()->play("go", 0);
        // Runs on the new animation: the pointer is fetched from the armature again, not kept from
        // before the rebuild.
        armature->update(1.0f / 60);
    }
    // The single call is the start event raised inside play; the update after the rebuild brings
    // no second one.
    EXPECT_EQ(1, rebuilt);
    EXPECT_NE(nullptr, armature->getBone("body"));
}

TEST_F(ArmatureTest, ZOrderFromKeyFramesDecidesDrawingAndHitTests)
{
    // Left is listed before right in both cases and only the z orders swap, 2 over 1. Listing
    // order alone could not pass both movements.
    registerArmature("duo", {boneRecord("left", "", {"red.png"}), boneRecord("right", "", {"green.png"})},
                     {movement("redTop", 2, true, {pose("left", 0, 2), pose("right", 4, 1)}),
                      movement("greenTop", 2, true, {pose("left", 0, 1), pose("right", 4, 2)})});
    studio::Armature* armature = studio::Armature::create("duo");
    ASSERT_NE(nullptr, armature);
    // The skins cover x -4..4 and 0..8 in the armature; its origin at (20, 20).
    armature->setPosition(20, 20);
    Scene* scene = Scene::create();
    scene->addChild(armature);
    render(scene);

    struct Row
    {
        const char* movement;
        int overlapRed, overlapGreen;
        const char* hit;
    };
    const Row rows[] = {{"redTop", 255, 0, "left"}, {"greenTop", 0, 255, "right"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.movement);
        // With 0 blend-in frames the new pose and z order apply at once, so the scene can be drawn
        // again without an update in between.
        armature->getAnimation()->play(row.movement, 0);
        redraw(scene);
        // On screen left covers x 16 to 24 and right x 20 to 28, both y 16 to 24. So 18 lies in
        // left alone, 26 in right alone and 22 in the overlap.
        EXPECT_EQ(255, red(18, 20)) << "left only";
        EXPECT_EQ(255, green(26, 20)) << "right only";
        EXPECT_NEAR(row.overlapRed, red(22, 20), 3);
        EXPECT_NEAR(row.overlapGreen, green(22, 20), 3);
        // The point is given in the space the armature's position is in: (22, 20) is (2, 0) from
        // its origin, inside both skins.
        studio::Bone* hit = armature->getBoneAtPoint(22, 20);
        ASSERT_NE(nullptr, hit);
        EXPECT_EQ(row.hit, hit->getName()) << "the bone drawn last";
    }
    EXPECT_EQ(nullptr, armature->getBoneAtPoint(50, 50));
}

TEST_F(ArmatureTest, SkinBlendIsTheBonesThenTheArmaturesThenTheTexturesAlpha)
{
    // The last argument of pose picks the display: 0 shows glass.png and 1 shows straight.png, on
    // the same bone.
    registerArmature("glass", {boneRecord("pane", "", {"glass.png", "straight.png"})},
                     {movement("premultiplied", 2, true, {pose("pane", 0, 0, 0)}),
                      movement("straight", 2, true, {pose("pane", 0, 0, 1)})});
    studio::Armature* armature = studio::Armature::create("glass");
    ASSERT_NE(nullptr, armature);
    armature->setPosition(20, 20);
    Scene* scene = Scene::create();
    scene->addChild(armature);
    render(scene);
    studio::Bone* pane = armature->getBone("pane");

    // Keeps the destination: nothing shows.
    const BlendFunc nothing{0, 1};
    // Writes the source as it is, so the straight texture shows its stored red of 255 and not the
    // blended 128.
    const BlendFunc copy = BlendFunc::DISABLE;
    struct Row
    {
        const char* what;
        const char* movement;
        BlendFunc bone, armature;
        int red;
    };
    // Half-transparent red over black: a correct pick shows half red whichever way the texture stores it.
    const Row rows[] = {
        {"premultiplied texture, defaults", "premultiplied", BlendFunc::ALPHA_PREMULTIPLIED,
         BlendFunc::ALPHA_PREMULTIPLIED, 128},
        {"straight texture, defaults", "straight", BlendFunc::ALPHA_PREMULTIPLIED, BlendFunc::ALPHA_PREMULTIPLIED,
         128},
        {"the armature's blend", "straight", BlendFunc::ALPHA_PREMULTIPLIED, nothing, 0},
        {"the bone's blend over the armature's", "straight", copy, nothing, 255},
    };
    // The default blend on the bone defers to the armature, and the default there defers to the
    // texture. Taken literally, the default would add the straight texture's full 255; the
    // expected 128 shows that its alpha flag was used. In the last row the bone's copy wins
    // although the armature's blend would hide the skin.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        armature->getAnimation()->play(row.movement, 0);
        // Both blends are set after play, so that the row's values are the last ones in place
        // before drawing; key frames carry a blend too.
        pane->setBlendFunc(row.bone);
        armature->setBlendFunc(row.armature);
        redraw(scene);
        EXPECT_NEAR(row.red, red(20, 20), 3);
        EXPECT_EQ(0, green(20, 20));
    }
}

} // namespace
} // namespace gx::test
