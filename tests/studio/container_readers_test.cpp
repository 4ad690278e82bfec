// The panel, scroll view, list view and page view readers: project XML written to tables and read back (pinning
// the writer's defaults), tables of another writer, the colour defaults and value rules of the two 1.x roads, and a
// nested scene file drawn on screen.
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/layout_reader.h"
#include "gx/studio/loader/list_view_reader.h"
#include "gx/studio/loader/page_view_reader.h"
#include "gx/studio/loader/scroll_view_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/director/director.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/ui/layout.h"
#include "gx/ui/list_view.h"
#include "gx/ui/page_view.h"
#include "gx/ui/scroll_view.h"
#include "tests/studio/scene_writer.h"
#include "tests/studio/widget_reader_fixture.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

namespace schema = studio::schema;
using ui::Layout;
using ui::ListView;
using ui::PageView;
using ui::ScrollView;
using ColorType = Layout::BackGroundColorType;
using Direction = ScrollView::Direction;
using Gravity = ListView::Gravity;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class ContainerReadersTest : public test::WidgetReaderFixture
{
};

// Tells whether a field is physically present in the table. The getter can't tell, since it
// returns the schema's default for an absent field. The cast is needed because generated tables
// inherit flatbuffers::Table privately. It also drops the type, so field must be a VT_ constant of
// the same table type as props.
template <typename Props>
bool stored(const Props* props, flatbuffers::voffset_t field)
{
    return reinterpret_cast<const flatbuffers::Table*>(props)->CheckField(field);
}

// ---- Panels

TEST_F(ContainerReadersTest, PanelProjectElementRoundTrip)
{
    auto* reader = studio::LayoutReader::getInstance();
    // The element runs through the writer first and the resulting table is checked by itself, then
    // a panel is built from that table. A failure therefore shows whether the writing or the
    // reading side changed.
    const auto* props = fromXml<schema::LayoutProps>(reader, R"(
        <AbstractNodeData Name="p" ClipAble="True" ComboBoxIndex="2" BackColorAlpha="300" Scale9Enable="True"
                          Scale9OriginX="1" Scale9OriginY="2" Scale9Width="3" Scale9Height="4">
          <Size X="40" Y="30"/>
          <SingleColor A="7" R="10" G="20" B="30"/>
          <FirstColor R="40"/>
          <EndColor R="1" G="2" B="3"/>
          <EndColor G="9"/>
          <ColorVector ScaleX="0.5"/>
          <FileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/>
        </AbstractNodeData>)");
    // 300 doesn't fit in a byte: 300 - 256 = 44.
    EXPECT_EQ(44, props->bgColorOpacity()) << "the low eight bits";
    EXPECT_EQ(255, props->bgColor()->a()) << "the colours are written opaque";
    // FirstColor names only R, and the components it leaves out are written as 0.
    EXPECT_EQ(0, props->bgStartColor()->g());
    // The first EndColor gives (1, 2, 3), and the second names only G, so the result is (1, 9, 3).
    EXPECT_EQ(1, props->bgEndColor()->r()) << "a repeated element overrides only what it names";
    EXPECT_EQ(9, props->bgEndColor()->g());
    // ColorVector names only ScaleX, so the y part keeps its default of -0.5.
    EXPECT_FLOAT_EQ(-0.5f, props->colorVector()->vectorY());
    // Besides the table, the shared serializer collects texture entries. The one sub-image from a
    // sheet adds one.
    EXPECT_EQ(1u, studio::FlatBuffersSerialize::getInstance()->getTextureOffsets().size());

    Layout* panel = build<Layout>(reader, props);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ("p", panel->getName());
    EXPECT_TRUE(panel->isClippingEnabled());
    // ComboBoxIndex 2 arrives as the gradient type, and the start and end colours and the vector
    // below belong to it.
    EXPECT_EQ(ColorType::GRADIENT, panel->getBackGroundColorType());
    EXPECT_EQ(Color3B(10, 20, 30), panel->getBackGroundColor());
    EXPECT_EQ(Color3B(40, 0, 0), panel->getBackGroundStartColor());
    EXPECT_EQ(Color3B(1, 9, 3), panel->getBackGroundEndColor());
    EXPECT_TRUE(Vec2(0.5f, -0.5f).equals(panel->getBackGroundColorVector()));
    EXPECT_EQ(44, panel->getBackGroundColorOpacity());
    // For an image from a sheet the panel keeps the frame's name, not the sheet's file name.
    EXPECT_EQ("green", panel->getBackGroundImageFileName());
    EXPECT_EQ(ui::Widget::TextureResType::PLIST, panel->getBackGroundImageTexType());
    EXPECT_TRUE(panel->isBackGroundImageScale9Enabled());
    EXPECT_TRUE(Rect(1, 2, 3, 4).equals(panel->getBackGroundImageCapInsets()));
    EXPECT_TRUE(Size(40, 30).equals(panel->getContentSize()));

    // The nine-slice size wins over the common table's, which the base applies first.
    m_builder.Clear();
    test::Common c;
    c.width = 10;
    c.height = 10;
    // FlatBuffers can't build one table inside another, so the common table is finished before the
    // panel's builder starts.
    const auto base = test::writeCommon(m_builder, c);
    const schema::SizeValue sliced(50, 20);
    schema::LayoutPropsBuilder table(m_builder);
    table.add_baseOptions(base);
    table.add_scale9Size(&sliced);
    // With nine-slice on, the 50 by 20 set here replaces the 10 by 10 of the common table. If the
    // base were applied last, the panel would end up at 10 by 10.
    table.add_backGroundScale9Enable(true);
    panel = build<Layout>(reader, finish(table.Finish()));
    ASSERT_NE(nullptr, panel);
    EXPECT_TRUE(Size(50, 20).equals(panel->getContentSize()));
}

