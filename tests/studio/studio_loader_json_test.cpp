// The JSON road of StudioLoader: common node keys, sprites from a sheet frame or the JSON folder (drawn), the
// widget position fix of files before "3.x", particles and tile maps, nested scenes that keep the outer folder and
// version, audio components, and bad files, each of which leaves out the file or the element with a log line.
#include "gx/studio/loader/studio_loader.h"

#include "gx/studio/timeline/action_timeline_data.h"
#include "gx/studio/legacy_scene/com_audio.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/particles/particle_system_quad.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/scene/node.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "gx/ui/layout.h"
#include "gx/ui/widget.h"
#include "tests/particles/particle_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <string>
#include <vector>

namespace gx {
namespace {

// Registered for "DeepBox" in the custom property test, so the loader can make a widget of a class
// that exists only by name. The return type is Ref* because the factory stores one function type
// for all classes.
Ref* makePlainWidget()
{
    return ui::Widget::create();
}

// A script-defined class's reader object: it notes whether its parser got a document or null.
class CustomPropertyReader : public Ref
{
public:
    // The first two arguments are left unnamed because only the state of the document matters. The
    // parameter list has to match GUIReader::CustomPropertyCallback, or the cast at the
    // registration stops compiling.
    void parse(const std::string&, ui::Widget*, const rapidjson::Value& custom)
    {
        seen.push_back(custom.IsNull() ? "null" : "json");
    }
    // One entry for each call, in call order. The test compares the whole vector, so a missing,
    // extra or swapped call fails it.
    std::vector<std::string> seen;
};

// Each test writes small scene files, reads them with m_loader and inspects the resulting node
// tree. GoogleTest builds a new fixture for each test, so a loader setting such as
// setRecordJsonPath(false) does not reach the next one.
class StudioLoaderJsonTest : public test::TilemapFixture
{
protected:
    // The base set-up goes first, and the loader is left uninitialised if that stopped. A return
    // inside the base SetUp ends only that function, so the state has to be asked for here.
    void SetUp() override
    {
        TilemapFixture::SetUp();
        if (gx::test::setUpStopped())
            return;
        m_loader.init();
    }
    // GUIReader and SpriteFrameCache are shared by the whole process. Without this reset, a later
    // test could start with a folder such as "outer/" or find the frame "green" that an earlier
    // sheet registered.
    void TearDown() override
    {
        studio::GUIReader::getInstance()->setFilePath("");
        SpriteFrameCache::destroyInstance();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A scene file around the root entry.
    static std::string scene(const std::string& root, const std::string& head = R"("gxVersion": "2.0")")
    {
        // The head is spliced in as bare JSON members without braces: scene("{}") gives
        // {"gxVersion": "2.0", "nodeTree": {}}. It must hold at least one member, because an empty
        // head would leave a leading comma and break the JSON.
        return "{" + head + ", \"nodeTree\": " + root + "}";
    }
    // Writing the same name again replaces the text that the next load reads, which lets the
    // table-driven tests below reuse one file name for all their cases.
    Node* load(const std::string& file, const std::string& text)
    {
        write(file, text);
        return m_loader.createNode(file);
    }
    // Wraps the entry as the only child of a visible root and returns the node made from it. The
    // file has version "2.0", the default head.
    Node* loadOne(const std::string& entry)
    {
        Node* root = load("one.json", scene(R"({"classname": "Node", "options": {"visible": true}, "children": [)" +
                                            entry + "]}"));
        // Null means that either the whole file failed or just the entry was left out; callers
        // that need to tell these apart have to use load().
        return root && !root->getChildren().empty() ? root->getChildren().at(0) : nullptr;
    }

    StudioLoader m_loader;
};

TEST_F(StudioLoaderJsonTest, CommonKeysApplyAndAnAbsentVisibleHides)
{
    // Several keys are left out on purpose (scaleY, anchorPointY, colorR, colorB), so the checks
    // below also show which value a node keeps when only half of a pair is given.
    Node* node = loadOne(R"({"classname": "Node", "options": {"x": 5, "y": 6, "scaleX": 2, "rotation": 30,
        "anchorPointX": 0, "width": 40, "height": 20, "ZOrder": 4, "opacity": 100, "colorG": 0, "tag": 9,
        "actionTag": 12, "visible": true}})");
    ASSERT_NE(nullptr, node);
    EXPECT_EQ(Vec2(5, 6), node->getPosition());
    EXPECT_FLOAT_EQ(2.0f, node->getScaleX());
    EXPECT_FLOAT_EQ(1.0f, node->getScaleY());
    EXPECT_FLOAT_EQ(30.0f, node->getRotation());
    // Only anchorPointX is given, so y stays at the default 0.5.
    EXPECT_EQ(Vec2(0, 0.5f), node->getAnchorPoint());
    EXPECT_TRUE(node->getContentSize().equals(Size(40, 20)));
    EXPECT_EQ(4, node->getLocalZOrder());
    EXPECT_EQ(100, node->getOpacity());
    // The colour parts absent from the entry count as 255: colorG 0 alone turns white into (255,
    // 0, 255).
    EXPECT_EQ(Color3B(255, 0, 255), node->getColor());
    EXPECT_EQ(9, node->getTag());
    EXPECT_TRUE(node->isVisible());
    // The action tag does not go into the node's own tag, which is 9 here; it travels in an
    // ActionTimelineData held as the node's user object.
    auto* data = dynamic_cast<studio::timeline::ActionTimelineData*>(node->getUserObject());
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(12, data->getActionTag());

