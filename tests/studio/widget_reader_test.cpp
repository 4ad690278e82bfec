// WidgetReader: the common widget keys on the 1.x JSON and binary roads, the pending values of the binary road, and the
// common options table written from project XML and applied to a widget.
#include "gx/studio/loader/widget_reader.h"

#include "gx/studio/timeline/com_extension_data.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/scene_file_generated.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/base/object_factory.h"
#include "gx/director/director.h"
#include "gx/ui/layout_component.h"
#include "gx/ui/layout_parameter.h"
#include "gx/ui/widget.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/gx_data_writer.h"
#include "tests/studio/scene_writer.h"

#include <flatbuffers/flatbuffers.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace gx;
using studio::BinaryDocument;
using studio::BinaryNode;
using studio::WidgetReader;
using ui::Widget;

// Each text goes through all three conversions, so a row also shows how they relate for the same
// input. Null and the empty text both give zero and false.
TEST(WidgetReaderText, ConversionsFollowTheCLibrary)
{
    struct Row
    {
        const char* text;
        // Leading spaces and a sign are accepted and parsing stops at the first character that
        // does not fit, so "  -7x" gives -7. Values out of range are clamped to the 32-bit limits:
        // 99999999999 becomes 2147483647.
        int32_t asInt;
        // True in just the rows whose integer is 1. That makes "1.5" true, because it cuts to 1,
        // while "2" and the word "true" are false.
        bool asBool;
        // Keeps the fraction that the integer drops and is not clamped, so 99999999999 stays near
        // its full value here.
        float asFloat;
    };
    const Row rows[] = {
        {"1", 1, true, 1.0f},
        {"01", 1, true, 1.0f},
        {"1.5", 1, true, 1.5f},
        {"true", 0, false, 0.0f},
        {"2", 2, false, 2.0f},
        {"  -7x", -7, false, -7.0f},
        {"+3", 3, false, 3.0f},
        {"", 0, false, 0.0f},
        {"99999999999", 2147483647, false, 99999999999.0f},
        {"-99999999999", -2147483647 - 1, false, -99999999999.0f},
        {nullptr, 0, false, 0.0f},
    };
    for (const Row& row : rows) {
        // The null row has no text to print, so the trace gets a label of its own.
        SCOPED_TRACE(row.text ? row.text : "(null)");
        EXPECT_EQ(row.asInt, WidgetReader::textToInt(row.text));
        EXPECT_EQ(row.asBool, WidgetReader::textToBool(row.text));
        EXPECT_FLOAT_EQ(row.asFloat, WidgetReader::textToFloat(row.text));
    }
}

TEST(WidgetReaderText, TheReaderIsFoundByNameAndShared)
{
    // Other cases purge the factory; the registration list brings the readers back.
    studio::registerObjectTypes();
    // The factory has to return the shared reader and not a new object, which the pointer
    // comparison below checks.
    Ref* made = ObjectFactory::getInstance()->createObject("WidgetReader");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(WidgetReader::getInstance(), made);
    // The factory returns a plain Ref, so the casts go by the runtime type: the one object has to
    // answer to both protocols.
    EXPECT_NE(nullptr, dynamic_cast<studio::WidgetReaderProtocol*>(made));
    EXPECT_NE(nullptr, dynamic_cast<studio::NodeReaderProtocol*>(made));
}

// Widgets compile their programs when made, so every case runs with a GL screen.
class WidgetReaderTest : public test::SpriteFixture
{
protected:
    // No case releases the widgets it gets from create(), so the pool is emptied here and nothing
    // from one case lives on into the next.
    void TearDown() override { PoolManager::getInstance()->getCurrentPool()->clear(); }