TEST_F(ContainerReadersTest, ProjectElementDefaults)
{
    auto* panels = studio::LayoutReader::getInstance();
    // ClipAble is deliberately in lower case, and Size is given without Scale9Enable.
    const auto* bare = fromXml<schema::LayoutProps>(panels, R"(
        <AbstractNodeData ClipAble="true"><Size X="40" Y="30"/></AbstractNodeData>)");
    EXPECT_FALSE(stored(bare, schema::LayoutProps::VT_BGCOLOROPACITY)) << "no BackColorAlpha: not written";
    EXPECT_FALSE(bare->clipAble()) << "only \"True\" is true";
    EXPECT_TRUE(Vec2(0, -0.5f).equals(Vec2(bare->colorVector()->vectorX(), bare->colorVector()->vectorY())));
    EXPECT_TRUE(Size(0, 0).equals(Size(bare->scale9Size()->width(), bare->scale9Size()->height())))
        << "Size is the nine-slice size only with Scale9Enable";
    Layout* panel = build<Layout>(panels, bare);
    ASSERT_NE(nullptr, panel);
    // The opacity missing from the table reads as the schema's default of 255, so the panel comes
    // out opaque.
    EXPECT_EQ(255, panel->getBackGroundColorOpacity());
    EXPECT_EQ(ColorType::NONE, panel->getBackGroundColorType());
    EXPECT_TRUE(Size(40, 30).equals(panel->getContentSize())) << "the size of the common table";

    auto* scrolls = studio::ScrollViewReader::getInstance();
    const auto* scroll = fromXml<schema::ScrollViewProps>(scrolls, R"(
        <AbstractNodeData ScrollDirectionType="vertical" BarEnabled="False" BarAutoHide="True"
                          BarAutoHideTime="3"/>)");
    // "vertical" matches none of the known names and leaves the direction number at 0.
    EXPECT_EQ(0, scroll->direction()) << "the names are case-sensitive";
    // Without an InnerNodeSize element the writer stores 200 by 300.
    EXPECT_TRUE(Size(200, 300).equals(Size(scroll->innerSize()->width(), scroll->innerSize()->height())));
    EXPECT_FALSE(scroll->barEnabled());
    ScrollView* view = build<ScrollView>(scrolls, scroll);
    ASSERT_NE(nullptr, view);
    EXPECT_FALSE(view->isScrollBarEnabled());
    // BarAutoHide is "True" in the element, but with the bar disabled the reader leaves auto-hide
    // off.
    EXPECT_FALSE(view->isScrollBarAutoHideEnabled()) << "no bar, no auto-hide";
    EXPECT_TRUE(Size(200, 300).equals(view->getInnerContainerSize()));

    const auto* barred = fromXml<schema::ScrollViewProps>(scrolls, R"(
        <AbstractNodeData ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="True" BarAutoHide="False">
          <InnerNodeSize Width="500" Height="90"/>
        </AbstractNodeData>)");
    // BarEnabled is missing here. The writer takes that as true, which equals the schema's
    // default, so FlatBuffers leaves the field out and the getter still returns true.
    EXPECT_FALSE(stored(barred, schema::ScrollViewProps::VT_BARENABLED)) << "true is the default";
    view = build<ScrollView>(scrolls, barred);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ(Direction::BOTH, view->getDirection());
    EXPECT_TRUE(view->isBounceEnabled());
    EXPECT_TRUE(view->isScrollBarEnabled());
    EXPECT_FALSE(view->isScrollBarAutoHideEnabled());
    // No BarAutoHideTime is given, so the view ends up with 0.2.
    EXPECT_FLOAT_EQ(0.2f, view->getScrollBarAutoHideTime());
    EXPECT_TRUE(Size(500, 90).equals(view->getInnerContainerSize()));

    auto* lists = studio::ListViewReader::getInstance();
    const auto* list = fromXml<schema::ListViewProps>(lists, R"(
        <AbstractNodeData ItemMargin="7.9" ScrollDirectionType="Vertical" BarEnabled="False"/>)");
    // The margin is stored as a whole number, so 7.9 is cut to 7 and the list below gets 7 as
    // well.
    EXPECT_EQ(7, list->itemMargin());
    // ScrollDirectionType is the scroll view's attribute. On a list it stores no direction,
    // although it says "Vertical" here; the list's own attribute is DirectionType.
    EXPECT_FALSE(stored(list, schema::ListViewProps::VT_DIRECTION));
    ListView* items = build<ListView>(lists, list);
    ASSERT_NE(nullptr, items);
    EXPECT_FLOAT_EQ(7, items->getItemsMargin());
    // BarEnabled="False" has no effect on a list, whose bar stays as create() left it.
    EXPECT_TRUE(items->isScrollBarEnabled()) << "a list takes none of the scroll bar settings";

    const auto* pages = fromXml<schema::PageViewProps>(studio::PageViewReader::getInstance(), R"(
        <AbstractNodeData ComboBoxIndex="1"><SingleColor R="5"/></AbstractNodeData>)");
    // Page views follow the background rules of panels: index 1 is a solid colour, and the
    // components SingleColor leaves out are 0.
    PageView* page = build<PageView>(studio::PageViewReader::getInstance(), pages);
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(ColorType::SOLID, page->getBackGroundColorType());
    EXPECT_EQ(Color3B(5, 0, 0), page->getBackGroundColor());
}

