// The tab control readers: project elements to tables (the writer's defaults against the schema's), project files
// converted and loaded into tab controls whose widgets sit only in their content panels, the selected tab set after
// every tab is in, tabs missing a part left out, and tab controls nested without end cut off.
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/tab_control_reader.h"
#include "gx/studio/loader/tab_header_reader.h"
#include "gx/scene/scene.h"
#include "gx/ui/image_view.h"
#include "gx/ui/layout.h"
#include "gx/ui/tab_control.h"
#include "tests/studio/scene_writer.h"
#include "tests/studio/widget_reader_fixture.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/headless_gl.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <string>
#include <vector>

namespace gx {
namespace {

namespace schema = studio::schema;
using ui::TabControl;
using ui::TabHeader;

/** A project file whose scene root holds the given elements under its "Children". */
std::string projectFile(const std::string& children)
{
    // The children are pasted in as they are, without escaping, so callers must pass well-formed
    // XML.
    return R"(<GameFile>
  <PropertyGroup Name="tabs" Type="Layer" Version="3.10.0.0"/>
  <Content ctype="GameProjectContent">
    <Content>
      <ObjectData Name="Layer" ctype="GameLayerObjectData"><Children>)" +
           children + R"(</Children></ObjectData>
    </Content>
  </Content>
</GameFile>)";
}

/** A tab element: a header titled title unless title is null, a content panel unless withContainer is false, and
 *  the widgets. */
std::string tabElement(const char* title, const std::string& widgets, bool withContainer = true)
{
    std::string tab = R"(<AbstractNodeData Name="tab" ctype="TabItemObjectData">)";
    // A null title leaves out the whole Header element, not just its text. An empty title would
    // still write a header.
    if (title)
        tab += std::string(R"(<Header Name="header" TitleText=")") + title + R"(" ctype="TabHeaderObjectData"/>)";
    if (withContainer)
        tab += R"(<Container Name="panel" ctype="PanelObjectData"/>)";
    // The Children element is written even when widgets is empty, so a tab without widgets still
    // has the usual shape.
    return tab + "<Children>" + widgets + "</Children></AbstractNodeData>";
}

/** An image view element named name showing red.png (16 × 16), its corner at (8, 8). */
std::string imageElement(const std::string& name, const std::string& path = "red.png")
{
    // With the anchor at 0 the position is the image's lower left corner, so the image covers 8 to
    // 24 on both axes. The pixel test further down relies on this.
    return R"(<AbstractNodeData Name=")" + name + R"(" ctype="ImageViewObjectData">
      <Size X="16" Y="16"/><Position X="8" Y="8"/><AnchorPoint ScaleX="0" ScaleY="0"/><FileData Type="Normal" Path=")" +
           path + R"("/></AbstractNodeData>)";
}

std::string tabControlElement(const std::string& attributes, const std::string& children)
{
    // The attributes go straight into the start tag. Passing "" leaves them all out, so the
    // converter's defaults apply.
    return R"(<AbstractNodeData Name="tabs" )" + attributes + R"( ctype="TabControlObjectData">
      <Size X="64" Y="64"/><AnchorPoint ScaleX="0" ScaleY="0"/><Children>)" +
           children + "</Children></AbstractNodeData>";
}

