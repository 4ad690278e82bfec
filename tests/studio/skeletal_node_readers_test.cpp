// The armature, bone and skeleton readers: project elements to tables, armatures that play or stand parked, the
// data file's folder searched once and only inside the application's folders, and bone trees attached through the
// bones' own addChild.
#include "gx/studio/armature/armature.h"
#include "gx/studio/armature/armature_animation.h"
#include "gx/studio/loader/armature_node_reader.h"
#include "gx/studio/timeline/bone_node.h"
#include "gx/studio/loader/bone_node_reader.h"
#include "gx/studio/timeline/skeleton_node.h"
#include "gx/studio/loader/skeleton_node_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/files/file_utils.h"
#include "gx/scene/sprite.h"
#include "tests/files/file_test_support.h"
#include "tests/studio/armature_fixture.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace gx {
namespace {

using test::Entry;

/** An entry whose options the reader writes from the project element. */
Entry xmlEntry(const std::string& classname, studio::NodeReaderProtocol* reader, const std::string& xml,
               std::vector<Entry> children = {})
{
    // The element is not parsed here but each time writeEntry runs the stored function, so a
    // malformed element is reported while the scene is being written. The xml text is captured by
    // value because the caller's string may be gone by then; the reader is captured as a bare
    // pointer and has to outlive the entry.
    return {classname,
            [reader, xml](test::Builder& b) {
                // The document lives only for this call. What leaves the function is an offset
                // into the builder, which does not refer back to the document.
                tinyxml2::XMLDocument document;
                EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml.c_str())) << xml;
                return reader->createOptionsWithFlatBuffers(document.RootElement(), &b);
            },
            std::move(children),
            {}};
}

/** The reader's table of a project element, kept in the builder. */
template <typename Props>
const Props* fromXml(studio::NodeReaderProtocol* reader, const char* xml, flatbuffers::FlatBufferBuilder& builder)
{
    tinyxml2::XMLDocument document;
    EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml)) << xml;
    // A finished builder accepts no further tables until it is cleared, and the callers reuse one
    // builder for all their cases. Clearing also ends the life of the table returned by the
    // previous call, so read a result before asking for the next one.
    builder.Clear();
    // The options table itself becomes the root, with no scene file around it. GetRoot checks
    // nothing, so Props must be the table type that the given reader writes.
    builder.Finish(reader->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    return flatbuffers::GetRoot<Props>(builder.GetBufferPointer());
}

size_t countOf(const std::vector<std::string>& list, const std::string& entry)
{
    return static_cast<size_t>(std::count(list.begin(), list.end(), entry));
}

