// SceneReader with studio components: the two attach modes, the root's render component, the order and end of
// component lists, names taken twice, the component callback, and the binary road's fixed entry positions.
#include "gx/studio/loader/scene_reader.h"

#include "gx/studio/legacy_scene/com_attribute.h"
#include "gx/studio/legacy_scene/com_controller.h"
#include "gx/studio/loader/com_render.h"
#include "gx/studio/legacy_scene/component_serial_data.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/component.h"
#include "gx/scene/node.h"
#include "gx/scene/sprite.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/old_scene_writer.h"
#include "tests/support/base/requirements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using studio::SceneReader;
using Attach = SceneReader::AttachComponentType;

// Gives each test its own image and attribute file and a new reader. The tests load through the
// shared SceneReader instance and look at the returned nodes by raw pointer.
class SceneReaderComponentsTest : public test::SpriteFixture
{
protected:
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // In gtest a skip or fatal failure inside the base SetUp leaves that function alone, so
        // the derived one has to ask before it goes on.
        if (gx::test::setUpStopped())
            return;
        // The size of 2 by 2 is checked again once the sprite has become the game object.
        write("red.png", test::rgbaPng(2, 2, [](int, int) { return Color4B(255, 0, 0, 255); }));
        write("attr.json", R"({"hp": 3})");
    }
    void TearDown() override
    {
        // The callback test leaves a lambda in the reader that refers to a vector on its own
        // stack. Destroying the singleton keeps that lambda from being called in the next test.
        SceneReader::destroyInstance();
        // Loaded nodes are not retained by the tests; draining the pool here ends the loads of
        // this test before the next begins.
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    static Node* load(const std::string& file, Attach type = Attach::EMPTY_NODE)
    {
        return SceneReader::getInstance()->createNodeWithSceneFile(file, type);
    }
};

// The name "display" is the key the tests look the component up by. The controller below has no
// name and is found under its class name instead.
const char* const kSprite = R"({"classname": "GXSprite", "name": "display", "fileData": {"path": "red.png", "resourceType": 0}})";
const char* const kController = R"({"classname": "GXComController"})";

// Both arguments are pasted between brackets that are already there, so they are bare entries
// separated by commas, and an empty string gives an empty list. The child carries tag 3 so that
// tests can fetch it.
std::string jsonScene(const std::string& rootComponents, const std::string& childComponents)
{
    return R"({"classname": "GXNode", "components": [)" + rootComponents +
           R"(], "gameobjects": [{"classname": "GXNode", "objecttag": 3, "components": [)" + childComponents + "]}]}";
}

// The binary entry of a component: class name at 1, name at 2, file data at 4.
std::string binaryEntry(const std::string& className, const std::string& name, const std::string& path)
{
    // Binary entries are read by position, not by key. p0 and p3 are fillers: without p3 the file
    // data would slide from position 4 to 3.
    return R"({"p0": 0, "classname": ")" + className + R"(", "name": ")" + name + R"(", "p3": 0,
               "fileData": {"path": ")" + path + R"(", "plistFile": "", "resourceType": 0}})";
}

std::string binaryScene(const std::string& rootComponents, const std::string& childComponents)
{
    // The binary twin of jsonScene, with the same tag 3 on the child, here written as text. The
    // two empty arrays stand for the child's own game objects and for the root's triggers.
    return test::oldSceneFile(test::oldSceneRoot(
        "", "[" + test::oldSceneObject(R"("objecttag": "3")", "[]", "[" + childComponents + "]") + "]", "[]",
        "[" + rootComponents + "]"));
}