class TabControlReadersTest : public test::WidgetReaderFixture
{
protected:
    /** The project converted and loaded; the first node under the scene root, and the converted buffer's sheets. */
    Node* convertAndLoad(const std::string& project)
    {
        write("tabs.xml", project);
        studio::FlatBuffersSerialize* serializer = studio::FlatBuffersSerialize::getInstance();
        flatbuffers::FlatBufferBuilder* buffer = serializer->serializeFlatBuffersWithXMLFile("tabs.xml");
        // This function returns a pointer, and gtest's ASSERT macros work only in functions
        // returning void. Hence an EXPECT followed by an explicit return.
        EXPECT_NE(nullptr, buffer);
        if (!buffer)
            return nullptr;
        // Some tests load several projects with one fixture, so the sheets of the project before
        // have to go first.
        m_sheets.clear();
        const auto* scene = schema::GetSceneFile(buffer->GetBufferPointer());
        if (scene->textures()) {
            // The names are copied into strings because they lie inside the serializer's buffer,
            // which is given up by the purge below.
            for (const flatbuffers::String* sheet : *scene->textures())
                m_sheets.push_back(sheet->str());
        }
        Node* root = m_loader.createNodeFromBuffer(buffer->GetBufferPointer(), buffer->GetSize(), nullptr);
        // The purge comes after the last use of the buffer: both the sheet names and the nodes are
        // read from it first.
        serializer->purge();
        // Null stands for a failed load as well as for a scene without children. Callers that
        // expect a node must check for it.
        return root && !root->getChildren().empty() ? root->getChildren().at(0) : nullptr;
    }
    TabControl* loadTabs(const std::string& attributes, const std::string& children)
    {
        // The cast turns both a failed load and a node of another kind into null, so one ASSERT in
        // the caller covers both.
        return dynamic_cast<TabControl*>(convertAndLoad(projectFile(tabControlElement(attributes, children))));
    }
    static std::vector<std::string> childNames(const Node* node)
    {
        std::vector<std::string> names;
        for (const Node* child : node->getChildren())
            names.push_back(child->getName());
        return names;
    }

    StudioLoader m_loader;
    std::vector<std::string> m_sheets;
};

TEST_F(TabControlReadersTest, ControlElementsStoreTheWritersDefaultsAndTablesTheSchemas)
{
    studio::TabControlReader* reader = studio::TabControlReader::getInstance();
    // The first row has no attributes at all, so its 50, 20 and true are what the writer fills in.
    // The second row sets each one to a value other than its default.
    const struct
    {
        const char* xml;
        int place, width, height;
        float zoom;
        int index;
        bool ignore;
    } cases[] = {
        {R"(<AbstractNodeData/>)", 0, 50, 20, 0, 0, true},
        {R"(<AbstractNodeData HeaderPlace="LEFT" HeaderWidth="64" HeaderHeight="30" SelectedTabZoom="0.25"
              SelectedTabIndex="2" IgnoreHeaderTextureSize="False"/>)",
         1, 64, 30, 0.25f, 2, false},
        {R"(<AbstractNodeData HeaderPlace="RIGHT" IgnoreHeaderTextureSize="True"/>)", 3, 50, 20, 0, 0, true},
        // Only the exact upper-case names count; any other text keeps 0.
        {R"(<AbstractNodeData HeaderPlace="Left"/>)", 0, 50, 20, 0, 0, true},
        {R"(<AbstractNodeData HeaderPlace="top"/>)", 0, 50, 20, 0, 0, true},
    };
    for (const auto& c : cases) {
        // Each row is checked twice: first the fields in the table made from the XML, then the
        // control built from that same table.
        const auto* props = fromXml<schema::TabControlProps>(reader, c.xml);
        EXPECT_EQ(c.place, props->headerPlace()) << c.xml;
        EXPECT_EQ(c.width, props->headerWidth()) << c.xml;
        EXPECT_EQ(c.height, props->headerHeight()) << c.xml;
        EXPECT_FLOAT_EQ(c.zoom, props->selectedTabZoom()) << c.xml;
        EXPECT_EQ(c.index, props->selectedTabIndex()) << c.xml;
        EXPECT_EQ(c.ignore, props->ignoreHeaderTextureSize()) << c.xml;
        // The list of tabs is written even when there are none, so it is present with size 0 and
        // not null.
        ASSERT_NE(nullptr, props->tabItems()) << c.xml;
        EXPECT_EQ(0u, props->tabItems()->size()) << c.xml;
        auto* control = build<TabControl>(reader, props);
        ASSERT_NE(nullptr, control) << c.xml;
        // The stored number and the Dock value must be equal, so neither side can be renumbered
        // alone.
        EXPECT_EQ(c.place, static_cast<int>(control->getHeaderDockPlace())) << c.xml;
        EXPECT_EQ(c.width, control->getHeaderWidth()) << c.xml;
        EXPECT_EQ(c.ignore, control->isIgnoreHeadersTextureSize()) << c.xml;
    }

    // Another writer's table without those fields gives the schema's zeros.
    flatbuffers::FlatBufferBuilder other;
    // No field is added before Finish, so each getter returns the schema's default.
    schema::TabControlPropsBuilder empty(other);
    other.Finish(empty.Finish());
    auto* control = build<TabControl>(reader, flatbuffers::GetRoot<schema::TabControlProps>(other.GetBufferPointer()));
    ASSERT_NE(nullptr, control);
    // An absent width reads as 0, not 50: the 50 is stored by the writer and is not a default that
    // the reader knows. The same goes for the height of 20 and the true of the ignore flag.
    EXPECT_EQ(0, control->getHeaderWidth());
    EXPECT_EQ(0, control->getHeaderHeight());
    EXPECT_FALSE(control->isIgnoreHeadersTextureSize());
    EXPECT_EQ(0, control->getTabCount());
}