    // Builds a widget and runs both JSON steps on it. The prepare function runs before them, so a
    // row can set a state first and then see whether the record keeps, resets or replaces it. A
    // parse error is reported with an expectation, since a fatal assertion cannot be used in a
    // function that returns a value.
    static Widget* fromJson(const std::string& json, const std::function<void(Widget*)>& prepare = nullptr)
    {
        rapidjson::Document options;
        options.Parse(json.c_str());
        EXPECT_FALSE(options.HasParseError()) << json;
        Widget* widget = Widget::create();
        if (prepare)
            prepare(widget);
        WidgetReader::getInstance()->setPropsFromJsonDictionary(widget, options);
        // Colour, opacity, anchor and flip rows are checked only after this second call as well,
        // so a row does not tell which of the two steps read its key.
        WidgetReader::getInstance()->setColorPropsFromJsonDictionary(widget, options);
        return widget;
    }

    /** A loaded binary tree of one JSON options object; its root node is the options node. */
    struct Binary
    {
        // The bytes are made in the initializer list, before the body hands them to the loader. As
        // file is declared ahead of loader, it is also destroyed after it, so the bytes are there
        // for the loader's whole life.
        explicit Binary(const std::string& json) : file(test::gxFile(test::encodeGxBody(json), false))
        {
            EXPECT_TRUE(loader.readGxBinBuff(reinterpret_cast<const unsigned char*>(file.data()), file.size()));
        }
        const BinaryNode* root() const { return loader.getRootNode(); }
        std::string file;
        BinaryDocument loader;
    };

    // The document is gone when this returns, so the checks that follow see only what the widget
    // itself kept.
    static void readBinary(Widget* widget, const std::string& json)
    {
        Binary binary(json);
        WidgetReader::getInstance()->setPropsFromBinary(widget, &binary.loader, binary.root());
    }
};

