// SceneReader: the road by extension, game-object properties from both encodings, the fixed positions of binary
// files, depth-first tag search, malformed and missing files, and the triggers handed on after the tree.
#include "gx/studio/loader/scene_reader.h"

#include "gx/studio/legacy_scene/trigger_mng.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/script_engine_manager.h"
#include "gx/scene/node.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/old_scene_writer.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/recording_script_engine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using studio::SceneReader;

// Wraps the shared reader so that each test starts with no scene read and no script engine
// installed.
class SceneReaderTest : public test::SpriteFixture
{
protected:
    void TearDown() override
    {
        // An engine left installed would receive the triggers of scenes that later tests load.
        ScriptEngineManager::getInstance()->removeScriptEngine();
        // The reader remembers the last tree for getNodeByTag; a new instance is what lets the tag
        // test expect null before its first load.
        SceneReader::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // The attach type defaults to EMPTY_NODE because most tests here have no components and do not
    // depend on it.
    static Node* load(const std::string& file,
                      SceneReader::AttachComponentType type = SceneReader::AttachComponentType::EMPTY_NODE)
    {
        return SceneReader::getInstance()->createNodeWithSceneFile(file, type);
    }

    // Names come back in child order, so comparing the result checks which children exist, their
    // order and that there are no extra ones.
    static std::vector<std::string> childNames(Node* node)
    {
        std::vector<std::string> names;
        for (Node* child : node->getChildren())
            names.push_back(child->getName());
        return names;
    }
};

// The same tree in both encodings: a root with properties, a child with a grandchild, a child that is not a game
// object (left out with its subtree) and a last child without properties.
const char* const kJsonScene = R"({"classname": "GXNode", "name": "root", "objecttag": 1,
  "CanvasSize": {"_width": 320, "_height": 200},
  "gameobjects": [
    {"classname": "GXNode", "name": "first", "x": 10, "y": 20, "visible": 0, "objecttag": 5, "zorder": 3,
     "scalex": 2, "scaley": 0.5, "rotation": 45,
     "gameobjects": [{"classname": "GXNode", "name": "grandchild", "objecttag": 7}]},
    {"classname": "Other", "name": "other", "gameobjects": [{"classname": "GXNode", "name": "lost"}]},
    {"classname": "GXNode", "name": "last"},
    null,
    {"classname": "GXNode", "name": "after null"}
  ]})";

std::string binaryScene()
{
    using test::oldSceneObject;
    // Property values are written as text here, numbers included, while the JSON scene has real
    // numbers; the same checks then prove that both are converted alike. The null entry and the
    // child after it have no counterpart in this version.
    const std::string objects =
        "[" +
        oldSceneObject(R"("name": "first", "x": "10", "y": "20", "visible": "0", "objecttag": "5", "zorder": "3",
                          "scalex": "2", "scaley": "0.5", "rotation": "45")",
                       "[" + oldSceneObject(R"("name": "grandchild", "objecttag": "7")") + "]") +
        "," + oldSceneObject(R"("name": "other")", "[" + oldSceneObject(R"("name": "lost")") + "]", "[]", "Other") +
        "," + oldSceneObject(R"("name": "last")") + "]";
    // The root gets a name and a tag but no canvas size, which is why the test expects a zero size
    // for this file.
    return test::oldSceneFile(test::oldSceneRoot(R"("name": "root", "objecttag": "1")", objects));
}