TEST_F(TabControlReadersTest, HeaderElementsStoreTitleColourFontAndImagesWithTheirSheets)
{
    // The serializer is shared by all tests and collects sheets as elements are converted. Without
    // this, sheets left from earlier work would spoil the count below.
    studio::FlatBuffersSerialize::getInstance()->clearTextures();
    const auto* props = fromXml<schema::TabHeaderProps>(studio::TabHeaderReader::getInstance(), R"(
        <Header Name="h" TitleText="Go" FontSize="14">
          <TextColor A="10" R="1" G="2"/>
          <FontResource Type="PlistSubImage" Path="fonts/title.ttf" Plist="font.plist"/>
          <NormalBackFileData Type="Normal" Path="red.png"/>
          <PressedBackFileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/>
        </Header>)");
    EXPECT_EQ("Go", props->titleText()->str());
    EXPECT_EQ(14, props->fontSize());
    // Alpha always opaque; a channel left out stays 255.
    EXPECT_EQ(255, props->textColor()->a());
    // The element asks for A="10" and gives no B. The alpha is stored as 255 anyway, the blue
    // falls back to 255, and only the red and green are taken from it.
    EXPECT_EQ(1, props->textColor()->r());
    EXPECT_EQ(255, props->textColor()->b());
    EXPECT_EQ("fonts/title.ttf", props->fontResource()->path()->str());
    // The type is 1 for "PlistSubImage" and 0 for "Normal" or for an image that is not given.
    EXPECT_EQ(1, props->pressedBackFileData()->resourceType());
    // An image the header lacks is still written, empty.
    EXPECT_EQ("", props->nodeDisableFileData()->path()->str());
    EXPECT_EQ(0, props->nodeDisableFileData()->resourceType());
    // Only the images' sheets are listed, never the font's.
    EXPECT_EQ(1u, studio::FlatBuffersSerialize::getInstance()->getTextureOffsets().size());

    // Shows the writer's defaults for a header with nothing set: size 12, an empty title and white
    // text.
    const auto* bare = fromXml<schema::TabHeaderProps>(studio::TabHeaderReader::getInstance(), "<Header/>");
    EXPECT_EQ(12, bare->fontSize());
    EXPECT_EQ("", bare->titleText()->str());
    EXPECT_EQ(255, bare->textColor()->g());
    // Leaves the shared list empty again for whatever converts next.
    studio::FlatBuffersSerialize::getInstance()->clearTextures();
}

TEST_F(TabControlReadersTest, HeadersLoadWhatTheyFindAndSkipMissingImagesAndFonts)
{
    studio::TabHeaderReader* reader = studio::TabHeaderReader::getInstance();
    // Some of these resources exist and some do not. The font and one plain image name files that
    // are missing, and one sheet image names a frame that the sheet lacks.
    const auto* props = fromXml<schema::TabHeaderProps>(reader, R"(
        <Header TitleText="Go" FontSize="14">
          <Size X="30" Y="12"/>
          <TextColor R="1" G="2" B="3"/>
          <FontResource Type="Normal" Path="missing.ttf"/>
          <NormalBackFileData Type="Normal" Path="red.png"/>
          <PressedBackFileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/>
          <DisableBackFileData Type="Normal" Path="missing.png"/>
          <NodeNormalFileData Type="PlistSubImage" Path="missing" Plist="sheet.plist"/>
        </Header>)");
    auto* header = build<TabHeader>(reader, props);
    ASSERT_NE(nullptr, header);
    // Taken from a fresh header, so the test does not have to know the name of the default font.
    const std::string defaultFont = TabHeader::create()->getTitleFontName();
    EXPECT_EQ("Go", header->getTitleText());
    EXPECT_FLOAT_EQ(14.0f, header->getTitleFontSize());
    EXPECT_EQ(Color4B(1, 2, 3, 255), header->getTitleColor());
    // The missing font file leaves the header's own font in place; the size of 14 is still
    // applied.
    EXPECT_EQ(defaultFont, header->getTitleFontName());
    EXPECT_EQ("red.png", header->getBackNormalFile().file);
    EXPECT_EQ(0, header->getBackNormalFile().type);
    EXPECT_EQ("green", header->getBackPressedFile().file);
    EXPECT_EQ(1, header->getBackPressedFile().type);
    // A missing file is not passed on to the header, so the slot stays empty and does not keep a
    // path that cannot be shown.
    EXPECT_EQ("", header->getBackDisabledFile().file);
    // The sheet itself loads, as the pressed image shows, but it has no frame called "missing".
    // Finding the sheet is therefore not enough.
    EXPECT_EQ("", header->getCrossNormalFile().file);
    // This image was not in the XML at all, and it ends up just like one that could not be found.
    EXPECT_EQ("", header->getCrossDisabledFile().file);
}