TEST_F(ContainerReadersTest, ListDirectionAndGravityFromTheStoredTexts)
{
    // A fresh list supplies the expected values for the cases in which the reader sets nothing, so
    // the table doesn't depend on what a new list's defaults are.
    const ListView* created = ListView::create();
    // A missing DirectionType means horizontal, and then VerticalType picks the gravity: missing
    // gives TOP, while a spelled-out Align_Top leaves the created gravity. With "Vertical" the
    // HorizontalType decides, LEFT when missing, and VerticalType is ignored. Other direction
    // texts, "Horizontal" and "vertical" among them, leave direction and gravity as created.
    const struct
    {
        const char* attributes;
        Direction direction;
        Gravity gravity;
    } cases[] = {
        {"", Direction::HORIZONTAL, Gravity::TOP},
        {R"(VerticalType="Align_Bottom")", Direction::HORIZONTAL, Gravity::BOTTOM},
        {R"(VerticalType="Align_VerticalCenter")", Direction::HORIZONTAL, Gravity::CENTER_VERTICAL},
        {R"(VerticalType="Align_Top" HorizontalType="Align_Right")", Direction::HORIZONTAL, created->getGravity()},
        {R"(DirectionType="Vertical")", Direction::VERTICAL, Gravity::LEFT},
        {R"(DirectionType="Vertical" HorizontalType="Align_Right")", Direction::VERTICAL, Gravity::RIGHT},
        {R"(DirectionType="Vertical" HorizontalType="Align_HorizontalCenter")", Direction::VERTICAL,
         Gravity::CENTER_HORIZONTAL},
        {R"(DirectionType="Vertical" VerticalType="Align_Bottom")", Direction::VERTICAL, Gravity::LEFT},
        {R"(DirectionType="Horizontal" VerticalType="Align_Bottom")", created->getDirection(), created->getGravity()},
        {R"(DirectionType="vertical")", created->getDirection(), created->getGravity()},
    };
    auto* reader = studio::ListViewReader::getInstance();
    for (const auto& c : cases) {
        // The cases share one loop body, so the trace is what names the failing attributes.
        SCOPED_TRACE(c.attributes);
        const std::string xml = std::string("<AbstractNodeData ") + c.attributes + "/>";
        const auto* props = fromXml<schema::ListViewProps>(reader, xml.c_str());
        ListView* list = build<ListView>(reader, props);
        ASSERT_NE(nullptr, list);
        EXPECT_EQ(c.direction, list->getDirection());
        EXPECT_EQ(c.gravity, list->getGravity());
    }
}