TEST(ArmatureNodeReader, ArmatureNameIsTheFileNameWithoutFolderAndExtension)
{
    // Both kinds of slash end a folder, also when mixed in one path, and only the part from the
    // last dot on is dropped: "a/hero.v2.json" loses "a/" and ".json" and keeps "hero.v2". A name
    // without an extension stays whole and an empty path gives an empty name.
    const struct
    {
        const char* file;
        const char* name;
    } cases[] = {
        {"armatures/hero/hero.ExportJson", "hero"},
        {"armatures\\hero\\hero.ExportJson", "hero"},
        {"mixed/dir\\hero.json", "hero"},
        {"armatures/hero", "hero"},
        {"hero.json", "hero"},
        {"hero", "hero"},
        {"a/hero.v2.json", "hero.v2"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.name, studio::ArmatureNodeReader::getArmatureName(c.file)) << c.file;
}

TEST(ArmatureNodeReader, ProjectElementsStoreOnlyFalseFlagsAndTheLastFilePath)
{
    studio::ArmatureNodeReader* reader = studio::ArmatureNodeReader::getInstance();
    flatbuffers::FlatBufferBuilder builder;
    // In the second row the later of two FileData elements wins, so "old/hero.json" leaves no
    // trace. The third row pins the spelling of flags: IsLoop="true" in lower case counts as
    // false, while IsAutoPlay="True" counts as true.
    const struct
    {
        const char* xml;
        bool loop, autoPlay;
        const char* path;
        const char* movement;
    } cases[] = {
        // Absent flags are written false, so such an armature stands parked.
        {R"(<AbstractNodeData Name="a"/>)", false, false, "", ""},
        {R"(<AbstractNodeData IsLoop="True" IsAutoPlay="True" CurrentAnimationName="walk">
              <FileData Type="Normal" Path="old/hero.json"/><FileData Type="Normal" Path="anim/hero.json"/>
            </AbstractNodeData>)",
         true, true, "anim/hero.json", "walk"},
        {R"(<AbstractNodeData IsLoop="true" IsAutoPlay="True"/>)", false, true, "", ""},
    };
    for (const auto& c : cases) {
        const auto* props = fromXml<studio::schema::ArmatureNodeProps>(reader, c.xml, builder);
        // The file reference is stored even when the element has no FileData, as in the first row,
        // where its path is an empty string. The assertion stops the test before the lines below
        // go through a null pointer.
        ASSERT_NE(nullptr, props->fileData()) << c.xml;
        EXPECT_EQ(0, props->fileData()->type()) << c.xml;
        EXPECT_EQ(c.path, props->fileData()->path()->str()) << c.xml;
        EXPECT_EQ(c.loop, props->isLoop()) << c.xml;
        EXPECT_EQ(c.autoPlay, props->isAutoPlay()) << c.xml;
        // A true flag equals the table's default and is left out.
        EXPECT_EQ(!c.autoPlay, reinterpret_cast<const flatbuffers::Table*>(props)->CheckField(
                                   studio::schema::ArmatureNodeProps::VT_ISAUTOPLAY)) << c.xml;
        ASSERT_NE(nullptr, props->currentAnimationName()) << c.xml;
        EXPECT_EQ(c.movement, props->currentAnimationName()->str()) << c.xml;
        ASSERT_NE(nullptr, props->baseOptions()) << c.xml;
    }
}

TEST(BoneNodeReader, ProjectElementsStoreLengthAndAlwaysABlendFunction)
{
    flatbuffers::FlatBufferBuilder builder;
    // The two blend factors fall back one by one: without a BlendFunc element the pair is 1 and
    // 771, and in the third row the absent Src becomes 1 while Dst="1" replaces 771.
    const struct
    {
        const char* xml;
        float length;
        int src, dst;
    } cases[] = {
        {R"(<AbstractNodeData Name="b"/>)", 0, 1, 771},
        {R"(<AbstractNodeData Length="42.5"><BlendFunc Src="770" Dst="1"/></AbstractNodeData>)", 42.5f, 770, 1},
        {R"(<AbstractNodeData Length="7"><BlendFunc Dst="1"/></AbstractNodeData>)", 7, 1, 1},
    };
    // A skeleton entry carries the same table.
    for (studio::NodeReaderProtocol* reader : std::initializer_list<studio::NodeReaderProtocol*>{
             studio::BoneNodeReader::getInstance(), studio::SkeletonNodeReader::getInstance()}) {
        for (const auto& c : cases) {
            const auto* props = fromXml<studio::schema::BoneNodeProps>(reader, c.xml, builder);
            EXPECT_FLOAT_EQ(c.length, props->length()) << c.xml;
            ASSERT_NE(nullptr, props->blendFunc()) << c.xml;
            EXPECT_EQ(c.src, props->blendFunc()->src()) << c.xml;
            EXPECT_EQ(c.dst, props->blendFunc()->dst()) << c.xml;
        }
    }
}

// hero.json with its sheet in "anim/"; the temporary folder is the writable folder, so "anim/" lies inside it.
class SkeletalReadersTest : public test::ArmatureFixture
{
protected:
    SkeletalReadersTest() : ArmatureFixture({"anim/"}) {}