TEST_F(TabControlReadersTest, ConvertedTabsKeepTheirWidgetsInTheirPanelsAndSelectAfterInsertion)
{
    // Written out by hand because tabElement() cannot give a header an image, and the sheet test
    // below needs one.
    const std::string header1 = R"(<AbstractNodeData Name="tab" ctype="TabItemObjectData">
        <Header Name="second" TitleText="Two" FontSize="10">
          <NormalBackFileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/></Header>
        <Container Name="panel" ctype="PanelObjectData"/>
        <Children>)" + imageElement("red") + "</Children></AbstractNodeData>";
    // Index 1 names the second tab, which does not exist until both tabs are in. Selecting any
    // earlier would find nothing to select.
    TabControl* control = loadTabs(R"(SelectedTabIndex="1" SelectedTabZoom="0.5")",
                                   tabElement("One", imageElement("green", "green") + imageElement("other")) +
                                       header1);
    ASSERT_NE(nullptr, control);
    EXPECT_EQ("tabs", control->getName());
    ASSERT_EQ(2, control->getTabCount());
    EXPECT_EQ(1, control->getSelectedTabIndex());
    EXPECT_EQ("One", control->getTabHeader(0)->getTitleText());
    EXPECT_EQ("Two", control->getTabHeader(1)->getTitleText());
    // Each list holds only the widgets of its own tab, in the order of the XML.
    EXPECT_EQ((std::vector<std::string>{"green", "other"}), childNames(control->getTabContainer(0)));
    EXPECT_EQ((std::vector<std::string>{"red"}), childNames(control->getTabContainer(1)));
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());
    EXPECT_TRUE(control->getTabContainer(1)->isVisible());
    // The tab entries give the loader nothing to add: headers and panels are the control's protected children.
    EXPECT_TRUE(control->getChildren().empty());
    // The zoom is added to the normal scale for the selected header: 1 + 0.5 = 1.5.
    EXPECT_FLOAT_EQ(1.5f, control->getTabHeader(1)->getScale());
    // Only the second header uses a sheet. The images given by plain path add nothing to the list.
    EXPECT_EQ((std::vector<std::string>{"sheet.plist"}), m_sheets);

    // The selected panel's red image shows; the first tab's green one stays hidden. The common options (size 64 ×
    // 64, corner at the origin) came after the tabs, so the panels fill the control below the headers.
    Scene* scene = Scene::create();
    // The control's parent is the root of the loaded scene, so the whole loaded tree goes under
    // the new scene.
    scene->addChild(control->getParent());
    render(scene);
    // The image starts at (8, 8) inside a panel whose corner is at the origin, so it covers 8 to
    // 24 and (12, 12) lies within it. With headers 20 high on a control of 64, the panel reaches
    // up to 44.
    const auto pixel = test::readPixel(12, 12);
    EXPECT_EQ(255, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
}