TEST_F(WidgetReaderTest, JsonBasicAndColourKeys)
{
    // Read before the table is built, so the adaptScreen row can capture it by value. That row
    // must end up with the window size and not with its own 10 x 4.
    const Size window = Director::getInstance()->getWinSize();
    struct Row
    {
        const char* json;
        // May be null, for a row that starts from an untouched widget. The rows that use it show
        // that missing keys differ: without "visible" a hidden widget stays hidden, but without
        // the flip key a flipped widget is turned back.
        std::function<void(Widget*)> prepare;
        std::function<void(Widget*)> check;
    };
    // Two rows depend on partial or oversized values. An anchor with only its Y given keeps the X
    // of 0.25 set beforehand, and an opacity of 300 wraps in a byte to 300 - 256 = 44.
    const Row rows[] = {
        {R"({})", nullptr,
         [](Widget* w) {
             // A missing name becomes "default", while the next row's empty name stays empty.
             // Colour channels that are missing count as 255, so colorR alone gives (100, 255,
             // 255).
             EXPECT_EQ("default", w->getName());
             EXPECT_EQ(Color3B(255, 255, 255), w->getColor());
         }},
        {R"({"name": ""})", nullptr, [](Widget* w) { EXPECT_EQ("", w->getName()); }},
        {R"({"adaptScreen": true, "width": 10, "height": 4})", nullptr,
         [window](Widget* w) { EXPECT_TRUE(window.equals(w->getContentSize())); }},
        {R"({"adaptScreen": false, "width": 10, "height": 4})", nullptr,
         [](Widget* w) { EXPECT_TRUE(Size(10, 4).equals(w->getContentSize())) << w->getContentSize().width; }},
        {R"({})", [](Widget* w) { w->setVisible(false); }, [](Widget* w) { EXPECT_FALSE(w->isVisible()); }},
        {R"({"visible": true})", [](Widget* w) { w->setVisible(false); },
         [](Widget* w) { EXPECT_TRUE(w->isVisible()); }},
        {R"({})", [](Widget* w) { w->setFlippedX(true); }, [](Widget* w) { EXPECT_FALSE(w->isFlippedX()); }},
        {R"({"colorR": 100})", nullptr, [](Widget* w) { EXPECT_EQ(Color3B(100, 255, 255), w->getColor()); }},
        {R"({"opacity": 300})", nullptr, [](Widget* w) { EXPECT_EQ(44, w->getOpacity()); }},
        {R"({"anchorPointY": 1})", [](Widget* w) { w->setAnchorPoint(Vec2(0.25f, 0.5f)); },
         [](Widget* w) { EXPECT_EQ(Vec2(0.25f, 1.0f), w->getAnchorPoint()); }},
        {R"({})", [](Widget* w) { w->setAnchorPoint(Vec2(0.25f, 0.75f)); },
         [](Widget* w) { EXPECT_EQ(Vec2(0.25f, 0.75f), w->getAnchorPoint()); }},
        {R"({"tag": 7, "actiontag": 9, "touchAble": true, "x": 3, "y": 4, "scaleX": 2, "rotation": 30,
             "ZOrder": 5})",
         nullptr,
         [](Widget* w) {
             EXPECT_EQ(7, w->getTag());
             EXPECT_EQ(9, w->getActionTag());
             EXPECT_TRUE(w->isTouchEnabled());
             EXPECT_EQ(Vec2(3, 4), w->getPosition());
             EXPECT_FLOAT_EQ(2.0f, w->getScaleX());
             // The record gives scaleX alone; the other axis has to stay at 1 and not follow it.
             EXPECT_FLOAT_EQ(1.0f, w->getScaleY());
             EXPECT_FLOAT_EQ(30.0f, w->getRotation());
             EXPECT_EQ(5, w->getLocalZOrder());
         }},
        {R"({"layoutParameter": {"type": 1, "gravity": 2, "marginDown": 5}})", nullptr,
         [](Widget* w) {
             auto* p = dynamic_cast<ui::LinearLayoutParameter*>(w->getLayoutParameter());
             // A fatal assertion leaves just this lambda, so the loop still goes on to the next
             // row.
             ASSERT_NE(nullptr, p);
             EXPECT_EQ(ui::LinearLayoutParameter::LinearGravity(2), p->getGravity());
             EXPECT_FLOAT_EQ(5.0f, p->getMargin().bottom);
         }},
        {R"({"layoutParameter": {"type": 2, "relativeName": "a", "align": 3, "marginLeft": 2}})", nullptr,
         [](Widget* w) {
             auto* p = dynamic_cast<ui::RelativeLayoutParameter*>(w->getLayoutParameter());
             ASSERT_NE(nullptr, p);
             EXPECT_EQ("a", p->getRelativeName());
             // The record has no such key, and it must read as an empty text.
             EXPECT_EQ("", p->getRelativeToWidgetName());
             EXPECT_EQ(ui::RelativeLayoutParameter::RelativeAlign(3), p->getAlign());
             EXPECT_FLOAT_EQ(2.0f, p->getMargin().left);
         }},
        {R"({"layoutParameter": {"type": 3, "marginDown": 5}})", nullptr,
         [](Widget* w) {
             // Type 3 is neither of the two kinds above. The widget may have no parameter or one
             // with a zero margin, but the recorded 5 must not reach it.
             auto* p = w->getLayoutParameter();
             EXPECT_TRUE(!p || p->getMargin().bottom == 0.0f);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        row.check(fromJson(row.json, row.prepare));
    }
}