    Node* hidden = loadOne(R"({"classname": "Node", "options": {}})");
    ASSERT_NE(nullptr, hidden);
    EXPECT_FALSE(hidden->isVisible());
}

TEST_F(StudioLoaderJsonTest, SpritesDrawASheetFrameOrTheFileUnderTheJsonPath)
{
    // The images lie in "scenes/" while the entries name them without a folder, so they are found
    // only if the loader puts the folder of main.json in front.
    write("scenes/red.png", test::rgbaPng(2, 2, [](int, int) { return Color4B(255, 0, 0, 255); }));
    // The left two columns are green and the right two blue. A sprite that drew the wrong part of
    // the sheet would show blue at the pixel checked below.
    write("scenes/sheet.png", test::rgbaPng(4, 2, [](int x, int) {
              return x < 2 ? Color4B(0, 255, 0, 255) : Color4B(0, 0, 255, 255);
          }));
    write("scenes/sheet.plist", test::oneFrameSheet("green", 2, "sheet.png"));
    Node* root = load("scenes/main.json", scene(R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "Sprite", "options": {"fileName": "red.png", "x": 16, "y": 16, "scaleX": 8, "scaleY": 8, "visible": true}},
        {"classname": "Sprite", "options": {"fileName": "green", "x": 48, "y": 16, "scaleX": 8, "scaleY": 8, "visible": true, "flipX": true}},
        {"classname": "Sprite", "options": {"fileName": "absent.png", "visible": true}}]})",
                                                R"("textures": ["sheet.plist"], "texturesPng": ["sheet.png"])"));
    ASSERT_NE(nullptr, root);
    // The entry with the absent image still counts: a sprite without its image stays in the tree,
    // unlike a particle entry without its plist.
    ASSERT_EQ(3u, root->getChildren().size());
    auto* frame = dynamic_cast<Sprite*>(root->getChildren().at(1));
    ASSERT_NE(nullptr, frame);
    EXPECT_TRUE(frame->isFlippedX());
    auto* empty = dynamic_cast<Sprite*>(root->getChildren().at(2));
    ASSERT_NE(nullptr, empty);
    EXPECT_TRUE(empty->getContentSize().equals(Size::ZERO)) << "a missing image gives an empty sprite";

    Scene* stage = Scene::create();
    stage->addChild(root);
    render(stage);
    // A 2 × 2 image at scale 8 covers 16 pixels each way, so the sprite centred on (16, 16) fills
    // 8 to 24 and the one on (48, 16) fills 40 to 56 across. The point (32, 48) lies outside both.
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(16, 16))) << "the file beside the scene";
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(48, 16))) << "the sheet frame";
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(32, 48))) << "nothing else";
}