TEST_F(ContainerReadersTest, StoredBackgroundImageLoadsOnlyWhenFound)
{
    // Kind 0 looks for a file and kind 1 for a sprite frame. Each has one image that exists and
    // one that doesn't. Kind 2 loads nothing although red.png exists, and an empty path loads
    // nothing either. The panel itself is still built in each case.
    const struct
    {
        const char* path;
        int kind;
        const char* want;
    } cases[] = {
        {"red.png", 0, "red.png"}, {"absent.png", 0, ""}, {"green", 1, "green"},
        {"absent", 1, ""},         {"red.png", 2, ""},    {"", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " kind " + std::to_string(c.kind));
        // The fixture's builder is shared, so each case starts from an empty one.
        m_builder.Clear();
        // The sheet name stays empty: "green" is found by its frame name alone.
        const auto image = schema::CreateResourceRefDirect(m_builder, c.path, "", c.kind);
        // The offset 0 in place of the common table means there is none, and the reader has to
        // accept that.
        Layout* panel = build<Layout>(studio::LayoutReader::getInstance(),
                                      finish(schema::CreateLayoutProps(m_builder, 0, image)));
        ASSERT_NE(nullptr, panel);
        EXPECT_EQ(c.want, panel->getBackGroundImageFileName());
    }
}

TEST_F(ContainerReadersTest, TablesOfAnotherWriterLoadZeroValues)
{
    // No structs, strings, image or common table: zero colours and sizes; absent texts read as empty ones.
    m_builder.Clear();
    // A table finished without adding a field: its struct and string getters return null, and its
    // numbers return the schema's defaults.
    ListView* list = build<ListView>(studio::ListViewReader::getInstance(),
                                     finish(schema::ListViewPropsBuilder(m_builder).Finish()));
    ASSERT_NE(nullptr, list);
    // The missing direction and alignment texts lead to the same result as empty ones: horizontal,
    // aligned to the top.
    EXPECT_EQ(Direction::HORIZONTAL, list->getDirection());
    EXPECT_EQ(Gravity::TOP, list->getGravity());
    EXPECT_TRUE(Size(0, 0).equals(list->getInnerContainerSize()));
    EXPECT_EQ(Color3B(0, 0, 0), list->getBackGroundColor());
    EXPECT_EQ("", list->getBackGroundImageFileName());

    m_builder.Clear();
    schema::ScrollViewPropsBuilder scroll(m_builder);
    // Nine-slice is switched on without stored insets, which makes the reader handle the missing
    // struct; the insets come out as a zero rectangle.
    scroll.add_backGroundScale9Enable(true);
    ScrollView* view = build<ScrollView>(studio::ScrollViewReader::getInstance(), finish(scroll.Finish()));
    ASSERT_NE(nullptr, view);
    // The zeros apply to missing structs. A missing flag still takes its schema default, which is
    // true for the bar.
    EXPECT_TRUE(view->isScrollBarEnabled());
    EXPECT_FLOAT_EQ(0.2f, view->getScrollBarAutoHideTime()) << "the table's default time";
    EXPECT_TRUE(Rect(0, 0, 0, 0).equals(view->getBackGroundImageCapInsets()));
    EXPECT_TRUE(Vec2(0, 0).equals(view->getBackGroundColorVector()));

    // A widget of another kind gets nothing; a null table gives no panel change.
    ui::Widget* other = ui::Widget::create();
    // The widget is not a panel and the table is null, so the call has to return without using
    // either.
    studio::LayoutReader::getInstance()->setPropsWithFlatBuffers(other, nullptr);
    // The same holds on the JSON road: a plain widget given to the scroll view's reader keeps its
    // size of 0, although the JSON has a width.
    fromJson(studio::ScrollViewReader::getInstance(), other, R"({"width": 10})");
    EXPECT_TRUE(Size(0, 0).equals(other->getContentSize()));
}

// ---- The 1.x roads