// On this road each value is stored as text and then converted. The same widget is read twice, so
// the second record has to undo the first one's hidden state.
TEST_F(WidgetReaderTest, BinaryValuesAreIntegersAndSizeWaitsForTheEndStep)
{
    Widget* shown = Widget::create();
    readBinary(shown, R"({"visible": "true"})");
    // The word "true" converts to the integer 0, so it hides the widget; the "1" of the next
    // record shows it again.
    EXPECT_FALSE(shown->isVisible());
    readBinary(shown, R"({"visible": "1", "name": "", "x": "3", "y": "4", "colorR": "9"})");
    EXPECT_TRUE(shown->isVisible());
    // An empty name becomes "default" here, unlike on the JSON road, where it stays empty.
    EXPECT_EQ("default", shown->getName());
    EXPECT_EQ(Vec2(3, 4), shown->getPosition());
    // The base road reads no colour keys, and its begin step whitens the widget.
    EXPECT_EQ(Color3B(255, 255, 255), shown->getColor());

    // Plain widgets start out ignoring their size; this one does not until the record says so.
    Widget* ignoring = Widget::create();
    ignoring->ignoreContentAdaptWithSize(false);
    readBinary(ignoring, R"({"ignoreSize": "1", "width": "50", "height": "20"})");
    EXPECT_TRUE(ignoring->isIgnoreContentAdaptWithSize());
    // The flag is on by the time the size is applied, so the recorded width of 50 must not show
    // up.
    EXPECT_NE(50.0f, ignoring->getContentSize().width);
}

// Both records go through the one shared reader, which holds size values until its end step.
// Values left from the first record would show up in the second widget.
TEST_F(WidgetReaderTest, BinaryRecordsDoNotInheritTheSizeOfThePreviousOne)
{
    Widget* first = Widget::create();
    readBinary(first, R"({"ignoreSize": "0", "width": "40", "height": "30", "sizePercentX": "0.5"})");
    EXPECT_TRUE(Size(40, 30).equals(first->getContentSize())) << first->getContentSize().width;

    Widget* second = Widget::create();
    // Must come before the size is set: a widget that ignores its size would not hold 7 x 8.
    second->ignoreContentAdaptWithSize(false);
    second->setContentSize(Size(7, 8));
    // This record has no size keys, so a size of 40 x 30 or a percentage of 0.5 afterwards could
    // only come from the record before.
    readBinary(second, R"({"tag": "2"})");
    EXPECT_TRUE(Size(7, 8).equals(second->getContentSize())) << second->getContentSize().width;
    EXPECT_EQ(Vec2(0, 0), second->getSizePercent());
}

