/*
 * Poses small skeletons whose bones follow a path and compares the resulting world transforms with
 * values worked out by hand. A test picks a path shape and the constraint's settings; PathRig
 * turns them into skeleton data, creates a skeleton from it and updates it once, and the test then
 * reads the chain's bones. One test checks placement, turn and stretch under different position,
 * spacing and rotate modes, the other that the bones keep their own pose when there is nothing to
 * follow.
 */
#include "gx/sinew/path_constraint.h"

#include "gx/sinew/bone.h"
#include "gx/sinew/bone_data.h"
#include "gx/sinew/path_attachment.h"
#include "gx/sinew/path_constraint_data.h"
#include "gx/sinew/skeleton.h"
#include "gx/sinew/skeleton_data.h"
#include "gx/sinew/slot.h"
#include "tests/support/sinew_rigs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using gx::test::copyToHooks;
using gx::test::RigBuilder;

constexpr float kThird = 100.0f / 3.0f;

/** A path's points as its vertices hold them (incoming control, point, outgoing control), with its lengths. */
struct PathShape {
    std::vector<float> vertices;
    // Running totals at the end of each curve, as in 100 and 200 for the closed line. An open path
    // has one curve fewer than points, and the open shapes below fill the spare last entry with 0.
    std::vector<float> lengths;
    bool closed;
};

// Control points a third of the way along make each curve a straight line run at constant speed, so a position p
// lies p along it. Open: from (0, 0) to (100, 0). Closed: there and back again, 200 long.
const PathShape kOpenLine = {{-kThird, 0, 0, 0, kThird, 0, 2 * kThird, 0, 100, 0, 100 + kThird, 0}, {100, 0}, false};
// The way back leaves (100, 0) by the last control and arrives through the first point's incoming
// control, so that one is +kThird here, not -kThird as on the open line.
const PathShape kClosedLine = {{kThird, 0, 0, 0, kThird, 0, 2 * kThird, 0, 100, 0, 2 * kThird, 0}, {100, 200}, true};
// A symmetric arch 200 long from (0, 0) up to (50, 75) at its middle, level there, and down to (100, 0).
const PathShape kArch = {{0, -100, 0, 0, 0, 100, 100, 100, 100, 0, 100, -100}, {200, 0}, false};

struct PathSetup {
    snPositionMode positionMode = SN_POSITION_MODE_FIXED;
    snSpacingMode spacingMode = SN_SPACING_MODE_FIXED;
    snRotateMode rotateMode = SN_ROTATE_MODE_TANGENT;
    float position = 0;
    float spacing = 0;
    // One entry per chain bone, so its size also sets how many bones the rig builds.
    std::vector<float> boneLengths = {10};
    float railRotation = 0; // the path's bone, at (5, 7)
};

/** A skeleton whose chain b0, b1, … (at the origin, unturned) follows a path on the slot of a bone "rail". */
struct PathRig {
    snSkeletonData* data = nullptr;
    snSkeleton* skeleton = nullptr;
    snPathAttachment* path = nullptr;

    PathRig(const PathShape& shape, bool constantSpeed, const PathSetup& setup)
    {
        RigBuilder rig;
        rig.bone("root", nullptr, 0, 0, 0);
        rig.bone("rail", "root", 5, 7, setup.railRotation);
        std::vector<std::string> names;
        for (size_t i = 0; i < setup.boneLengths.size(); ++i)
            names.push_back("b" + std::to_string(i));
        for (size_t i = 0; i < names.size(); ++i)
            rig.bone(names[i].c_str(), "root", 0, 0, 0, setup.boneLengths[i]);
        rig.slot("path", "rail", "path");
        snSkin* skin = rig.skin("default");
        path = reinterpret_cast<snPathAttachment*>(rig.attach(skin, "path", "path", SN_ATTACHMENT_PATH));
        // The shapes are constants that several rigs use, so the attachment gets its own copies of
        // both arrays.
        path->super.vertices = copyToHooks(shape.vertices.data(), shape.vertices.size());
        path->super.verticesCount = static_cast<int>(shape.vertices.size());
        path->super.worldVerticesLength = static_cast<int>(shape.vertices.size());
        path->lengths = copyToHooks(shape.lengths.data(), shape.lengths.size());
        path->lengthsLength = static_cast<int>(shape.lengths.size());
        path->closed = shape.closed;
        path->constantSpeed = constantSpeed;
        // The chain is as long as the case needs: its bones are filled in once the data holds them.
        snPathConstraintData* constraint = rig.path("follow", 0, {}, "path");
        _snFree(constraint->bones);
        // Allocated through the same hooks as the array it replaces. The entries stay null until
        // build() has produced the bone data they point to.
        constraint->bones = static_cast<snBoneData**>(_snCalloc(names.size(), sizeof(snBoneData*), __FILE__, __LINE__));
        constraint->bonesCount = static_cast<int>(names.size());
        data = rig.build();
        // Bones 0 and 1 are root and rail, so the chain starts at index 2.
        for (size_t i = 0; i < names.size(); ++i)
            constraint->bones[i] = data->bones[2 + i];
        constraint->positionMode = setup.positionMode;
        constraint->spacingMode = setup.spacingMode;
        constraint->rotateMode = setup.rotateMode;
        constraint->position = setup.position;
        constraint->spacing = setup.spacing;
        // The settings above go into the data before the skeleton is created from it; the single
        // update then runs the constraint, so a new rig can be read at once.
        skeleton = snSkeleton_create(data);
        snSkeleton_updateWorldTransform(skeleton);
    }
    ~PathRig()
    {
        // The skeleton goes first, since it was created from the data.
        snSkeleton_dispose(skeleton);
        snSkeletonData_dispose(data);
    }
    PathRig(const PathRig&) = delete;
    PathRig& operator=(const PathRig&) = delete;