TEST_F(ContainerReadersTest, JsonColourDefaultsDependOnTheKind)
{
    // Each kind has its own defaults for the single and the end colour. The page view is the one
    // kind here where the two differ: (150, 150, 100) against (255, 150, 100). The start colour,
    // type, opacity and vector checked below are the same for the four kinds.
    const struct
    {
        const char* kind;
        Layout* panel;
        studio::WidgetReader* reader;
        Color3B single;
        Color3B end;
    } cases[] = {
        {"page view", PageView::create(), studio::PageViewReader::getInstance(), {150, 150, 100}, {255, 150, 100}},
        {"list view", ListView::create(), studio::ListViewReader::getInstance(), {150, 150, 255}, {150, 150, 255}},
        {"scroll view", ScrollView::create(), studio::ScrollViewReader::getInstance(), {255, 150, 100},
         {255, 150, 100}},
        {"panel", Layout::create(), studio::LayoutReader::getInstance(), {150, 200, 255}, {150, 200, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        Layout* panel = c.panel;
        ASSERT_NE(nullptr, panel);
        // An empty object has no keys, so each value checked below is a default of this road.
        fromJson(c.reader, panel, "{}");
        EXPECT_EQ(c.single, panel->getBackGroundColor());
        EXPECT_EQ(Color3B(255, 255, 255), panel->getBackGroundStartColor());
        EXPECT_EQ(c.end, panel->getBackGroundEndColor());
        EXPECT_EQ(ColorType::SOLID, panel->getBackGroundColorType());
        // The default opacity is 100 on this road, where a project element without one gives 255.
        EXPECT_EQ(100, panel->getBackGroundColorOpacity());
        EXPECT_TRUE(Vec2(0, -0.5f).equals(panel->getBackGroundColorVector()));
    }
    Layout* keyed = Layout::create();
    // Each colour component is looked up by its own key, so naming one leaves the others at the
    // kind's default. For bgColorR 300 the red becomes 300 - 256 = 44, while green and blue stay
    // at the panel's 200 and 255.
    fromJson(studio::LayoutReader::getInstance(), keyed,
             R"({"bgColorR": 300, "bgStartColorG": 7, "bgColorOpacity": 511, "colorType": 2, "vectorX": 1})");
    EXPECT_EQ(Color3B(44, 200, 255), keyed->getBackGroundColor()) << "each component keeps its low eight bits";
    EXPECT_EQ(Color3B(255, 7, 255), keyed->getBackGroundStartColor());
    // 511 is 255 in its low eight bits, so it looks like clamping but follows the same rule as the
    // 44 above.
    EXPECT_EQ(255, keyed->getBackGroundColorOpacity());
    EXPECT_EQ(ColorType::GRADIENT, keyed->getBackGroundColorType());
    EXPECT_TRUE(Vec2(1, -0.5f).equals(keyed->getBackGroundColorVector()));
}

TEST_F(ContainerReadersTest, JsonAndBinaryRoadsDiffer)
{
    const Size window = Director::getInstance()->getWinSize();
    auto* reader = studio::LayoutReader::getInstance();
    // The path is state of the shared GUIReader. Both roads put it in front of the image's path,
    // so "bg.png" becomes "ui/bg.png" below.
    studio::GUIReader::getInstance()->setFilePath("ui/");

    Layout* json = Layout::create();
    // VERTICAL is set before reading, so that a type the reader keeps can be told from one it
    // resets.
    json->setLayoutType(Layout::Type::VERTICAL);
    // Width and height are given beside adaptScreen to show that the window size wins over 10 by
    // 12.
    fromJson(reader, json, R"({"width": 10, "height": 12, "adaptScreen": true, "backGroundScale9Enable": true,
        "backGroundImageData": {"path": "bg.png", "resourceType": 0}, "colorR": 9, "opacity": 70})");
    EXPECT_EQ(Layout::Type::VERTICAL, json->getLayoutType()) << "no layoutType: kept";
    // Nine-slice without insets gives a 1 by 1 rectangle at the origin here; on the binary road
    // missing insets are 0.
    EXPECT_TRUE(Rect(0, 0, 1, 1).equals(json->getBackGroundImageCapInsets()));
    EXPECT_TRUE(window.equals(json->getContentSize())) << "adaptScreen takes the window size";
    EXPECT_EQ("ui/bg.png", json->getBackGroundImageFileName()) << "unchecked on this road";
    // The colour and opacity keys act on the background image. The components left out stay 255,
    // so naming only red gives (9, 255, 255).
    EXPECT_EQ(Color3B(9, 255, 255), json->getBackGroundImageColor());
    EXPECT_EQ(70, json->getBackGroundImageOpacity());

    Layout* binary = Layout::create();
    binary->setLayoutType(Layout::Type::VERTICAL);
    // On the binary road each value is a text that the reader converts, and the image is a node
    // with three children: path, sheet and kind.
    fromBinary(reader, binary, R"({"width": "10", "height": "12", "adaptScreen": "1",
        "backGroundScale9Enable": "1", "backGroundImageData": ["bg.png", "", "0"], "colorType": "2",
        "bgStartColorR": "5", "bgEndColorB": "6", "vectorY": "1", "bgColorOpacity": "40", "clipAble": "1",
        "capInsetsWidth": "3", "colorG": "8", "opacity": "90"})");
    EXPECT_EQ(Layout::Type::ABSOLUTE, binary->getLayoutType()) << "no layoutType: 0";
    // The width is the one inset with a key, and the other three stay 0.
    EXPECT_TRUE(Rect(0, 0, 3, 0).equals(binary->getBackGroundImageCapInsets()));
    EXPECT_TRUE(window.equals(binary->getContentSize()));
    EXPECT_EQ("ui/bg.png", binary->getBackGroundImageFileName());
    EXPECT_EQ(ColorType::GRADIENT, binary->getBackGroundColorType());
    // Missing background colour components are 0 on this road. "5" for red alone gives (5, 0, 0),
    // where JSON would fill in 255 for the start colour's other two.
    EXPECT_EQ(Color3B(5, 0, 0), binary->getBackGroundStartColor());
    EXPECT_EQ(Color3B(0, 0, 6), binary->getBackGroundEndColor());
    // No bgColor key is present, and the result is black instead of the JSON road's (150, 200,
    // 255).
    EXPECT_EQ(Color3B(0, 0, 0), binary->getBackGroundColor());
    EXPECT_TRUE(Vec2(0, 1).equals(binary->getBackGroundColorVector()));
    EXPECT_EQ(40, binary->getBackGroundColorOpacity());
    EXPECT_TRUE(binary->isClippingEnabled());
    // The image's colour is the exception among the colours here: its missing components are 255,
    // as in JSON.
    EXPECT_EQ(Color3B(255, 8, 255), binary->getBackGroundImageColor());
    EXPECT_EQ(90, binary->getBackGroundImageOpacity());

    // A resource node short of its three children is skipped: the image stays.
    fromBinary(reader, binary, R"({"backGroundImageData": ["other.png", ""], "layoutType": "2"})");
    EXPECT_EQ("ui/bg.png", binary->getBackGroundImageFileName());
    // The incomplete image doesn't stop the reading: the key after it is still applied, and 2 is
    // HORIZONTAL.
    EXPECT_EQ(Layout::Type::HORIZONTAL, binary->getLayoutType());
}