TEST_F(TabControlReadersTest, OnlyTheTabsBeforeAnotherKindOfChildAreRead)
{
    // The same tab text is used in every row, so only what stands before or between the tabs
    // changes the count.
    const std::string tab = tabElement("T", imageElement("w"));
    const struct
    {
        std::string children;
        int tabs;
    } cases[] = {
        {tab + tab, 2},
        // A child of another kind ends the tabs.
        {R"(<AbstractNodeData Name="n" ctype="NodeObjectData"/>)" + tab, 0},
        {tab + R"(<AbstractNodeData Name="n" ctype="SpriteObjectData"/>)" + tab, 1},
        // Children without a kind are passed over.
        {R"(<AbstractNodeData Name="n"/>)" + tab, 1},
        {"", 0},
    };
    for (const auto& c : cases) {
        TabControl* control = loadTabs("", c.children);
        // The control itself loads in every row, even with no tab at all; only its tabs are
        // affected.
        ASSERT_NE(nullptr, control) << c.children;
        EXPECT_EQ(c.tabs, control->getTabCount()) << c.children;
    }
}

TEST_F(TabControlReadersTest, TabsMissingAHeaderOrAContentPanelAreLeftOutWithALogLine)
{
    // In each row the incomplete tab comes first and a complete one follows, so a reader that
    // stopped at the first bad tab would fail the count.
    const struct
    {
        std::string tab;
        const char* message;
    } cases[] = {
        {tabElement(nullptr, imageElement("w")), "has no header"},
        {tabElement("T", imageElement("w"), false), "without \"Container\""},
    };
    for (const auto& c : cases) {
        // A new capture for each row keeps a message logged by an earlier row from passing the
        // check of a later one.
        test::LogCapture log;
        TabControl* control = loadTabs("", c.tab + tabElement("Kept", ""));
        ASSERT_NE(nullptr, control) << c.tab;
        ASSERT_EQ(1, control->getTabCount()) << c.tab;
        // The good tab moves up to index 0: a tab that is left out leaves no gap behind.
        EXPECT_EQ("Kept", control->getTabHeader(0)->getTitleText()) << c.tab;
        EXPECT_NE(std::string::npos, log.text().find(c.message)) << c.tab << "\n" << log.text();
    }

    // Tabs can only be written while the converter converts: another builder gets no tab, and says so.
    test::LogCapture log;
    // fromXml() hands the element to the reader with a builder that is not the converter's, so the
    // reader cannot write the tab's content. It is the same tab that loads well through
    // convertAndLoad().
    const auto* props =
        fromXml<schema::TabControlProps>(studio::TabControlReader::getInstance(),
                                         tabControlElement("", tabElement("T", imageElement("w"))).c_str());
    EXPECT_EQ(0u, props->tabItems()->size());
    EXPECT_NE(std::string::npos, log.text().find("only while the converter converts"));
}

// Hand-built tables, as a damaged or foreign file may hold them.
test::TableOffset tabControlTable(test::Builder& b, const std::vector<flatbuffers::Offset<schema::TabItemProps>>& tabs,
                                  int place = 0, int selected = 0)
{
    // The common options are an argument, so they are finished before the control's own table is
    // started, as FlatBuffers requires. The last step only changes the offset to the general type
    // that entry writers return.
    return test::TableOffset(
        schema::CreateTabControlPropsDirect(b, test::writeCommon(b, {}), place, 50, 20, 0, selected, true, &tabs).o);
}

flatbuffers::Offset<schema::TabHeaderProps> headerTable(test::Builder& b, const char* title)
{
    // The two zeros are offsets and leave those fields out, so the header has only a font size of
    // 12 and a title.
    return schema::CreateTabHeaderPropsDirect(b, 0, 0, 12, title);
}

// Writes any entry, not just panels. The test below passes it a plain node on purpose, to get a
// content of the wrong kind.
flatbuffers::Offset<schema::SceneObject> panelTree(test::Builder& b, const test::Entry& panel)
{
    return test::writeEntry(b, panel);
}

test::Entry panelEntry()
{
    // "Panel" is the stored class name, which the loader maps to "Layout", so the options have to
    // be a layout table. The fields after the options stay empty.
    return {"Panel", [](test::Builder& b) {
                return test::TableOffset(schema::CreateLayoutProps(b, test::writeCommon(b, {})).o);
            },
            {},
            {}};
}