    const snBone* bone(int i) const { return skeleton->bones[2 + i]; }
};

struct Placed {
    float x, y, rotation, scaleX;
};

// Rail sits at (5, 7), so on the unturned straight line a position p lands at (5 + p, 7).
TEST(SinewPathConstraint, BonesLandWhereThePathPutsThem)
{
    struct Case {
        const char* what;
        const PathShape& shape;
        PathSetup setup;
        std::vector<Placed> bones;
    };
    const auto fixed = [](float position, float spacing, int bones) {
        PathSetup setup;
        setup.position = position;
        setup.spacing = spacing;
        setup.boneLengths.assign(static_cast<size_t>(bones), 10.0f);
        return setup;
    };
    PathSetup half = fixed(0.5f, 20, 2);
    half.positionMode = SN_POSITION_MODE_PERCENT;
    // On 100 units, 0.1 and 0.25 become a start of 10 and steps of 25: positions 10, 35 and 60, so
    // x = 15, 40 and 65.
    PathSetup percentSpacing = fixed(0.1f, 0.25f, 3);
    percentSpacing.positionMode = SN_POSITION_MODE_PERCENT;
    percentSpacing.spacingMode = SN_SPACING_MODE_PERCENT;
    // Half of 200 is the arch's top at (50, 75), which rail's offset moves to (55, 82).
    PathSetup archMiddle = fixed(0.5f, 0, 1);
    archMiddle.positionMode = SN_POSITION_MODE_PERCENT;
    // Along a path turned upward, chain scale stretches bones to their spaces; the bone without length takes no
    // space and turns to the path's direction where it ends (not to the direction of a zero step, which is 0).
    PathSetup chainScale = fixed(10, 30, 3);
    // Rail's quarter turn sends the line up from (5, 7). The first bone starts at 7 + 10 = 17 and
    // stretches 30 / 20 = 1.5 to reach 47; the second has no length and stays there, so the third
    // starts at 47 too.
    chainScale.rotateMode = SN_ROTATE_MODE_CHAIN_SCALE;
    chainScale.boneLengths = {20, 0, 20};
    chainScale.railRotation = 90;
    // The first step is 20 + 2 = 22, from x = 10 to 32. A bone without length gets no step at all,
    // not even the spacing of 2, so the third bone also lands on 32.
    PathSetup lengthSpacing = fixed(5, 2, 3);
    lengthSpacing.spacingMode = SN_SPACING_MODE_LENGTH;
    lengthSpacing.boneLengths = {20, 0, 30};

    // In the closed case -50 wraps to 150 of 200, which is 50 along the way back: x = 55, heading
    // 180. The next bones are at -50 + 60 = 10 and at 70, on the way out. The open line does not
    // wrap but runs on straight, so -10 gives x = -5 and 110 gives 115.
    const Case cases[] = {
        {"percent position 0.5 puts the first bone half way", kOpenLine, half, {{55, 7, 0, 1}, {75, 7, 0, 1}}},
        {"percent spacing", kOpenLine, percentSpacing, {{15, 7, 0, 1}, {40, 7, 0, 1}, {65, 7, 0, 1}}},
        {"before the start, along the first segment", kOpenLine, fixed(-10, 20, 3),
         {{-5, 7, 0, 1}, {15, 7, 0, 1}, {35, 7, 0, 1}}},
        {"past the end, along the last segment", kOpenLine, fixed(90, 20, 3),
         {{95, 7, 0, 1}, {115, 7, 0, 1}, {135, 7, 0, 1}}},
        {"a closed path wraps negative positions from its end", kClosedLine, fixed(-50, 60, 3),
         {{55, 7, 180, 1}, {15, 7, 0, 1}, {75, 7, 0, 1}}},
        {"the middle of a symmetric arch", kArch, archMiddle, {{55, 82, 0, 1}}},
        {"chain scale with a bone without length", kOpenLine, chainScale,
         {{5, 17, 90, 1.5f}, {5, 47, 90, 1}, {5, 47, 90, 1.5f}}},
        {"length spacing: each bone's length plus the spacing", kOpenLine, lengthSpacing,
         {{10, 7, 0, 1}, {32, 7, 0, 1}, {32, 7, 0, 1}}},
    };
    for (const Case& c : cases) {
        // Both settings must give the same result: the lines already run at constant speed, and
        // the arch is read at its middle, where symmetry puts half the length at half the curve.
        for (bool constantSpeed : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (constantSpeed ? ", constant speed" : ""));
            PathRig rig(c.shape, constantSpeed, c.setup);
            for (size_t i = 0; i < c.bones.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "bone " << i);
                const snBone* bone = rig.bone(static_cast<int>(i));
                EXPECT_NEAR(bone->worldX, c.bones[i].x, 2e-3f);
                EXPECT_NEAR(bone->worldY, c.bones[i].y, 2e-3f);
                // The remainder folds the difference into ±180, so -180 matches an expected 180.
                EXPECT_NEAR(std::remainder(snBone_getWorldRotationX(bone) - c.bones[i].rotation, 360.0f), 0, 1e-2f);
                EXPECT_NEAR(snBone_getWorldScaleX(bone), c.bones[i].scaleX, 1e-4f);
                // The constraint wrote the world transform itself, so the applied local values no
                // longer describe it; the next test expects 1 where it left the bone alone.
                EXPECT_EQ(bone->appliedValid, 0);
            }
        }
    }
}