    void SetUp() override
    {
        ArmatureFixture::SetUp();
        // A fatal assertion leaves only the function it stands in, so a base set-up that stopped
        // early still returns here. The check keeps the next line from working on a half-made
        // fixture.
        if (gx::test::setUpStopped())
            return;
        FileUtils::getInstance()->setWritablePath(m_dir.path());
    }

    // Puts the entry as the only child under a plain root node, writes the scene, loads it and
    // returns that child, or null when the root or the child was not created. Every call writes
    // the same file name, so a test that loads several entries in turn depends on the loader
    // reading the new bytes each time.
    Node* load(const Entry& entry)
    {
        write("scene.gsb", test::sceneBytes(test::nodeEntry({}, {entry})));
        Node* root = m_loader.createNode("scene.gsb");
        return root && !root->getChildren().empty() ? root->getChildren().at(0) : nullptr;
    }
    // Takes one whole project element. The result is null both when nothing was loaded and when
    // the node is of another class, so callers assert on it before use.
    studio::Armature* loadArmature(const std::string& xml)
    {
        return dynamic_cast<studio::Armature*>(
            load(xmlEntry("ArmatureNode", studio::ArmatureNodeReader::getInstance(), xml)));
    }

    StudioLoader m_loader;
};

TEST_F(SkeletalReadersTest, ArmaturesPlayLoopOrStandParkedOnTheirFirstFrame)
{
    // The last column tells whether a movement is still current after the updates. It is true for
    // the parked armature, which never moves on, and for the looping one, which starts again; only
    // the single play ends and clears the movement's name.
    const struct
    {
        const char* flags;
        bool paused;
        bool movementAfterAWhile;
    } cases[] = {
        {"", true, true},
        {R"(IsAutoPlay="True" IsLoop="True")", false, true},
        // Played once: the 8-frame movement has completed after 30 frames.
        {R"(IsAutoPlay="True")", false, false},
    };
    for (const auto& c : cases) {
        // The flags are spliced into the opening tag as text. The space after Name="hero" and the
        // one before CurrentAnimationName keep the attributes apart, whether flags is empty or
        // not.
        studio::Armature* armature = loadArmature(std::string(R"(<AbstractNodeData Name="hero" )") + c.flags +
                                                  R"( CurrentAnimationName="walk">
              <Position X="12" Y="8"/><FileData Type="Normal" Path="anim/hero.json"/></AbstractNodeData>)");
        ASSERT_NE(nullptr, armature) << c.flags;
        EXPECT_NE(nullptr, armature->getBone("arm")) << c.flags;
        // The common options come after the armature's own.
        EXPECT_EQ("hero", armature->getName()) << c.flags;
        EXPECT_EQ(Vec2(12, 8), armature->getPosition()) << c.flags;
        studio::ArmatureAnimation* animation = armature->getAnimation();
        ASSERT_NE(nullptr, animation);
        EXPECT_EQ("walk", animation->getCurrentMovementID()) << c.flags;
        EXPECT_EQ(c.paused, animation->isPaused()) << c.flags;
        // No update has run yet, so a playing armature is at the start of its movement just like a
        // parked one. This check has to stay ahead of the loop below.
        EXPECT_FLOAT_EQ(0.0f, animation->getCurrentPercent()) << c.flags;
        // Steps the armature by hand for 30 × 1/60 = 0.5 seconds, so the result does not depend on
        // a running scene or on real time.
        for (int frame = 0; frame < 30; ++frame)
            armature->update(1.0f / 60);
        EXPECT_EQ(c.movementAfterAWhile, !animation->getCurrentMovementID().empty()) << c.flags;
        // Only the parked armature has a fixed position after the updates; it must still be at 0.
        if (c.paused) {
            EXPECT_FLOAT_EQ(0.0f, animation->getCurrentPercent()) << c.flags;
        }
    }
}

