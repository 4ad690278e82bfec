#include "gx/sinew/transform_constraint.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/transform_constraint_data.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using gx::test::RigBuilder;

/** What a bone shows in the world: angles of its two axes, position and axis lengths. */
struct Shown {
    float rotation;  // of the x axis, degrees
    float axisAngle; // of the y axis less the x axis, within ±180 (90 + shear when not reflected)
    float x, y;
    float scaleX, scaleY;
};

Shown shown(const snBone* bone)
{
    const float rotation = snBone_getWorldRotationX(bone);
    return {rotation,
            std::remainder(snBone_getWorldRotationY(bone) - rotation, 360.0f),
            bone->worldX,
            bone->worldY,
            snBone_getWorldScaleX(bone),
            snBone_getWorldScaleY(bone)};
}

TEST(SinewTransformConstraint, PullsTowardTheTargetInEachSpaceAndMode)
{
    // Under an unturned root, target: at (10, 20), turned 30, scaled (2, 1.5), sheared 10. The bone: at (-5, 4),
    // turned -20, scaled (0.5, 0.8). Offsets: rotation 15, position (3, -2), scale (0.25, -0.1), shear 5. The
    // target's point at the offset is (17.124, 20.702) in the world.
    struct Case {
        const char* what;
        bool local, relative, reflectedTarget;
        float mix;
        Shown expected;
    };
    const Case cases[] = {
        // Absolute: the target's values plus the offsets.
        {"world", false, false, false, 1, {45, 105, 17.124f, 20.702f, 2.25f, 1.4f}},
        {"world, half mix", false, false, false, 0.5f, {12.5f, 97.5f, 6.062f, 12.351f, 1.375f, 1.1f}},
        {"local", true, false, false, 1, {45, 105, 13, 18, 2.25f, 1.4f}},
        {"local, half mix", true, false, false, 0.5f, {12.5f, 97.5f, 4, 11, 1.375f, 1.1f}},
        // Relative: the target's values and the offsets added to the bone's own.
        {"world relative", false, true, false, 1, {25, 105, 12.124f, 24.702f, 1.125f, 1.12f}},
        {"world relative, half mix", false, true, false, 0.5f, {2.5f, 97.5f, 3.562f, 14.351f, 0.8125f, 0.96f}},
        {"local relative", true, true, false, 1, {25, 105, 8, 22, 1.125f, 1.12f}},
        {"local relative, half mix", true, true, false, 0.5f, {2.5f, 97.5f, 1.5f, 13, 0.8125f, 0.96f}},
        // A target reflected by a negative scaleY (axes 80 degrees apart the other way): the offset rotation and
        // shear turn the other way too, so the bone ends 15 turned and its axes 85 apart the other way.
        {"world, reflected target", false, false, true, 1, {15, -85, 13.268f, 25.298f, 2.25f, 1.4f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RigBuilder rig;
        rig.bone("root", nullptr, 0, 0, 0);
        snBoneData* target = rig.bone("target", "root", 10, 20, 30);
        target->scaleX = 2;
        target->scaleY = c.reflectedTarget ? -1.5f : 1.5f;
        target->shearY = 10;
        snBoneData* bone = rig.bone("bone", "root", -5, 4, -20);
        bone->scaleX = 0.5f;
        bone->scaleY = 0.8f;
        snTransformConstraintData* constraint = rig.transform("pull", 0, {"bone"}, "target");
        constraint->local = c.local;
        constraint->relative = c.relative;
        constraint->rotateMix = constraint->translateMix = constraint->scaleMix = constraint->shearMix = c.mix;
        constraint->offsetRotation = 15;
        constraint->offsetX = 3;
        constraint->offsetY = -2;
        constraint->offsetScaleX = 0.25f;
        constraint->offsetScaleY = -0.1f;
        constraint->offsetShearY = 5;
        snSkeletonData* data = rig.build();
        snSkeleton* skeleton = snSkeleton_create(data);
        snSkeleton_updateWorldTransform(skeleton);

        const snBone* posed = skeleton->bones[2];
        const Shown actual = shown(posed);
        EXPECT_NEAR(actual.rotation, c.expected.rotation, 1e-3f);
        EXPECT_NEAR(actual.axisAngle, c.expected.axisAngle, 1e-3f);
        EXPECT_NEAR(actual.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(actual.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(actual.scaleX, c.expected.scaleX, 1e-4f);
        EXPECT_NEAR(actual.scaleY, c.expected.scaleY, 1e-4f);
        // World variants change the matrix behind the applied pose's back; local ones pose through it.
        EXPECT_EQ(posed->appliedValid, c.local ? 1 : 0);
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }
}

TEST(SinewTransformConstraint, LocalVariantsReadPosesAWorldConstraintChanged)
{
    // "first" moves the bone in world space; "second", local and absolute with no offsets and only a rotate mix,
    // must then read the sheared bone's pose back from its world transform and leave it as it is.
    RigBuilder rig;
    rig.bone("root", nullptr, 0, 0, 0);
    snBoneData* target = rig.bone("target", "root", 10, 20, 30);
    target->shearY = 25;
    target->scaleY = 0.5f;
    rig.bone("bone", "root", -5, 4, 0);
    rig.transform("first", 0, {"bone"}, "target");
    snTransformConstraintData* second = rig.transform("second", 1, {"bone"}, "target");
    second->local = 1;
    second->translateMix = second->scaleMix = second->shearMix = 0;
    snSkeletonData* data = rig.build();
    snSkeleton* skeleton = snSkeleton_create(data);
    snSkeleton_updateWorldTransform(skeleton);
    const snBone* bone = skeleton->bones[2];
    const snBone* targetBone = skeleton->bones[1];
    // After the world constraint the bone shows the target's pose exactly; the local one keeps it.
    EXPECT_NEAR(bone->a, targetBone->a, 1e-4f);
    EXPECT_NEAR(bone->b, targetBone->b, 1e-4f);
    EXPECT_NEAR(bone->c, targetBone->c, 1e-4f);
    EXPECT_NEAR(bone->d, targetBone->d, 1e-4f);
    EXPECT_NEAR(bone->worldX, targetBone->worldX, 1e-4f);
    EXPECT_NEAR(bone->worldY, targetBone->worldY, 1e-4f);
    EXPECT_NEAR(bone->ashearY, 25, 1e-3f);
    EXPECT_NEAR(bone->ascaleY, 0.5f, 1e-4f);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

} // namespace