TEST_F(ContainerReadersTest, ScrollAndListViewsOnTheOneXRoads)
{
    ScrollView* scroll = ScrollView::create();
    // 2.7 is cut to 2, which is HORIZONTAL; rounding would give 3. The inner size has no keys and
    // falls back to 200 by 200, larger than the view's 50 by 50.
    fromJson(studio::ScrollViewReader::getInstance(), scroll, R"({"direction": 2.7, "width": 50, "height": 50})");
    EXPECT_EQ(Direction::HORIZONTAL, scroll->getDirection()) << "cut toward zero";
    EXPECT_TRUE(Size(200, 200).equals(scroll->getInnerContainerSize()));
    // 1e30 is far outside the range of an int. The resulting direction is left unchecked; what
    // counts is that the reader goes on to the next key.
    fromJson(studio::ScrollViewReader::getInstance(), scroll, R"({"direction": 1e30, "bounceEnable": true})");
    EXPECT_TRUE(scroll->isBounceEnabled());
    fromJson(studio::ScrollViewReader::getInstance(), scroll, "{}");
    // The view was HORIZONTAL before, so a missing direction doesn't keep the old value on the
    // JSON road but sets the default, VERTICAL.
    EXPECT_EQ(Direction::VERTICAL, scroll->getDirection());

    // Only the inner width is given. The height of 200 checked below comes from the JSON reads
    // above on the same view, so the order of these calls matters.
    fromBinary(studio::ScrollViewReader::getInstance(), scroll,
               R"({"innerWidth": "300", "direction": "2", "bounceEnable": "0"})");
    EXPECT_EQ(Direction::HORIZONTAL, scroll->getDirection());
    EXPECT_FALSE(scroll->isBounceEnabled());
    EXPECT_FLOAT_EQ(300, scroll->getInnerContainerSize().width);
    EXPECT_FLOAT_EQ(200, scroll->getInnerContainerSize().height) << "a component no key sets keeps its value";

    // The list's JSON default for direction is HORIZONTAL, unlike the scroll view's VERTICAL.
    ListView* json = ListView::create();
    fromJson(studio::ListViewReader::getInstance(), json, "{}");
    EXPECT_EQ(Direction::HORIZONTAL, json->getDirection());
    EXPECT_EQ(Gravity::TOP, json->getGravity());
    EXPECT_FLOAT_EQ(0, json->getItemsMargin());
    // The direction is cut from 1.9 to 1, VERTICAL, but the margin keeps its fraction. The project
    // element's whole-number margin would turn 4.5 into 4.
    fromJson(studio::ListViewReader::getInstance(), json, R"({"direction": 1.9, "gravity": 2, "itemMargin": 4.5})");
    EXPECT_EQ(Direction::VERTICAL, json->getDirection());
    EXPECT_EQ(Gravity::CENTER_HORIZONTAL, json->getGravity());
    EXPECT_FLOAT_EQ(4.5f, json->getItemsMargin());

    ListView* binary = ListView::create();
    // The same fields as texts: gravity "1" is RIGHT and the margin keeps its half. A colorType of
    // "0" leaves the list without a background colour.
    fromBinary(studio::ListViewReader::getInstance(), binary,
               R"({"direction": "1", "gravity": "1", "itemMargin": "6.5", "innerHeight": "80", "colorType": "0"})");
    EXPECT_EQ(Direction::VERTICAL, binary->getDirection());
    EXPECT_EQ(Gravity::RIGHT, binary->getGravity());
    EXPECT_FLOAT_EQ(6.5f, binary->getItemsMargin());
    EXPECT_EQ(ColorType::NONE, binary->getBackGroundColorType());
}

