// GUIReader: version numbers, the resource directory, the image scan, and widget trees from JSON and binary UI
// files: design size, the anchor rule, bad files, script-defined classes and the depth cap.
#include "gx/studio/loader/gui_reader.h"

#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/widget_properties_reader.h"
#include "gx/studio/loader/widget_reader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/ui/button.h"
#include "gx/ui/image_view.h"
#include "gx/ui/layout.h"
#include "gx/ui/scroll_view.h"
#include "gx/ui/text.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/widget.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/gx_data_writer.h"
#include "tests/support/image_encoders.h"
#include "gx/renderer/texture_cache.h"
#include "gx/director/director.h"
#include "tests/support/base/requirements.h"

#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace {

using studio::GUIReader;

TEST(GUIReader, VersionTextsBecomeWeightedNumbers)
{
    struct Row
    {
        const char* text;
        int want;
    };
    const Row rows[] = {
        {"0.2.5.0", 250}, // the first version read by readers found by name
        {"0.2.4.9", 249}, // the older property reader
        {"1.6.0.0", 1600},
        {"1.0", 0}, // shorter than 7 characters
        {"", 0},
        {nullptr, 0},
        {"1.2.3.45", 1275},
        {"abcdefg", 0},
        {"1.6.0.0.9", 1600},
        {"99999999999.0.0.0", std::numeric_limits<int>::max()},
        {"-99999999999.0.0.0", std::numeric_limits<int>::min()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text ? row.text : "(null)");
        EXPECT_EQ(row.want, GUIReader::getVersionInteger(row.text));
    }
}

// The slash stays on, so a file name can be appended directly. A path without a directory gives an
// empty text, which leaves such a name unchanged.
TEST(GUIReader, TheFilePathIsTheDirectoryWithItsSlash)
{
    EXPECT_EQ("ui/", GUIReader::directoryOf("ui/main.json"));
    EXPECT_EQ("a/b/", GUIReader::directoryOf("a/b/c.gsb"));
    EXPECT_EQ("", GUIReader::directoryOf("main.json"));
    EXPECT_EQ("", GUIReader::directoryOf(""));
}

} // namespace