TEST_F(TabControlReadersTest, StoredTabsWithoutAPartOrWithAContentThatIsNoPanelAreLeftOut)
{
    const test::Entry tabs{"TabControl", [](test::Builder& b) {
                               // In order: a tab without a header, one without content, one whose
                               // content is a plain node, and a complete one. The numbers in the
                               // expected log lines are these stored positions, not the positions
                               // in the control.
                               std::vector<flatbuffers::Offset<schema::TabItemProps>> items{
                                   schema::CreateTabItemProps(b, 0, panelTree(b, panelEntry())),
                                   schema::CreateTabItemProps(b, headerTable(b, "no content")),
                                   schema::CreateTabItemProps(b, headerTable(b, "plain node"),
                                                              panelTree(b, test::nodeEntry({}))),
                                   schema::CreateTabItemProps(b, headerTable(b, "kept"), panelTree(b, panelEntry())),
                               };
                               // A header place outside 0 … 3 and a selection past the last tab.
                               return tabControlTable(b, items, 9, 7);
                           },
                           {},
                           {}};
    // Starts before the load, since the messages are written while the tabs are read.
    test::LogCapture log;
    write("tabs.gsb", test::sceneBytes(tabs));
    auto* control = dynamic_cast<TabControl*>(m_loader.createNode("tabs.gsb"));
    ASSERT_NE(nullptr, control);
    ASSERT_EQ(1, control->getTabCount());
    EXPECT_EQ("kept", control->getTabHeader(0)->getTitleText());
    // Place 9 matches no Dock value, so the control has its headers at the top and the number goes
    // to the log.
    EXPECT_EQ(TabControl::Dock::TOP, control->getHeaderDockPlace());
    // The stored selection is 7 and only one tab is left, so nothing is selected, not even the
    // last tab.
    EXPECT_EQ(-1, control->getSelectedTabIndex());
    for (const char* message : {"tab 0 has no header", "tab 1 has no content", "tab 2 gives no panel", "place 9"})
        EXPECT_NE(std::string::npos, log.text().find(message)) << message << "\n" << log.text();
}

TEST_F(TabControlReadersTest, TabControlsNestedInTabsStopAtTheNestingCap)
{
    // Each level is a tab control whose one tab holds the next level in its panel.
    test::Entry level = panelEntry();
    // Three levels more than allowed, so the cap must take effect within this file. Using the
    // constant keeps the test right if the cap changes.
    const int levels = studio::TabControlReader::kMaxNesting + 3;
    // Builds from the inside out: each pass wraps what exists so far in one more tab control, so
    // the last pass makes the outermost one.
    for (int i = 0; i < levels; ++i) {
        // The lambda below runs only when the scene is written, long after level has been given a
        // new value. It therefore needs its own copy of the inner entry.
        const test::Entry inner = level;
        // On the first pass level is still the bare panel. The innermost control then gets an
        // empty panel as its content, not a panel inside a panel.
        const bool isPanel = i == 0;
        level = {"TabControl", [inner, isPanel](test::Builder& b) {
                     test::Entry content = panelEntry();
                     // On later passes the inner control becomes the only child of a new panel,
                     // which is where the loop at the end looks for it.
                     if (!isPanel)
                         content.children.push_back(inner);
                     std::vector<flatbuffers::Offset<schema::TabItemProps>> items{
                         schema::CreateTabItemProps(b, headerTable(b, "t"), panelTree(b, content))};
                     return tabControlTable(b, items);
                 },
                 {},
                 {}};
    }
    test::LogCapture log;
    write("nested.gsb", test::sceneBytes(level));
    Node* node = m_loader.createNode("nested.gsb");
    // Counts the controls that have a tab, going down through the first tab's panel each time. An
    // empty panel, a child of another kind or a control without tabs ends the count, and a failed
    // load leaves it at 0.
    int depth = 0;
    for (auto* control = dynamic_cast<TabControl*>(node); control && control->getTabCount() > 0; ++depth) {
        ui::Layout* panel = control->getTabContainer(0);
        control = panel->getChildren().empty() ? nullptr : dynamic_cast<TabControl*>(panel->getChildren().at(0));
    }
    // Must be exactly the cap: a lower count would mean that levels still allowed were lost, a
    // higher one that the limit came too late.
    EXPECT_EQ(studio::TabControlReader::kMaxNesting, depth);
    EXPECT_NE(std::string::npos, log.text().find("nest deeper than"));
}

} // namespace
} // namespace gx
