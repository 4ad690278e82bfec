// The JSON armature reader: the hero file against the records it must give in each format version, the value rules
// (scale, byte-order mark, booleans, pivots, contour order), and damaged or hostile files, which give defaults, a
// log line and never a crash.
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/base/autorelease_pool.h"
#include "tests/studio/armature_fixture.h"
#include "tests/studio/armature_formats.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace studio {
namespace {

constexpr float kTurnF = 6.2831855f;

// Decodes the text as the file "anim/hero.json", with sheets collected unless autoLoad is off.
struct Decoded : gx::test::DecodedArmature
{
    explicit Decoded(const std::string& text, bool autoLoad = true)
        : DecodedArmature(text, ArmatureFileFormat::Json, autoLoad)
    {
    }
};

using gx::test::frameIndexes;

TEST(ArmatureJson, HeroFileGivesItsRecords)
{
    const Decoded hero(gx::test::heroJson("1.2"));
    ASSERT_EQ(2u, hero.context.armatures.size());
    EXPECT_EQ("hero", hero.context.armatures.at(0)->name) << "file order";
    ArmatureData* armature = hero.armature("hero");
    EXPECT_FLOAT_EQ(1.2f, armature->dataVersion);
    EXPECT_FLOAT_EQ(1.2f, hero.context.formatVersion);
    ASSERT_EQ(3u, armature->boneDataMap.size());

    BoneData* root = armature->getBoneData("root");
    EXPECT_EQ(10.0f, root->x);
    EXPECT_EQ(20.0f, root->y);
    EXPECT_EQ(1, root->zOrder);
    EXPECT_EQ(2.0f, root->scaleX);
    EXPECT_EQ("", root->parentName);
    auto* rootDisplay = dynamic_cast<SpriteDisplayData*>(root->getDisplayData(0));
    ASSERT_NE(nullptr, rootDisplay);
    EXPECT_EQ("root.png", rootDisplay->displayName);
    EXPECT_EQ(1.0f, rootDisplay->skinData.x);
    EXPECT_EQ(0.25f, rootDisplay->skinData.scaleY);
    EXPECT_EQ(1.0f, rootDisplay->skinData.skewX) << "a skin's skews default to 1";

    BoneData* hand = armature->getBoneData("hand");
    EXPECT_EQ("arm", hand->parentName);
    EXPECT_EQ("arm", armature->getBoneData("arm")->name);
    ASSERT_EQ(2u, hand->displayDataList.size());
    auto* particle = dynamic_cast<ParticleDisplayData*>(hand->getDisplayData(1));
    ASSERT_NE(nullptr, particle);
    EXPECT_EQ("anim/spark.plist", particle->displayName) << "under the file's folder";
    auto* nested = dynamic_cast<ArmatureDisplayData*>(armature->getBoneData("arm")->getDisplayData(1));
    ASSERT_NE(nullptr, nested);
    EXPECT_EQ("sub", nested->displayName);

    ASSERT_EQ(1u, hero.context.animations.size());
    AnimationData* animation = hero.context.animations.at(0);
    EXPECT_EQ("hero", animation->name);
    EXPECT_EQ((std::vector<std::string>{"walk", "hit"}), animation->movementNames);
    MovementData* walk = animation->getMovement("walk");
    EXPECT_TRUE(walk->loop);
    EXPECT_EQ(8, walk->duration);
    EXPECT_EQ(2, walk->durationTo);
    EXPECT_EQ(8, walk->durationTween);
    MovementData* hit = animation->getMovement("hit");
    EXPECT_FALSE(hit->loop);
    EXPECT_EQ(5, hit->durationTo);
    EXPECT_EQ(0.5f, hit->scale);
    EXPECT_EQ(3, hit->tweenEasing);
    EXPECT_EQ(-1, hero.track("hit", "hand")->getFrameData(0)->displayIndex);

    MovementBoneData* arm = hero.track("walk", "arm");
    EXPECT_EQ(0.5f, arm->delay);
    ASSERT_EQ(2u, arm->frameList.size());
    FrameData* first = arm->getFrameData(0);
    EXPECT_EQ(-1, first->tweenEasing);
    ASSERT_EQ(3, first->easingParamCount);
    EXPECT_EQ((std::vector<float>{0.1f, 0.2f, 0.3f}),
              (std::vector<float>(first->easingParams, first->easingParams + 3)));
    FrameData* second = arm->getFrameData(1);
    EXPECT_EQ("step", second->eventName);
    EXPECT_EQ(1, second->displayIndex);
    EXPECT_EQ(gx::BlendFunc(770, 1), second->blendFunc);
    EXPECT_FALSE(second->isTween);
    EXPECT_EQ(gx::BlendFunc::ALPHA_PREMULTIPLIED, first->blendFunc);

    ASSERT_EQ(2u, hero.context.textures.size());
    TextureData* texture = hero.context.textures.at(0);
    EXPECT_EQ("root", texture->name);
    EXPECT_EQ(8.0f, texture->width);
    EXPECT_EQ(0.25f, texture->pivotX);
    EXPECT_EQ(0.75f, texture->pivotY);
    TextureData* plain = hero.context.textures.at(1);
    EXPECT_EQ(0.0f, plain->pivotX) << "a file's texture without a pivot has (0, 0)";
    EXPECT_EQ(0.0f, plain->pivotY);
    ASSERT_EQ(1u, texture->contourDataList.size());
    const std::vector<gx::Vec2> reversed{{8, 4}, {8, 0}, {0, 0}};
    EXPECT_EQ(reversed, texture->getContourData(0)->vertexList);

    EXPECT_EQ(std::vector<std::string>{"hero"}, hero.sheets());
}

TEST(ArmatureJson, FormatVersionsChangeFramesRotationAndColour)
{
    struct Case
    {
        const char* version;
        std::vector<int> frameIndexes;
        float trackDuration;
        float firstSkewX, firstSkewY;
        bool colour;
    };
    const Case cases[] = {
        // Durations summed into start frames, a closing frame at the end, and the rotation fix.
        {"0.2", {0, 3, 8}, 8.0f, 3.0f - kTurnF, -3.0f + kTurnF, false},
        {"0.9", {0, 3}, 0.0f, 3.0f - kTurnF, -3.0f + kTurnF, false},
        {"1.0", {0, 3}, 0.0f, 3.0f, -3.0f, false},
        {"1.2", {0, 3}, 0.0f, 3.0f, -3.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        const Decoded hero(gx::test::heroJson(c.version));
        MovementBoneData* arm = hero.track("walk", "arm");
        ASSERT_NE(nullptr, arm);
        EXPECT_EQ(c.frameIndexes, frameIndexes(arm));
        EXPECT_EQ(c.trackDuration, arm->duration);
        FrameData* first = arm->getFrameData(0);
        EXPECT_NEAR(c.firstSkewX, first->skewX, 1e-5);
        EXPECT_NEAR(c.firstSkewY, first->skewY, 1e-5);
        EXPECT_EQ(-3.0f, arm->getFrameData(1)->skewX);
        EXPECT_EQ(c.colour, first->useColorInfo);
        if (c.colour) {
            EXPECT_EQ((std::vector<int>{128, 255, 0, 10}), (std::vector<int>{first->a, first->r, first->g, first->b}));
        }
        if (c.frameIndexes.size() == 3) {
            FrameData* closing = arm->getFrameData(2);
            EXPECT_EQ(5, closing->duration) << "a copy of the last frame";
            EXPECT_EQ(1, closing->displayIndex);
            EXPECT_EQ("", closing->eventName) << "names are not copied";
            EXPECT_EQ(5, arm->getFrameData(1)->duration);
        }
    }
}

TEST(ArmatureJson, ValueRules)
{
    struct Case
    {
        const char* what;
        std::string text;
        std::function<void(const Decoded&)> check;
    };
    const auto bone = [](const Decoded& d) { return d.armature("a")->getBoneData("b"); };
    const auto movement = [](const Decoded& d) { return d.context.animations.at(0)->getMovement("m"); };
    const Case cases[] = {
        {"content scale multiplies positions, y not flipped",
         R"({"content_scale": 0.5, "armature_data": [{"name": "a", "bone_data": [{"name": "b", "x": 100, "y": 40}]}]})",
         [&](const Decoded& d) {
             EXPECT_EQ(50.0f, bone(d)->x);
             EXPECT_EQ(20.0f, bone(d)->y);
         }},
        {"a byte-order mark is skipped",
         "\xEF\xBB\xBF" R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "x": 3}]}]})",
         [&](const Decoded& d) { EXPECT_EQ(3.0f, bone(d)->x); }},
        {"lp 1 does not loop", R"({"animation_data": [{"mov_data": [{"name": "m", "lp": 1}]}]})",
         [&](const Decoded& d) { EXPECT_FALSE(movement(d)->loop); }},
        {"no lp loops", R"({"animation_data": [{"mov_data": [{"name": "m"}]}]})",
         [&](const Decoded& d) { EXPECT_TRUE(movement(d)->loop); }},
        {"sc without dr keeps scale 1", R"({"animation_data": [{"mov_data": [{"name": "m", "sc": 3}]}]})",
         [&](const Decoded& d) { EXPECT_EQ(1.0f, movement(d)->scale); }},
        {"a record without a name is registered under the empty name", R"({"texture_data": [{"width": 2}]})",
         [&](const Decoded& d) { EXPECT_EQ("", d.context.textures.at(0)->name); }},
        {"old colour is the node's first element, so an object node keeps its defaults",
         R"({"armature_data": [{"name": "a", "version": 0.5, "bone_data": [{"name": "b", "color": {"r": 1}}]}]})",
         [&](const Decoded& d) { EXPECT_FALSE(bone(d)->useColorInfo); }},
        {"a sheet entry without a dot is used unchanged",
         R"({"config_file_path": ["sheets/hero", "b.plist"]})",
         [&](const Decoded& d) { EXPECT_EQ((std::vector<std::string>{"sheets/hero", "b"}), d.sheets()); }},
        {"a null sheet entry ends the list", R"({"config_file_path": ["a.png", null, "b.png"]})",
         [&](const Decoded& d) { EXPECT_EQ(std::vector<std::string>{"a"}, d.sheets()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded decoded(c.text);
        c.check(decoded);
    }
    EXPECT_TRUE(Decoded(gx::test::heroJson("1.2"), false).sheets().empty()) << "sheets only when auto-loading";
}

TEST(ArmatureJson, DamagedFilesGiveDefaultsAndALogLine)
{
    struct Case
    {
        const char* what;
        std::string text;
        const char* logged; // a part of the expected log line, or null when nothing need be logged
        std::function<void(const Decoded&)> check;
    };
    const auto noRecords = [](const Decoded& d) {
        EXPECT_TRUE(d.context.armatures.empty());
        EXPECT_TRUE(d.context.animations.empty());
        EXPECT_TRUE(d.context.textures.empty());
        EXPECT_EQ(1.0f, d.context.contentScale);
    };
    const Case cases[] = {
        {"empty", "", "is empty or could not be read", noRecords},
        {"a mark and nothing else", "\xEF\xBB\xBF", "is empty", noRecords},
        {"not JSON", "armature_data: [", "is not valid JSON", noRecords},
        {"truncated", gx::test::heroJson("1.2").substr(0, 400), "is not valid JSON", noRecords},
        {"a top-level array", "[1, 2, 3]", nullptr, noRecords},
        {"arrays of the wrong kind", R"({"armature_data": 5, "animation_data": "x", "texture_data": {}})", nullptr,
         noRecords},
        {"members of the wrong kind read as their defaults",
         R"({"armature_data": [{"name": 7, "version": "1.2", "bone_data": [
              {"name": "b", "x": "12", "z": "2", "display_data": [{"displayType": "1", "name": ["x"]}]}]}]})",
         nullptr,
         [](const Decoded& d) {
             ASSERT_EQ(1u, d.context.armatures.size());
             ArmatureData* a = d.context.armatures.at(0);
             EXPECT_EQ("", a->name);
             EXPECT_FLOAT_EQ(0.1f, a->dataVersion);
             BoneData* b = a->getBoneData("b");
             ASSERT_NE(nullptr, b);
             EXPECT_EQ(0.0f, b->x);
             EXPECT_EQ(0, b->zOrder);
             ASSERT_NE(nullptr, b->getDisplayData(0));
             EXPECT_EQ(0, b->getDisplayData(0)->displayType);
             EXPECT_EQ("", b->getDisplayData(0)->displayName);
         }},
        {"an empty skin list keeps the skin's defaults",
         R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "display_data": [
              {"displayType": 0, "name": "s", "skin_data": []}, {"displayType": 0, "skin_data": [null]},
              {"displayType": 0, "skin_data": 4}]}]}]})",
         nullptr,
         [](const Decoded& d) {
             BoneData* b = d.context.armatures.at(0)->getBoneData("b");
             for (int i = 0; i < 3; ++i) {
                 auto* s = dynamic_cast<SpriteDisplayData*>(b->getDisplayData(i));
                 ASSERT_NE(nullptr, s);
                 EXPECT_EQ(0.0f, s->skinData.skewX);
                 EXPECT_EQ(1.0f, s->skinData.scaleX);
             }
         }},
        {"easing parameters that are not numbers read 0",
         R"({"animation_data": [{"mov_data": [{"name": "m", "mov_bone_data": [{"name": "t", "frame_data": [
              {"twEP": ["a", null, 2]}, {"twEP": 3}]}]}]}]})",
         nullptr,
         [](const Decoded& d) {
             MovementBoneData* t = d.context.animations.at(0)->getMovement("m")->getMovementBoneData("t");
             FrameData* f = t->getFrameData(0);
             ASSERT_EQ(3, f->easingParamCount);
             EXPECT_EQ((std::vector<float>{0.0f, 0.0f, 2.0f}), (std::vector<float>(f->easingParams, f->easingParams + 3)));
             EXPECT_EQ(0, t->getFrameData(1)->easingParamCount);
             EXPECT_EQ(nullptr, t->getFrameData(1)->easingParams);
         }},
        {"huge durations in an old file are held at the int range",
         R"({"armature_data": [{"name": "a", "version": 0.2}], "animation_data": [{"mov_data": [{"name": "m",
              "mov_bone_data": [{"name": "t", "frame_data": [{"dr": 2147483647}, {"dr": 2147483647}]}]}]}]})",
         nullptr,
         [](const Decoded& d) {
             MovementBoneData* t = d.context.animations.at(0)->getMovement("m")->getMovementBoneData("t");
             EXPECT_EQ((std::vector<int>{0, 2147483647, 2147483647}), frameIndexes(t));
         }},
        {"sheet names that leave the folder are skipped",
         R"({"config_file_path": ["/etc/passwd.plist", "../up.png", "a/../../b.png", "ok.png", 5]})",
         "is not a relative resource name",
         [](const Decoded& d) { EXPECT_EQ(std::vector<std::string>{"ok"}, d.sheets()); }},
        {"a particle file that leaves the folder is not named",
         R"({"armature_data": [{"name": "a", "bone_data": [{"name": "b", "display_data": [
              {"displayType": 2, "plist": "../../secret.plist"}]}]}]})",
         "is not a relative resource name",
         [](const Decoded& d) {
             EXPECT_EQ("", d.context.armatures.at(0)->getBoneData("b")->getDisplayData(0)->displayName);
         }},
        {"deep nesting does not exhaust the stack", std::string(100000, '[') + std::string(100000, ']'), nullptr,
         noRecords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gx::test::LogCapture log;
        const Decoded decoded(c.text);
        c.check(decoded);
        if (c.logged) {
            EXPECT_NE(std::string::npos, log.text().find(c.logged)) << log.text();
        }
    }
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
} // namespace studio