namespace {

using namespace gx;
using studio::WidgetReader;
using ui::Widget;

// A name starts after the last quote before its ending, or at the start of the text when there is
// none. In "a.pngb.png" both endings share one opening quote, so the second name contains the
// first. The order is that of first appearance.
TEST(GUIReader, PngNamesRunFromTheNearestQuoteAndAreListedOnce)
{
    struct Row
    {
        std::string text;
        std::vector<std::string> want;
    };
    const Row rows[] = {
        {R"({"a": "img/x.png", "b": "img/x.png", "c": "y.png"})", {"img/x.png", "y.png"}},
        {"x.png and more", {"x.png"}},
        {R"("a.pngb.png")", {"a.png", "a.pngb.png"}},
        {R"({"a": "x.jpg", "b": ".pn"})", {}},
        {"", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(row.want, studio::findPngNames(row.text.data(), row.text.size()));
    }
}

// The panel class of these files and its reader, entered under names of their own.
class TestPanelReader : public WidgetReader
{
public:
    // The factory calls this as if it made an object, but each call hands out the same static
    // reader, which therefore must hold no state of a single widget.
    static Ref* instance()
    {
        static TestPanelReader reader;
        return &reader;
    }
    void setPropsFromJsonDictionary(Widget* widget, const rapidjson::Value& options) override
    {
        WidgetReader::setPropsFromJsonDictionary(widget, options);
        setColorPropsFromJsonDictionary(widget, options);
    }
    // The shape of every derived reader's binary road: basic keys, then colour keys, between the two steps.
    void setPropsFromBinary(Widget* widget, studio::BinaryDocument* loader, const studio::BinaryNode* options) override
    {
        // The two steps must enclose the loop even when there are no options, so a widget without
        // any still passes through both.
        beginPendingProperties(widget);
        const studio::BinaryNode* children = options ? options->getChildArray(loader) : nullptr;
        // A null options pointer leaves children null, and testing that first keeps getChildNum
        // from being called on it. The colour step sees a key only when the basic step has refused
        // it.
        for (int i = 0; children && i < options->getChildNum(); ++i)
            if (!applyBinaryBasicKey(widget, loader, &children[i]))
                applyBinaryColorKey(widget, children[i].getName(loader), children[i].getValueText(loader));
        applyPendingProperties(widget);
    }
};

// The factory needs a plain function returning Ref*, so the typed create() call is wrapped.
Ref* makeTestPanel()
{
    return ui::Layout::create();
}

Ref* makePlainWidget()
{
    return Widget::create();
}

// A script-defined class's reader object: it keeps what its custom-property parser saw.
class ScriptBoxReader : public Ref
{
public:
    void parse(const std::string& className, Widget* widget, const rapidjson::Value& custom)
    {
        // Class, widget name and hp are joined into one text, so a single comparison shows that
        // all three arrived together. Anything but an object with hp gives "none".
        seen = className + ":" + widget->getName() + ":" +
               (custom.IsObject() && custom.HasMember("hp") ? std::to_string(custom["hp"].GetInt()) : "none");
    }
    std::string seen;
};

class GUIReaderFileTest : public test::SpriteFixture
{
protected:
    // The names are entered before every test, because one test destroys the factory and with it
    // all that was registered.
    void SetUp() override
    {
        SpriteFixture::SetUp();
        // When the base fixture has stopped the set-up, nothing further may be built on it.
        if (gx::test::setUpStopped())
            return;
        studio::registerObjectTypes();
        ObjectFactory* factory = ObjectFactory::getInstance();
        // The panel and its reader are separate entries. ScriptBox gets only a widget maker here,
        // and its reader object is registered by the test that needs it.
        factory->registerType(ObjectFactory::TInfo("TestPanel", &makeTestPanel));
        factory->registerType(ObjectFactory::TInfo("TestPanelReader", &TestPanelReader::instance));
        factory->registerType(ObjectFactory::TInfo("ScriptBox", &makePlainWidget));
    }
    void TearDown() override
    {
        // Widgets come back autoreleased, so clearing the pool ends them with the test that made
        // them. The reader is shared by all tests, hence its directory is reset too.
        PoolManager::getInstance()->getCurrentPool()->clear();
        studio::GUIReader::getInstance()->setFilePath("");
    }

    // The body is stored uncompressed, with its true size in the header.
    static std::string binary(const std::string& json) { return test::gxFile(test::encodeGxBody(json), false); }
};

// A root panel without size, a 100x50 panel anchored at its centre, and a child of that panel at (10, 10).
const char* const kTree = R"({"version": "1.6.0.0", "designWidth": 200, "designHeight": 120,
    "widgetTree": {"classname": "TestPanel", "options": {"name": "root", "width": 0, "height": 0},
      "children": [
        {"classname": "TestPanel", "options": {"name": "box", "width": 100, "height": 50, "x": 5, "y": 6,
                                               "anchorPointX": 0.5, "anchorPointY": 0.5},
         "children": [{"classname": "TestPanel", "options": {"name": "inner", "x": 10, "y": 10}}]},
        {"options": {"name": "nameless"}},
        {"classname": "Unknown", "options": {"name": "unknown"}},
        {"classname": "TestPanel", "children": {"not": "an array"}}
      ]}})";

TEST_F(GUIReaderFileTest, BothRoadsBuildTheSameTree)
{
    write("ui/main.json", kTree);
    write("ui/main.gsb", binary(kTree));
    for (const char* file : {"ui/main.json", "ui/main.gsb"}) {
        SCOPED_TRACE(file);
        studio::GUIReader* reader = studio::GUIReader::getInstance();
        // The file's ending picks the road, and the checks below are shared, so any difference
        // between the two forms fails under the file name given by the trace.
        Widget* root = std::string(file).find(".json") != std::string::npos ? reader->widgetFromJsonFile(file)
                                                                            : reader->widgetFromBinaryFile(file);
        ASSERT_NE(nullptr, root);
        EXPECT_EQ("ui/", reader->getFilePath());
        // The root states a size of 0 by 0, so the design size of the file takes its place.
        EXPECT_TRUE(Size(200, 120).equals(root->getContentSize()));
        // The two are the box and the last entry, which has no options and whose "children" is an
        // object: it still becomes a widget, only without children.
        ASSERT_EQ(2u, root->getChildren().size()) << "the nameless and unknown entries make no widget";
        auto* box = dynamic_cast<Widget*>(root->getChildByName("box"));
        ASSERT_NE(nullptr, box);
        auto* inner = dynamic_cast<Widget*>(box->getChildByName("inner"));
        ASSERT_NE(nullptr, inner);
        // The anchor of 0.5 on a 100x50 parent adds (50, 25) to the stored (10, 10).
        EXPECT_EQ(Vec2(60, 35), inner->getPosition()) << "moved by the parent's anchor in points";
    }
}