TEST_F(ContainerReadersTest, UiFileContainersTakeTheirChildren)
{
    // One UI file with a panel holding a list and a page view, each with panels as children. It
    // covers how children are handed to their containers, which the property checks above don't
    // reach.
    write("ui/main.json", R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel",
        "options": {"name": "root", "width": 64, "height": 64, "colorType": 1, "bgColorR": 255, "bgColorG": 0,
                    "bgColorB": 0, "bgColorOpacity": 255},
        "children": [
          {"classname": "ListView", "options": {"name": "list", "width": 32, "height": 32, "direction": 1},
           "children": [{"classname": "Panel", "options": {"name": "a", "width": 32, "height": 10}},
                        {"classname": "Panel", "options": {"name": "b", "width": 32, "height": 10}}]},
          {"classname": "PageView", "options": {"name": "pages", "width": 32, "height": 32},
           "children": [{"classname": "Panel", "options": {"name": "page", "width": 32, "height": 32}}]}]}})");
    ui::Widget* root = studio::GUIReader::getInstance()->widgetFromJsonFile("ui/main.json");
    ASSERT_NE(nullptr, root);
    auto* panel = dynamic_cast<Layout*>(root);
    ASSERT_NE(nullptr, panel);
    EXPECT_EQ(Color3B(255, 0, 0), panel->getBackGroundColor());
    EXPECT_EQ(255, panel->getBackGroundColorOpacity());
    // Found by the name in its options, and the cast confirms that the class name in the file
    // produced a list and not a plain panel.
    auto* list = dynamic_cast<ListView*>(root->getChildByName("list"));
    ASSERT_NE(nullptr, list);
    // Counting items and not children shows that the two panels were added through the list's own
    // item handling, which arranges them.
    EXPECT_EQ(2, list->getItemsCount());
    EXPECT_EQ(Direction::VERTICAL, list->getDirection());
    auto* pages = dynamic_cast<PageView*>(root->getChildByName("pages"));
    ASSERT_NE(nullptr, pages);
    // The panel in the page view has to be registered as a page in the same way.
    EXPECT_EQ(1, pages->getItemsCount());
}

// ---- Scene files

test::Entry panelEntry(const test::Common& c, const Color3B& background, std::vector<test::Entry> children = {})
{
    // An entry holds a class name, a callback that writes its table, and its children. The
    // callback runs when the scene's bytes are made, after the arguments are gone, so it captures
    // the common values and the colour by copy.
    return {"Panel",
            [c, background](test::Builder& b) {
                // The common table and the image reference must be complete before the panel's
                // table starts. The structs below can be plain locals, because FlatBuffers copies
                // them into the table.
                auto base = test::writeCommon(b, c);
                auto image = schema::CreateResourceRefDirect(b, "", "", 0);
                // The alpha comes first in ColorValue, ahead of red, green and blue.
                const schema::ColorValue color(255, background.r, background.g, background.b);
                const schema::ColorValue none(255, 0, 0, 0);
                const schema::ColorVectorValue vector(0, -0.5f);
                const schema::CapInsetsValue insets(0, 0, 0, 0);
                const schema::SizeValue size(0, 0);
                // The 1 selects the solid background and the 255 makes it opaque. Entries write
                // tables of different types, so the typed offset is reduced to its bare number
                // before it is returned.
                return test::TableOffset(schema::CreateLayoutProps(b, base, image, false, &color, &none, &none, 1,
                                                                   255, &vector, &insets, &size)
                                             .o);
            },
            std::move(children),
            {}};
}