TEST_F(StudioLoaderJsonTest, WidgetChildrenOfFilesBefore3xMoveByTheParentAnchor)
{
    // A 100 × 50 image view parent anchored at its centre, and a panel (a layout) parent; each holds a child at (10, 10).
    const std::string tree = R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "ImageView", "options": {"classname": "ImageView", "name": "box", "width": 100, "height": 50,
                                               "ignoreSize": false, "anchorPointX": 0.5, "anchorPointY": 0.5},
         "children": [{"classname": "ImageView", "options": {"classname": "ImageView", "name": "in box", "x": 10, "y": 10}}]},
        {"classname": "Panel", "options": {"classname": "Panel", "name": "panel", "width": 100, "height": 50,
                                           "anchorPointX": 0.5, "anchorPointY": 0.5},
         "children": [{"classname": "ImageView", "options": {"classname": "ImageView", "name": "in panel", "x": 10, "y": 10}}]}]})";
    // For the older files the child moves by parent size times anchor: 100 × 0.5 = 50 and 50 × 0.5
    // = 25, so (10, 10) becomes (60, 35). Only the exact text "3.x" turns this off; "3.X" and a
    // file with no version count as older.
    const struct
    {
        const char* head;
        Vec2 inBox;
    } cases[] = {
        {R"("gxVersion": "3.x")", Vec2(10, 10)},
        {R"("gxVersion": "2.1")", Vec2(60, 35)},
        {R"("gxVersion": "3.X")", Vec2(60, 35)},
        {R"("other": 0)", Vec2(60, 35)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.head);
        // The same loader reads all cases in turn. The "2.1" case follows "3.x", so it would fail
        // if the version of the previous file stayed in force.
        Node* root = load("widgets.json", scene(tree, c.head));
        ASSERT_NE(nullptr, root);
        Node* box = root->getChildByName("box");
        ASSERT_NE(nullptr, box);
        ASSERT_NE(nullptr, box->getChildByName("in box"));
        EXPECT_EQ(c.inBox, box->getChildByName("in box")->getPosition());
        ASSERT_EQ(2u, root->getChildren().size());
        auto* panel = dynamic_cast<ui::Layout*>(root->getChildren().at(1));
        ASSERT_NE(nullptr, panel) << "\"Panel\" is made as a layout";
        EXPECT_TRUE(panel->getContentSize().equals(Size(100, 50))) << "the panel's own keys are read";
        ASSERT_EQ(1u, panel->getChildren().size());
        // The panel has the same size and anchor as the box, so only its being a layout explains
        // why its child stays at (10, 10) in all four cases.
        EXPECT_EQ(Vec2(10, 10), panel->getChildren().at(0)->getPosition()) << "a layout parent moves nothing";
    }
}

