/*
 * Builds small skeletons in code, poses them and compares the resulting bone matrices, update
 * order, setup pose and attachments with expected values. A rig builder makes the shared skeleton
 * data, a skeleton is created from it, and a world transform update walks the skeleton's update
 * cache to fill in each bone's matrix. The tests then read bones, slots and constraints directly
 * by index, so the order in which a rig adds them matters. A skeleton points into its data, so it
 * is disposed of before the data.
 */
#include "gx/sinew/skeleton.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/ik_constraint.h"
#include "gx/sinew/ik_constraint_data.h"
#include "gx/sinew/path_constraint.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/skin.h"
#include "gx/sinew/slot.h"
#include "gx/sinew/slot_data.h"
#include "gx/sinew/transform_constraint.h"
#include "gx/sinew/transform_constraint_data.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gx::test::RigBuilder;

// The expected matrices are written to five decimals, so rounding them costs at most 5e-6. The
// rest of this margin is for float error in the sines and products.
constexpr float kTolerance = 1e-4f;

// The first row (a, b) gives world x and the second (c, d) world y. Read by columns, (a, c) is
// where the bone's x axis points and (b, d) its y axis, both with scale included.
struct Matrix {
    float a, b, c, d, worldX, worldY;
};

// Returns a copy, so a pose can be kept and compared after the same bone has been updated again.
Matrix matrixOf(const snBone* bone)
{
    return {bone->a, bone->b, bone->c, bone->d, bone->worldX, bone->worldY};
}

// Failures are reported at these lines, not at the caller, so callers in loops set a SCOPED_TRACE
// to tell which case or bone was meant.
void expectMatrix(const Matrix& actual, const Matrix& expected)
{
    EXPECT_NEAR(actual.a, expected.a, kTolerance);
    EXPECT_NEAR(actual.b, expected.b, kTolerance);
    EXPECT_NEAR(actual.c, expected.c, kTolerance);
    EXPECT_NEAR(actual.d, expected.d, kTolerance);
    EXPECT_NEAR(actual.worldX, expected.worldX, kTolerance);
    EXPECT_NEAR(actual.worldY, expected.worldY, kTolerance);
}

// Angles are in degrees. The tests fill this by position, so the order of the fields must not
// change.
struct BonePose {
    float x, y, rotation, scaleX, scaleY, shearX, shearY;
};

/** root → mid (in the given mode) → tip (normal, 10 along mid). */
snSkeletonData* buildChain(const BonePose& root, const BonePose& mid, snTransformMode midMode)
{
    RigBuilder rig;
    const BonePose* poses[] = {&root, &mid};
    // A braced list is evaluated from left to right, so a parent is added before the bone that
    // names it. This also fixes the indexes the tests use: 0 root, 1 mid, 2 tip.
    snBoneData* bones[] = {rig.bone("root", nullptr, 0, 0, 0), rig.bone("mid", "root", 0, 0, 0),
                           rig.bone("tip", "mid", 10.0f, 0.0f, 0.0f)};
    // Two passes for three bones: the tip keeps the plain values it was built with, so its matrix
    // depends on mid's alone.
    for (int i = 0; i < 2; ++i) {
        bones[i]->x = poses[i]->x;
        bones[i]->y = poses[i]->y;
        bones[i]->rotation = poses[i]->rotation;
        bones[i]->scaleX = poses[i]->scaleX;
        bones[i]->scaleY = poses[i]->scaleY;
        bones[i]->shearX = poses[i]->shearX;
        bones[i]->shearY = poses[i]->shearY;
    }
    bones[1]->transformMode = midMode;
    return rig.build();
}

