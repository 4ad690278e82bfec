// The loaded hero: "hero.json" read through the data manager, created by name, walked and hit frame by frame, with
// the movement and frame events in order, the nested armature a key frame shows, and its pose after each step.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"

#include "gx/base/math/affine_transform.h"
#include "tests/studio/armature_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx::test {
namespace {

using studio::MovementEventType;

class ArmatureScenarioTest : public ArmatureFixture
{
protected:
    ArmatureScenarioTest() : ArmatureFixture({""}) {}
};

TEST_F(ArmatureScenarioTest, HeroWalksThenHits)
{
    m_manager->addArmatureFileInfo("hero.json");
    studio::Armature* hero = studio::Armature::create("hero");
    ASSERT_NE(nullptr, hero);
    studio::Bone* root = hero->getBone("root");
    studio::Bone* arm = hero->getBone("arm");
    studio::Bone* hand = hero->getBone("hand");
    ASSERT_TRUE(root && arm && hand);
    EXPECT_EQ(root, arm->getParentBone());
    EXPECT_EQ(arm, hand->getParentBone());

    std::vector<std::string> events;
    int frame = 0;
    studio::ArmatureAnimation* animation = hero->getAnimation();
    animation->setMovementEventCallFunc([&](studio::Armature* which, MovementEventType type, const std::string& id) {
        EXPECT_EQ(hero, which);
        const char* names[] = {"start", "complete", "loop"};
        events.push_back(std::to_string(frame) + " " + names[static_cast<int>(type)] + " " + id);
    });
    animation->setFrameEventCallFunc([&](studio::Bone* bone, const std::string& name, int origin, int) {
        events.push_back(std::to_string(frame) + " " + bone->getName() + " " + name + "@" + std::to_string(origin));
    });

    // The bones' origin stays at the node's position.
    hero->setPosition(30, 40);
    EXPECT_TRUE(Vec2(30, 40).equals(PointApplyTransform(Vec2::ZERO, hero->getNodeToParentTransform())));

    // The arm's track starts half-way (its delay), past its key frame at 3: that frame's event comes first, its
    // pose is held (not tweened) and it shows the nested armature.
    animation->play("walk", 0);
    EXPECT_FLOAT_EQ(-3.0f, arm->getTweenData()->skewX);
    studio::Armature* sub = arm->getChildArmature();
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(arm, sub->getParentBone());
    EXPECT_EQ(sub, arm->getDisplayRenderNode());
    EXPECT_FLOAT_EQ(arm->getWorldInfo()->skewX, hand->getWorldInfo()->skewX) << "the hand turns with the arm";
    for (frame = 1; frame <= 17; ++frame)
        hero->update(1.0f / 60);
    EXPECT_EQ((std::vector<std::string>{"0 arm step@3", "0 start walk", "8 arm step@3", "8 loop walk", "16 arm step@3",
                                        "16 loop walk"}),
              events)
        << "frame events before movement events, every eight frames";
    events.clear();

    // Half speed: the five-frame blend-in and the five-frame movement take ten updates each.
    animation->play("hit");
    for (frame = 1; frame <= 25; ++frame)
        hero->update(1.0f / 60);
    EXPECT_EQ((std::vector<std::string>{"10 start hit", "20 complete hit"}), events);
    EXPECT_EQ("", animation->getCurrentMovementID());
    EXPECT_TRUE(animation->isComplete());
    for (studio::Bone* bone : {root, arm, hand})
        EXPECT_EQ(nullptr, bone->getDisplayRenderNode()) << bone->getName() << " is hidden";
}

} // namespace
} // namespace gx::test
