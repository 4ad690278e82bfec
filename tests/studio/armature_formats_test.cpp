// Binary and XML armature files through the data manager on both roads, and both readers under a few thousand
// byte and element mutations of their fixtures (run under AddressSanitizer): every damaged file reads to some
// records or none, never outside its bytes.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/armature/armature_data_manager.h"
#include "gx/studio/armature/armature_records.h"
#include "gx/studio/armature/armature_bone.h"
#include "gx/studio/armature/data_reader_helper.h"
#include "gx/studio/armature/display_manager.h"
#include "gx/base/scheduler.h"
#include "gx/director/director.h"
#include "tests/studio/armature_fixture.h"
#include "tests/studio/armature_formats.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/scheduler_pump.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace studio {
namespace {

using namespace std::chrono_literals;
using gx::test::armatureBinary;
using gx::test::heroJson;
using gx::test::heroXml;

class ArmatureFormatsTest : public gx::test::ArmatureFixture
{
protected:
    ArmatureFormatsTest() : ArmatureFixture({"anim/"}) {}

    // Runs frames until the file's armature is registered, at most 30 s (a loaded machine under a sanitizer).
    bool pumpUntilRegistered(const std::string& filePath)
    {
        return gx::test::pumpUntil(gx::test::schedulerPump(1.0f / 60.0f, 30s), [&] {
            return DataReaderHelper::getInstance()->getPendingCount() == 0 &&
                   !m_manager->getFileRegistration(filePath).armatureNames.empty();
        });
    }
    void expectHeroRegistered(const std::string& filePath)
    {
        const FileRegistration& registration = m_manager->getFileRegistration(filePath);
        EXPECT_EQ((std::vector<std::string>{"hero", "sub"}), registration.armatureNames);
        EXPECT_EQ(std::vector<std::string>{"hero"}, registration.animationNames);
        ArmatureData* hero = m_manager->getArmatureData("hero");
        ASSERT_NE(nullptr, hero);
        EXPECT_EQ(3u, hero->boneDataMap.size());
        AnimationData* animation = m_manager->getAnimationData("hero");
        ASSERT_NE(nullptr, animation);
        EXPECT_NE(nullptr, animation->getMovement("walk"));
        EXPECT_NE(nullptr, m_manager->getTextureData("root"));
    }
};

TEST_F(ArmatureFormatsTest, BinaryAndXmlFilesLoadOnBothRoads)
{
    m_files.write("anim/hero.gsb", armatureBinary(heroJson("1.2"), true));
    m_files.write("anim/hero.xml", heroXml("2.0"));
    for (const char* path : {"anim/hero.gsb", "anim/hero.xml"}) {
        SCOPED_TRACE(path);
        m_manager->addArmatureFileInfo(path);
        expectHeroRegistered(path);
        m_manager->removeArmatureFileInfo(path);
        EXPECT_EQ(nullptr, m_manager->getArmatureData("hero"));

        m_manager->addArmatureFileInfoAsync(path, nullptr, nullptr);
        ASSERT_TRUE(pumpUntilRegistered(path));
        expectHeroRegistered(path);
        m_manager->removeArmatureFileInfo(path);
    }
    // The XML file's frames were made relative to their parents on the loading thread too.
    m_manager->addArmatureFileInfoAsync("anim/hero.xml", nullptr, nullptr);
    ASSERT_TRUE(pumpUntilRegistered("anim/hero.xml"));
    FrameData* first =
        m_manager->getAnimationData("hero")->getMovement("walk")->getMovementBoneData("arm")->getFrameData(0);
    EXPECT_NEAR(0.0f, first->x, 1e-4f);
    EXPECT_NEAR(0.0f, first->skewX, 1e-6f);
}

TEST_F(ArmatureFormatsTest, BinarySheetsAreHandedOverUncheckedOnTheSynchronousRoad)
{
    m_files.write("anim/hero.gsb", armatureBinary(heroJson("1.2", R"(, "config_file_path": ["gone.png"])")));
    m_manager->addArmatureFileInfo("anim/hero.gsb");
    EXPECT_EQ((std::vector<std::string>{"anim/hero.plist", "anim/gone.plist"}),
              m_manager->getFileRegistration("anim/hero.gsb").plistFiles);
    EXPECT_NE(nullptr, frame("hand.png"));
}

// One frame of a played armature: per bone (by name) its display index and shown node, and its transform.
struct Pose
{
    std::string displays;
    std::vector<float> transforms;
};

// The armature the file makes, walked then hit, frame by frame.
std::vector<Pose> playedPoses(ArmatureDataManager* manager, const std::string& path)
{
    manager->addArmatureFileInfo(path);
    std::vector<Pose> poses;
    Armature* hero = Armature::create("hero");
    if (hero == nullptr)
        return poses;
    std::map<std::string, Bone*> bones(hero->getBoneDic().begin(), hero->getBoneDic().end());
    hero->getAnimation()->play("walk");
    for (int frame = 0; frame < 300; ++frame) {
        if (frame == 200)
            hero->getAnimation()->play("hit");
        hero->update(1.0f / 60);
        Pose pose;
        for (const auto& [name, bone] : bones) {
            gx::Node* shown = bone->getDisplayRenderNode();
            pose.displays += name + " " + std::to_string(bone->getDisplayManager()->getCurrentDisplayIndex()) +
                             (shown == nullptr ? " none;" : dynamic_cast<Armature*>(shown) ? " armature;" : " skin;");
            const gx::Mat4 world = bone->getNodeToArmatureTransform();
            pose.transforms.insert(pose.transforms.end(), std::begin(world.m), std::end(world.m));
        }
        poses.push_back(pose);
    }
    manager->removeArmatureFileInfo(path);
    return poses;
}

TEST_F(ArmatureFormatsTest, BinaryHeroPlaysAsTheJsonHero)
{
    m_files.write("anim/hero.gsb", armatureBinary(heroJson("1.2")));
    const std::vector<Pose> json = playedPoses(m_manager, "anim/hero.json");
    const std::vector<Pose> binary = playedPoses(m_manager, "anim/hero.gsb");
    ASSERT_EQ(300u, json.size());
    ASSERT_EQ(json.size(), binary.size());
    for (size_t frame = 0; frame < json.size(); ++frame) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_EQ(json[frame].displays, binary[frame].displays);
        ASSERT_EQ(json[frame].transforms.size(), binary[frame].transforms.size());
        for (size_t i = 0; i < json[frame].transforms.size(); ++i)
            ASSERT_NEAR(json[frame].transforms[i], binary[frame].transforms[i], 1e-4f) << "element " << i;
    }
    std::set<std::vector<float>> poses;
    std::set<std::string> displays;
    for (const Pose& pose : json) {
        poses.insert(pose.transforms);
        displays.insert(pose.displays);
    }
    EXPECT_GT(poses.size(), 2u) << "the bones move";
    EXPECT_GT(displays.size(), 1u) << "the displays change";
}