TEST(SinewSkeleton, WorldTransformsFollowEachTransformMode)
{
    // The root turns 90 degrees and scales x by 2 (or -2, a reflection; or 0, a collapsed first column); mid sits 5
    // along it. The plain rows were worked out by hand, the sheared ones from the formulas apart from this code.
    const BonePose turned{5, 0, 90, 1, 1, 0, 0};
    // Turned by 90 degrees, a matrix has at least two zero entries, which can hide a wrong term.
    // This pose has uneven scales and both shears, so no entry vanishes. Its x axis points to 30 +
    // 10 = 40 degrees with length 1.5: a = 1.5 * cos 40 = 1.14907 and c = 1.5 * sin 40 = 0.96418,
    // as in the only-translation row.
    const BonePose sheared{5, 0, 30, 1.5f, 0.5f, 10, 20};
    struct Case {
        const char* what;
        float rootScaleX;
        BonePose mid;
        snTransformMode mode;
        Matrix expected;
    };
    // The position passes through the parent's full matrix whatever the mode; modes change only a,
    // b, c and d. The root stands at (10, 20) with its x axis turned upwards, so mid's 5 gives y =
    // 20 + 5 * 2 = 30, or 20 - 10 = 10 for a scale of -2, or 20 for a scale of 0.
    const Case cases[] = {
        {"normal", 2, turned, SN_TRANSFORMMODE_NORMAL, {-1, 0, 0, -2, 10, 30}},
        {"only translation", 2, turned, SN_TRANSFORMMODE_ONLYTRANSLATION, {0, -1, 1, 0, 10, 30}},
        {"no rotation or reflection", 2, turned, SN_TRANSFORMMODE_NOROTATIONORREFLECTION, {0, -1, 2, 0, 10, 30}},
        {"no scale", 2, turned, SN_TRANSFORMMODE_NOSCALE, {-1, 0, 0, -1, 10, 30}},
        {"no scale or reflection", 2, turned, SN_TRANSFORMMODE_NOSCALEORREFLECTION, {-1, 0, 0, -1, 10, 30}},
        {"normal under a reflection", -2, turned, SN_TRANSFORMMODE_NORMAL, {-1, 0, 0, 2, 10, 10}},
        {"no scale keeps a parent's reflection", -2, turned, SN_TRANSFORMMODE_NOSCALE, {-1, 0, 0, 1, 10, 10}},
        {"no scale or reflection drops it", -2, turned, SN_TRANSFORMMODE_NOSCALEORREFLECTION,
         {-1, 0, 0, -1, 10, 10}},
        {"no rotation under a collapsed first column takes the second", 0, turned,
         SN_TRANSFORMMODE_NOROTATIONORREFLECTION, {0, -1, 0, 0, 10, 20}},
        {"normal, sheared", 2, sheared, SN_TRANSFORMMODE_NORMAL, {-0.96418f, -0.32139f, 2.29813f, -0.76604f, 10, 30}},
        {"only translation, sheared", 2, sheared, SN_TRANSFORMMODE_ONLYTRANSLATION,
         {1.14907f, -0.38302f, 0.96418f, 0.32139f, 10, 30}},
        {"no rotation or reflection, sheared", 2, sheared, SN_TRANSFORMMODE_NOROTATIONORREFLECTION,
         {1.14907f, -0.38302f, 1.92836f, 0.64279f, 10, 30}},
        {"no scale, sheared", 2, sheared, SN_TRANSFORMMODE_NOSCALE,
         {-0.65996f, -0.40398f, 1.34702f, -0.29461f, 10, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The root itself is always in normal mode; the mode under test belongs to mid, so the
        // case shows what mid takes over from its parent.
        snSkeletonData* data = buildChain({10, 20, 90, c.rootScaleX, 1, 0, 0}, c.mid, c.mode);
        snSkeleton* skeleton = snSkeleton_create(data);
        snSkeleton_updateWorldTransform(skeleton);
        const Matrix mid = matrixOf(skeleton->bones[1]);
        expectMatrix(mid, c.expected);
        // The tip (normal mode, no rotation of its own) carries mid's matrix 10 further along mid's x axis.
        expectMatrix(matrixOf(skeleton->bones[2]),
                     {mid.a, mid.b, mid.c, mid.d, mid.a * 10 + mid.worldX, mid.c * 10 + mid.worldY});
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }
}

TEST(SinewSkeleton, FlipsMirrorEveryTransformModeOnce)
{
    // A normal bone inherits the mirror through its parent's matrix; only-translation and no-rotation bones drop
    // that matrix and flip themselves; the no-scale modes rebuild their reflection. Each must mirror exactly once.
    const snTransformMode modes[] = {SN_TRANSFORMMODE_NORMAL, SN_TRANSFORMMODE_ONLYTRANSLATION,
                                     SN_TRANSFORMMODE_NOROTATIONORREFLECTION, SN_TRANSFORMMODE_NOSCALE,
                                     SN_TRANSFORMMODE_NOSCALEORREFLECTION};
    // Each pair of mode and flip gets a fresh skeleton, so a flip left set can't reach the next
    // case.
    for (snTransformMode mode : modes) {
        for (bool flipX : {true, false}) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << (flipX ? ", flipX" : ", flipY"));
            snSkeletonData* data = buildChain({10, 20, 90, 2, 1, 0, 0}, {5, 0, 30, 1.5f, 0.5f, 10, 20}, mode);
            snSkeleton* skeleton = snSkeleton_create(data);
            // An offset away from zero separates a mirror about the skeleton's position from one
            // about the world's origin. The root lies at x 100 + 10 = 110, and flipped at 2 * 100
            // - 110 = 90.
            skeleton->x = 100;
            skeleton->y = -50;
            snSkeleton_updateWorldTransform(skeleton);
            // Copies of all three matrices, taken before the flip, because the second update
            // overwrites the bones in place.
            std::vector<Matrix> plain;
            for (int i = 0; i < skeleton->bonesCount; ++i)
                plain.push_back(matrixOf(skeleton->bones[i]));

            (flipX ? skeleton->flipX : skeleton->flipY) = 1;
            snSkeleton_updateWorldTransform(skeleton);
            for (int i = 0; i < skeleton->bonesCount; ++i) {
                SCOPED_TRACE(skeleton->bones[i]->data->name);
                Matrix mirrored = plain[i];
                // A horizontal mirror negates the world x row and leaves the y row alone; a
                // vertical one does the opposite. A bone mirrored twice would come out like the
                // plain one and fail, just as one not mirrored at all.
                if (flipX) {
                    mirrored.a = -mirrored.a;
                    mirrored.b = -mirrored.b;
                    mirrored.worldX = 2 * skeleton->x - mirrored.worldX;
                } else {
                    mirrored.c = -mirrored.c;
                    mirrored.d = -mirrored.d;
                    mirrored.worldY = 2 * skeleton->y - mirrored.worldY;
                }
                expectMatrix(matrixOf(skeleton->bones[i]), mirrored);
            }
            snSkeleton_dispose(skeleton);
            snSkeletonData_dispose(data);
        }
    }
}