TEST_F(SkeletalReadersTest, AMissingDataFileLeavesAnEmptyArmatureWithItsOptions)
{
    // A copy taken before the load. The folder "anim/" lies within the writable folder and would
    // be accepted, so an unchanged list shows that a data file that is not found adds no folder.
    const std::vector<std::string> before = FileUtils::getInstance()->getSearchPaths();
    // Auto play is on, yet there is neither data nor a movement name to play. The armature must
    // still be created and take its common options.
    studio::Armature* armature = loadArmature(R"(<AbstractNodeData Name="ghost" IsAutoPlay="True">
        <FileData Path="anim/none.json"/></AbstractNodeData>)");
    ASSERT_NE(nullptr, armature);
    EXPECT_EQ("ghost", armature->getName());
    EXPECT_TRUE(armature->getBoneDic().empty());
    EXPECT_EQ(before, FileUtils::getInstance()->getSearchPaths());
}

TEST_F(SkeletalReadersTest, TheDataFoldersAreSearchedOnceWhateverTheSpelling)
{
    FileUtils* files = FileUtils::getInstance();
    // The expected entry is the full path with a closing slash, and countOf compares whole
    // strings. The temporary folder's path is joined without a separator, so it has to end in a
    // slash itself.
    const std::string folder = m_dir.path() + "anim/";
    const size_t start = files->getSearchPaths().size();
    for (const char* path : {"anim/hero.json", "anim/hero.json", "./anim/../anim/hero.json", "hero/../anim/hero.json"})
        ASSERT_NE(nullptr, loadArmature(std::string(R"(<AbstractNodeData><FileData Path=")") + path +
                                        R"("/></AbstractNodeData>)"))
            << path;
    const std::vector<std::string> paths = files->getSearchPaths();
    // The two checks work together. This one finds the plain spelling once; the next one shows
    // that no other spelling was added beside it, since an entry such as "./anim/../anim/" would
    // escape the count but make the list longer than start + 1.
    EXPECT_EQ(1u, countOf(paths, folder));
    EXPECT_EQ(start + 1, paths.size());
    // The folder now finds the files the data names by their bare names.
    EXPECT_TRUE(files->isFileExist("hero.plist"));

    // A data file in a folder already searched adds nothing.
    test::writeHero(m_files, "");
    ASSERT_NE(nullptr, loadArmature(R"(<AbstractNodeData><FileData Path="hero.json"/></AbstractNodeData>)"));
    EXPECT_EQ(start + 1, files->getSearchPaths().size());
}

TEST_F(SkeletalReadersTest, AFolderOutsideTheApplicationFoldersIsNotSearched)
{
    // The second path below drops the first five characters of this folder's path and climbs one
    // level instead: "/tmp/x/" becomes "../x/hero.json". That names the same file only while this
    // folder and the search folder lie side by side directly in "/tmp/".
    test::TempDir outside;
    // The data file really exists, so an unchanged search list comes from the folder being refused
    // and not from a file that was not found.
    outside.write("hero.json", test::heroJson("1.2"));
    FileUtils* files = FileUtils::getInstance();
    const std::vector<std::string> before = files->getSearchPaths();
    test::LogCapture log;
    // By an absolute path, and by climbing out of the search folder.
    for (const std::string& path : {outside.at("hero.json"), "../" + outside.path().substr(5) + "hero.json"}) {
        // Drops what the previous path logged; otherwise its message would satisfy the check for
        // the second path as well.
        log.restart();
        studio::Armature* armature =
            loadArmature(R"(<AbstractNodeData><FileData Path=")" + path + R"("/></AbstractNodeData>)");
        ASSERT_NE(nullptr, armature) << path;
        EXPECT_EQ(before, files->getSearchPaths()) << path;
        EXPECT_NE(std::string::npos, log.text().find("outside the resource and writable folders")) << path;
    }
}

TEST_F(SkeletalReadersTest, BoneTreesAttachThroughTheBonesAndCarryLengthAndBlending)
{
    studio::NodeReaderProtocol* bones = studio::BoneNodeReader::getInstance();
    test::Common skin;
    skin.name = "skin";
    // The bone gets a sprite as its child. A sprite is not a bone, so it is expected among the
    // bone's skins further down.
    const Entry arm = xmlEntry("BoneNode", bones, R"(<AbstractNodeData Name="arm" Length="30">
        <BlendFunc Src="770" Dst="1"/></AbstractNodeData>)",
                               {test::spriteEntry(skin, "", 0)});
    const Entry hand = xmlEntry("BoneNode", bones, R"(<AbstractNodeData Name="hand"/>)");
    // The order of the entries matters: the checks below take arm as child bone 0 and hand as
    // child bone 1.
    Node* node = load(xmlEntry("SkeletonNode", studio::SkeletonNodeReader::getInstance(),
                               R"(<AbstractNodeData Name="body" Length="12"/>)", {arm, hand}));
    auto* skeleton = dynamic_cast<studio::timeline::SkeletonNode*>(node);
    ASSERT_NE(nullptr, skeleton);
    EXPECT_EQ("body", skeleton->getName());
    EXPECT_FLOAT_EQ(12.0f, skeleton->getDebugDrawLength());
    ASSERT_EQ(2u, skeleton->getChildBones().size());
    studio::timeline::BoneNode* armBone = skeleton->getChildBones().at(0);
    EXPECT_EQ("arm", armBone->getName());
    // The bone has to know the skeleton it hangs under, which shows that it was attached as a bone
    // and not just as a child node.
    EXPECT_EQ(skeleton, armBone->getRootSkeletonNode());
    EXPECT_FLOAT_EQ(30.0f, armBone->getDebugDrawLength());
    EXPECT_EQ(BlendFunc(770, 1), armBone->getBlendFunc());
    ASSERT_EQ(1u, armBone->getSkins().size());
    EXPECT_EQ("skin", armBone->getSkins().at(0)->getName());
    // Without a length the bone's debug length is 0, not the bone's start value.
    EXPECT_FLOAT_EQ(0.0f, skeleton->getChildBones().at(1)->getDebugDrawLength());
}