TEST_F(SceneReaderComponentsTest, AttachModesInBothEncodings)
{
    // The root gets the sprite alone and the child gets the sprite and a controller, so one scene
    // shows both what is refused on the root and what is kept on the child.
    write("scene.json", jsonScene(kSprite, std::string(kSprite) + "," + kController));
    const std::string sprite = binaryEntry("GXSprite", "display", "red.png");
    const std::string controller = R"({"p0": 0, "classname": "GXComController"})";
    write("scene.gsb", binaryScene(sprite, sprite + "," + controller));
    for (const char* file : {"scene.json", "scene.gsb"}) {
        SCOPED_TRACE(file);
        Node* root = load(file, Attach::EMPTY_NODE);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(nullptr, root->getComponent("display")) << "the root's render component is never attached";
        Node* object = root->getChildByTag(3);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(nullptr, dynamic_cast<Sprite*>(object));
        // In this mode the game object stays a plain node, and the sprite is reached through the
        // render component that carries it.
        auto* render = dynamic_cast<studio::ComRender*>(object->getComponent("display"));
        ASSERT_NE(nullptr, render);
        EXPECT_NE(nullptr, dynamic_cast<studio::ComController*>(object->getComponent("GXComController")));
        ASSERT_NE(nullptr, render->getNode());
        EXPECT_EQ(object, render->getNode()->getParent()) << "the display node hangs below the game object";

        // The same file is loaded again with the other mode, and root and object are reused for
        // the new tree.
        root = load(file, Attach::RENDER_NODE);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ(nullptr, root->getComponent("display"));
        object = root->getChildByTag(3);
        ASSERT_NE(nullptr, object);
        auto* shown = dynamic_cast<Sprite*>(object);
        ASSERT_NE(nullptr, shown) << "the sprite is the game object";
        EXPECT_TRUE(shown->getContentSize().equals(Size(2, 2)));
        // Once the sprite itself is the game object there is no render component to find, while
        // the controller is still attached to it.
        EXPECT_EQ(nullptr, object->getComponent("display"));
        EXPECT_NE(nullptr, object->getComponent("GXComController"));
    }
}

TEST_F(SceneReaderComponentsTest, ListsEndAtNullAndTheFirstOfANameStays)
{
    // The list is controller, null, sprite. The controller before the null proves that the list
    // was read at all, so the missing sprite is due to the null.
    write("null.json", jsonScene("", std::string(kController) + ", null, " + kSprite));
    Node* object = load("null.json")->getChildByTag(3);
    ASSERT_NE(nullptr, object);
    EXPECT_NE(nullptr, object->getComponent("GXComController"));
    EXPECT_EQ(nullptr, object->getComponent("display")) << "entries after a null are not read";

    // The render component comes last in an empty node, so the attribute of the same name wins.
    write("same.json", jsonScene("", R"({"classname": "GXSprite", "name": "same", "fileData": {"path": "red.png", "resourceType": 0}},
        {"classname": "GXComAttribute", "name": "same", "fileData": {"path": "attr.json", "resourceType": 0}})"));
    object = load("same.json")->getChildByTag(3);
    ASSERT_NE(nullptr, object);
    // Both entries answer to the name "same", so the type of the component found tells which of
    // the two was attached.
    auto* attribute = dynamic_cast<studio::ComAttribute*>(object->getComponent("same"));
    ASSERT_NE(nullptr, attribute);
    // The 3 comes from attr.json, so the attribute's file was read too.
    EXPECT_EQ(3, attribute->getInt("hp"));
}

TEST_F(SceneReaderComponentsTest, TheCallbackSeesEveryEntry)
{
    std::vector<std::string> seen;
    // The lambda writes one row per call: the component's name, or "none" if the object is null or
    // no component, then a suffix if a record came along. The JSON rows expected below have no
    // suffix, so the record is null on that road.
    SceneReader::getInstance()->setTarget([&seen](Ref* object, void* record) {
        auto* component = dynamic_cast<Component*>(object);
        std::string row = component ? component->getName() : "none";
        if (record)
            row += static_cast<studio::ComponentSerialData*>(record)->binaryLoader ? " binary" : " other";
        seen.push_back(row);
    });
    // One entry that works and three that give no component: a scene class, an unknown class and a
    // sprite whose image is absent. Each still causes a call, in list order.
    write("scene.json", jsonScene("", std::string(kController) + R"(, {"classname": "GXScene"}, {"classname": "Rocket"},
        {"classname": "GXSprite", "fileData": {"path": "absent.png", "resourceType": 0}})"));
    ASSERT_NE(nullptr, load("scene.json"));
    EXPECT_EQ((std::vector<std::string>{"GXComController", "none", "none", "none"}), seen)
        << "GXScene makes no component; a failed read gives none";

    // The lambda keeps appending to the same vector, so the JSON rows have to go before the binary
    // load.
    seen.clear();
    // Three entries give two calls: the full one, none for the empty object, and one for the entry
    // that has a child at position 0 but no class name at position 1.
    write("scene.gsb", binaryScene("", R"({"p0": 0, "classname": "GXComController"}, {}, {"p0": 0})"));
    ASSERT_NE(nullptr, load("scene.gsb"));
    EXPECT_EQ((std::vector<std::string>{"GXComController binary", "none binary"}), seen)
        << "an entry without children is skipped without a call";
}

} // namespace
} // namespace gx