TEST(SinewSkeleton, AppliedTransformGivesTheWorldTransformBack)
{
    // The applied pose recovered from a world transform must pose the bone the same way again: sheared and
    // reflected bones included, and a root under the skeleton's offset and flips. With shearX 0 it is the local pose.
    struct Case {
        const char* what;
        BonePose pose; // of the root and of its child alike
        bool flipX, flipY;
    };
    const Case cases[] = {
        {"plain", {7, -3, 25, 1.5f, 0.75f, 0, 0}, false, false},
        {"sheared", {7, -3, 25, 1.5f, 0.75f, 0, 20}, false, false},
        {"reflected", {7, -3, 25, 1.5f, -0.75f, 0, 0}, false, false},
        {"reflected and sheared", {7, -3, -40, 0.5f, -2, 0, -30}, false, false},
        {"flipped", {7, -3, 25, 1.5f, 0.75f, 0, 15}, true, false},
        {"flipped twice", {7, -3, 25, 1.5f, 0.75f, 0, 15}, true, true},
        {"sheared in x (folded into the rotation)", {7, -3, 25, 1.5f, 0.75f, 10, 20}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RigBuilder rig;
        snBoneData* bones[] = {rig.bone("root", nullptr, 0, 0, 0), rig.bone("child", "root", 0, 0, 0)};
        for (snBoneData* bone : bones) {
            bone->x = c.pose.x;
            bone->y = c.pose.y;
            bone->rotation = c.pose.rotation;
            bone->scaleX = c.pose.scaleX;
            bone->scaleY = c.pose.scaleY;
            bone->shearX = c.pose.shearX;
            bone->shearY = c.pose.shearY;
        }
        snSkeletonData* data = rig.build();
        snSkeleton* skeleton = snSkeleton_create(data);
        // The offset is part of the root's world position but not of its local pose. Unflipped,
        // the root's world x is 30 + 7 = 37, and the recovered ax must be 7 again.
        skeleton->x = 30;
        skeleton->y = -12;
        skeleton->flipX = c.flipX;
        skeleton->flipY = c.flipY;
        snSkeleton_updateWorldTransform(skeleton);
        // The root is handled before its child. The child's applied pose is worked out against the
        // parent's matrix, which the pass before has just rebuilt.
        for (int i = 0; i < skeleton->bonesCount; ++i) {
            snBone* bone = skeleton->bones[i];
            SCOPED_TRACE(bone->data->name);
            const Matrix world = matrixOf(bone);
            // Marks the applied values as out of date, as when something has written the world
            // matrix directly. The call below must derive them from that matrix and set the flag
            // again.
            bone->appliedValid = 0;
            snBone_updateAppliedTransform(bone);
            EXPECT_EQ(bone->appliedValid, 1);
            EXPECT_EQ(bone->ashearX, 0.0f);
            // Two axes don't tell how an angle was split between rotation and shearX, so the
            // recovered shearX is always 0. In the last case the x axis points to 25 + 10 = 35
            // degrees and the y axis to 25 + 90 + 20 = 135, which comes back as rotation 35 and
            // shearY 10. The values differ from the local pose, yet the matrix is the same.
            if (c.pose.shearX == 0) {
                EXPECT_NEAR(bone->ax, bone->x, 1e-3f);
                EXPECT_NEAR(bone->ay, bone->y, 1e-3f);
                EXPECT_NEAR(bone->arotation, bone->rotation, 1e-3f);
                EXPECT_NEAR(bone->ascaleX, bone->scaleX, 1e-4f);
                EXPECT_NEAR(bone->ascaleY, bone->scaleY, 1e-4f);
                EXPECT_NEAR(bone->ashearY, bone->shearY, 1e-3f);
            }
            // The actual round trip: the recovered values alone must lead back to the matrix saved
            // above, also where they differ from the local pose.
            snBone_updateWorldTransformWith(bone, bone->ax, bone->ay, bone->arotation, bone->ascaleX, bone->ascaleY,
                                            bone->ashearX, bone->ashearY);
            expectMatrix(matrixOf(bone), world);
        }
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }

    // The world-space queries of a bone.
    RigBuilder rig;
    snBoneData* root = rig.bone("root", nullptr, 7, -3, 25);
    root->scaleX = 1.5f;
    root->scaleY = 0.75f;
    snSkeletonData* data = rig.build();
    snSkeleton* skeleton = snSkeleton_create(data);
    skeleton->x = 30;
    snSkeleton_updateWorldTransform(skeleton);
    const snBone* rootBone = skeleton->bones[0];
    EXPECT_NEAR(snBone_getWorldRotationX(rootBone), 25, 1e-3f);
    // Without shear the y axis stands 90 degrees ahead of the x axis: 25 + 90 = 115.
    EXPECT_NEAR(snBone_getWorldRotationY(rootBone), 115, 1e-3f);
    EXPECT_NEAR(snBone_getWorldScaleX(rootBone), 1.5f, 1e-5f);
    EXPECT_NEAR(snBone_getWorldScaleY(rootBone), 0.75f, 1e-5f);
    float worldX = 0, worldY = 0;
    // The bone's own origin maps to its world position: 30 + 7 = 37 in x, and -3 in y since only
    // the skeleton's x was set.
    snBone_localToWorld(rootBone, 0, 0, &worldX, &worldY);
    EXPECT_NEAR(worldX, 37, 1e-4f);
    EXPECT_NEAR(worldY, -3, 1e-4f);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

/** The names of the cache entries: bone names, and constraint names in brackets. */
std::vector<std::string> cacheNames(const snSkeleton* skeleton)
{
    std::vector<std::string> names;
    for (int i = 0; i < skeleton->updateCacheCount; ++i) {
        // The object pointer is untyped and only the kind tells what it points to, so each cast
        // must match its case. The entries are read in the order in which an update works through
        // them.
        const snUpdate& update = skeleton->updateCache[i];
        switch (update.kind) {
        case SN_UPDATE_BONE:
            names.push_back(static_cast<const snBone*>(update.object)->data->name);
            break;
        case SN_UPDATE_IK_CONSTRAINT:
            names.push_back(std::string("[") + static_cast<const snIkConstraint*>(update.object)->data->name + "]");
            break;
        case SN_UPDATE_TRANSFORM_CONSTRAINT:
            names.push_back(std::string("[") +
                            static_cast<const snTransformConstraint*>(update.object)->data->name + "]");
            break;
        case SN_UPDATE_PATH_CONSTRAINT:
            names.push_back(std::string("[") + static_cast<const snPathConstraint*>(update.object)->data->name + "]");
            break;
        }
    }
    return names;
}

TEST(SinewSkeleton, UpdateCachePlacesOneConstraintPerOrderValue)
{
    RigBuilder rig;
    rig.bone("root", nullptr, 0, 0, 0);
    rig.bone("a", "root", 0, 0, 0);
    rig.bone("b", "root", 0, 0, 0);
    rig.bone("target", "root", 0, 0, 0);
    // A path constraint aims at a slot, not a bone. The slot shows no attachment, and path-2 still
    // gets its place in the cache.
    rig.slot("rail", "root", nullptr);
    // There are seven constraints, so order values 0 to 6 are looked up, and the first match ends
    // the search for a value. Value 0 finds ik-0, which shuts out ik-0-again and transform-0.
    // Value 1 finds transform-1 before path-1, and value 2 finds path-2.
    rig.ik("ik-0", 0, {"a"}, "target");
    rig.ik("ik-0-again", 0, {"b"}, "target");
    rig.ik("ik-9", 9, {"b"}, "target"); // not below the constraint count: never placed
    rig.transform("transform-0", 0, {"b"}, "target");
    rig.transform("transform-1", 1, {"b"}, "target");
    rig.path("path-1", 1, {"a"}, "rail");
    rig.path("path-2", 2, {"b"}, "rail");
    snSkeletonData* data = rig.build();
    snSkeleton* skeleton = snSkeleton_create(data);
    // IK before transform before path, each list in data order; one constraint per order value.
    const std::vector<std::string> expected = {"root", "target", "a", "[ik-0]", "b", "[transform-1]", "[path-2]"};
    EXPECT_EQ(cacheNames(skeleton), expected);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);

    // A skeleton without bones has an empty cache and nothing to update.
    RigBuilder emptyRig;
    data = emptyRig.build();
    skeleton = snSkeleton_create(data);
    EXPECT_EQ(skeleton->root, nullptr);
    EXPECT_EQ(skeleton->updateCacheCount, 0);
    // The root is null here, so the update must finish without reading it.
    snSkeleton_updateWorldTransform(skeleton);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

TEST(SinewSkeleton, UpdateCacheSortsConstrainedBonesAroundTheirConstraints)
{
    snSkeletonData* data = gx::test::buildRigConstraints();
    snSkeleton* skeleton = snSkeleton_create(data);
    // A bone appears once, at the first place where something needs it: aim is sorted for the
    // first constraint and not repeated for the path that names it later. A parent comes before
    // its children.
    const std::vector<std::string> expected = {
        // look (order 0): target, the constrained bone, then the constraint
        "root", "aim", "torso", "chest", "[look]",
        // leg: the child is computed by the constraint only, so it is reset from its local pose each pass
        "foot-target", "hip", "[leg]",
        // world and world-relative: target first, the bone, the constraint
        "follow-world", "[world]", "follow-relative", "[world-relative]",
        // local variants target chest, sorted already
        "follow-local", "[local]", "follow-local-relative", "[local-relative]",
        // the weighted path names root and aim; then the constrained chain
        "tail", "tail-tip", "[tail]"};
    EXPECT_EQ(cacheNames(skeleton), expected);
    // Fatal on a mismatch, because the next line reads entry 0.
    ASSERT_EQ(skeleton->updateCacheResetCount, 1);
    EXPECT_STREQ(skeleton->updateCacheReset[0]->data->name, "knee");
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

TEST(SinewSkeleton, SetupPoseRestoresBonesSlotsConstraintsAndDrawOrder)
{
    snSkeletonData* data = gx::test::buildRigConstraints();
    // The data is changed before the skeleton is created, so the new slot starts with these colors
    // and the later reset has values to return to that differ from plain white.
    snSlotData* body = data->slots[0];
    body->darkColor = snColor_create();
    snColor_setFromFloats(body->darkColor, 0.1f, 0.2f, 0.3f, 1.0f);
    snColor_setFromFloats(&body->color, 1.0f, 0.5f, 0.25f, 1.0f);
    snSkeleton* skeleton = snSkeleton_create(data);
    snSlot* slot = skeleton->slots[0];
    ASSERT_NE(slot->darkColor, nullptr);
    // Exact comparison is fine: the value is only copied, never calculated with.
    EXPECT_EQ(slot->darkColor->b, 0.3f);
    EXPECT_EQ(slot->color.g, 0.5f);
    ASSERT_NE(slot->attachment, nullptr);
    EXPECT_STREQ(slot->attachment->name, "body");

    // Each value below is set to something other than its setup value, so a field that the reset
    // leaves out can't pass by chance.
    snBone* hip = skeleton->bones[1];
    hip->x = 99;
    hip->rotation = 1;
    hip->scaleY = 3;
    hip->shearX = 4;
    skeleton->ikConstraints[1]->mix = 0.25f;
    skeleton->ikConstraints[1]->bendDirection = -1;
    skeleton->transformConstraints[0]->shearMix = 0.5f;
    skeleton->pathConstraints[0]->position = 7;
    skeleton->pathConstraints[0]->translateMix = 0;
    slot->color.r = 0;
    // The slot has a dark color of its own. If it shared the one in the data, this write would
    // change the setup value too, and the reset could not bring back 0.1.
    slot->darkColor->r = 1;
    // With the slot emptied, the reset has to find the attachment again by the name in the slot's
    // data.
    snSlot_setAttachment(slot, nullptr);
    // Only the draw order is swapped; the slots array keeps its order and serves as the reference
    // at the end.
    std::swap(skeleton->drawOrder[0], skeleton->drawOrder[1]);

    snSkeleton_setToSetupPose(skeleton);
    EXPECT_EQ(hip->x, 0);
    EXPECT_EQ(hip->rotation, -90);
    EXPECT_EQ(hip->scaleY, 1);
    EXPECT_EQ(hip->shearX, 0);
    EXPECT_EQ(skeleton->ikConstraints[1]->mix, 1.0f);
    EXPECT_EQ(skeleton->ikConstraints[1]->bendDirection, 1);
    EXPECT_EQ(skeleton->transformConstraints[0]->shearMix, 1.0f);
    EXPECT_EQ(skeleton->pathConstraints[0]->position, 0.0f);
    EXPECT_EQ(skeleton->pathConstraints[0]->translateMix, 1.0f);
    EXPECT_EQ(slot->color.r, 1.0f);
    EXPECT_EQ(slot->darkColor->r, 0.1f);
    ASSERT_NE(slot->attachment, nullptr);
    EXPECT_STREQ(slot->attachment->name, "body");
    EXPECT_EQ(skeleton->drawOrder[0], skeleton->slots[0]);
    EXPECT_EQ(skeleton->drawOrder[1], skeleton->slots[1]);
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

TEST(SinewSkeleton, SlotsAndSkinsChangeOnlyWhenAsked)
{
    snSkeletonData* data = gx::test::buildRigBasic();
    // An attachment filed under slot index -1 is never found for a slot.
    snSkin_addAttachment(data->defaultSkin, -1, "body", gx::test::createAttachmentOfType("body", SN_ATTACHMENT_REGION));
    snSkeleton* skeleton = snSkeleton_create(data);
    // The entry does exist in the default skin, so the null comes from the negative index being
    // refused and not from a failed search.
    EXPECT_EQ(snSkeleton_getAttachmentForSlotIndex(skeleton, -1, "body"), nullptr);
    EXPECT_EQ(snSkeleton_getAttachmentForSlotIndex(skeleton, 0, "body"), skeleton->slots[0]->attachment);
    EXPECT_EQ(snSkeleton_getAttachmentForSlotIndex(skeleton, 0, nullptr), nullptr);

    // Setting what a slot already shows keeps its deform and time; a change drops the deform and stamps the time.
    snSlot* arm = skeleton->slots[1];
    snAttachment* defaultArm = arm->attachment;
    // The count alone stands for a deform here, since clearing a deform shows as a count of 0.
    arm->attachmentVerticesCount = 4;
    // Moves the skeleton's clock from 0 to 0.5, so a newly stamped attachment time can be told
    // from the old one.
    snSkeleton_update(skeleton, 0.5f);
    snSlot_setAttachment(arm, defaultArm);
    EXPECT_EQ(arm->attachmentVerticesCount, 4);
    EXPECT_EQ(arm->attachmentTime, 0.0f);
    snSlot_setAttachment(arm, nullptr);
    EXPECT_EQ(arm->attachmentVerticesCount, 0);
    EXPECT_EQ(arm->attachmentTime, 0.5f);
    // Puts the default arm back, so the skin change below has to replace it.
    snSlot_setAttachment(arm, defaultArm);

    // No skin before: slots take the new skin's attachments for their setup names.
    snSkin* alt = snSkeletonData_findSkin(data, "alt");
    snSkeleton_setSkin(skeleton, alt);
    EXPECT_EQ(arm->attachment, snSkin_getAttachment(alt, 1, "arm"));
    EXPECT_NE(skeleton->slots[0]->attachment, nullptr) << "alt has no body: the default one stays";

    // A null name clears the skin and leaves every attachment; an unknown name changes nothing.
    EXPECT_EQ(snSkeleton_setSkinByName(skeleton, nullptr), 1);
    EXPECT_EQ(skeleton->skin, nullptr);
    EXPECT_EQ(arm->attachment, snSkin_getAttachment(alt, 1, "arm"));
    EXPECT_EQ(snSkeleton_setSkinByName(skeleton, "alt"), 1);
    // The skin is looked up before anything is changed, so a failed call leaves alt in place.
    EXPECT_EQ(snSkeleton_setSkinByName(skeleton, "absent"), 0);
    EXPECT_EQ(skeleton->skin, alt);

    // The current skin comes before the default skin.
    EXPECT_EQ(snSkeleton_getAttachmentForSlotIndex(skeleton, 2, "hand"), snSkin_getAttachment(alt, 2, "hand"));
    snSkeleton_dispose(skeleton);
    snSkeletonData_dispose(data);
}

} // namespace