// The second row puts "relativeName" ahead of "type", so the keys before the type must not be lost
// or decide the kind. The last two rows have a missing type and an unknown one.
TEST_F(WidgetReaderTest, BinaryLayoutParameterNeedsAKnownType)
{
    struct Row
    {
        const char* json;
        ui::LayoutParameter::Type want;
        // Compared only for the rows that want a parameter; the others leave the loop earlier and
        // need a zero margin.
        float bottom;
    };
    const Row rows[] = {
        {R"({"layoutParameter": {"type": "1", "gravity": "2", "marginDown": "5"}})", ui::LayoutParameter::Type::LINEAR,
         5.0f},
        {R"({"layoutParameter": {"relativeName": "r", "type": "2", "marginDown": "6"}})",
         ui::LayoutParameter::Type::RELATIVE, 6.0f},
        {R"({"layoutParameter": {"gravity": "2", "marginDown": "5"}})", ui::LayoutParameter::Type::NONE, 0.0f},
        {R"({"layoutParameter": {"type": "7"}})", ui::LayoutParameter::Type::NONE, 0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        Widget* widget = Widget::create();
        readBinary(widget, row.json);
        ui::LayoutParameter* parameter = widget->getLayoutParameter();
        // NONE means that no recorded layout was applied. A widget without a parameter and one
        // with an untouched parameter both pass, and the continue keeps such rows from the null
        // assertion below.
        if (row.want == ui::LayoutParameter::Type::NONE) {
            EXPECT_TRUE(!parameter || parameter->getMargin().bottom == 0.0f);
            continue;
        }
        ASSERT_NE(nullptr, parameter);
        EXPECT_EQ(row.want, parameter->getLayoutType());
        EXPECT_FLOAT_EQ(row.bottom, parameter->getMargin().bottom);
    }
}

// A resource is read from a node with three children: path, plist and kind. With two children, or
// with a plain text in place of the array, all three fields stay empty or zero, even though a path
// is present.
TEST_F(WidgetReaderTest, BinaryResourceNodesWithoutThreeChildrenReadEmpty)
{
    struct Row
    {
        const char* json;
        std::string path;
        std::string plist;
        int32_t kind;
    };
    const Row rows[] = {
        {R"({"res": ["a.png", "s.plist", "1"]})", "a.png", "s.plist", 1},
        {R"({"res": ["a.png", "s.plist"]})", "", "", 0},
        {R"({"res": "a.png"})", "", "", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        Binary binary(row.json);
        // The root's child array starts at its first child, and each row has a single key, so this
        // pointer is the "res" node itself.
        const BinaryNode* res = binary.root()->getChildArray(&binary.loader);
        const WidgetReader::BinaryResource got = WidgetReader::readBinaryResource(&binary.loader, res);
        EXPECT_EQ(row.path, got.path);
        EXPECT_EQ(row.plist, got.plistFile);
        EXPECT_EQ(row.kind, got.kind);
    }
    EXPECT_EQ("", WidgetReader::readBinaryResource(nullptr, nullptr).path);
}

TEST_F(WidgetReaderTest, ResourceNamesOfFilesFollowTheUiFileDirectory)
{
    // The directory is state of the shared GUI reader and has to be set before the rows are built,
    // as the paths are resolved right there in the table.
    studio::GUIReader::getInstance()->setFilePath("ui/");
    rapidjson::Document json;
    json.Parse(R"({"path": "a.png", "short": "ab"})");
    // The kind passed to the resolver decides, not the one in the node: nodes[0] stores "0" but is
    // still read as a frame name when 1 is passed. The other two nodes are a two-character name
    // and an array that lacks its third child, and both resolve to nothing.
    Binary binary(R"({"long": ["a.png", "", "0"], "short": ["ab", "", "0"], "two": ["a.png", ""]})");
    const BinaryNode* nodes = binary.root()->getChildArray(&binary.loader);
    struct Row
    {
        const char* what;
        std::string got;
        std::string want;
    };
    WidgetReader* reader = WidgetReader::getInstance();
    const Row rows[] = {
        {"json file", reader->resolveJsonResourcePath(json, "path", 0), "ui/a.png"},
        {"json frame", reader->resolveJsonResourcePath(json, "path", 1), "a.png"},
        {"json other kind", reader->resolveJsonResourcePath(json, "path", 2), ""},
        {"json absent", reader->resolveJsonResourcePath(json, "none", 0), ""},
        {"binary file", reader->resolveBinaryResourcePath(&binary.loader, &nodes[0], 0), "ui/a.png"},
        {"binary frame", reader->resolveBinaryResourcePath(&binary.loader, &nodes[0], 1), "a.png"},
        {"binary other kind", reader->resolveBinaryResourcePath(&binary.loader, &nodes[0], 5), ""},
        {"binary two bytes", reader->resolveBinaryResourcePath(&binary.loader, &nodes[1], 1), ""},
        {"binary two children", reader->resolveBinaryResourcePath(&binary.loader, &nodes[2], 1), ""},
    };
    // These are expectations and not assertions, so a failing row cannot skip the reset of the
    // shared directory below.
    for (const Row& row : rows)
        EXPECT_EQ(row.want, row.got) << row.what;
    studio::GUIReader::getInstance()->setFilePath("");
}

// Covers a missing target and a missing source on each road; the calls must simply return.
TEST_F(WidgetReaderTest, NullInputIsIgnored)
{
    rapidjson::Document empty;
    empty.SetObject();
    WidgetReader* reader = WidgetReader::getInstance();
    reader->setPropsFromJsonDictionary(nullptr, empty);
    reader->setColorPropsFromJsonDictionary(nullptr, empty);
    reader->setPropsFromBinary(nullptr, nullptr, nullptr);
    Widget* widget = Widget::create();
    reader->setPropsFromBinary(widget, nullptr, nullptr);
    reader->setPropsWithFlatBuffers(widget, nullptr);
    reader->setPropsWithFlatBuffers(nullptr, nullptr);
    // Offset 0 is what FlatBuffers uses for "no table", so nothing was written.
    EXPECT_EQ(0u, reader->createOptionsWithFlatBuffers(nullptr, nullptr).o);
    // The binary road turns an empty name into "default", so a name that is still empty shows that
    // the calls above left the widget alone.
    EXPECT_EQ("", widget->getName());
}

class WidgetReaderTableTest : public WidgetReaderTest
{
protected:
    /** Writes the common table of a project element and reads it back as a widget. */
    Widget* build(const char* xml, flatbuffers::FlatBufferBuilder& builder)
    {
        // The XML document can end with this function, because the table holds its own copy of the
        // values in the builder's buffer.
        tinyxml2::XMLDocument document;
        EXPECT_EQ(tinyxml2::XML_SUCCESS, document.Parse(xml));
        auto offset = WidgetReader::getInstance()->createOptionsWithFlatBuffers(document.RootElement(), &builder);
        builder.Finish(offset);
        // Points into the builder's buffer, which is why the caller passes the builder in and must
        // keep it alive and unchanged as long as the table or options() is used.
        m_table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
        return dynamic_cast<Widget*>(WidgetReader::getInstance()->createNodeWithFlatBuffers(m_table));
    }
    // Gives typed access to the stored fields, so a case can check what was written apart from
    // what the widget took over. Usable only once m_table is set.
    const studio::schema::NodeCommonOptions* options() const
    {
        return reinterpret_cast<const studio::schema::NodeCommonOptions*>(m_table);
    }
    // Not owned. GoogleTest makes a new fixture for each case, so it starts out null every time.
    const flatbuffers::Table* m_table = nullptr;
};

TEST_F(WidgetReaderTableTest, CallbackTextsAreStoredButNotApplied)
{
    flatbuffers::FlatBufferBuilder builder;
    Widget* widget = build(R"(<AbstractNodeData Name="w" CallBackType="Click" CallBackName="onTap"/>)", builder);
    ASSERT_NE(nullptr, widget);
    // An absent string field reads as null, so this has to hold before the text is taken.
    ASSERT_NE(nullptr, options()->callBackType());
    EXPECT_EQ("Click", options()->callBackType()->str());
    EXPECT_EQ("onTap", options()->callBackName()->str());
    EXPECT_EQ("w", widget->getName());
}

TEST_F(WidgetReaderTableTest, DefaultsAreAppliedAndOneExtensionComponentStays)
{
    flatbuffers::FlatBufferBuilder builder;
    Widget* widget = build(R"(<AbstractNodeData Tag="4" ActionTag="12" Alpha="128">
                                <Size X="20" Y="10"/><CColor A="10" R="1" G="2" B="3"/>
                              </AbstractNodeData>)",
                           builder);
    ASSERT_NE(nullptr, widget);
    // Visibility and opacity are changed on purpose before the same table is applied again. The
    // XML does not mention visibility, so its return to true can only come from the default.
    widget->setVisible(false);
    widget->setOpacity(5);
    WidgetReader::getInstance()->setPropsWithFlatBuffers(widget, m_table);
    EXPECT_TRUE(widget->isVisible());
    // The element's Alpha of 128 decides, neither the A of 10 inside the colour nor the 5 set a
    // moment ago.
    EXPECT_EQ(128, widget->getOpacity());
    EXPECT_EQ(Color3B(1, 2, 3), widget->getColor());
    EXPECT_TRUE(Size(20, 10).equals(widget->getContentSize())) << widget->getContentSize().width;
    EXPECT_EQ(4, widget->getTag());
    EXPECT_EQ(12, widget->getActionTag());
    auto* extension =
        dynamic_cast<studio::ComExtensionData*>(widget->getComponent(studio::ComExtensionData::kComponentName));
    ASSERT_NE(nullptr, extension);
    // The extension component carries the same action tag as the widget, 12 from the XML.
    EXPECT_EQ(12, extension->getActionTag());
    // Applied twice, yet one component: removing it once leaves none.
    widget->removeComponent(studio::ComExtensionData::kComponentName);
    EXPECT_EQ(nullptr, widget->getComponent(studio::ComExtensionData::kComponentName));
}

TEST_F(WidgetReaderTableTest, ATableWithoutLayoutDataBindsNoLayoutComponent)
{
    flatbuffers::FlatBufferBuilder builder;
    // Made by hand and not through build(), so that no field at all is set and the reader has only
    // defaults and absent values to work with.
    builder.Finish(studio::schema::CreateNodeCommonOptions(builder));
    m_table = flatbuffers::GetRoot<flatbuffers::Table>(builder.GetBufferPointer());
    auto* widget = dynamic_cast<Widget*>(WidgetReader::getInstance()->createNodeWithFlatBuffers(m_table));
    ASSERT_NE(nullptr, widget);
    EXPECT_EQ(nullptr, widget->getComponent(ui::LayoutComponent::kName));
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(255, widget->getOpacity());
    // A table without a name gives an empty one, where the JSON road would give "default".
    EXPECT_EQ("", widget->getName());
}

TEST_F(WidgetReaderTableTest, LayoutComponentEdgesAreMatchedExactly)
{
    flatbuffers::FlatBufferBuilder builder;
    Widget* widget = build(R"(<AbstractNodeData HorizontalEdge="Center" VerticalEdge="TopEdge"
                                PercentWidthEnabled="True" PercentWidth="0.5"/>)",
                           builder);
    ASSERT_NE(nullptr, widget);
    auto* layout = dynamic_cast<ui::LayoutComponent*>(widget->getComponent(ui::LayoutComponent::kName));
    ASSERT_NE(nullptr, layout);
    // "Center" is not one of the texts the reader knows, so the edge falls back to None and is not
    // guessed, while "TopEdge" matches and gives Top.
    EXPECT_EQ(ui::LayoutComponent::HorizontalEdge::None, layout->getHorizontalEdge());
    EXPECT_EQ(ui::LayoutComponent::VerticalEdge::Top, layout->getVerticalEdge());
    EXPECT_TRUE(layout->isPercentWidthEnabled());
}

} // namespace

