// The binary armature reader: the hero file written from its JSON text must give the same records as the JSON
// reader in every format version, stored or compressed; then the rules only this format has (members by position,
// "1"-only flags, a scale that applies from where it is stored, colour by version) and damaged files, which give no
// records or skip the record too short to read, with a log line.
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "tests/studio/armature_fixture.h"
#include "tests/studio/armature_formats.h"
#include "tests/support/base/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace studio {
namespace {

using gx::test::armatureBinary;
using gx::test::heroJson;

// Decodes the hero file from its JSON text and from the binary form of that text, and checks that
// both give the same records; it then feeds edited or cut binary files to the binary reader. A
// test edits the text from heroJson with replaced, turns it into a file with armatureBinary and
// reads the outcome through a Decoded. The comparison starts in expectSameRecords and goes down
// through armatures, animations and textures to single frames and vertices. An ASSERT in these
// helpers ends that helper alone, so its caller goes on with the next record.
struct Decoded : gx::test::DecodedArmature
{
    Decoded(const std::string& content, bool binary)
        : DecodedArmature(content, binary ? ArmatureFileFormat::Binary : ArmatureFileFormat::Json)
    {
    }
    // Gives null when the "walk" movement has no "arm" track. The tests below read through the
    // result without a check, so call it on files that still decode that track.
    FrameData* firstWalkFrame() const
    {
        MovementBoneData* arm = track("walk", "arm");
        return arm ? arm->getFrameData(0) : nullptr;
    }
};

// Replaces the first match and leaves later ones alone, so from must be long enough to name one
// place. When nothing matches, the test is marked as failed but goes on with the unedited text.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(std::string::npos, at) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// ---- Deep comparison of two decodes.

template <typename Map>
std::vector<std::string> sortedKeys(const Map& map)
{
    std::vector<std::string> keys = map.keys();
    // Sorting makes the comparison depend on which keys exist and not on the order in which the
    // map returns them.
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Compares the part shared by bones, frames and skins. Floats may differ by a few units in the
// last place; the draw order, the colour flag and the colour channels must match exactly.
void expectSamePose(const BaseData& a, const BaseData& b, const std::string& where)
{
    SCOPED_TRACE(where);
    EXPECT_FLOAT_EQ(a.x, b.x);
    EXPECT_FLOAT_EQ(a.y, b.y);
    EXPECT_EQ(a.zOrder, b.zOrder);
    EXPECT_FLOAT_EQ(a.skewX, b.skewX);
    EXPECT_FLOAT_EQ(a.skewY, b.skewY);
    EXPECT_FLOAT_EQ(a.scaleX, b.scaleX);
    EXPECT_FLOAT_EQ(a.scaleY, b.scaleY);
    EXPECT_FLOAT_EQ(a.tweenRotate, b.tweenRotate);
    EXPECT_EQ(a.useColorInfo, b.useColorInfo);
    // The channels are compared as one vector, so a failure prints all four together.
    EXPECT_EQ((std::vector<int>{a.a, a.r, a.g, a.b}), (std::vector<int>{b.a, b.r, b.g, b.b}));
}

void expectSameFrame(const FrameData& a, const FrameData& b, const std::string& where)
{
    expectSamePose(a, b, where);
    EXPECT_EQ(a.frameIndex, b.frameIndex) << where;
    EXPECT_EQ(a.duration, b.duration) << where;
    EXPECT_EQ(a.tweenEasing, b.tweenEasing) << where;
    EXPECT_EQ(a.isTween, b.isTween) << where;
    EXPECT_EQ(a.displayIndex, b.displayIndex) << where;
    EXPECT_EQ(a.blendFunc.src, b.blendFunc.src) << where;
    EXPECT_EQ(a.blendFunc.dst, b.blendFunc.dst) << where;
    EXPECT_EQ(a.eventName, b.eventName) << where;
    // The loop indexes both parameter arrays up to a's count, so a differing count has to stop
    // here.
    ASSERT_EQ(a.easingParamCount, b.easingParamCount) << where;
    for (int i = 0; i < a.easingParamCount; ++i)
        EXPECT_FLOAT_EQ(a.easingParams[i], b.easingParams[i]) << where;
}

void expectSameArmature(ArmatureData* a, ArmatureData* b)
{
    EXPECT_EQ(a->name, b->name);
    EXPECT_FLOAT_EQ(a->dataVersion, b->dataVersion);
    // With equal key sets, each bone found in a also exists in b, and the lookup in the loop can
    // be dereferenced.
    ASSERT_EQ(sortedKeys(a->boneDataMap), sortedKeys(b->boneDataMap));
    for (const auto& entry : a->boneDataMap) {
        BoneData* x = entry.second;
        BoneData* y = b->getBoneData(entry.first);
        const std::string where = a->name + "/" + entry.first;
        expectSamePose(*x, *y, where);
        EXPECT_EQ(x->parentName, y->parentName) << where;
        // The loop below reads both lists by the same index, so their lengths must match first.
        ASSERT_EQ(x->displayDataList.size(), y->displayDataList.size()) << where;
        for (int i = 0; i < static_cast<int>(x->displayDataList.size()); ++i) {
            DisplayData* dx = x->getDisplayData(i);
            DisplayData* dy = y->getDisplayData(i);
            EXPECT_EQ(dx->displayType, dy->displayType) << where << " display " << i;
            EXPECT_EQ(dx->displayName, dy->displayName) << where << " display " << i;
            auto* sx = dynamic_cast<SpriteDisplayData*>(dx);
            auto* sy = dynamic_cast<SpriteDisplayData*>(dy);
            // The cast gives null for a display that is not a sprite. Once both sides agree on
            // that, testing sx alone is enough before the skins are read.
            ASSERT_EQ(sx == nullptr, sy == nullptr) << where << " display " << i;
            if (sx)
                expectSamePose(sx->skinData, sy->skinData, where + " skin");
        }
    }
}

void expectSameAnimation(AnimationData* a, AnimationData* b)
{
    EXPECT_EQ(a->name, b->name);
    // Movement names are compared as a sequence, so their order counts as well as their presence.
    EXPECT_EQ(a->movementNames, b->movementNames);
    for (const auto& entry : a->movementDataMap) {
        MovementData* x = entry.second;
        MovementData* y = b->getMovement(entry.first);
        // The loop follows a's movements, so one that b lacks must stop the comparison before y is
        // read.
        ASSERT_NE(nullptr, y) << entry.first;
        EXPECT_EQ(x->duration, y->duration) << entry.first;
        EXPECT_FLOAT_EQ(x->scale, y->scale) << entry.first;
        EXPECT_EQ(x->durationTo, y->durationTo) << entry.first;
        EXPECT_EQ(x->durationTween, y->durationTween) << entry.first;
        EXPECT_EQ(x->loop, y->loop) << entry.first;
        EXPECT_EQ(x->tweenEasing, y->tweenEasing) << entry.first;
        // As with the bones, equal track names make the lookup of ty by a's key valid.
        ASSERT_EQ(sortedKeys(x->movementBoneDataMap), sortedKeys(y->movementBoneDataMap));
        for (const auto& track : x->movementBoneDataMap) {
            MovementBoneData* tx = track.second;
            MovementBoneData* ty = y->getMovementBoneData(track.first);
            const std::string where = entry.first + "/" + track.first;
            EXPECT_FLOAT_EQ(tx->delay, ty->delay) << where;
            EXPECT_FLOAT_EQ(tx->scale, ty->scale) << where;
            EXPECT_FLOAT_EQ(tx->duration, ty->duration) << where;
            ASSERT_EQ(tx->frameList.size(), ty->frameList.size()) << where;
            for (int i = 0; i < static_cast<int>(tx->frameList.size()); ++i)
                expectSameFrame(*tx->getFrameData(i), *ty->getFrameData(i), where + " frame " + std::to_string(i));
        }
    }
}

void expectSameTexture(TextureData* a, TextureData* b)
{
    EXPECT_EQ(a->name, b->name);
    EXPECT_FLOAT_EQ(a->width, b->width);
    EXPECT_FLOAT_EQ(a->height, b->height);
    EXPECT_FLOAT_EQ(a->pivotX, b->pivotX);
    EXPECT_FLOAT_EQ(a->pivotY, b->pivotY);
    // A texture without contours, such as "arm", passes here with two empty lists and skips the
    // loop.
    ASSERT_EQ(a->contourDataList.size(), b->contourDataList.size());
    for (int i = 0; i < static_cast<int>(a->contourDataList.size()); ++i)
        EXPECT_EQ(a->getContourData(i)->vertexList, b->getContourData(i)->vertexList) << a->name;
}

void expectSameRecords(const LoadContext& a, const LoadContext& b)
{
    // Records are paired by position, so both readers must produce them in the same order, and the
    // sizes are checked before b is indexed.
    ASSERT_EQ(a.armatures.size(), b.armatures.size());
    for (size_t i = 0; i < a.armatures.size(); ++i)
        expectSameArmature(a.armatures.at(i), b.armatures.at(i));
    ASSERT_EQ(a.animations.size(), b.animations.size());
    for (size_t i = 0; i < a.animations.size(); ++i)
        expectSameAnimation(a.animations.at(i), b.animations.at(i));
    ASSERT_EQ(a.textures.size(), b.textures.size());
    for (size_t i = 0; i < a.textures.size(); ++i)
        expectSameTexture(a.textures.at(i), b.textures.at(i));
    EXPECT_FLOAT_EQ(a.formatVersion, b.formatVersion);
    EXPECT_FLOAT_EQ(a.contentScale, b.contentScale);
    // The queues are compared element by element, front to back, so the order of the listed sheets
    // matters too.
    EXPECT_EQ(a.configFileQueue, b.configFileQueue);
}

// ---- Tests

TEST(ArmatureBinary, GivesTheRecordsOfTheJsonFileInEveryVersion)
{
    // Three versions, each stored and compressed, make six comparisons.
    for (const char* version : {"0.2", "0.9", "1.2"})
        for (bool compressed : {false, true}) {
            SCOPED_TRACE(std::string("version ") + version + (compressed ? ", compressed" : ", stored"));
            const std::string json = heroJson(version);
            const Decoded fromJson(json, false);
            const Decoded fromBinary(armatureBinary(json, compressed), true);
            // Two armatures, one animation and two textures make five. Without this check, two
            // decodes that both came out empty would count as equal.
            ASSERT_EQ(5u, fromJson.recordCount());
            expectSameRecords(fromJson.context, fromBinary.context);
        }
    // The shapes the comparison rests on: by-position members landed where they belong.
    const Decoded hero(armatureBinary(heroJson("1.2")), true);
    EXPECT_EQ("hero", hero.context.armatures.at(0)->name);
    EXPECT_EQ("sub", hero.bone("arm")->getDisplayData(1)->displayName);
    auto* skin = dynamic_cast<SpriteDisplayData*>(hero.bone("root")->getDisplayData(0));
    ASSERT_NE(nullptr, skin);
    EXPECT_EQ(0.5f, skin->skinData.scaleX);
    // The file names only "spark.plist"; the reader puts the folder of the armature file in front
    // of it.
    EXPECT_EQ("anim/spark.plist", hero.bone("hand")->getDisplayData(1)->displayName);
    EXPECT_EQ(128, hero.firstWalkFrame()->a);
    EXPECT_EQ(10, hero.firstWalkFrame()->b);
}

TEST(ArmatureBinary, OnlyTheTextOneIsTrue)
{
    struct Case
    {
        // The text stored for the flag. "true" is expected to read as false, although it looks
        // like a set flag.
        const char* stored;
        bool expected;
    };
    for (const Case& c : {Case{"1", true}, Case{"true", false}, Case{"0", false}, Case{"", false}}) {
        SCOPED_TRACE(c.stored);
        // The JSON boolean becomes a string: for the first case, "lp": true turns into "lp": "1".
        std::string json = replaced(heroJson("1.2"), R"("lp": true)", std::string(R"("lp": ")") + c.stored + "\"");
        // This flag belongs to the second "walk" frame, which is why the check below reads
        // frameList.at(1).
        json = replaced(json, R"("tweenFrame": false)", std::string(R"("tweenFrame": ")") + c.stored + "\"");
        const Decoded hero(armatureBinary(json), true);
        EXPECT_EQ(c.expected, hero.context.animations.at(0)->getMovement("walk")->loop);
        const MovementBoneData* arm = hero.context.animations.at(0)->getMovement("walk")->getMovementBoneData("arm");
        EXPECT_EQ(c.expected, arm->frameList.at(1)->isTween);
    }
}

TEST(ArmatureBinary, ContentScaleAppliesFromWhereItIsStored)
{
    // The scale is first taken out of its usual place, so each half of the test can store it once
    // at a place of its own.
    const std::string json = replaced(heroJson("1.2"), R"("content_scale": 1.0,)", "");
    // The first "{\n" in the text is the opening brace of the file, so the scale becomes the very
    // first member and is known before any armature is read.
    const Decoded before(armatureBinary(replaced(json, "{\n", R"({"content_scale": 2, )")), true);
    // The root bone is stored at x 10 and its skin at x 1; with the scale of 2 they become 20 and
    // 2.
    EXPECT_EQ(20.0f, before.bone("root")->x);
    EXPECT_EQ(2.0f, static_cast<SpriteDisplayData*>(before.bone("root")->getDisplayData(0))->skinData.x);

    // Here the scale stands between the armatures and the animations, so the root bone keeps its
    // stored x of 10 while the context still ends with a scale of 2.
    const Decoded after(armatureBinary(replaced(json, R"("animation_data")", R"("content_scale": 2, "animation_data")")),
                        true);
    EXPECT_EQ(10.0f, after.bone("root")->x) << "the armatures were read before the scale";
    EXPECT_EQ(2.0f, after.context.contentScale);
}

TEST(ArmatureBinary, ColourByVersion)
{
    const std::string colour = R"("color": {"a": 128, "r": 255, "g": 0, "b": 10})";
    struct Case
    {
        const char* version;
        std::string color;
        bool used;
        std::vector<int> argb;
    };
    // With all four channels, version 1.2 takes the colour. With "b" left out, the frame is still
    // marked as coloured, but all channels stay at 255 instead of taking the three that are there.
    // Version 0.9 ignores a colour at the end of the frame.
    const Case cases[] = {
        {"1.2", colour, true, {128, 255, 0, 10}},
        {"1.2", R"("color": {"a": 128, "r": 0, "g": 0})", true, {255, 255, 255, 255}},
        {"0.9", colour, false, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " " + c.color);
        const Decoded hero(armatureBinary(replaced(heroJson(c.version), colour, c.color)), true);
        const FrameData* frame = hero.firstWalkFrame();
        EXPECT_EQ(c.used, frame->useColorInfo);
        EXPECT_EQ(c.argb, (std::vector<int>{frame->a, frame->r, frame->g, frame->b}));
    }

    // Older files keep the colour as the first member.
    const Decoded old(armatureBinary(replaced(heroJson("0.9"), R"({"fi": 0, "dr": 3,)",
                                              R"({"c": {"a": 1, "r": 2, "g": 3, "b": 4}, "fi": 0, "dr": 3,)")),
                      true);
    // This frame holds two colours: the new "c" in front and the usual "color" at its end. Reading
    // 1, 2, 3, 4 and not 128, 255, 0, 10 shows that the first member is the one used.
    const FrameData* frame = old.firstWalkFrame();
    EXPECT_TRUE(frame->useColorInfo);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), (std::vector<int>{frame->a, frame->r, frame->g, frame->b}));
}