TEST_F(StudioLoaderJsonTest, ParticlesAndTileMaps)
{
    // The emitter file carries its own particle settings, yet the totals expected below are 0 and
    // 5: the count comes from the entry's "particleNum", not from the plist.
    write("fire.plist", test::plistFile(test::basicEmitter(10)));
    write("map.tmx", test::mapDocument(2, 2, 8, test::tilesetElement("tiles.png", 1, 8, 8, 8) +
                                                    test::layerElement("ground", 2, 2, {1, 1, 1, 1})));
    const std::string inlineMap = test::mapDocument(1, 1, 8, test::tilesetElement("tiles.png", 1, 8, 8, 8) +
                                                                 test::layerElement("ground", 1, 1, {1}));
    // The map text has to sit inside a JSON string, so each quote becomes \" and each line break
    // becomes \n. Backslashes and other control characters are not escaped, so the map must not
    // contain them.
    std::string quoted;
    for (char c : inlineMap)
        quoted += c == '"' ? std::string("\\\"") : c == '\n' ? std::string("\\n") : std::string(1, c);

    Node* root = load("kinds.json", scene(R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "Particle", "options": {"plistFile": "fire.plist", "visible": true}},
        {"classname": "Particle", "options": {"plistFile": "fire.plist", "particleNum": 5, "x": 3}},
        {"classname": "Particle", "options": {"particleNum": 5}},
        {"classname": "Particle", "options": {"plistFile": "absent.plist"}},
        {"classname": "TMXTiledMap", "options": {"tmxFile": "map.tmx", "x": 50, "visible": false, "tag": 4}},
        {"classname": "TMXTiledMap", "options": {"tmxString": ")" + quoted + R"(", "resourcePath": "."}},
        {"classname": "TMXTiledMap", "options": {"tmxString": "<map/>"}}]})"));
    ASSERT_NE(nullptr, root);
    // Seven entries go in and four nodes come out. The kept ones close up, so the fifth entry (the
    // map file) is found at index 2 and the sixth (the inline map) at index 3.
    ASSERT_EQ(4u, root->getChildren().size()) << "no plist, a missing plist and a map without source are left out";
    auto* none = dynamic_cast<ParticleSystemQuad*>(root->getChildren().at(0));
    auto* five = dynamic_cast<ParticleSystemQuad*>(root->getChildren().at(1));
    ASSERT_NE(nullptr, none);
    ASSERT_NE(nullptr, five);
    EXPECT_EQ(0, none->getTotalParticles()) << "no \"particleNum\": no particles";
    EXPECT_EQ(5, five->getTotalParticles());
    // Unlike the tile maps below, a particle system does take the common keys; y is absent and
    // stays 0.
    EXPECT_EQ(Vec2(3, 0), five->getPosition());
    auto* file = dynamic_cast<TMXTiledMap*>(root->getChildren().at(2));
    ASSERT_NE(nullptr, file);
    // The entry asks for x 50, hidden and tag 4, and the next three checks show that none of these
    // arrived.
    EXPECT_EQ(Vec2::ZERO, file->getPosition()) << "a tile map takes none of the common keys";
    EXPECT_TRUE(file->isVisible());
    EXPECT_NE(4, file->getTag());
    auto* inlined = dynamic_cast<TMXTiledMap*>(root->getChildren().at(3));
    ASSERT_NE(nullptr, inlined);
    // One tile of 8 × 8 gives a map of 8 × 8, which shows that the inline text was parsed and not
    // just replaced by an empty map.
    EXPECT_TRUE(inlined->getContentSize().equals(Size(8, 8)));
}

