// Nested scenes and audio entries of scene files: the nested file's tree and timeline (paused on frame 0 at the
// inner speed), missing, damaged and refused files (scenes that include themselves, nesting past the cap), the
// audio component of "SimpleAudio" entries, and both readers' project XML options.
#include "gx/studio/timeline/action_timeline.h"
#include "gx/studio/loader/action_timeline_cache.h"
#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/loader/com_audio_reader.h"
#include "gx/studio/loader/project_node_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/node.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/timeline_writer.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

namespace gx {
namespace {

using test::Common;
using test::Entry;

// Sets only the name and position, leaving other options at their defaults. A caller that needs
// more, such as an action tag, sets it on the returned copy.
Common at(const std::string& name, float x = 0, float y = 0)
{
    Common c;
    c.name = name;
    c.x = x;
    c.y = y;
    return c;
}

// Gives null both when no action carries the node's tag and when that action is of another type,
// so a null result means that no timeline was started on this node.
studio::timeline::ActionTimeline* timelineOf(Node* node)
{
    // A timeline takes its node's tag when it starts.
    return dynamic_cast<studio::timeline::ActionTimeline*>(node->getActionByTag(node->getTag()));
}

// The names down the first-child chain from the node.
std::vector<std::string> chain(Node* node)
{
    // A null node gives an empty list, so a failed load shows up as a mismatch rather than a
    // crash. Siblings are ignored, which is enough here because each scene has at most one child
    // per node.
    std::vector<std::string> names;
    for (; node; node = node->getChildren().empty() ? nullptr : node->getChildren().at(0))
        names.push_back(node->getName());
    return names;
}

class ProjectNodeTest : public test::SpriteFixture
{
protected:
    void TearDown() override
    {
        // The cache is a shared instance, so its contents would otherwise carry over into the next
        // test.
        studio::timeline::ActionTimelineCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Writes the tree as a scene file and loads it; the root's only child, or null.
    Node* loadChild(const Entry& entry, const StudioLoader::NodeLoadCallback& callback = nullptr)
    {
        // Every call overwrites the same outer file, so a test can load several entries in turn.
        write("outer.gsb", test::sceneBytes(test::nodeEntry(at("outer"), {entry})));
        Node* root = m_loader.createNode("outer.gsb", callback);
        // Null covers both a root that failed to load and a root without children. The caller does
        // not own the returned node.
        return root && !root->getChildren().empty() ? root->getChildren().at(0) : nullptr;
    }

    // A nested scene: a root with one child, and a 30-frame timeline moving the child.
    void writeInner(const std::string& name)
    {
        test::ActionPlan plan;
        plan.duration = 30;
        // The 1 is the action tag that ties this timeline to the child, which gets the same tag
        // below. Its x runs from 0 to 30 over frames 0 to 30, matching the plan's duration.
        plan.timelines = {{"Position", 1, {test::pointFrame(0, 0, 0), test::pointFrame(30, 30, 0)}}};
        Common child = at("inner-child");
        child.actionTag = 1;
        write(name, test::actionSceneBytes(plan, test::nodeEntry(at("inner-root"), {test::nodeEntry(child)})));
    }

    StudioLoader m_loader;
};

TEST_F(ProjectNodeTest, NestedSceneRunsItsTimelinePausedOnFrameZeroAtTheInnerSpeed)
{
    writeInner("inner.gsb");
    // Speed 0 checks that an explicit zero is kept and not taken for an unset value.
    for (float speed : {0.5f, 0.0f}) {
        // Declared inside the loop so that the second speed starts with an empty list.
        std::vector<std::string> called;
        Node* nested = loadChild(test::projectNodeEntry(at("nested", 5, 6), "inner.gsb", speed),
                                 [&called](Ref* node) { called.push_back(static_cast<Node*>(node)->getName()); });
        ASSERT_NE(nullptr, nested) << speed;
        // The name "inner-root" is gone because the entry's name replaces it, while the child from
        // the nested file stays.
        EXPECT_EQ((std::vector<std::string>{"nested", "inner-child"}), chain(nested))
            << "the entry's options over the nested root";
        EXPECT_EQ(Vec2(5, 6), nested->getPosition());
        // Children are reported before their parent, and the exact match also shows that the outer
        // root is not reported.
        EXPECT_EQ((std::vector<std::string>{"inner-child", "nested"}), called) << "the callback reaches nested nodes";

        studio::timeline::ActionTimeline* timeline = timelineOf(nested);
        ASSERT_NE(nullptr, timeline) << speed;
        EXPECT_FLOAT_EQ(speed, timeline->getTimeSpeed());
        EXPECT_FALSE(timeline->isPlaying());
        EXPECT_EQ(0, timeline->getCurrentFrame());
        // The length comes from the nested file's own plan, which shows that its timeline was
        // really loaded.
        EXPECT_EQ(30, timeline->getDuration());
    }
}

TEST_F(ProjectNodeTest, AMissingDamagedOrEmptyNestedFileGivesAPlainNodeWithTheEntrysOptions)
{
    writeInner("inner.gsb");
    const std::string whole = test::sceneBytes(test::nodeEntry(at("x")));
    // Half of a valid scene file, so it starts plausibly but its content is cut off.
    write("damaged.gsb", whole.substr(0, whole.size() / 2));
    write("treeless.gsb", [] {
        test::Builder b;
        // A well-formed buffer with a single string set and no node tree.
        b.Finish(studio::schema::CreateSceneFile(b, b.CreateString("2.1.0.0")));
        // The size is passed explicitly because the buffer can contain zero bytes, which would end
        // a plain C string early.
        return std::string(reinterpret_cast<const char*>(b.GetBufferPointer()), b.GetSize());
    }());
    write("empty.gsb", "");
    for (const char* file : {"absent.gsb", "", "damaged.gsb", "treeless.gsb", "empty.gsb"}) {
        Node* nested = loadChild(test::projectNodeEntry(at("nested", 7, 8), file));
        ASSERT_NE(nullptr, nested) << file;
        EXPECT_EQ("nested", nested->getName()) << file;
        EXPECT_EQ(Vec2(7, 8), nested->getPosition()) << file;
        EXPECT_TRUE(nested->getChildren().empty()) << file;
        EXPECT_EQ(nullptr, timelineOf(nested)) << file;
    }

    // Without options an entry gives no node (and neither kind is built by its reader).
    Entry bare = test::projectNodeEntry(at("bare"), "inner.gsb");
    // The file it names exists and loads, so a null result can only come from the missing options.
    bare.options = nullptr;
    EXPECT_EQ(nullptr, loadChild(bare));
    Entry silent = test::simpleAudioEntry(at("silent"), "s", "tone.wav", false);
    silent.options = nullptr;
    EXPECT_EQ(nullptr, loadChild(silent));
    EXPECT_EQ(nullptr, studio::ProjectNodeReader::getInstance()->createNodeWithFlatBuffers(nullptr));
    EXPECT_EQ(nullptr, studio::ComAudioReader::getInstance()->createNodeWithFlatBuffers(nullptr));
}

TEST_F(ProjectNodeTest, ScenesThatIncludeThemselvesEndWithAnEmptyNodeAtTheRepeatedLevel)
{
    write("self.gsb",
          test::sceneBytes(test::nodeEntry(at("self-root"), {test::projectNodeEntry(at("again"), "self.gsb")})));
    Node* self = m_loader.createNode("self.gsb");
    ASSERT_NE(nullptr, self);
    // The file is still being loaded when its own entry is reached, so "again" becomes a childless
    // node instead of another copy of the tree.
    EXPECT_EQ((std::vector<std::string>{"self-root", "again"}), chain(self));

    write("a.gsb", test::sceneBytes(test::nodeEntry(at("a-root"), {test::projectNodeEntry(at("to-b"), "b.gsb")})));
    write("b.gsb", test::sceneBytes(test::nodeEntry(at("b-root"), {test::projectNodeEntry(at("to-a"), "a.gsb")})));
    // Here the repeat is indirect: b.gsb loads normally inside a.gsb, and its entry back to a.gsb
    // is refused. "b-root" is missing because "to-b" replaced it.
    EXPECT_EQ((std::vector<std::string>{"a-root", "to-b", "to-a"}), chain(m_loader.createNode("a.gsb")));

    // Distinct files nest only so deep: the 33rd level is refused like a repeated one.
    for (int i = 0; i < 40; ++i) {
        // The last file points to level40.gsb, which is not written. Without a cap the chain would
        // have 41 names, the root plus 40 entries, so the expected 33 can only come from the cap.
        const std::string next = "level" + std::to_string(i + 1) + ".gsb";
        write("level" + std::to_string(i) + ".gsb",
              test::sceneBytes(test::nodeEntry(at("root"), {test::projectNodeEntry(at("n"), next)})));
    }
    // The root of level0.gsb is the first level, and the entries for level1 to level32 add 32
    // nodes. The last of these is the refused 33rd level, which still gives a node but has no
    // children.
    EXPECT_EQ(1u + 32u, chain(m_loader.createNode("level0.gsb")).size());
    EXPECT_EQ(1u + 32u, chain(m_loader.createNode("level0.gsb")).size()) << "the guard let go of every file";
}

TEST_F(ProjectNodeTest, AudioEntriesGiveANodeWithOnePlayableComponent)
{
    Node* node = loadChild(test::simpleAudioEntry(at("music", 3, 4), "theme", "sounds/theme.wav", true));
    ASSERT_NE(nullptr, node);
    EXPECT_EQ("music", node->getName());
    EXPECT_EQ(Vec2(3, 4), node->getPosition());
    // The component is found under this fixed key, not under the entry's own component name, as
    // the lookup of "theme" below confirms.
    auto* audio = dynamic_cast<studio::ComAudio*>(node->getComponent("playable_extension"));
    ASSERT_NE(nullptr, audio);
    EXPECT_STREQ("sounds/theme.wav", audio->getFile());
    EXPECT_TRUE(audio->isLoop());
    EXPECT_EQ(nullptr, node->getComponent("theme"));

    Node* frame = loadChild(test::simpleAudioEntry(at("frame"), "f", "sheet.plist", false, 1));
    ASSERT_NE(nullptr, frame);
    auto* fileless = dynamic_cast<studio::ComAudio*>(frame->getComponent("playable_extension"));
    ASSERT_NE(nullptr, fileless);
    // The component is still attached, and its file is an empty string rather than null.
    EXPECT_STREQ("", fileless->getFile()) << "only a file reference is taken";
}

TEST_F(ProjectNodeTest, ProjectXmlOptions)
{
    const struct
    {
        // The rows cover a replaced extension, an added one, a name with two dots where only the
        // last part changes (a.b.xml becomes a.b.gsb), and an element without attributes or file
        // data. A missing speed becomes 1, but a written 0 stays 0.
        const char* xml;
        const char* fileName;
        float speed;
    } nested[] = {
        {R"(<N Name="n"><FileData Type="Normal" Path="sub/scene.json"/></N>)", "sub/scene.gsb", 1.0f},
        {R"(<N InnerActionSpeed="0.25"><FileData Path="plain"/></N>)", "plain.gsb", 0.25f},
        {R"(<N InnerActionSpeed="0"><FileData Path="a.b.xml"/></N>)", "a.b.gsb", 0.0f},
        {R"(<N/>)", "", 1.0f},
    };
    for (const auto& row : nested) {
        tinyxml2::XMLDocument document;
        document.Parse(row.xml);
        flatbuffers::FlatBufferBuilder builder;
        builder.Finish(studio::ProjectNodeReader::getInstance()->createOptionsWithFlatBuffers(document.RootElement(),
                                                                                              &builder));
        // The table is read in place from the builder's memory, so the builder must outlive it.
        const auto* props = flatbuffers::GetRoot<studio::schema::ProjectNodeProps>(builder.GetBufferPointer());
        // An unwritten string field reads as null, so this tells an empty name from an absent one.
        ASSERT_NE(nullptr, props->fileName()) << row.xml << ": written even when empty";
        EXPECT_EQ(row.fileName, props->fileName()->str()) << row.xml;
        EXPECT_FLOAT_EQ(row.speed, props->innerActionSpeed()) << row.xml;
        EXPECT_NE(nullptr, props->baseOptions()) << row.xml;
    }

    tinyxml2::XMLDocument document;
    document.Parse(R"(<N Name="bell" Loop="True" Volume="0.8"><FileData Type="PlistSubImage" Path="bell.wav"
                      Plist="x.plist"/></N>)");
    flatbuffers::FlatBufferBuilder builder;
    builder.Finish(studio::ComAudioReader::getInstance()->createOptionsWithFlatBuffers(document.RootElement(), &builder));
    const auto* audio = flatbuffers::GetRoot<studio::schema::ComAudioProps>(builder.GetBufferPointer());
    // The XML name is written twice, on the audio table and in its base options.
    EXPECT_EQ("bell", audio->name()->str());
    EXPECT_EQ("bell", audio->baseOptions()->name()->str());
    EXPECT_TRUE(audio->loop());
    EXPECT_EQ(0, audio->volume()) << "0.8 truncated";
    // The accessor would return the default for an absent field, so only the field check can show
    // that nothing was written. The cast is needed because generated tables hide their Table base.
    EXPECT_FALSE(reinterpret_cast<const flatbuffers::Table*>(audio)->CheckField(
        studio::schema::ComAudioProps::VT_ENABLED))
        << "enabled is never written";
    ASSERT_NE(nullptr, audio->fileData());
    EXPECT_EQ("bell.wav", audio->fileData()->path()->str());
    EXPECT_EQ("x.plist", audio->fileData()->plistFile()->str());
    // The "PlistSubImage" type does not carry over, although the plist path does. With type 0 the
    // path counts as a file reference, so the component below takes it.
    EXPECT_EQ(0, audio->fileData()->resourceType());

    // The component built from the table takes the file, loop flag and name; enabled and volume are not applied.
    studio::ComAudio* component =
        studio::ComAudioReader::getInstance()->buildComAudio(reinterpret_cast<const flatbuffers::Table*>(audio));
    ASSERT_NE(nullptr, component);
    EXPECT_STREQ("bell.wav", component->getFile());
    EXPECT_TRUE(component->isLoop());
    // This is the component's own name, separate from the key under which a node's audio component
    // is found.
    EXPECT_EQ("bell", component->getName());
}

} // namespace
} // namespace gx