TEST(ArmatureBinary, RecordsTooShortToReadAreSkipped)
{
    gx::test::LogCapture log;
    // A display whose second member is not its type: the bone keeps its other display.
    const Decoded untyped(
        armatureBinary(replaced(heroJson("1.2"), R"({"displayType": 0, "name": "arm.png"})", R"({"kind": 0, "name": "arm.png"})")),
        true);
    // "arm" has a sprite and an armature display. Without the sprite, the armature display moves
    // up from index 1 to index 0.
    ASSERT_EQ(1u, untyped.bone("arm")->displayDataList.size());
    EXPECT_EQ(static_cast<int>(DisplayType::Armature), untyped.bone("arm")->getDisplayData(0)->displayType);
    EXPECT_NE(std::string::npos, log.text().find("without its type")) << log.text();

    // An armature of three members and a vertex of one give nothing of themselves; the rest of the file stands.
    log.restart();
    std::string json = replaced(heroJson("1.2"), R"({"name": "sub", "version": 1.2, "bone_data": [)",
                                R"({"name": "sub", "bone_data": [)");
    // This takes the y from the second of three vertices, leaving one good vertex on each side of
    // the short one.
    json = replaced(json, R"({"x": 8, "y": 0})", R"({"x": 8})");
    const Decoded shortened(armatureBinary(json), true);
    ASSERT_EQ(1u, shortened.context.armatures.size());
    EXPECT_EQ("hero", shortened.context.armatures.at(0)->name);
    EXPECT_EQ(1u, shortened.context.animations.size());
    // The vertices come out in the reverse of their file order: (0,0), (8,0), (8,4) without the
    // middle one gives (8,4), then (0,0).
    EXPECT_EQ((std::vector<gx::Vec2>{{8, 4}, {0, 0}}),
              shortened.context.textures.at(0)->getContourData(0)->vertexList);
    EXPECT_NE(std::string::npos, log.text().find("an armature has too few members")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("a contour vertex has too few members")) << log.text();
}