// ---- Mutations

// Deterministic: a fixed seed, so a failure reproduces.
class Mutator
{
public:
    explicit Mutator(uint32_t seed) : m_random(seed) {}

    size_t pick(size_t bound) { return bound == 0 ? 0 : std::uniform_int_distribution<size_t>(0, bound - 1)(m_random); }

    // Flips, overwrites, drops or cuts bytes.
    std::string bytes(std::string file)
    {
        switch (pick(4)) {
        case 0:
            for (size_t n = 1 + pick(4); n > 0 && !file.empty(); --n)
                file[pick(file.size())] = static_cast<char>(pick(256));
            break;
        case 1:
            if (!file.empty())
                file.erase(pick(file.size()), 1 + pick(8));
            break;
        case 2:
            file.resize(pick(file.size() + 1));
            break;
        default:
            // Small numbers in the header and node fields, where they change meanings rather than values.
            if (!file.empty())
                file[pick(file.size())] = static_cast<char>(pick(8));
            break;
        }
        return file;
    }

    // Drops, doubles or renames an element, or changes an attribute's value.
    std::string elements(std::string text)
    {
        std::vector<size_t> starts;
        for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
            starts.push_back(at);
        const size_t start = starts[pick(starts.size())];
        const size_t end = text.find('>', start);
        if (end == std::string::npos)
            return text;
        const std::string tag = text.substr(start, end - start + 1);
        switch (pick(4)) {
        case 0:
            text.erase(start, tag.size());
            break;
        case 1:
            text.insert(start, tag);
            break;
        case 2:
            text.replace(start + 1, std::min<size_t>(2, tag.size() - 1), std::string(1, "bfd"[pick(3)]));
            break;
        default: {
            static const char* const values[] = {"0", "-1", "NaN", "1e40", "2147483647", "-2147483648", "", "x"};
            const size_t quote = text.find('"', start);
            const size_t close = quote == std::string::npos ? quote : text.find('"', quote + 1);
            if (close != std::string::npos && close < end)
                text.replace(quote + 1, close - quote - 1, values[pick(8)]);
            break;
        }
        }
        return text;
    }

private:
    std::mt19937 m_random;
};

size_t recordCount(const LoadContext& context)
{
    return context.armatures.size() + context.animations.size() + context.textures.size();
}

TEST(ArmatureFilesMutated, BinaryFilesReadWithoutHarm)
{
    const std::string bases[] = {armatureBinary(heroJson("1.2")), armatureBinary(heroJson("0.2"), true)};
    gx::test::LogCapture quiet;
    Mutator mutate(20261215);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        LoadContext context;
        context.filePath = "anim/hero.gsb";
        context.autoLoadSpriteFile = true;
        DataReaderHelper::readBinaryData(mutate.bytes(bases[round % 2]), &context);
        read += recordCount(context) > 0;
    }
    EXPECT_GT(read, 0) << "some mutations still read";
}

TEST(ArmatureFilesMutated, XmlFilesReadWithoutHarm)
{
    const std::string bases[] = {heroXml("1.0"), heroXml("2.0")};
    gx::test::LogCapture quiet;
    Mutator mutate(20261216);
    int read = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::string base = bases[round % 2];
        LoadContext context;
        context.filePath = "anim/hero.xml";
        DataReaderHelper::readXmlText(round % 3 == 0 ? mutate.bytes(base) : mutate.elements(base), &context);
        read += recordCount(context) > 0;
    }
    EXPECT_GT(read, 0) << "some mutations still read";
}

} // namespace
} // namespace studio