TEST(SinewPathConstraint, DoesNothingWithoutAPathToFollow)
{
    struct Case {
        const char* what;
        PathShape shape;
        bool constantSpeed;
        // Runs on the finished rig; null where the shape alone is enough to stop the constraint.
        void (*change)(PathRig& rig);
    };
    // The closed line has two curves and so needs two lengths; given one, or none for the open
    // line, the constraint must leave the bones as they are.
    const Case cases[] = {
        {"an open path of one point has no curve", {{-1, 0, 0, 0, 1, 0}, {0}, false}, false, nullptr},
        {"the same at constant speed", {{-1, 0, 0, 0, 1, 0}, {0}, false}, true, nullptr},
        {"lengths shorter than the points", {kClosedLine.vertices, {100}, true}, false, nullptr},
        {"no lengths at all", {kOpenLine.vertices, {}, false}, false, nullptr},
        {"both mixes 0", kOpenLine, false,
         [](PathRig& rig) {
             rig.skeleton->pathConstraints[0]->rotateMix = 0;
             rig.skeleton->pathConstraints[0]->translateMix = 0;
         }},
        {"no path attachment shown", kOpenLine, false,
         [](PathRig& rig) { snSlot_setAttachment(rig.skeleton->slots[0], nullptr); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PathSetup setup;
        // Away from 0, so a bone that did follow the open line would show at (35, 7) and not at
        // the origin.
        setup.position = 30;
        PathRig rig(c.shape, c.constantSpeed, setup);
        if (c.change != nullptr) {
            c.change(rig);
            // The rig's first update already moved the bone onto the path, so this one must also
            // bring it back to its local pose.
            snSkeleton_updateWorldTransform(rig.skeleton);
        }
        const snBone* bone = rig.bone(0);
        // Exact comparisons work because the bone's own pose is the origin without a turn.
        EXPECT_EQ(bone->worldX, 0.0f);
        EXPECT_EQ(bone->worldY, 0.0f);
        EXPECT_EQ(bone->a, 1.0f);
        EXPECT_EQ(bone->c, 0.0f);
        EXPECT_EQ(bone->appliedValid, 1);
    }
}

} // namespace
