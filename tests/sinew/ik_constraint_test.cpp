#include "gx/sinew/ik_constraint.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using gx::test::RigBuilder;

constexpr float kDegRad = 3.14159265f / 180.0f;

struct Pose {
    float x, y, rotation, scaleX, scaleY;
};

void setPose(snBoneData* bone, const Pose& pose)
{
    bone->x = pose.x;
    bone->y = pose.y;
    bone->rotation = pose.rotation;
    bone->scaleX = pose.scaleX;
    bone->scaleY = pose.scaleY;
}

/** root → upper → lower (the constrained chain) and a target bone; the IK named "reach" bends the chain. */
struct Chain {
    snSkeletonData* data = nullptr;
    snSkeleton* skeleton = nullptr;
    snBone* root = nullptr;
    snBone* upper = nullptr;
    snBone* lower = nullptr;
    snBone* target = nullptr;

    /** bones: the constrained bones' names, "upper" and "lower" or one of them. */
    Chain(const Pose& rootPose, const Pose& upperPose, const Pose& lowerPose, float lowerLength,
          std::initializer_list<const char*> bones)
    {
        RigBuilder rig;
        setPose(rig.bone("root", nullptr, 0, 0, 0), rootPose);
        setPose(rig.bone("upper", "root", 0, 0, 0), upperPose);
        setPose(rig.bone("lower", "upper", 0, 0, 0, lowerLength), lowerPose);
        rig.bone("target", nullptr, 0, 0, 0);
        rig.ik("reach", 0, bones, "target");
        data = rig.build();
        skeleton = snSkeleton_create(data);
        root = skeleton->bones[0];
        upper = skeleton->bones[1];
        lower = skeleton->bones[2];
        target = skeleton->bones[3];
    }
    ~Chain()
    {
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    snIkConstraint* ik() const { return skeleton->ikConstraints[0]; }

    /** Puts the target at a world point (it is a root, so the skeleton's offset and flips place it) and poses the
     *  skeleton. */
    void reach(float x, float y)
    {
        target->x = (x - skeleton->x) * (skeleton->flipX ? -1.0f : 1.0f);
        target->y = (y - skeleton->y) * (skeleton->flipY ? -1.0f : 1.0f);
        snSkeleton_updateWorldTransform(skeleton);
    }

    /** The world point at the end of the lower bone. */
    void tip(float& x, float& y) const { snBone_localToWorld(lower, lower->data->length, 0, &x, &y); }
};

float worldAngle(const snBone* bone)
{
    return snBone_getWorldRotationX(bone);
}

/** a - b in degrees, within ±180. */
float angleBetween(float a, float b)
{
    return std::remainder(a - b, 360.0f);
}

TEST(SinewIkConstraint, TwoBonesPutTheTipOnEveryReachableTarget)
{
    // Targets are tips of the chain posed at random angles, so every one is reachable; the solver starts from other
    // random angles. Uniform parents take the law of cosines, non-uniform ones the ellipse.
    std::mt19937 random(114);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    std::uniform_real_distribution<float> length(5.0f, 40.0f);
    int checked = 0;
    for (int uniform = 0; uniform < 2; ++uniform) {
        for (int i = 0; i < 100; ++i) {
            SCOPED_TRACE(testing::Message() << (uniform ? "uniform" : "non-uniform") << " case " << i);
            const float upperScale = scale(random);
            const Pose rootPose{3, -4, angle(random), scale(random), scale(random)};
            const Pose upperPose{2, 1, angle(random), upperScale, uniform ? upperScale : scale(random)};
            // A non-uniform parent measures the child along its own x axis only.
            const Pose lowerPose{length(random), uniform ? 3.0f : 0.0f, angle(random), scale(random), 1};
            Chain chain(rootPose, upperPose, lowerPose, length(random), {"upper", "lower"});
            chain.ik()->bendDirection = random() % 2 ? 1 : -1;
            chain.skeleton->x = 7;

            chain.upper->rotation = angle(random);
            chain.lower->rotation = angle(random);
            chain.ik()->mix = 0;
            chain.reach(0, 0);
            float targetX = 0, targetY = 0;
            chain.tip(targetX, targetY);

            chain.upper->rotation = angle(random);
            chain.lower->rotation = angle(random);
            chain.ik()->mix = 1;
            chain.reach(targetX, targetY);
            float tipX = 0, tipY = 0;
            chain.tip(tipX, tipY);
            const float reach = std::hypot(targetX - chain.upper->worldX, targetY - chain.upper->worldY);
            EXPECT_NEAR(tipX, targetX, 1e-3f * (1 + reach));
            EXPECT_NEAR(tipY, targetY, 1e-3f * (1 + reach));
            ++checked;
        }
    }
    EXPECT_EQ(checked, 200);
}

TEST(SinewIkConstraint, TwoBonesStraightenOutOfReachAndFoldTooClose)
{
    // upper reaches 30 to lower, which is 10 long: from 20 to 40 away the tip can touch the target.
    struct Case {
        const char* what;
        float x, y;
        float bend; // lower's world angle less upper's
    };
    const Case cases[] = {
        {"out of reach", 100, 60, 0},
        {"too close", 3, -4, 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Chain chain({0, 0, 0, 1, 1}, {0, 0, 30, 1, 1}, {30, 0, 45, 1, 1}, 10, {"upper", "lower"});
        chain.reach(c.x, c.y);
        const float toTarget = std::atan2(c.y - chain.upper->worldY, c.x - chain.upper->worldX) / kDegRad;
        EXPECT_NEAR(angleBetween(worldAngle(chain.upper), toTarget), 0, 1e-2f);
        EXPECT_NEAR(std::fabs(angleBetween(worldAngle(chain.lower), worldAngle(chain.upper))), c.bend, 1e-2f);
    }
}

TEST(SinewIkConstraint, TwoBonesUnderANonUniformParentFollowTheEllipse)
{
    // upper scales (2, 1); lower sits 5 along it (10 in root space) and is 4 long; the target is at (0, 12).
    // Worked by hand: c0 = 9792, c1 = -320, c2 = -48, d = 1408^2, roots -18 and 11.333; r = 11.333,
    // y = sqrt(144 - r^2) = 3.944, a1 = 90 - atan2(y, r) = 70.812, a2 = atan2(y, (r - 10) / 2) = 80.406.
    Chain chain({0, 0, 0, 1, 1}, {0, 0, 0, 2, 1}, {5, 0, 0, 1, 1}, 4, {"upper", "lower"});
    chain.reach(0, 12);
    EXPECT_NEAR(chain.upper->arotation, 70.812f, 1e-2f);
    EXPECT_NEAR(chain.lower->arotation, 80.406f, 1e-2f);
    float x = 0, y = 0;
    chain.tip(x, y);
    EXPECT_NEAR(x, 0, 1e-3f);
    EXPECT_NEAR(y, 12, 1e-3f);
}

TEST(SinewIkConstraint, AMixOfZeroLeavesTheParentAndPosesTheChildLocally)
{
    Chain chain({0, 0, 10, 1, 1}, {5, 5, 30, 1.2f, 1.2f}, {20, 0, 45, 1, 1}, 10, {"upper", "lower"});
    chain.reach(-15, 12);
    const float bent[2] = {chain.upper->a, chain.lower->a};
    chain.ik()->mix = 0;
    chain.reach(-15, 12);
    EXPECT_NE(chain.upper->a, bent[0]);
    EXPECT_NE(chain.lower->a, bent[1]);
    // Both as their local poses place them.
    float world[2][6];
    for (int i = 0; i < 2; ++i) {
        snBone* bone = i == 0 ? chain.upper : chain.lower;
        const float before[6] = {bone->a, bone->b, bone->c, bone->d, bone->worldX, bone->worldY};
        snBone_updateWorldTransform(bone);
        const float after[6] = {bone->a, bone->b, bone->c, bone->d, bone->worldX, bone->worldY};
        for (int k = 0; k < 6; ++k) {
            world[i][k] = after[k];
            EXPECT_FLOAT_EQ(before[k], after[k]) << chain.skeleton->bones[i + 1]->data->name << " " << k;
        }
    }
    EXPECT_NE(world[0][0], 0);
}

TEST(SinewIkConstraint, OneBoneTurnsTowardTheTargetByTheMix)
{
    struct Case {
        const char* what;
        float mix;
        float scaleX;
        float turned; // fraction of the turn toward the target
    };
    const Case cases[] = {
        {"full mix", 1, 1, 1},
        {"half mix", 0.5f, 1, 0.5f},
        {"reflected bone", 1, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // upper starts at (10, 0) in a root turned 30 degrees, pointing 40 degrees in the world.
        Chain chain({0, 0, 30, 1, 1}, {10, 0, 10, c.scaleX, 1}, {0, 0, 0, 1, 1}, 0, {"upper"});
        chain.ik()->mix = 0;
        chain.reach(0, 0);
        const float start = std::atan2(chain.upper->c, chain.upper->a) / kDegRad;
        const float toTarget = std::atan2(50 - chain.upper->worldY, -20 - chain.upper->worldX) / kDegRad;
        chain.ik()->mix = c.mix;
        chain.reach(-20, 50);
        // The direction the bone's x axis shows in the world (reflected: the way it points, its negative axis).
        const float shown = std::atan2(chain.upper->c, chain.upper->a) / kDegRad;
        EXPECT_NEAR(angleBetween(shown, start), angleBetween(toTarget, start) * c.turned, 1e-2f);
    }
}

TEST(SinewIkConstraint, RootsAndCollapsedParentsStayFinite)
{
    // A root turns within the skeleton's placement: toward the target despite an offset and a flip.
    {
        Chain chain({4, 2, 0, 1, 1}, {0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, 0, {"root"});
        chain.skeleton->x = 30;
        chain.skeleton->flipX = 1;
        chain.reach(0, 40);
        const float toTarget = std::atan2(40 - chain.root->worldY, 0 - chain.root->worldX) / kDegRad;
        EXPECT_NEAR(angleBetween(worldAngle(chain.root), toTarget), 0, 1e-2f);
    }
    // A two-bone chain whose parent is a root reaches as well.
    {
        Chain chain({4, 2, 0, 1, 1}, {20, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, 0, {"root", "upper"});
        chain.upper->data->length = 20;
        chain.skeleton->x = 30;
        chain.reach(10, 30);
        float x = 0, y = 0;
        snBone_localToWorld(chain.upper, 20, 0, &x, &y);
        EXPECT_NEAR(x, 10, 1e-3f);
        EXPECT_NEAR(y, 30, 1e-3f);
    }
    // A child without length whose target sits exactly where the child starts leaves the bend undefined (0 / 0):
    // the chain stays straight.
    {
        Chain chain({0, 0, 0, 1, 1}, {0, 0, 0, 1, 1}, {30, 0, 45, 1, 1}, 0, {"upper", "lower"});
        chain.reach(30, 0);
        EXPECT_TRUE(std::isfinite(chain.upper->a) && std::isfinite(chain.lower->a));
        EXPECT_NEAR(angleBetween(worldAngle(chain.lower), worldAngle(chain.upper)), 0, 1e-3f);
        EXPECT_NEAR(worldAngle(chain.upper), 0, 1e-3f);
    }
    // Under a collapsed parent the constraint sits the frame out, leaving finite local poses.
    for (auto bones : {std::initializer_list<const char*>{"upper"}, {"upper", "lower"}}) {
        SCOPED_TRACE(bones.size());
        Chain chain({0, 0, 0, 0, 1}, {5, 5, 30, 1, 1}, {10, 0, 20, 1, 1}, 10, bones);
        chain.reach(10, 10);
        for (const snBone* bone : {chain.upper, chain.lower}) {
            for (float value : {bone->a, bone->b, bone->c, bone->d, bone->worldX, bone->worldY, bone->arotation,
                                bone->ascaleX, bone->ascaleY, bone->ashearY})
                EXPECT_TRUE(std::isfinite(value)) << bone->data->name;
        }
        EXPECT_FLOAT_EQ(chain.upper->arotation, 30);
        EXPECT_FLOAT_EQ(chain.lower->arotation, 20);
    }
}

} // namespace