TEST(ArmatureBinary, DamagedFilesGiveNoRecords)
{
    const std::string good = armatureBinary(heroJson("1.2"), true);
    const gx::test::GxBody body = gx::test::encodeGxBody(heroJson("1.2"));
    // The length given for the body is ten bytes more than the body holds.
    const std::string overstated = gx::test::gxFile(body, true, static_cast<int64_t>(body.bytes.size()) + 10);
    const std::string files[] = {
        "",
        good.substr(0, 40),
        good.substr(0, 87),
        good.substr(0, good.size() / 2),
        overstated,
        std::string(200, '\xff'),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file.size());
        // A new capture for each file, so a line logged for an earlier file cannot satisfy the
        // check below.
        gx::test::LogCapture log;
        const Decoded decoded(file, true);
        EXPECT_EQ(0u, decoded.recordCount());
        EXPECT_TRUE(decoded.context.configFileQueue.empty());
        EXPECT_NE(std::string::npos, log.text().find("anim/hero.gsb")) << log.text();
    }

    // A root that is not an object registers nothing and lists no sheets.
    gx::test::GxBody arrayRoot = body;
    // Overwrites the first 16 bits of the root node in a copy of the body. The file around it
    // stays well formed, so this case tests the type of the root and not damage to the file.
    arrayRoot.putI16(arrayRoot.nodeAt(0), -1);
    const Decoded array(gx::test::gxFile(arrayRoot, false), true);
    EXPECT_EQ(0u, array.recordCount());
    EXPECT_TRUE(array.context.configFileQueue.empty());
}

TEST(ArmatureBinary, ListedSheetsKeepInsideTheFolder)
{
    const Decoded hero(armatureBinary(heroJson("1.2", R"(, "config_file_path": ["../secret.png", "/etc/x.png"])")),
                       true);
    std::vector<std::string> sheets;
    // A queue cannot be iterated, so a copy is emptied from the front; the decoded context is
    // const and keeps its own.
    for (auto queue = hero.context.configFileQueue; !queue.empty(); queue.pop())
        sheets.push_back(queue.front());
    // The text now has "config_file_path" twice, the hero's own and the added one. Only "hero.png"
    // is kept, queued without its extension; a path that climbs with ".." and an absolute path are
    // both dropped.
    EXPECT_EQ(std::vector<std::string>{"hero"}, sheets);
}

} // namespace
} // namespace studio