TEST_F(SceneReaderTest, BothEncodingsBuildTheGameObjectTree)
{
    write("scene.json", kJsonScene);
    write("scene.gsb", binaryScene());
    // One set of checks runs over both files, so a property that is read on one road and forgotten
    // on the other fails with the file name in the trace.
    for (const char* file : {"scene.json", "scene.gsb"}) {
        SCOPED_TRACE(file);
        const bool json = std::string(file).find("json") != std::string::npos;
        Node* root = load(file);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ("root", root->getName());
        EXPECT_EQ(1, root->getTag());
        EXPECT_TRUE((json ? Size(320, 200) : Size::ZERO).equals(root->getContentSize())) << "only JSON has a canvas size";
        // "other" is no game object and goes together with its child "lost". In the JSON file
        // "after null" is missing as well, because the null entry ends the list.
        EXPECT_EQ((std::vector<std::string>{"first", "last"}), childNames(root));

        Node* first = root->getChildByName("first");
        ASSERT_NE(nullptr, first);
        EXPECT_EQ(Vec2(10, 20), first->getPosition());
        // The files hold the number 0 or the text "0" for visible, not a boolean, and both must
        // hide the node.
        EXPECT_FALSE(first->isVisible());
        EXPECT_EQ(5, first->getTag());
        EXPECT_EQ(3, first->getLocalZOrder());
        EXPECT_FLOAT_EQ(2.0f, first->getScaleX());
        EXPECT_FLOAT_EQ(0.5f, first->getScaleY());
        EXPECT_FLOAT_EQ(45.0f, first->getRotation());
        EXPECT_EQ((std::vector<std::string>{"grandchild"}), childNames(first));

        // This child has a name and nothing else. Absent properties must leave the node's defaults
        // alone: reading them as zero would hide it, give it tag 0 and scale it to nothing.
        Node* last = root->getChildByName("last");
        ASSERT_NE(nullptr, last);
        EXPECT_TRUE(last->isVisible());
        EXPECT_EQ(-1, last->getTag());
        EXPECT_FLOAT_EQ(1.0f, last->getScaleX());
    }
}

TEST_F(SceneReaderTest, TagsAreFoundDepthFirst)
{
    // Tag 5 occurs twice: on a grandchild below the first child and on the second child. A search
    // level by level would meet "second" first; going down each branch before the next finds
    // "grandchild".
    write("tags.json", R"({"classname": "GXNode", "objecttag": 1, "gameobjects": [
        {"classname": "GXNode", "name": "first", "objecttag": 2,
         "gameobjects": [{"classname": "GXNode", "name": "grandchild", "objecttag": 5}]},
        {"classname": "GXNode", "name": "second", "objecttag": 5}]})");
    SceneReader* reader = SceneReader::getInstance();
    // This has to run before the load, since the reader searches the tree it read last.
    EXPECT_EQ(nullptr, reader->getNodeByTag(5)) << "nothing read yet";
    Node* root = load("tags.json");
    ASSERT_NE(nullptr, root);
    // The root takes part in the search, not just its descendants.
    EXPECT_EQ(root, reader->getNodeByTag(1));
    ASSERT_NE(nullptr, reader->getNodeByTag(5));
    EXPECT_EQ("grandchild", reader->getNodeByTag(5)->getName());
    // A tag that no node carries gives null rather than the root or the last node visited.
    EXPECT_EQ(nullptr, reader->getNodeByTag(9));
}

TEST_F(SceneReaderTest, TheExtensionPicksTheRoadWhateverItsCase)
{
    write("upper.JSON", kJsonScene);
    write("upper.Gsb", binaryScene());
    // The content of this file and the next is a good JSON scene, so their failure can come from
    // the name alone. What counts is the last extension, here .txt, even though .json stands
    // before it.
    write("scene.json.txt", kJsonScene);
    write("noextension", kJsonScene);
    EXPECT_NE(nullptr, load("upper.JSON"));
    EXPECT_NE(nullptr, load("upper.Gsb"));
    for (const char* file : {"scene.json.txt", "noextension"}) {
        // A capture per file keeps the message of the first from satisfying the check for the
        // second.
        test::LogCapture log;
        EXPECT_EQ(nullptr, load(file)) << file;
        EXPECT_NE(std::string::npos, log.text().find(std::string("read file [") + file + "] error!")) << log.text();
    }
}

TEST_F(SceneReaderTest, TheAttachTypeOfALoadIsNotStored)
{
    write("scene.json", kJsonScene);
    // The type passed here holds for this one load. If the reader stored it, the getter below
    // would return RENDER_NODE and later loads that rely on the stored type would change.
    ASSERT_NE(nullptr, load("scene.json", SceneReader::AttachComponentType::RENDER_NODE));
    EXPECT_EQ(SceneReader::AttachComponentType::EMPTY_NODE, SceneReader::getInstance()->getAttachComponentType());
    EXPECT_STREQ("1.0.0.0", SceneReader::sceneReaderVersion());
}