TEST_F(GUIReaderFileTest, MakingTheReaderEntersTheWidgetNames)
{
    // As after a director purge: the factory starts empty, and the reader made next enters the names again.
    studio::GUIReader::destroyInstance();
    ObjectFactory::destroyInstance();
    studio::GUIReader::getInstance();
    for (const char* name : {"Button", "CheckBox", "ImageView", "Text", "TextAtlas", "TextBMFont", "LoadingBar",
                             "Slider", "TextField", "Layout", "ListView", "PageView", "ScrollView"}) {
        SCOPED_TRACE(name);
        Ref* made = ObjectFactory::getInstance()->createObject(name);
        ASSERT_NE(nullptr, dynamic_cast<Widget*>(made));
        // The description shows that each name makes its own class, not merely some widget.
        EXPECT_EQ(name, dynamic_cast<Widget*>(made)->getDescription());
    }
}

TEST_F(GUIReaderFileTest, BadFilesGiveNull)
{
    // Each file fails at a different stage: the first is cut off in the middle of its JSON, the
    // second parses but holds no tree, and the third is a well-formed binary body without a
    // version. Neither missing.json nor a null name leads to any file.
    write("broken.json", R"({"version": "1.6.0.0", "widgetTree": )");
    write("treeless.json", R"({"version": "1.6.0.0"})");
    write("old.gsb", binary(R"({"widgetTree": {"classname": "TestPanel"}})"));
    write("empty.gsb", "");
    write("garbage.gsb", "not binary studio data at all, but long enough to hold a header........................");
    studio::GUIReader* reader = studio::GUIReader::getInstance();
    EXPECT_EQ(nullptr, reader->widgetFromJsonFile("broken.json"));
    EXPECT_EQ(nullptr, reader->widgetFromJsonFile("treeless.json"));
    EXPECT_EQ(nullptr, reader->widgetFromJsonFile("missing.json"));
    EXPECT_EQ(nullptr, reader->widgetFromJsonFile(nullptr));
    EXPECT_EQ(nullptr, reader->widgetFromBinaryFile("old.gsb")) << "no version: no binary form";
    EXPECT_EQ(nullptr, reader->widgetFromBinaryFile("empty.gsb"));
    EXPECT_EQ(nullptr, reader->widgetFromBinaryFile("garbage.gsb"));
    EXPECT_EQ(nullptr, reader->widgetFromBinaryFile(nullptr));
}

TEST_F(GUIReaderFileTest, DeeplyNestedJsonParsesWithoutExhaustingTheStack)
{
    // A parser that calls itself once per bracket would need 200000 stack frames here. The text is
    // valid JSON, so getting as far as the null for the absent tree is the point of the test.
    const int depth = 200000;
    write("nested.json", R"({"version": "1.6.0.0", "x": )" + std::string(depth, '[') + std::string(depth, ']') + "}");
    EXPECT_EQ(nullptr, studio::GUIReader::getInstance()->widgetFromJsonFile("nested.json")) << "no widgetTree";
}

// Binary members are visited in file order. The tree comes first here, so the root is finished
// before the design size is known and stays at zero, where the usual order would give it 200x120.
TEST_F(GUIReaderFileTest, BinaryDesignSizeAfterTheTreeComesTooLate)
{
    write("late.gsb", binary(R"({"version": "1.6.0.0", "widgetTree": {"classname": "TestPanel"},
                                 "designWidth": "200", "designHeight": "120"})"));
    Widget* root = studio::GUIReader::getInstance()->widgetFromBinaryFile("late.gsb");
    ASSERT_NE(nullptr, root);
    EXPECT_TRUE(Size::ZERO.equals(root->getContentSize()));
}

TEST_F(GUIReaderFileTest, ScriptDefinedClassesGetTheirCustomProperties)
{
    ScriptBoxReader script;
    // Object and member function are passed separately, and the cast hides the concrete class, so
    // the function must belong to the class of the object given with it.
    studio::GUIReader::getInstance()->registerCustomReader(
        "ScriptBox", &script, static_cast<studio::GUIReader::CustomPropertyCallback>(&ScriptBoxReader::parse));
    // The custom property is JSON inside a JSON string, hence the escaped quotes. It is parsed a
    // second time before the callback sees it as an object.
    const std::string tree = R"({"version": "1.6.0.0", "widgetTree": {"classname": "ScriptBox",
                                 "options": {"name": "box", "customProperty": "{\"hp\": 7}"}}})";
    write("custom.json", tree);
    Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile("custom.json");
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("ScriptBox:box:7", script.seen);
    // The binary form keeps the same text and hands it on the same way.
    script.seen.clear();
    // Clearing the text first makes sure that the next match comes from the binary file and not
    // from the JSON run.
    write("custom.gsb", binary(tree));
    ASSERT_NE(nullptr, studio::GUIReader::getInstance()->widgetFromBinaryFile("custom.gsb"));
    EXPECT_EQ("ScriptBox:box:7", script.seen);
    // The reader outlives this test while the script object lives on its stack, so the entry is
    // overwritten with nulls before the function returns.
    studio::GUIReader::getInstance()->registerCustomReader("ScriptBox", nullptr, nullptr);
}

