// Armature data records: defaults, the difference of two poses with its wrap and whole turns, colour channels,
// copies between kinds, replacing registrations, bounds-tested lookups; and the pose math round trips.
#include "gx/studio/armature/armature_records.h"

#include "gx/studio/armature/pose_math.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/math/affine_transform.h"
#include "gx/base/math/mat4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace studio {
namespace {

constexpr float kPiF = 3.14159265f;
constexpr float kTurnF = 6.2831855f;

class ArmatureRecords : public ::testing::Test
{
protected:
    // create() hands records to the autorelease pool, and no frame loop runs here to drain it, so
    // each test frees its own.
    void TearDown() override { gx::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ArmatureRecords, NewRecordsHoldTheirDefaults)
{
    BaseData* base = BaseData::create();
    ASSERT_NE(nullptr, base);
    const gx::Color4B color = base->getColor();
    // The channels are bytes; widened to int, they show up as numbers instead of characters when
    // the check fails.
    EXPECT_EQ((std::vector<int>{255, 255, 255, 255}), (std::vector<int>{color.r, color.g, color.b, color.a}));
    EXPECT_EQ(1.0f, base->scaleX);
    EXPECT_EQ(1.0f, base->scaleY);
    EXPECT_EQ(0.0f, base->x + base->y + base->skewX + base->skewY + base->tweenRotate);
    EXPECT_FALSE(base->useColorInfo);

    FrameData* frame = FrameData::create();
    EXPECT_EQ(1, frame->duration);
    EXPECT_TRUE(frame->isTween);
    EXPECT_EQ(0, frame->displayIndex);
    EXPECT_EQ(1u, frame->blendFunc.src);
    EXPECT_EQ(0x0303u, frame->blendFunc.dst);
    EXPECT_EQ(nullptr, frame->easingParams);

    EXPECT_FLOAT_EQ(0.1f, ArmatureData::create()->dataVersion);
    TextureData* texture = TextureData::create();
    EXPECT_EQ(0.5f, texture->pivotX);
    EXPECT_EQ(0.5f, texture->pivotY);

    // The base record holds 3, a number that none of the three concrete kinds uses.
    EXPECT_EQ(3, DisplayData::create()->displayType);
    EXPECT_EQ(0, SpriteDisplayData::create()->displayType);
    EXPECT_EQ(1, ArmatureDisplayData::create()->displayType);
    EXPECT_EQ(2, ParticleDisplayData::create()->displayType);
    EXPECT_TRUE(MovementData::create()->loop);
}

TEST_F(ArmatureRecords, SubtractGivesTheChangeBetweenTwoRecords)
{
    struct Case
    {
        const char* name;
        float fromSkew, toSkew, toTweenRotate;
        bool limit;
        float expectedSkewX, expectedSkewY;
    };
    // From -3 to 3 the change is 6, more than half a turn, so one turn comes off: 6 - 6.2832 =
    // -0.2832, the short way round. Whole turns from the second record are then added to skewX and
    // taken from skewY. With tweenRotate 1 that gives about 6.0 and -6.5664. Wrapping after this
    // step would remove the turns that were asked for.
    const Case cases[] = {
        {"wrapped by one turn", -3.0f, 3.0f, 0.0f, true, 6.0f - kTurnF, 6.0f - kTurnF},
        {"no wrap without limit", -3.0f, 3.0f, 0.0f, false, 6.0f, 6.0f},
        {"the other way round", 3.0f, -3.0f, 0.0f, true, -6.0f + kTurnF, -6.0f + kTurnF},
        {"within half a turn stays", 0.5f, 2.0f, 0.0f, true, 1.5f, 1.5f},
        {"whole turns come after the wrap", -3.0f, 3.0f, 1.0f, true, 6.0f - kTurnF + 2 * kPiF,
         6.0f - kTurnF - 2 * kPiF},
        {"two turns back", 0.0f, 1.0f, -2.0f, true, 1.0f - 4 * kPiF, 1.0f + 4 * kPiF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseData from;
        BaseData to;
        BaseData result;
        // Both skews start out equal, so any difference between them in the result comes from the
        // whole turns, which enter with opposite signs.
        from.skewX = from.skewY = c.fromSkew;
        to.skewX = to.skewY = c.toSkew;
        to.tweenRotate = c.toTweenRotate;
        from.x = 1.0f;
        to.x = 4.0f;
        to.scaleY = 3.0f;
        // Values other than the defaults, so the checks below can tell a field left alone from one
        // that was reset. Only the second record's tweenRotate adds turns; the 0.25 in the result
        // has no influence.
        result.zOrder = 7;
        result.tweenRotate = 0.25f;
        result.subtract(&from, &to, c.limit);
        EXPECT_NEAR(c.expectedSkewX, result.skewX, 1e-5);
        EXPECT_NEAR(c.expectedSkewY, result.skewY, 1e-5);
        // Each field is the second record minus the first: x is 4 - 1 = 3, scaleX is 1 - 1 = 0 and
        // scaleY is 3 - 1 = 2. A scale of 0 here means no change, not an invisible object.
        EXPECT_EQ(3.0f, result.x);
        EXPECT_EQ(0.0f, result.scaleX);
        EXPECT_EQ(2.0f, result.scaleY);
        EXPECT_EQ(7, result.zOrder) << "depth is not part of the difference";
        EXPECT_EQ(0.25f, result.tweenRotate);
    }
}

TEST_F(ArmatureRecords, SubtractCarriesColourWhenAnyRecordUsesIt)
{
    struct Case
    {
        const char* name;
        bool selfUses, fromUses, toUses;
        bool expectedUse;
        // The channels are ints, so a difference can be negative: g is 255 - 300 = -45. getColor()
        // narrows to bytes, which turns -45 into 256 - 45 = 211, while 245 and 255 pass unchanged.
        std::vector<int> expectedArgb;
        std::vector<int> expectedColorBytes; // r, g, b, a from getColor
    };
    // from: (a 255, r 10, g 300, b 0); to at the defaults (255 each).
    const Case cases[] = {
        {"none uses colour", false, false, false, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"only from", false, true, false, true, {0, 245, -45, 255}, {245, 211, 255, 0}},
        {"only to", false, false, true, true, {0, 245, -45, 255}, {245, 211, 255, 0}},
        {"only the result", true, false, false, true, {0, 245, -45, 255}, {245, 211, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BaseData from;
        BaseData to;
        BaseData result;
        from.r = 10;
        from.g = 300;
        from.b = 0;
        from.useColorInfo = c.fromUses;
        to.useColorInfo = c.toUses;
        result.useColorInfo = c.selfUses;
        result.subtract(&from, &to, true);
        // The flag already set in the result counts as well as those of the two inputs, so a
        // reused result carries colour even if neither input does. When no flag is set the
        // channels become 0, not the default 255.
        EXPECT_EQ(c.expectedUse, result.useColorInfo);
        EXPECT_EQ(c.expectedArgb, (std::vector<int>{result.a, result.r, result.g, result.b}));
        const gx::Color4B bytes = result.getColor();
        EXPECT_EQ(c.expectedColorBytes, (std::vector<int>{bytes.r, bytes.g, bytes.b, bytes.a}));
    }
}

TEST_F(ArmatureRecords, SetColorLeavesTheColourFlag)
{
    BaseData record;
    record.setColor(gx::Color4B(1, 2, 3, 4));
    // Color4B takes red, green, blue, alpha; the vector lists alpha first.
    EXPECT_EQ((std::vector<int>{4, 1, 2, 3}), (std::vector<int>{record.a, record.r, record.g, record.b}));
    // Whoever sets a colour that should take part in tweening has to raise the flag separately.
    EXPECT_FALSE(record.useColorInfo);
    record.r = 256;
    record.a = -1;
    // Only the low eight bits survive and nothing is clamped: 256 becomes 0 and -1 becomes 255.
    EXPECT_EQ(0, record.getColor().r);
    EXPECT_EQ(255, record.getColor().a);
}

TEST_F(ArmatureRecords, FrameCopyOwnsItsEasingParameters)
{
    FrameData source;
    source.easingParamCount = 3;
    // Allocated with new[] and handed to the record, which owns it from here on; the test does not
    // free it.
    source.easingParams = new float[3]{0.1f, 0.2f, 0.3f};
    source.displayIndex = 2;
    source.duration = 9;
    source.tweenEasing = -1;
    source.isTween = false;
    source.blendFunc = gx::BlendFunc(0x0302, 1);
    source.x = 5.0f;
    source.frameIndex = 40;
    source.eventName = "hit";

    FrameData target;
    // These three fields differ from the source or are empty there, so an unwanted copy of any of
    // them would show.
    target.frameIndex = 3;
    target.eventName = "mine";
    target.movementName = "walk";
    target.copy(&source);
    ASSERT_NE(nullptr, target.easingParams);
    EXPECT_NE(source.easingParams, target.easingParams) << "an array of its own";
    EXPECT_EQ(3, target.easingParamCount);
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f}),
              (std::vector<float>(target.easingParams, target.easingParams + 3)));
    // Changed after the copy: if both records shared one array, the target would now read 9 as
    // well.
    source.easingParams[0] = 9.0f;
    EXPECT_EQ(0.1f, target.easingParams[0]);
    EXPECT_EQ(2, target.displayIndex);
    EXPECT_EQ(9, target.duration);
    EXPECT_EQ(-1, target.tweenEasing);
    EXPECT_FALSE(target.isTween);
    EXPECT_EQ(gx::BlendFunc(0x0302, 1), target.blendFunc);
    EXPECT_EQ(5.0f, target.x);
    EXPECT_EQ(3, target.frameIndex) << "the frame index and the names are the target's own";
    EXPECT_EQ("mine", target.eventName);
    EXPECT_EQ("walk", target.movementName);

    FrameData none;
    // The target still holds three parameters here. Copying from a frame without any has to drop
    // the array and the count together, or the count would describe an array that is gone.
    target.copy(&none);
    EXPECT_EQ(0, target.easingParamCount);
    EXPECT_EQ(nullptr, target.easingParams);

    // From a plain record only the pose and colour are taken.
    BaseData plain;
    plain.y = 8.0f;
    target.duration = 4;
    // The copy looks at the kind of its source: a plain record has no duration to give, so the 4
    // stays.
    target.copy(&plain);
    EXPECT_EQ(8.0f, target.y);
    EXPECT_EQ(4, target.duration);

    // Copying itself, or from nothing, keeps the record intact.
    source.copy(&source);
    // The cast settles which pointer type the null has, since a bare nullptr would fit any pointer
    // overload.
    source.copy(static_cast<const BaseData*>(nullptr));
    // The 9 was written above. A self copy that freed its array before reading from it would lose
    // this value.
    EXPECT_EQ(9.0f, source.easingParams[0]);
}

TEST_F(ArmatureRecords, SpriteDisplayCopyTakesTheSkinOnlyFromASprite)
{
    SpriteDisplayData sprite;
    sprite.skinData.x = 3.0f;
    sprite.skinData.skewX = 1.0f;

    ArmatureDisplayData armature;
    armature.displayName = "sub";
    // Only what both kinds share is taken over. The sprite record then carries the armature's
    // number, so displayType alone does not tell which C++ class a record has.
    sprite.copy(&armature);
    EXPECT_EQ("sub", sprite.displayName);
    EXPECT_EQ(1, sprite.displayType) << "the other kind's number";
    EXPECT_EQ(3.0f, sprite.skinData.x) << "the skin stays";

    SpriteDisplayData other;
    other.displayName = "arm.png";
    other.skinData.x = 7.0f;
    other.skinData.scaleY = 2.0f;
    sprite.copy(&other);
    EXPECT_EQ("arm.png", sprite.displayName);
    EXPECT_EQ(0, sprite.displayType);
    EXPECT_EQ(7.0f, sprite.skinData.x);
    EXPECT_EQ(2.0f, sprite.skinData.scaleY);
    // The earlier skewX of 1 is gone: the skin is replaced as a whole, not merged field by field.
    EXPECT_EQ(0.0f, sprite.skinData.skewX);
}

TEST_F(ArmatureRecords, ChangeDisplayToTextureDropsTheLastExtension)
{
    // The name is cut at its last dot, so "a.b.png" gives "a.b" and ".png" gives an empty name.
    // Without a dot it comes back unchanged. A slash has no special role: the last dot of
    // "dir.x/arm" lies in the directory part, which leaves "dir".
    const std::pair<std::string, std::string> cases[] = {
        {"arm", "arm"}, {"arm.png", "arm"}, {"a.b.png", "a.b"}, {".png", ""}, {"", ""}, {"dir.x/arm", "dir"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, DisplayData::changeDisplayToTexture(c.first)) << c.first;
}

TEST_F(ArmatureRecords, AddingUnderAnExistingNameReplacesAndReleases)
{
    AnimationData* animation = AnimationData::create();
    // Made with new, so the test's own reference keeps it alive after it is replaced and its count
    // can still be read.
    auto* first = new MovementData();
    MovementData* second = MovementData::create();
    first->name = second->name = "walk";
    animation->addMovement(first);
    animation->addMovement(second);
    EXPECT_EQ(second, animation->getMovement("walk"));
    EXPECT_EQ(1u, first->getReferenceCount()) << "only the test's own reference is left";
    // The name list grows with every add, while the lookup table keeps one entry per name. After a
    // replacement the list is therefore longer than getMovementCount(), and the two should not be
    // used as if they matched.
    EXPECT_EQ((std::vector<std::string>{"walk", "walk"}), animation->movementNames);
    EXPECT_EQ(1, animation->getMovementCount());
    EXPECT_EQ(nullptr, animation->getMovement("run"));
    first->release();

    ArmatureData* armature = ArmatureData::create();
    BoneData* bone = BoneData::create();
    bone->name = "root";
    armature->addBoneData(bone);
    // A null bone is ignored, and the bone added before it stays reachable.
    armature->addBoneData(nullptr);
    EXPECT_EQ(bone, armature->getBoneData("root"));
    EXPECT_EQ(nullptr, armature->getBoneData("arm"));
}

TEST_F(ArmatureRecords, IndexedLookupsStayInsideTheList)
{
    BoneData* bone = BoneData::create();
    bone->addDisplayData(SpriteDisplayData::create());
    MovementBoneData* track = MovementBoneData::create();
    track->addFrameData(FrameData::create());
    TextureData* texture = TextureData::create();
    texture->addContourData(ContourData::create());
    // Each list holds one element, so 0 is the only valid index. The three values are one below
    // the start, exactly the size, and far beyond it.
    for (int index : {-1, 1, 1000}) {
        EXPECT_EQ(nullptr, bone->getDisplayData(index)) << index;
        EXPECT_EQ(nullptr, track->getFrameData(index)) << index;
        EXPECT_EQ(nullptr, texture->getContourData(index)) << index;
    }
    EXPECT_NE(nullptr, bone->getDisplayData(0));
    EXPECT_NE(nullptr, track->getFrameData(0));
    EXPECT_NE(nullptr, texture->getContourData(0));
}

// ---- Pose math

void expectPose(const BaseData& expected, const BaseData& actual)
{
    // Only the six pose fields are compared; depth, whole turns and colour are checked separately
    // where a test cares. The tolerance allows for rounding through sine, cosine and division.
    EXPECT_NEAR(expected.x, actual.x, 1e-5);
    EXPECT_NEAR(expected.y, actual.y, 1e-5);
    EXPECT_NEAR(expected.skewX, actual.skewX, 1e-5);
    EXPECT_NEAR(expected.skewY, actual.skewY, 1e-5);
    EXPECT_NEAR(expected.scaleX, actual.scaleX, 1e-5);
    EXPECT_NEAR(expected.scaleY, actual.scaleY, 1e-5);
}

TEST(PoseMath, MatrixAndTransformRoundTrip)
{
    struct Case
    {
        float skewX, skewY, scaleX, scaleY, x, y;
    };
    // Rows whose skews are opposite are plain rotations; the second row has unequal skews and
    // needs the general formula. All scales are positive, because a negative one gives the same
    // matrix as a positive one turned by a further half turn, and the way back could not tell them
    // apart.
    const Case cases[] = {
        {0.3f, -0.3f, 2.0f, 3.0f, 5.0f, 6.0f},
        {0.5f, 0.2f, 1.0f, 1.0f, -4.0f, 0.0f},
        {-1.2f, 1.2f, 0.5f, 4.0f, 0.0f, 100.0f},
        {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.skewX << ", " << c.skewY);
        BaseData pose;
        pose.skewX = c.skewX;
        pose.skewY = c.skewY;
        pose.scaleX = c.scaleX;
        pose.scaleY = c.scaleY;
        pose.x = c.x;
        pose.y = c.y;
        pose.zOrder = 4;

        gx::Mat4 matrix;
        PoseMath::toMatrix(pose, matrix);
        BaseData fromMatrix;
        PoseMath::fromMatrix(matrix, fromMatrix);
        expectPose(pose, fromMatrix);

        gx::AffineTransform transform;
        PoseMath::toAffine(pose, transform);
        // The affine form holds the same values as the upper left of the matrix: a is m[0] and d
        // is m[5].
        EXPECT_FLOAT_EQ(matrix.m[0], transform.a);
        EXPECT_FLOAT_EQ(matrix.m[5], transform.d);
        BaseData fromAffine;
        // Set before the conversion, so a write to anything besides the pose would replace the 9.
        fromAffine.zOrder = 9;
        PoseMath::fromAffine(transform, fromAffine);
        expectPose(pose, fromAffine);
        EXPECT_EQ(9, fromAffine.zOrder) << "only the pose fields are written";
    }
}

TEST(PoseMath, MatrixLayoutOfRotationAndSkew)
{
    BaseData pose;
    gx::Mat4 matrix;
    // A default pose must give the identity exactly, which is possible because sin(0) is 0 and
    // cos(0) is 1 without rounding.
    PoseMath::toMatrix(pose, matrix);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(gx::Mat4::IDENTITY.m[i], matrix.m[i]) << i;

    // A rotation by the shortcut agrees with the general formula.
    pose.skewX = 0.5f;
    // Opposite skews make a pure rotation, where one sine and one cosine describe all four
    // entries: m[1] is the negative of m[4], and m[0] equals m[5].
    pose.skewY = -0.5f;
    PoseMath::toMatrix(pose, matrix);
    EXPECT_NEAR(std::cos(0.5), matrix.m[0], 1e-6);
    EXPECT_NEAR(std::sin(-0.5), matrix.m[1], 1e-6);
    EXPECT_NEAR(std::sin(0.5), matrix.m[4], 1e-6);
    EXPECT_NEAR(std::cos(0.5), matrix.m[5], 1e-6);

    // No longer the opposite of skewX, so each sine must come from its own angle: m[1] from skewY
    // and m[4] from skewX.
    pose.skewY = 0.2f;
    pose.x = 3.0f;
    pose.y = 4.0f;
    PoseMath::toMatrix(pose, matrix);
    EXPECT_NEAR(std::sin(0.2), matrix.m[1], 1e-6);
    EXPECT_NEAR(std::sin(0.5), matrix.m[4], 1e-6);
    // The matrix is stored column by column, so the translation sits in the last column, at
    // indices 12 and 13.
    EXPECT_EQ(3.0f, matrix.m[12]);
    EXPECT_EQ(4.0f, matrix.m[13]);
    EXPECT_EQ(1.0f, matrix.m[10]);
    EXPECT_EQ(1.0f, matrix.m[15]);
}

TEST(PoseMath, RelativePosesAndPoseArithmetic)
{
    BaseData parent;
    parent.x = 10.0f;
    parent.y = -2.0f;
    parent.skewX = 0.4f;
    parent.skewY = -0.4f;
    parent.scaleX = 2.0f;

    BaseData same;
    same.copy(&parent);
    // Rewrites its first argument in place. A pose seen from an identical parent is the neutral
    // one: no offset, no skew and a scale of 1, which is just what a default record holds.
    PoseMath::makeRelativeToParent(same, parent);
    expectPose(BaseData(), same);

    // A child placed one unit along the parent's x axis reads (1, 0) from the parent, unrotated.
    BaseData child;
    gx::AffineTransform parentTransform;
    PoseMath::toAffine(parent, parentTransform);
    // The parent's scaleX of 2 makes one of its units two units long outside, so the point lies
    // near (11.84, -2.78): 10 + 2 cos(0.4) and -2 - 2 sin(0.4).
    const gx::Vec2 along = gx::PointApplyAffineTransform(gx::Vec2(1.0f, 0.0f), parentTransform);
    // The child takes over the parent's skew and scale, so only the position differs and the
    // relative pose should be neutral apart from x.
    child.copy(&parent);
    child.x = along.x;
    child.y = along.y;
    PoseMath::makeRelativeToParent(child, parent);
    BaseData expected;
    expected.x = 1.0f;
    expectPose(expected, child);

    BaseData target;
    target.copy(&parent);
    target.zOrder = 3;
    target.tweenRotate = 1.0f;
    target.r = 7;
    BaseData source;
    source.x = 1.5f;
    source.skewY = 0.25f;
    source.scaleX = 3.0f;
    source.zOrder = 100;
    // Every pose field is summed, scales included: x is 10 + 1.5 = 11.5 and scaleX is 2 + 3 = 5.
    // The untouched scaleY of the source still adds its default 1, giving 2.
    PoseMath::addPose(target, source);
    EXPECT_FLOAT_EQ(11.5f, target.x);
    EXPECT_FLOAT_EQ(5.0f, target.scaleX);
    EXPECT_FLOAT_EQ(2.0f, target.scaleY);
    // Taking the same pose off again undoes the addition, so the target is back at the parent's
    // values.
    PoseMath::subtractPose(target, source);
    expectPose(parent, target);
    // The source's zOrder of 100 was neither added nor subtracted, and the turns and colour of the
    // target went through both calls unchanged.
    EXPECT_EQ(3, target.zOrder);
    EXPECT_EQ(1.0f, target.tweenRotate);
    EXPECT_EQ(7, target.r);
}

} // namespace
} // namespace studio
