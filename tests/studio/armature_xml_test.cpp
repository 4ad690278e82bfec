// The XML armature reader: the hero file at both versions (degrees, flipped y, blend modes, colour transforms,
// start frames from durations, pivots from pixels, frames made relative to the parent's covering frame), single
// attribute rules in a table, and documents that lack what the reader needs, which give no records or skip the
// element, with a log line.
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "tests/studio/armature_formats.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace studio {
namespace {

// Half of pi: 90 degrees in the files become this many radians.
constexpr float kQuarter = 1.5707963f;

// Reads a text as an XML armature file and keeps the resulting records in context. Without a
// request the reading is the synchronous one; with a request it runs as on the loading thread,
// which the last test compares.
struct Decoded : gx::test::DecodedArmature
{
    explicit Decoded(const std::string& text, LoadRequest* request = nullptr)
        : DecodedArmature(text, ArmatureFileFormat::Xml, false, request)
    {
    }
};

using gx::test::frameIndexes;

// Scale is expected to be 1 in every pose checked here. Positions get a wider tolerance than
// angles, because they are larger numbers and may come from a transform by the parent's pose.
void expectPose(const BaseData& pose, float x, float y, float skewX, float skewY)
{
    EXPECT_NEAR(x, pose.x, 1e-4f);
    EXPECT_NEAR(y, pose.y, 1e-4f);
    EXPECT_NEAR(skewX, pose.skewX, 1e-6f);
    EXPECT_NEAR(skewY, pose.skewY, 1e-6f);
    EXPECT_NEAR(1.0f, pose.scaleX, 1e-6f);
    EXPECT_NEAR(1.0f, pose.scaleY, 1e-6f);
}

// The same expectations run for both versions, so a record that came out differently at 1.0 and
// 2.0 would fail under the trace of its version.
TEST(ArmatureXml, HeroFileGivesItsRecordsAtBothVersions)
{
    for (const char* version : {"1.0", "2.0"}) {
        SCOPED_TRACE(version);
        const Decoded hero(gx::test::heroXml(version));
        EXPECT_FLOAT_EQ(std::stof(version), hero.context.xmlVersion);
        ASSERT_EQ(2u, hero.context.armatures.size());
        ASSERT_EQ(1u, hero.context.animations.size());
        ASSERT_EQ(2u, hero.context.textures.size());

        ArmatureData* armature = hero.armature("hero");
        ASSERT_EQ(3u, armature->boneDataMap.size());
        EXPECT_EQ(1, armature->getBoneData("root")->zOrder);
        EXPECT_EQ("arm", armature->getBoneData("hand")->parentName);
        BoneData* arm = armature->getBoneData("arm");
        ASSERT_EQ(2u, arm->displayDataList.size());
        // The record stores the display type as a plain int, hence the cast of the enum.
        EXPECT_EQ(static_cast<int>(DisplayType::Sprite), arm->getDisplayData(0)->displayType);
        EXPECT_EQ("arm.png", arm->getDisplayData(0)->displayName);
        EXPECT_EQ(static_cast<int>(DisplayType::Armature), arm->getDisplayData(1)->displayType);
        EXPECT_EQ("sub", arm->getDisplayData(1)->displayName);

        MovementData* walk = hero.movement("walk");
        ASSERT_NE(nullptr, walk);
        // The movement's length stands on its own and is not summed from its tracks: the arm's
        // track below adds up to 9.
        EXPECT_EQ(8, walk->duration);
        EXPECT_EQ(2, walk->durationTo);
        EXPECT_TRUE(walk->loop);
        EXPECT_EQ(0, walk->tweenEasing) << "NaN is linear";
        MovementData* hit = hero.movement("hit");
        EXPECT_FALSE(hit->loop);
        EXPECT_EQ(3, hit->tweenEasing) << "2 is stored for 3";

        // A bone without a parent: degrees to radians, y flipped; start frames from durations and a closing copy.
        MovementBoneData* root = hero.track("walk", "root");
        ASSERT_EQ(3u, root->frameList.size());
        expectPose(*root->getFrameData(0), 10.0f, -20.0f, kQuarter, -kQuarter);
        // Each start is the sum of the durations before it: frames lasting 2 and 7 start at 0 and
        // 2, and the closing copy stands at the end, 9.
        EXPECT_EQ((std::vector<int>{0, 2, 9}), frameIndexes(root));

        MovementBoneData* armTrack = hero.track("walk", "arm");
        ASSERT_EQ(4u, armTrack->frameList.size()) << "the second track named arm is skipped";
        // Durations of 2, 3 and 4 give the starts 0, 2 and 5, and the closing copy again stands at
        // 9, which is also the track's duration.
        EXPECT_EQ((std::vector<int>{0, 2, 5, 9}), frameIndexes(armTrack));
        EXPECT_EQ(9.0f, armTrack->duration);
        EXPECT_EQ(2.0f, armTrack->scale);
        EXPECT_FLOAT_EQ(-0.5f, armTrack->delay);
        // Relative to the parent frame that covers the same time: equal to it gives the default pose.
        FrameData* first = armTrack->getFrameData(0);
        expectPose(*first, 0.0f, 0.0f, 0.0f, 0.0f);
        // This frame starts at 2, as the parent's second frame does, and is 3 away from it along
        // x.
        expectPose(*armTrack->getFrameData(1), 3.0f, 0.0f, 0.0f, 0.0f);
        // Starts at 5, where the parent has no frame of its own starting; the one covering 2 to 9
        // has to be found for it. Matching equal start frames only would miss this case.
        expectPose(*armTrack->getFrameData(2), -100.0f, 0.0f, 0.0f, 0.0f);
        EXPECT_EQ(0x0302u, first->blendFunc.src);
        EXPECT_EQ(0x0001u, first->blendFunc.dst);
        EXPECT_EQ(0x0001u, armTrack->getFrameData(1)->blendFunc.src);
        EXPECT_EQ(0x0303u, armTrack->getFrameData(1)->blendFunc.dst);
        EXPECT_EQ(3, first->tweenEasing);
        EXPECT_EQ(5, armTrack->getFrameData(1)->tweenEasing);
        EXPECT_TRUE(first->useColorInfo);
        EXPECT_EQ((std::vector<int>{101, 100, 100, 100}), (std::vector<int>{first->a, first->r, first->g, first->b}));
        EXPECT_EQ("step", first->eventName);
        EXPECT_FALSE(armTrack->getFrameData(1)->isTween);
        FrameData* third = armTrack->getFrameData(2);
        EXPECT_EQ(1, third->displayIndex);
        EXPECT_EQ("wave", third->movementName);
        EXPECT_EQ("hit.wav", third->soundName);
        EXPECT_EQ("echo", third->soundEffectName);
        // The closing frame repeats the last real one, so the display shown does not change at the
        // end of the track.
        EXPECT_EQ(third->displayIndex, armTrack->getFrameData(3)->displayIndex) << "the closing copy";

        // The track exists although it is empty, and its delay is still read: that belongs to the
        // track and not to a frame.
        MovementBoneData* hand = hero.track("hit", "hand");
        EXPECT_TRUE(hand->frameList.empty()) << "no frames, no closing frame";
        EXPECT_FLOAT_EQ(-0.2f, hand->delay);

        TextureData* texture = hero.context.textures.at(0);
        EXPECT_EQ("root", texture->name);
        EXPECT_FLOAT_EQ(0.5f, texture->pivotX);
        EXPECT_FLOAT_EQ(0.75f, texture->pivotY);
        EXPECT_EQ(0.0f, texture->width) << "the size is only used for the pivot";
        ASSERT_EQ(1u, texture->contourDataList.size());
        // Contour points have their y flipped like the bones, so the y values come out negative.
        EXPECT_EQ((std::vector<gx::Vec2>{{1, -2}, {3, -4}}), texture->getContourData(0)->vertexList);
        // Dividing a pixel pivot by a size of 0 has no usable result, so the default of one half
        // stays on both axes.
        TextureData* flat = hero.context.textures.at(1);
        EXPECT_EQ(0.5f, flat->pivotX) << "a size of 0 keeps the centre";
        EXPECT_EQ(0.5f, flat->pivotY);
    }
}

// One frame of a bone without a parent, read from the attributes given.
FrameData* frameOf(const Decoded& decoded)
{
    // The names match those oneFrame writes. A missing track or an empty one gives null, which the
    // caller must check before reading the frame.
    MovementBoneData* track = decoded.track("m", "b");
    return track && !track->frameList.empty() ? track->getFrameData(0) : nullptr;
}

// Builds the smallest file with one key frame. Its armature declares bone "b" without a parent, so
// the pose is kept as written and not made relative, and no missing armature is logged.
std::string oneFrame(const std::string& version, const std::string& attributes, const std::string& inside = "")
{
    return R"(<s version=")" + version + R"("><armatures><armature name="a"><b name="b"/></armature></armatures>
<animations><animation name="a"><mov name="m"><b name="b"><f dr="1" )" +
           attributes + ">" + inside + "</f></b></mov></animation></animations></s>";
}