TEST_F(StudioLoaderJsonTest, ANestedSceneKeepsTheOuterFolderAndVersion)
{
    write("outer/red.png", test::rgbaPng(2, 2, [](int, int) { return Color4B(255, 0, 0, 255); }));
    // This file differs from the outer one in both folder and version ("3.x" against the default
    // "2.0"), so either value leaking out would show in the siblings that follow it.
    write("inner/sub.json", scene(R"({"classname": "Node", "options": {"visible": true},
                                            "children": [{"classname": "Node", "options": {"tag": 31}}]})",
                                  R"("gxVersion": "3.x")"));
    // The nested scene comes first on purpose: the sprite and the image view after it are read
    // only once the nested load has returned. The SubGraph names its file with the full "inner/"
    // path, while the sprite's name is relative to "outer/".
    Node* root = load("outer/main.json", scene(R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "SubGraph", "options": {"fileName": "inner/sub.json", "x": 7, "tag": 2, "visible": true}},
        {"classname": "Sprite", "options": {"fileName": "red.png", "visible": true}},
        {"classname": "ImageView", "options": {"classname": "ImageView", "name": "box", "width": 100, "height": 50,
                                               "ignoreSize": false},
         "children": [{"classname": "ImageView", "options": {"classname": "ImageView", "name": "child", "x": 10, "y": 10}}]},
        {"classname": "SubGraph", "options": {"visible": true}}]})"));
    ASSERT_NE(nullptr, root);
    ASSERT_EQ(4u, root->getChildren().size());
    Node* nested = root->getChildren().at(0);
    // The nested root itself takes the place of the entry, with no node in between, so its child
    // with tag 31 is a direct child here.
    EXPECT_NE(nullptr, nested->getChildByTag(31)) << "the nested file's tree";
    EXPECT_EQ(Vec2(7, 0), nested->getPosition()) << "the entry's keys apply to the nested root";
    EXPECT_EQ(2, nested->getTag());
    auto* sprite = dynamic_cast<Sprite*>(root->getChildren().at(1));
    ASSERT_NE(nullptr, sprite);
    // Looked up under "inner/", the image would be missing and the sprite would have size zero.
    EXPECT_TRUE(sprite->getContentSize().equals(Size(2, 2))) << "found under the outer folder";
    Node* child = root->getChildren().at(2)->getChildByName("child");
    ASSERT_NE(nullptr, child);
    // Under version "3.x" the child would stay at (10, 10). The box's anchor is not given and
    // counts as the centre, hence 10 + 50 and 10 + 25.
    EXPECT_EQ(Vec2(60, 35), child->getPosition()) << "the outer version holds after the nested file";
    // The folder is held in two places, the loader and the GUIReader, and both must be put back
    // after a nested load.
    EXPECT_EQ("outer/", m_loader.getJsonPath());
    EXPECT_EQ("outer/", studio::GUIReader::getInstance()->getFilePath());
    EXPECT_EQ("2.0", m_loader.getStudioVersion());
    EXPECT_EQ(nullptr, dynamic_cast<Sprite*>(root->getChildren().at(3))) << "no file name: a plain node";
}

TEST_F(StudioLoaderJsonTest, AudioComponentsTakeTheirEntry)
{
    // The second component leaves out the file and loop keys, so it shows their defaults: an empty
    // path and no looping.
    Node* node = loadOne(R"({"classname": "Node", "options": {"visible": true, "components": [
        {"componentType": "ComAudio", "componentName": "theme", "componentEnabled": true,
         "comAudioFilePath": "sounds/theme.ogg", "comAudioloop": true},
        {"componentType": "ComAudio", "componentName": "click", "componentEnabled": false}]}})");
    ASSERT_NE(nullptr, node);
    // Components are looked up by "componentName", so two of the same type can live on one node as
    // long as their names differ.
    auto* theme = dynamic_cast<studio::ComAudio*>(node->getComponent("theme"));
    ASSERT_NE(nullptr, theme);
    EXPECT_TRUE(theme->isEnabled());
    EXPECT_STREQ("sounds/theme.ogg", theme->getFile());
    EXPECT_TRUE(theme->isLoop());
    auto* click = dynamic_cast<studio::ComAudio*>(node->getComponent("click"));
    ASSERT_NE(nullptr, click);
    EXPECT_FALSE(click->isEnabled());
    EXPECT_STREQ("", click->getFile());
    EXPECT_FALSE(click->isLoop());
}

TEST_F(StudioLoaderJsonTest, ExtensionsAndTheRecordFlag)
{
    const std::string text = scene(R"({"classname": "Node", "options": {"visible": true}})");
    // Both files hold the same valid text, so a different result can only come from the extension.
    write("dir/a.ExportJson", text);
    write("dir/a.JSON", text);
    EXPECT_NE(nullptr, m_loader.createNode("dir/a.ExportJson"));
    EXPECT_EQ("dir/", m_loader.getJsonPath());
    EXPECT_EQ(nullptr, m_loader.createNode("dir/a.JSON")) << "extensions compare exactly";
    EXPECT_EQ(nullptr, m_loader.createNode("dir/a.ExportJson", [](Ref*) {})) << "the callback form reads binary files only";
    // With recording off, the loader reports an empty path after the load instead of the "dir/"
    // kept from before.
    m_loader.setRecordJsonPath(false);
    EXPECT_NE(nullptr, m_loader.createNodeFromJson("dir/a.ExportJson"));
    EXPECT_EQ("", m_loader.getJsonPath());

    // A second loader is needed because SetUp has already initialised m_loader. The file itself is
    // valid, so the null comes from the loader's state.
    StudioLoader uninitialised;
    write("b.json", text);
    EXPECT_EQ(nullptr, uninitialised.createNode("b.json")) << "no loader tables before init";
}