TEST_F(SceneReaderTest, BadFilesGiveNoNode)
{
    using test::oldSceneFile;
    using test::oldSceneObject;
    // The text stops inside an array, so it does not parse. The next file parses well but its root
    // class is no game object; both must end in a null node.
    write("broken.json", R"({"classname": "GXNode", "gameobjects": [)");
    write("other.json", R"({"classname": "Other"})");
    write("empty.gsb", "");
    // The inputs fail at different depths: an empty file, bytes that are no document at all, and
    // then well-formed documents whose root lacks the expected children.
    write("garbage.gsb", std::string(120, 'x'));
    write("array.gsb", oldSceneFile(R"({"list": [1, 2]})"));
    // Fifteen children: one short of the trigger and component positions.
    write("short.gsb", oldSceneFile(R"({"classname": "GXNode", "a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6,
        "g": 7, "h": 8, "i": 9, "j": 10, "gameobjects": [], "l": 12, "m": 13, "n": 14})"));
    for (const char* file : {"broken.json", "other.json", "missing.json", "empty.gsb", "garbage.gsb", "array.gsb",
                             "short.gsb", "missing.gsb"}) {
        test::LogCapture log;
        EXPECT_EQ(nullptr, load(file)) << file;
        // A node without a tag carries -1, so this search would find any untagged root that a
        // failed load had left in the reader.
        EXPECT_EQ(nullptr, SceneReader::getInstance()->getNodeByTag(-1)) << file;
    }
}

TEST_F(SceneReaderTest, ShortBinaryGameObjectsAreLeftOut)
{
    // A game object of 13 children (no component position), between two whole ones.
    const std::string shortObject = R"({"p0": 0, "classname": "GXNode", "name": "short", "a": 1, "b": 2, "c": 3,
        "d": 4, "e": 5, "f": 6, "g": 7, "h": 8, "i": 9, "gameobjects": []})";
    // The short object stands in the middle on purpose: "two" in the result shows that reading
    // goes on after the skip instead of ending the list.
    const std::string objects = "[" + test::oldSceneObject(R"("name": "one")") + "," + shortObject + "," +
                                test::oldSceneObject(R"("name": "two")") + "]";
    write("scene.gsb", test::oldSceneFile(test::oldSceneRoot("", objects)));
    test::LogCapture log;
    Node* root = load("scene.gsb");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), childNames(root));
    // The count in the message is that of the short object: three leading fields, nine fillers and
    // the game-object list make 13.
    EXPECT_NE(std::string::npos, log.text().find("game object holds 13 children")) << log.text();
}

TEST_F(SceneReaderTest, DeepTreesAreCutOff)
{
    std::string scene = R"({"classname": "GXNode"})";
    // Builds the scene from the inside out, each pass wrapping the text so far in one more node.
    // That makes kMaxDepth + 11 nested nodes, 11 more than the reader keeps.
    for (int i = 0; i < SceneReader::kMaxDepth + 10; ++i)
        scene = R"({"classname": "GXNode", "gameobjects": [)" + scene + "]}";
    write("deep.json", scene);
    test::LogCapture log;
    Node* node = load("deep.json");
    int depth = 0;
    // Walks down the first children and counts steps, not nodes: a chain of kMaxDepth nodes has
    // kMaxDepth - 1 steps. A failed load leaves node null, and the loop then ends at once with a
    // depth of 0.
    for (; node && !node->getChildren().empty(); ++depth)
        node = node->getChildren().at(0);
    EXPECT_EQ(SceneReader::kMaxDepth - 1, depth);
    EXPECT_NE(std::string::npos, log.text().find("deeper than")) << log.text();
}

TEST_F(SceneReaderTest, TriggersFollowTheTreeInBothEncodings)
{
    // The engine must be in place before the loads, because it is what records the trigger text
    // handed on.
    test::RecordingScriptEngine* engine = test::RecordingScriptEngine::install();
    write("other.json", R"({"classname": "Other", "Triggers": [{"id": 1}]})");
    write("none.json", R"({"classname": "GXNode", "Triggers": []})");
    // The third argument is the root's trigger array; the empty one before it is the game-object
    // list.
    write("scene.gsb", test::oldSceneFile(test::oldSceneRoot("", "[]", R"([{"id": 2}])")));
    EXPECT_EQ(nullptr, load("other.json"));
    EXPECT_NE(nullptr, load("none.json"));
    EXPECT_NE(nullptr, load("scene.gsb"));
    // Three loads give two rows, in load order. The trigger that came from the binary file has the
    // same JSON form as the one from the JSON file.
    EXPECT_EQ((std::vector<std::string>{R"(1:[{"id":1}])", R"(1:[{"id":2}])"}), engine->configs)
        << "a root that is no game object still has its triggers read; an empty list is not handed on";
}

} // namespace
} // namespace gx