TEST_F(SkeletalReadersTest, BoneTablesOfAnotherKindOrWithoutANumberLengthAreSafe)
{
    flatbuffers::FlatBufferBuilder builder;
    studio::BoneNodeReader* reader = studio::BoneNodeReader::getInstance();
    const float lengths[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -1e30f};
    // The length is brought into the range of int: not-a-number becomes 0, infinity the largest
    // int and -1e30 the smallest. Converting such floats to int directly is undefined in C++, so
    // the bounding has to come first. As a float the largest int rounds up to 2147483648, hence
    // the casts here.
    const float expected[] = {0.0f, static_cast<float>(std::numeric_limits<int>::max()),
                              static_cast<float>(std::numeric_limits<int>::min())};
    for (size_t i = 0; i < 3; ++i) {
        builder.Clear();
        // Built by hand with no common options and no blend function. A project element cannot
        // give such a table, because the reader stores a blend function for every element.
        builder.Finish(studio::schema::CreateBoneNodeProps(builder, 0, lengths[i]));
        Node* node = reader->createNodeWithFlatBuffers(
            flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
        auto* bone = dynamic_cast<studio::timeline::BoneNode*>(node);
        ASSERT_NE(nullptr, bone) << lengths[i];
        EXPECT_FLOAT_EQ(expected[i], bone->getDebugDrawLength()) << lengths[i];
        // No stored blend function keeps the bone's own.
        EXPECT_EQ(BlendFunc::ALPHA_NON_PREMULTIPLIED, bone->getBlendFunc());
    }
    // A node of another kind takes nothing.
    Node* plain = Node::create();
    // The builder still holds the table of the last pass, with the length -1e30. Clearing it
    // before this line would leave nothing to read.
    reader->setPropsWithFlatBuffers(plain, flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer()));
    EXPECT_EQ("", plain->getName());
}

} // namespace
} // namespace gx