TEST_F(StudioLoaderJsonTest, BadFilesAndEntriesAreLeftOut)
{
    const struct
    {
        // Names the case in the failure message, since all cases share the file name "bad.json".
        const char* what;
        std::string text;
    } files[] = {
        {"a parse error", R"({"nodeTree": {"classname": "Node")"},
        {"no node tree", R"({"gxVersion": "3.x"})"},
        {"no class name", R"({"nodeTree": {"options": {}}})"},
        {"an unknown class", R"({"nodeTree": {"classname": "Rocket", "options": {}}})"},
        {"an empty file", ""},
    };
    for (const auto& f : files) {
        test::LogCapture log;
        EXPECT_EQ(nullptr, load("bad.json", f.text)) << f.what;
    }
    // No test step writes this file, so this covers a file that cannot be found, as opposed to the
    // empty one in the table.
    EXPECT_EQ(nullptr, m_loader.createNode("missing.json"));
    // Valid JSON whose top level is an array: the content form must refuse it too, as there is no
    // object to take "nodeTree" from.
    EXPECT_EQ(nullptr, m_loader.loadNodeWithContent("[1, 2]"));

    // A sheet list longer than its image list, an unknown component and a self-including scene.
    write("sheet.png", test::rgbaPng(4, 2, [](int, int) { return Color4B(0, 255, 0, 255); }));
    write("sheet.plist", test::oneFrameSheet("green", 2, "sheet.png"));
    // "textures" has two entries and "texturesPng" none, so reading the second list by the index
    // of the first would run past its end. The component list also holds a bare 5, which is not an
    // object.
    write("self.json", scene(R"({"classname": "Node", "options": {"visible": true}, "children": [
        {"classname": "SubGraph", "options": {"fileName": "self.json"}},
        {"classname": "Node", "options": {"tag": 77, "components": [{"componentType": "ComRocket"}, 5]}}]})",
                             R"("textures": ["sheet.plist", ""], "texturesPng": [])"));
    test::LogCapture log;
    Node* root = m_loader.createNode("self.json");
    ASSERT_NE(nullptr, root);
    EXPECT_NE(nullptr, SpriteFrameCache::getInstance()->getSpriteFrameByName("green"))
        << "a sheet without its image finds the image its metadata names";
    EXPECT_NE(nullptr, root->getChildByTag(77)) << "an unknown component type is skipped, its node kept";
    // Both children survive: the self-including entry becomes an empty plain node at index 0 and
    // does not recurse.
    ASSERT_EQ(2u, root->getChildren().size());
    EXPECT_TRUE(root->getChildren().at(0)->getChildren().empty()) << "the file being loaded gives a plain node";
    EXPECT_NE(std::string::npos, log.text().find("self.json is already being loaded")) << log.text();
}