TEST_F(GUIReaderFileTest, ImagesTheFileNamesAreLoadedInTheBackground)
{
    const test::Bytes pixels(2 * 2 * 4, 0xff);
    const test::Bytes png = test::encodePng(2, 2, test::PngColour::Rgba, pixels);
    write("ui/pic.png", std::string(png.begin(), png.end()));
    // The picture is named twice but is listed once. Its name already includes "ui/" although the
    // file itself lies there, so the texture's key is the name as written, not "ui/ui/pic.png".
    write("ui/pics.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "TestPanel",
        "options": {"name": "root", "fileName": "ui/pic.png", "other": "ui/pic.png"}}})");
    ASSERT_NE(nullptr, studio::GUIReader::getInstance()->widgetFromJsonFile("ui/pics.json"));
    TextureCache* textures = Director::getInstance()->getTextureCache();
    // The loaded texture comes back through the main-thread queue, a frame or more later.
    for (int frame = 0; frame < 200 && !textures->getTextureForKey("ui/pic.png"); ++frame) {
        // Drawing a frame lets the queue run, and the pause gives the loading thread time to fill
        // it.
        m_screen.drawFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_NE(nullptr, textures->getTextureForKey("ui/pic.png"));
}

TEST_F(GUIReaderFileTest, DeepTreesAreCutOff)
{
    // Both property readers: a current file and one without a version, in the older class names.
    for (const char* panel : {"TestPanel", "Panel"}) {
        SCOPED_TRACE(panel);
        // The closing brace is left off, so the same text serves as the innermost panel and as the
        // start of each one wrapped around it.
        const std::string leaf = std::string(R"({"classname": ")") + panel + "\"";
        std::string tree = leaf + "}";
        // 300 wraps around one panel give 301 levels, which must be more than the cap for the cut
        // to show.
        for (int i = 0; i < 300; ++i)
            tree = leaf + R"(, "children": [)" + tree + "]}";
        // One side is made a std::string so that the texts are compared; two char pointers would
        // compare addresses. Without a version the file goes to the older property reader.
        const std::string version = panel == std::string("Panel") ? "" : R"("version": "1.6.0.0", )";
        write("deep.json", "{" + version + R"("widgetTree": )" + tree + "}");
        Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile("deep.json");
        ASSERT_NE(nullptr, root);
        // The root counts as level 1. Every level has a single child, so following the first one
        // walks the whole chain.
        int depth = 1;
        for (Node* node = root; !node->getChildren().empty(); node = node->getChildren().at(0))
            ++depth;
        EXPECT_EQ(studio::WidgetPropertiesReader::kMaxDepth, depth);
    }
}

// Files older than 0.2.5.0: early class names, the flat key set, children kept where the file puts them.
const char* const kOldTree = R"({"designWidth": 300, "designHeight": 200,
    "widgetTree": {"classname": "Panel", "options": {"name": "root", "clipAble": true}, "children": [
      {"classname": "TextArea", "options": {"name": "area", "text": "hi", "x": 10, "y": 20}},
      {"classname": "DragPanel", "options": {"name": "drag", "clipAble": false, "direction": 1.9, "width": 100,
                                             "height": 100, "innerWidth": 400, "innerHeight": 300}},
      {"classname": "Widget", "options": {"name": "plain"}, "children": [{"classname": "Label"}]},
      {"classname": "TextButton", "options": {"name": "merged", "useMergedTexture": true, "normal": "b.png"}},
      {"classname": "Button", "options": {"name": "file", "normal": "b.png"}},
      {"classname": "ImageView", "options": {"colorG": 0, "colorB": 0, "anchorPointX": 0}},
      {"classname": "LabelAtlas", "options": {"name": "atlas", "stringValue": "12", "charMapFile": "digits.png",
                                              "itemWidth": 31, "itemHeight": 32, "startCharMap": "0"}},
      {"classname": "Panel", "options": {"name": "box", "width": 100, "height": 50, "anchorPointX": 0.5,
                                         "anchorPointY": 0.5},
       "children": [{"classname": "Label", "options": {"name": "inner", "x": 10, "y": 10}}]}
    ]}})";