TEST(ArmatureXml, FrameAttributes)
{
    struct Case
    {
        const char* version;
        std::string attributes;
        std::string inside;
        std::function<void(const FrameData&)> check;
    };
    // Version 1.0 reads x and ignores gx_x, while 2.0 prefers gx_x and gx_y. A colour value is its
    // offset, 100 when absent, plus 2.55 times its percentage, cut towards zero: rM of -50 gives
    // 100 - 127.5 = -27.5, stored as -27. An aM of 2000000000 would give about 5.1 billion, past
    // what an int holds, so it is clamped.
    const Case cases[] = {
        {"1.0", R"(x="10" y="20" kX="90" kY="90" gx_x="1")", "",
         [](const FrameData& f) { expectPose(f, 10.0f, -20.0f, kQuarter, -kQuarter); }},
        {"2.0", R"(x="10" y="20" gx_x="7" gx_y="8")", "", [](const FrameData& f) { expectPose(f, 7.0f, -8.0f, 0, 0); }},
        {"1.0", R"(twE="abc" bd="x")", "",
         [](const FrameData& f) {
             // Text that is no number does not fail the frame: the easing falls back to linear and
             // the blend to the default.
             EXPECT_EQ(0, f.tweenEasing);
             EXPECT_EQ(gx::BlendFunc::ALPHA_PREMULTIPLIED.src, f.blendFunc.src);
         }},
        {"1.0", R"(bd="3")", "",
         [](const FrameData& f) { EXPECT_EQ((std::vector<unsigned>{0x0306, 0x0303}), (std::vector<unsigned>{f.blendFunc.src, f.blendFunc.dst})); }},
        {"1.0", R"(bd="5" tweenFrame="false")", "",
         [](const FrameData& f) {
             EXPECT_EQ((std::vector<unsigned>{0x0001, 0x0301}), (std::vector<unsigned>{f.blendFunc.src, f.blendFunc.dst}));
             EXPECT_FALSE(f.isTween);
         }},
        {"1.0", "", R"(<colorTransform rM="-50" g="0" gM="100" b="7"/>)",
         [](const FrameData& f) {
             // 2.55 is a little under itself in double precision, so 100 % truncates to 254.
             EXPECT_EQ((std::vector<int>{100, -27, 254, 7}), (std::vector<int>{f.a, f.r, f.g, f.b}));
         }},
        {"1.0", "", R"(<colorTransform aM="2000000000"/>)",
         [](const FrameData& f) { EXPECT_EQ(INT_MAX, f.a) << "held inside the int range"; }},
        {"1.0", "", "", [](const FrameData& f) { EXPECT_FALSE(f.useColorInfo); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes + c.inside);
        // Kept in a variable because the frame below points into its records; a temporary would be
        // gone before the check runs.
        const Decoded decoded(oneFrame(c.version, c.attributes, c.inside));
        const FrameData* frame = frameOf(decoded);
        ASSERT_NE(nullptr, frame);
        c.check(*frame);
    }
}

TEST(ArmatureXml, DocumentsWithoutWhatTheReaderNeeds)
{
    struct Case
    {
        std::string text;
        // Counts the records of all kinds together that the reading left behind.
        size_t records;
        // Null means the log is not looked at for that row, not that it must be empty.
        const char* logged;
    };
    // Text that cannot be read gives no records at all, while a nameless element costs only
    // itself: in the fifth row armature "a" still counts. A nameless SubTexture is kept, so the
    // last row has one record.
    const Case cases[] = {
        {"", 0, "empty"},
        {"<s><armatures>", 0, "not a readable XML"},
        {"just text", 0, "not a readable XML"},
        {"<s version=\"2.0\"/>", 0, nullptr},
        {"<s><armatures><armature><b name=\"x\"/></armature><armature name=\"a\"/></armatures></s>", 1, "no name"},
        {"<s><animations><animation><mov name=\"m\"/></animation></animations></s>", 0, "no name"},
        {"<s><TextureAtlas><SubTexture width=\"0\" height=\"0\"/></TextureAtlas></s>", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts before the reading, since the lines to be checked are written while Decoded is
        // being constructed.
        gx::test::LogCapture log;
        const Decoded decoded(c.text);
        EXPECT_EQ(c.records, decoded.recordCount());
        if (c.logged) {
            EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
            // The line must also name the file, so that a reader of the log can find the document
            // at fault.
            EXPECT_NE(std::string::npos, log.text().find("anim/hero.xml")) << log.text();
        }
    }

    // Nameless bones, movements and tracks are skipped; the rest stands.
    gx::test::LogCapture log;
    // Each level has one nameless element beside a named one: bones p and c remain of three,
    // movement "m" of two, and track "c" of two.
    const Decoded partial(R"(<s><armatures><armature name="a"><b name="p"/><b/><b name="c" parent="p"/></armature></armatures>
<animations><animation name="a"><mov><b name="c"/></mov><mov name="m"><b><f/></b><b name="c"><f dr="2"/></b></mov></animation></animations></s>)");
    ASSERT_EQ(1u, partial.context.armatures.size());
    EXPECT_EQ(2u, partial.context.armatures.at(0)->boneDataMap.size());
    ASSERT_EQ(1u, partial.context.animations.size());
    EXPECT_EQ(1, partial.context.animations.at(0)->getMovementCount());
    EXPECT_EQ(1u, partial.movement("m")->movementBoneDataMap.size());
    // The single frame of duration 2 plus its closing copy make two.
    EXPECT_EQ(2u, partial.track("m", "c")->frameList.size()) << "the parent has no track here: read as it stands";
}

TEST(ArmatureXml, AnAnimationWithoutItsArmatureIsReadAsItStands)
{
    // Both bones hold x 10. Were c placed relative to p, it would come out as 0, so the 10 checked
    // below shows that no parent was applied.
    const std::string text = R"(<s><animations><animation name="ghost"><mov name="m">
<b name="p"><f x="10" dr="1"/></b><b name="c"><f x="10" dr="1"/></b></mov></animation></animations></s>)";
    gx::test::LogCapture log;
    const Decoded decoded(text);
    EXPECT_NE(std::string::npos, log.text().find("\"ghost\" has no armature")) << log.text();
    EXPECT_EQ(10.0f, decoded.track("m", "c")->getFrameData(0)->x);
}

// Where an animation finds its armature when the file has none of that name: the registered one on the main
// thread, nothing on the loading thread (the manager belongs to the main thread).
TEST(ArmatureXml, OnlyTheSynchronousRoadLooksInTheManager)
{
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    {
        // Only the record is handed on; Decoded itself ends with this block, so the manager has to
        // keep the armature alive. It is registered under another path, so the later lookup goes
        // by name.
        const Decoded armatures(gx::test::heroXml());
        manager->addArmatureData("hero", armatures.context.armatures.at(0), "anim/other.xml");
    }
    std::string animationsOnly = gx::test::heroXml();
    // Cuts from the opening tag through the closing one; 12 is the length of "</armatures>",
    // without which that tag would stay behind and break the document.
    animationsOnly.erase(animationsOnly.find("<armatures>"),
                         animationsOnly.find("</armatures>") + 12 - animationsOnly.find("<armatures>"));

    const Decoded synchronous(animationsOnly);
    // All zero means that the arm was made relative to root, a link that only the registered
    // armature can supply here.
    expectPose(*synchronous.track("walk", "arm")->getFrameData(0), 0.0f, 0.0f, 0.0f, 0.0f);

    LoadRequest request;
    gx::test::LogCapture log;
    // The same text read with a request: the arm keeps its own pose, the values root has in the
    // hero file, which is why the difference above was zero.
    const Decoded loadingThread(animationsOnly, &request);
    expectPose(*loadingThread.track("walk", "arm")->getFrameData(0), 10.0f, -20.0f, kQuarter, -kQuarter);
    EXPECT_NE(std::string::npos, log.text().find("\"hero\" has no armature")) << log.text();
    // The manager is a singleton; left in place, its "hero" would be found by later tests that
    // expect no such armature.
    ArmatureDataManager::destroyInstance();
}

} // namespace
} // namespace studio