TEST_F(ContainerReadersTest, NestedSceneFileLoadsAndDraws)
{
    // panel (red, 64 × 64) > scroll view (clipping, 32 × 32 at 0, 0) > list view (vertical) > three green items;
    // a page view beside it with a panel page and a sprite, which is no page and is dropped.
    std::vector<test::Entry> items;
    // The three share the position (0, 0), since the list arranges its items itself. At 12 high
    // with a margin of 2 they need 3 * 12 + 2 * 2 = 40, more than the list's 32.
    for (const char* name : {"i0", "i1", "i2"})
        items.push_back(panelEntry(at(name, 0, 0, 32, 12), {0, 255, 0}));
    // At the top of the scroll view's inner container, which starts scrolled to its top.
    const test::Common listAt = at("list", 0, 32, 32, 32);
    // The inner container is 64 high and shown through a window of 32. At y 32 the list fills its
    // upper half, the part visible at the start; at y 0 it would be clipped away.
    const test::Entry list{"ListView",
                           [listAt](test::Builder& b) {
                               auto base = test::writeCommon(b, listAt);
                               auto image = schema::CreateResourceRefDirect(b, "", "", 0);
                               const schema::SizeValue inner(32, 32);
                               // The direction comes from the text "Vertical", although the number
                               // stored for it is 0. The 2 before that text is the margin checked
                               // after loading.
                               return test::TableOffset(schema::CreateListViewPropsDirect(
                                                            b, base, image, false, nullptr, nullptr, nullptr, 0,
                                                            255, nullptr, nullptr, nullptr, false, &inner, 0,
                                                            false, 2, "Vertical", "", "")
                                                            .o);
                           },
                           std::move(items),
                           {}};
    const test::Common scrollAt = at("scroll", 0, 0, 32, 32);
    // The scroll view clips, scrolls vertically and has an inner size of 32 by 64, twice its own
    // height, so there is something to scroll.
    const test::Entry scroll{"ScrollView",
                             [scrollAt](test::Builder& b) {
                                 auto base = test::writeCommon(b, scrollAt);
                                 auto image = schema::CreateResourceRefDirect(b, "", "", 0);
                                 const schema::SizeValue inner(32, 64);
                                 return test::TableOffset(schema::CreateScrollViewProps(
                                                              b, base, image, true, nullptr, nullptr, nullptr, 0,
                                                              255, nullptr, nullptr, nullptr, false, &inner, 1)
                                                              .o);
                             },
                             {list},
                             {}};
    const test::Common pagesAt = at("pages", 40, 40, 16, 16);
    // The properties after the image are left to the schema's defaults. The sprite beside the page
    // is a valid entry of the wrong kind, which shows that dropping it doesn't cost the page.
    const test::Entry pages{"PageView",
                            [pagesAt](test::Builder& b) {
                                auto base = test::writeCommon(b, pagesAt);
                                auto image = schema::CreateResourceRefDirect(b, "", "", 0);
                                return test::TableOffset(schema::CreatePageViewProps(b, base, image).o);
                            },
                            {panelEntry(at("page", 0, 0, 16, 16), {0, 0, 255}),
                             test::spriteEntry(at("stray", 0, 0, 0, 0), "red.png", 0)},
                            {}};
    // The callbacks run here, from the root down to the items, and the finished bytes go to the
    // file that the loader opens by name.
    write("nested.gsb",
          test::sceneBytes(test::nodeEntry(test::Common(), {panelEntry(at("panel", 0, 0, 64, 64), {255, 0, 0},
                                                                       {scroll, pages})})));
    StudioLoader loader;
    Node* root = loader.createNode("nested.gsb");
    ASSERT_NE(nullptr, root);
    auto* panel = dynamic_cast<Layout*>(root->getChildByName("panel"));
    ASSERT_NE(nullptr, panel);
    auto* view = dynamic_cast<ScrollView*>(panel->getChildByName("scroll"));
    ASSERT_NE(nullptr, view);
    // The inner size must come from the scroll view's table, not from its own 32 by 32.
    EXPECT_TRUE(Size(32, 64).equals(view->getInnerContainerSize()));
    EXPECT_TRUE(view->isClippingEnabled());
    auto* listView = dynamic_cast<ListView*>(view->getChildByName("list"));
    ASSERT_NE(nullptr, listView) << "a scroll view's children go to its inner container";
    EXPECT_EQ(3, listView->getItemsCount());
    // The margin has to survive the scene file too, since it decides where the second and third
    // item are drawn.
    EXPECT_FLOAT_EQ(2, listView->getItemsMargin());
    auto* pageView = dynamic_cast<PageView*>(panel->getChildByName("pages"));
    ASSERT_NE(nullptr, pageView);
    // Two children were stored and one counts as a page.
    EXPECT_EQ(1, pageView->getItemsCount());
    EXPECT_EQ(nullptr, pageView->getChildByName("stray")) << "a page view takes panels only";

    Scene* scene = Scene::create();
    scene->addChild(root);
    render(scene);
    // x 60 lies to the right of both the scroll view (0 to 32) and the page view (40 to 56), so
    // nothing covers the panel here.
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(60, 4))) << "the panel's background";
    // The list's top edge appears at y 32, so the first item, 12 high, covers 20 to 32 and y 26 is
    // its middle. The pixel is green only if the scroll view starts at its top and the list stacks
    // its items downwards.
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(16, 26))) << "the first item, at the list's top";
    // The page fills the page view from (40, 40) to (56, 56), and (48, 48) is its centre.
    EXPECT_TRUE(test::near({0, 0, 255, 255}, test::readPixel(48, 48))) << "the page";
}

} // namespace
} // namespace gx