TEST_F(StudioLoaderJsonTest, CustomPropertiesNestedTooDeepAreLeftOut)
{
    // The reader creates widgets by class name, so "DeepBox" must be known to the factory before
    // the first entry is loaded.
    ObjectFactory::getInstance()->registerType(ObjectFactory::TInfo("DeepBox", &makePlainWidget));
    CustomPropertyReader script;
    // The cast turns a member pointer of CustomPropertyReader into one of its base class. Calling
    // it is valid only on an object that really is a CustomPropertyReader, so the object and the
    // function must be registered as a pair.
    studio::GUIReader::getInstance()->registerCustomReader(
        "DeepBox", &script, static_cast<studio::GUIReader::CustomPropertyCallback>(&CustomPropertyReader::parse));
    // "customProperty" is a JSON string that itself contains JSON, so the text passed in must
    // already have its inner quotes escaped, as in {\"hp\": [7]}.
    auto entry = [](const std::string& custom) {
        return R"({"classname": "Widget", "options": {"classname": "DeepBox", "customProperty": ")" + custom +
               "\"}}";
    };
    // Written out again for a script, a hundred thousand levels would take as many nested calls.
    const int levels = 100000;
    test::LogCapture log;
    // Only the property is dropped: the widget is still made, and its parser is still called, with
    // a null value.
    EXPECT_NE(nullptr, loadOne(entry(std::string(levels, '[') + std::string(levels, ']'))));
    EXPECT_NE(nullptr, loadOne(entry(R"({\"hp\": [7]})")));
    // "null" comes from the deep brackets and "json" from the shallow object, which also shows
    // that one refused property does not affect the next.
    EXPECT_EQ((std::vector<std::string>{"null", "json"}), script.seen);
    EXPECT_NE(std::string::npos,
              log.text().find("StudioLoader: customProperty of class \"DeepBox\" nests deeper than 256 levels"))
        << log.text();
    // The GUIReader outlives this test while script is a local, so the registration is cleared
    // before the pointer goes stale. The checks above are EXPECTs and do not return early, so this
    // line runs even when one fails.
    studio::GUIReader::getInstance()->registerCustomReader("DeepBox", nullptr, nullptr);
}

TEST_F(StudioLoaderJsonTest, NestedScenesStopAt32FilesDeep)
{
    // Each file holds the next one; the file past the limit gives a plain node and the chain ends there.
    for (int i = 0; i < 40; ++i)
        write("deep/" + std::to_string(i) + ".json",
              scene(R"({"classname": "Node", "options": {"visible": true}, "children": [
                  {"classname": "SubGraph", "options": {"fileName": "deep/)" +
                    std::to_string(i + 1) + R"(.json"}}]})"));
    test::LogCapture log;
    // Files 0 to 39 exist and the last names a file 40 that was never written, but loading stops
    // well before that name is reached.
    Node* node = m_loader.createNode("deep/0.json");
    int files = 0;
    for (; node && !node->getChildren().empty(); node = node->getChildren().at(0))
        ++files;
    // The loop counts nodes that have a child. The roots of files 0 to 31 each have one, which
    // makes 32, and the plain node standing in for file 32 has none.
    EXPECT_EQ(32, files);
    EXPECT_NE(std::string::npos, log.text().find("deep/32.json is already being loaded or nests scenes deeper than 32"))
        << log.text();
}

TEST_F(StudioLoaderJsonTest, NestedTreesCountTowardTheDepthOfTheTreeHoldingThem)
{
    // Three files, each a chain of 200 nodes whose last one holds the next file: 600 levels in all.
    auto chain = [](const std::string& bottom) {
        // Wraps the tree from the inside out, so the bottom entry ends up below 200 nodes and the
        // last text built is the root.
        std::string tree = bottom;
        for (int i = 0; i < 200; ++i)
            tree = R"({"classname": "Node", "options": {}, "children": [)" + tree + "]}";
        return tree;
    };
    write("a.json", scene(chain(R"({"classname": "SubGraph", "options": {"fileName": "b.json"}})")));
    write("b.json", scene(chain(R"({"classname": "SubGraph", "options": {"fileName": "c.json"}})")));
    write("c.json", scene(chain(R"({"classname": "Node", "options": {}})")));
    test::LogCapture log;
    Node* node = m_loader.createNode("a.json");
    // Counts the steps from parent to first child; each node in these chains has at most one
    // child, so this is the depth of the whole tree.
    int depth = 0;
    for (; node && !node->getChildren().empty(); node = node->getChildren().at(0))
        ++depth;
    // No file comes near the limit alone. The first two use 200 + 200 = 400 levels, so the third
    // is cut after 112 more; a count restarted for each file would let all 600 through.
    EXPECT_EQ(512, depth);
    EXPECT_NE(std::string::npos, log.text().find("nests deeper than 512 levels")) << log.text();
}

} // namespace
} // namespace gx