namespace {

using WidgetEntryTest = WidgetReaderTest;

// Plain "Widget" entries of scene files are built by this reader.
TEST_F(WidgetEntryTest, SceneFilesBuildPlainWidgetEntries)
{
    studio::registerObjectTypes();
    test::Common c;
    c.name = "plain";
    c.x = 4;
    c.width = 30;
    c.height = 20;
    // The writer function captures the common values by copy and rewraps the raw offset of the
    // finished table, since an entry expects the general table type whatever its class.
    const test::Entry widget{
        "Widget", [c](test::Builder& b) { return test::TableOffset(test::writeCommon(b, c).o); }, {}, {}};
    // The root uses untouched common values and holds the widget as its only child. The bytes stay
    // in this variable while the loader reads them.
    const std::string bytes = test::sceneBytes(test::nodeEntry(test::Common(), {widget}));
    StudioLoader loader;
    Node* root =
        loader.createNodeFromBuffer(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), nullptr);
    ASSERT_NE(nullptr, root);
    // The lookup goes by the name stored in the common values, so it also shows that the name
    // reached the widget.
    auto* plain = dynamic_cast<Widget*>(root->getChildByName("plain"));
    ASSERT_NE(nullptr, plain);
    // Only x was set above, so y has to come out as 0.
    EXPECT_EQ(Vec2(4, 0), plain->getPosition());
    EXPECT_TRUE(Size(30, 20).equals(plain->getContentSize()));
}

} // namespace