TEST_F(GUIReaderFileTest, OlderFilesUseTheirOwnPropertyReader)
{
    // The sheet is 310 pixels wide, which makes ten cells of 31, one for each digit from "0" on.
    const test::Bytes pixels(310 * 32 * 4, 0xff);
    const test::Bytes png = test::encodePng(310, 32, test::PngColour::Rgba, pixels);
    write("old/digits.png", std::string(png.begin(), png.end()));
    const std::string tree = kOldTree;
    write("old/versioned.json", R"({"version": "0.2.4.9", )" + tree.substr(1));
    write("old/unversioned.json", tree);
    // At factor 1 pixels and points are equal, and a cell size scaled once too often or not at all
    // would go unnoticed.
    Director::getInstance()->setContentScaleFactor(2.0f);
    for (const char* uiFile : {"old/versioned.json", "old/unversioned.json"}) {
        SCOPED_TRACE(uiFile);
        Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile(uiFile);
        ASSERT_NE(nullptr, root);
        auto* panel = dynamic_cast<ui::Layout*>(root);
        ASSERT_NE(nullptr, panel);
        EXPECT_TRUE(panel->isClippingEnabled());
        EXPECT_TRUE(Size(300, 200).equals(root->getContentSize()));
        // Eight entries are in the file. "Widget" is no known class there, so seven remain, and
        // its Label is not moved up to the root.
        EXPECT_EQ(7u, root->getChildren().size()) << "\"Widget\" makes nothing, nor does its subtree";

        auto* area = dynamic_cast<ui::Text*>(root->getChildByName("area"));
        ASSERT_NE(nullptr, area);
        EXPECT_EQ("hi", area->getString());
        EXPECT_EQ(Vec2(10, 20), area->getPosition());

        auto* drag = dynamic_cast<ui::ScrollView*>(root->getChildByName("drag"));
        ASSERT_NE(nullptr, drag);
        // The file says clipAble false for this panel, and that value must not reach the scroll
        // view.
        EXPECT_TRUE(drag->isClippingEnabled()) << "a scroll view keeps clipping its container";
        EXPECT_EQ(ui::ScrollView::Direction::VERTICAL, drag->getDirection()) << "1.9 truncates to 1";
        // The inner size of 400x300 is separate from the 100x100 of the view itself.
        EXPECT_TRUE(Size(400, 300).equals(drag->getInnerContainerSize()));

        auto* merged = dynamic_cast<ui::Button*>(root->getChildByName("merged"));
        auto* file = dynamic_cast<ui::Button*>(root->getChildByName("file"));
        ASSERT_NE(nullptr, merged);
        ASSERT_NE(nullptr, file);
        // Both buttons store "b.png" and differ in useMergedTexture alone, which decides whether
        // the directory is put in front.
        EXPECT_EQ("b.png", merged->getNormalFile().file) << "a sheet frame name is used as stored";
        EXPECT_EQ("old/b.png", file->getNormalFile().file) << "a file name follows the UI file's directory";

        auto* image = dynamic_cast<ui::ImageView*>(root->getChildByName("default"));
        ASSERT_NE(nullptr, image) << "a widget without a name is named \"default\"";
        // The file gives green and blue as 0 and leaves red out, which comes out as 255.
        EXPECT_EQ(Color3B(255, 0, 0), image->getColor());
        EXPECT_EQ(Vec2(0, 0.5f), image->getAnchorPoint()) << "the missing coordinate keeps the widget's own";

        auto* atlas = dynamic_cast<ui::TextAtlas*>(root->getChildByName("atlas"));
        ASSERT_NE(nullptr, atlas);
        EXPECT_EQ("old/digits.png", atlas->getRenderFile().file);
        // Cells of 31x32 pixels are passed as read; the label shows them at scale factor 2, so the two characters
        // span 31x16 points (dividing the cells a second time gave 15x8).
        EXPECT_TRUE(Size(31, 16).equals(atlas->getVirtualRendererSize()))
            << atlas->getVirtualRendererSize().width << "x" << atlas->getVirtualRendererSize().height;

        auto* box = dynamic_cast<Widget*>(root->getChildByName("box"));
        ASSERT_NE(nullptr, box);
        auto* inner = dynamic_cast<Widget*>(box->getChildByName("inner"));
        ASSERT_NE(nullptr, inner);
        // The newer reader would give (60, 35) for the same box and child, as in the first tree
        // above.
        EXPECT_EQ(Vec2(10, 10), inner->getPosition()) << "no move by the parent's anchor";
    }
    // The director is shared with the other tests, so the factor has to go back to 1.
    Director::getInstance()->setContentScaleFactor(1.0f);
}

} // namespace
