// The check box, loading bar and slider readers: stored images by kind (strict for the check box, with the frame
// fallback for the other two), the project writer's defaults against the schema's, the 1.x JSON road's defaults
// against the binary road's, and widgets of a scene file drawn on screen.
#include "gx/studio/loader/check_box_reader.h"
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/loading_bar_reader.h"
#include "gx/studio/loader/slider_reader.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/ui/check_box.h"
#include "gx/ui/loading_bar.h"
#include "gx/ui/slider.h"
#include "tests/studio/scene_writer.h"
#include "tests/studio/widget_reader_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

namespace schema = studio::schema;
using ui::CheckBox;
using ui::LoadingBar;
using ui::Slider;

class StateWidgetReadersTest : public test::WidgetReaderFixture
{
};

TEST_F(StateWidgetReadersTest, StoredImagesStrictForCheckBoxesWithFrameFallbackForBarsAndSliders)
{
    // Each row is one stored path and kind, with the file and type the widget should report
    // afterwards. For "green" with kind 0 there is no such file: the check box stays empty with
    // type 0, while the bar and the slider find the frame of that name and report type 1. Kind 2
    // loads nothing in either group, although red.png exists.
    const struct
    {
        const char* what;
        const char* path;
        int kind;
        ResourceData strict;   // the check box
        ResourceData fallback; // the loading bar and the slider
    } cases[] = {
        {"kind 0 present", "red.png", 0, {0, "red.png", ""}, {0, "red.png", ""}},
        {"kind 0 missing, a frame of that name", "green", 0, {0, "", ""}, {1, "green", ""}},
        {"kind 1 present", "green", 1, {1, "green", ""}, {1, "green", ""}},
        {"kind 1 missing (its sheet is never read)", "absent", 1, {0, "", ""}, {0, "", ""}},
        {"another kind", "red.png", 2, {0, "", ""}, {0, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Builds a new resource table in the shared builder. Its offset is good only until the
        // next Clear(), and FlatBuffers does not allow a table to be started inside another, so
        // the lambda is called after Clear() and before the props table is created.
        auto ref = [&] { return schema::CreateResourceRefDirect(m_builder, c.path, "sheet.plist", c.kind); };

        m_builder.Clear();
        // The same reference goes into all five image slots, so one expected value covers every
        // getter in the loop below.
        const auto b0 = ref(), b1 = ref(), b2 = ref(), b3 = ref(), b4 = ref();
        auto* box = build<CheckBox>(studio::CheckBoxReader::getInstance(),
                                    finish(schema::CreateCheckBoxProps(m_builder, 0, b0, b1, b2, b3, b4)));
        ASSERT_NE(nullptr, box);
        for (const ResourceData& got : {box->getBackNormalFile(), box->getBackPressedFile(),
                                            box->getCrossNormalFile(), box->getBackDisabledFile(),
                                            box->getCrossDisabledFile()}) {
            EXPECT_EQ(c.strict.file, got.file);
            EXPECT_EQ(c.strict.type, got.type);
        }

        // Clearing drops the check box's table. By now its reader has run and the widget has been
        // checked, so nothing needs the old bytes any more.
        m_builder.Clear();
        const auto image = ref();
        auto* bar = build<LoadingBar>(studio::LoadingBarReader::getInstance(),
                                      finish(schema::CreateLoadingBarProps(m_builder, 0, image)));
        ASSERT_NE(nullptr, bar);
        EXPECT_EQ(c.fallback.file, bar->getRenderFile().file);
        EXPECT_EQ(c.fallback.type, bar->getRenderFile().type);

        m_builder.Clear();
        const auto s0 = ref(), s1 = ref(), s2 = ref(), s3 = ref(), s4 = ref();
        auto* slider = build<Slider>(studio::SliderReader::getInstance(),
                                     finish(schema::CreateSliderProps(m_builder, 0, s0, s1, s2, s3, s4)));
        ASSERT_NE(nullptr, slider);
        for (const ResourceData& got : {slider->getBackFile(), slider->getBallNormalFile(),
                                            slider->getBallPressedFile(), slider->getBallDisabledFile(),
                                            slider->getProgressBarFile()}) {
            EXPECT_EQ(c.fallback.file, got.file);
            EXPECT_EQ(c.fallback.type, got.type);
        }
    }

    // Tables without resource tables, or resource tables without paths, load nothing and keep the defaults.
    m_builder.Clear();
    // Here the resource table exists but has no path, so a reader must test the path as well as
    // the table. The slider further down covers the other case, props without resource tables.
    const auto pathless = schema::CreateResourceRef(m_builder, 0, 0, 0);
    auto* box = build<CheckBox>(studio::CheckBoxReader::getInstance(),
                                finish(schema::CreateCheckBoxProps(m_builder, 0, pathless)));
    ASSERT_NE(nullptr, box);
    EXPECT_EQ("", box->getBackNormalFile().file);
    m_builder.Clear();
    auto* slider = build<Slider>(studio::SliderReader::getInstance(), finish(schema::CreateSliderProps(m_builder)));
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ("", slider->getBackFile().file);
    // No percent was stored, so the value is the schema's default.
    EXPECT_EQ(50, slider->getPercent());
}

TEST_F(StateWidgetReadersTest, ProjectWriterDefaultsAgainstTheSchemas)
{
    auto* boxReader = studio::CheckBoxReader::getInstance();
    auto* barReader = studio::LoadingBarReader::getInstance();
    auto* sliderReader = studio::SliderReader::getInstance();

    // Check boxes: the writer stores "not selected" for a missing "CheckedState"; the schema's default selects.
    const auto* written = fromXml<schema::CheckBoxProps>(boxReader, R"(
        <AbstractNodeData Name="c"><NormalBackFileData Type="Normal" Path="red.png"/>
          <NodeNormalFileData Type="PlistSubImage" Path="green" Plist=""/></AbstractNodeData>)");
    EXPECT_FALSE(written->checkedState());
    // FlatBuffers leaves out a scalar equal to its default, and the accessor then returns that
    // default, so a value alone does not tell whether it was stored. CheckField does. Generated
    // tables inherit privately from flatbuffers::Table, hence the cast.
    const auto* table = reinterpret_cast<const flatbuffers::Table*>(written);
    EXPECT_TRUE(table->CheckField(schema::CheckBoxProps::VT_CHECKEDSTATE)) << "false stored explicitly";
    EXPECT_FALSE(table->CheckField(schema::CheckBoxProps::VT_DISPLAYSTATE)) << "true left out";
    ASSERT_NE(nullptr, written->disableBackFileData()) << "a missing state element still gets its table";
    EXPECT_EQ("", written->disableBackFileData()->path()->str());
    EXPECT_EQ(1u, studio::FlatBuffersSerialize::getInstance()->getTextureOffsets().size())
        << "the frame's sheet is listed, even an empty name";
    auto* box = build<CheckBox>(boxReader, written);
    ASSERT_NE(nullptr, box);
    // Had the writer left the false out, the reader would see the schema's default and select the
    // box.
    EXPECT_FALSE(box->isSelected());
    EXPECT_TRUE(box->isBright());
    EXPECT_EQ("red.png", box->getBackNormalFile().file);
    EXPECT_EQ("green", box->getCrossNormalFile().file);

    m_builder.Clear();
    // A props table without fields: the three states checked next come from defaults alone.
    box = build<CheckBox>(boxReader, finish(schema::CreateCheckBoxProps(m_builder)));
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(box->isSelected()) << "a table without checkedState";
    EXPECT_TRUE(box->isBright());
    EXPECT_TRUE(box->isEnabled());

    // Only the exact text "True" counts as true; "true" in lower case reads as false. The one
    // attribute drives both the brightness and the enabled state, for the check box and the slider
    // alike.
    const struct
    {
        const char* displayState;
        bool bright;
    } displays[] = {{"True", true}, {"true", false}, {"False", false}};
    for (const auto& d : displays) {
        SCOPED_TRACE(d.displayState);
        // CheckedState is fixed at "True", so a box that is dark and disabled still has to come
        // out selected: the two attributes are read independently.
        const std::string xml = std::string(R"(<AbstractNodeData CheckedState="True" DisplayState=")") +
                                d.displayState + "\"/>";
        box = build<CheckBox>(boxReader, fromXml<schema::CheckBoxProps>(boxReader, xml.c_str()));
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(box->isSelected());
        EXPECT_EQ(d.bright, box->isBright());
        EXPECT_EQ(d.bright, box->isEnabled());
        auto* slider = build<Slider>(sliderReader, fromXml<schema::SliderProps>(sliderReader, xml.c_str()));
        ASSERT_NE(nullptr, slider);
        EXPECT_EQ(d.bright, slider->isBright());
        EXPECT_EQ(d.bright, slider->isEnabled());
    }

    // Loading bars: percent 80 and direction 0 unless the element says otherwise; any direction text but the
    // exact "Left_To_Right" reads as 1.
    const struct
    {
        // Percent is read as a whole number: "35.9" gives 35 and "many", which holds no digits,
        // gives 0. "left_to_right" differs from the known text in case alone and so ends up as
        // RIGHT.
        const char* attributes;
        float percent;
        LoadingBar::Direction direction;
    } bars[] = {
        {"", 80, LoadingBar::Direction::LEFT},
        {R"(ProgressInfo="35" ProgressType="Left_To_Right")", 35, LoadingBar::Direction::LEFT},
        {R"(ProgressInfo="35.9" ProgressType="left_to_right")", 35, LoadingBar::Direction::RIGHT},
        {R"(ProgressInfo="many" ProgressType="Right_To_Left")", 0, LoadingBar::Direction::RIGHT},
    };
    for (const auto& row : bars) {
        SCOPED_TRACE(row.attributes);
        const std::string xml = std::string("<AbstractNodeData ") + row.attributes + "/>";
        auto* bar = build<LoadingBar>(barReader, fromXml<schema::LoadingBarProps>(barReader, xml.c_str()));
        ASSERT_NE(nullptr, bar);
        EXPECT_FLOAT_EQ(row.percent, bar->getPercent());
        EXPECT_EQ(row.direction, bar->getDirection());
    }
    m_builder.Clear();
    // Nothing is stored here, so the 80 comes from the schema, whereas the first row above got its
    // 80 from the writer.
    auto* bar = build<LoadingBar>(barReader, finish(schema::CreateLoadingBarProps(m_builder)));
    ASSERT_NE(nullptr, bar);
    EXPECT_FLOAT_EQ(80, bar->getPercent()) << "the schema's default matches the writer's";

    // Sliders: the writer stores 0 for a missing "PercentInfo"; the schema's default is 50.
    auto* slider = build<Slider>(sliderReader, fromXml<schema::SliderProps>(sliderReader, "<AbstractNodeData/>"));
    // The same missing percent gives 0 on the way through XML and 50 from a table without the
    // field, as seen in the previous test. A change to one default does not move the other.
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(0, slider->getPercent());
    slider = build<Slider>(sliderReader,
                           fromXml<schema::SliderProps>(sliderReader, R"(<AbstractNodeData PercentInfo="30"/>)"));
    ASSERT_NE(nullptr, slider);
    EXPECT_EQ(30, slider->getPercent());
}

TEST_F(StateWidgetReadersTest, OneXJsonDefaultsAgainstBinaryDefaults)
{
    auto* barReader = studio::LoadingBarReader::getInstance();
    auto* sliderReader = studio::SliderReader::getInstance();

    // Nine-slice insets: (0, 0, 1, 1) on the JSON road, (0, 0, 0, 0) on the binary one; "percent" absent gives
    // 100 on JSON and keeps the bar's own (cut to a whole number) on binary.
    LoadingBar* json = LoadingBar::create("red.png", 42.7f);
    // The bar starts at 42.7 percent and the text has no "percent", so the 100 checked below can
    // only have been put there by the reader.
    fromJson(barReader, json, R"({"scale9Enable": true, "direction": 1, "textureData": {"path": "red.png"}})");
    EXPECT_TRUE(Rect(0, 0, 1, 1).equals(json->getCapInsets()));
    EXPECT_FLOAT_EQ(100, json->getPercent());
    EXPECT_EQ(LoadingBar::Direction::RIGHT, json->getDirection());
    EXPECT_TRUE(Size(0, 0).equals(json->getContentSize())) << "no width or height: sized 0 by 0";

    LoadingBar* binary = LoadingBar::create("red.png", 42.7f);
    // On the binary road the values are texts, and an image is an array of path, sheet and kind
    // instead of an object with named members.
    fromBinary(barReader, binary, R"({"scale9Enable": "1", "textureData": ["red.png", "", "0"], "colorG": "9"})");
    EXPECT_TRUE(binary->isScale9Enabled());
    EXPECT_TRUE(Rect(0, 0, 0, 0).equals(binary->getCapInsets()));
    // The kept percent passes through a whole number on its way back into the bar: 42.7 becomes
    // 42.
    EXPECT_FLOAT_EQ(42, binary->getPercent());
    // Channels without a key count as 255, so "colorG" alone gives (255, 9, 255).
    EXPECT_EQ(Color3B(255, 9, 255), binary->getColor()) << "the colour keys of the binary road";
    // A second load into the same bar. The first one turned nine-slice on, so finding it off
    // afterwards shows that "true" was read and taken as false, not skipped.
    fromBinary(barReader, binary, R"({"scale9Enable": "true", "percent": "64", "direction": "1"})");
    EXPECT_FALSE(binary->isScale9Enabled()) << "only a value reading as 1 is true";
    EXPECT_FLOAT_EQ(64, binary->getPercent());
    EXPECT_EQ(LoadingBar::Direction::RIGHT, binary->getDirection());

    // Slider length: 290 on JSON, 0 on binary, the height kept; "percent" absent: 0 on JSON, kept on binary.
    Slider* jsonSlider = Slider::create();
    // A percent of 70 differs from the 0 the JSON road falls back to, so a reset can be told from
    // a kept value.
    jsonSlider->setPercent(70);
    fromJson(sliderReader, jsonSlider, R"({"scale9Enable": true, "height": 12,
        "barFileNameData": {"path": "red.png"}, "ballNormalData": {"path": "green", "resourceType": 1}})");
    EXPECT_FLOAT_EQ(290, jsonSlider->getContentSize().width);
    EXPECT_EQ(0, jsonSlider->getPercent());
    // "barFileNameData" has no "resourceType" and is loaded as a plain file; the ball names kind 1
    // and is loaded as a sprite frame.
    EXPECT_EQ("red.png", jsonSlider->getBackFile().file);
    EXPECT_EQ("green", jsonSlider->getBallNormalFile().file);

    Slider* binarySlider = Slider::create();
    // The same starting percent as on the JSON road, but here it has to survive the load.
    binarySlider->setPercent(70);
    fromBinary(sliderReader, binarySlider, R"({"scale9Enable": "1", "barFileNameData": ["red.png", "", "0"],
        "progressBarData": ["green", "sheet.plist", "1"]})");
    EXPECT_FLOAT_EQ(0, binarySlider->getContentSize().width);
    EXPECT_EQ(70, binarySlider->getPercent());
    EXPECT_EQ("green", binarySlider->getProgressBarFile().file);
    // For a frame the widget reports the frame's name with type 1. The sheet named beside it does
    // not become part of the file name.
    EXPECT_EQ(1, binarySlider->getProgressBarFile().type);
}

TEST_F(StateWidgetReadersTest, CheckBoxOneXRoadsLoadEveryStateAsNamed)
{
    auto* reader = studio::CheckBoxReader::getInstance();
    // The folder is held by the shared GUIReader, not by the check box reader. On the 1.x roads it
    // goes in front of file paths, while frame names are left alone.
    studio::GUIReader::getInstance()->setFilePath("ui/");
    CheckBox* json = CheckBox::create();
    json->setSelected(false);
    fromJson(reader, json, R"({"backGroundBoxData": {"path": "missing.png"},
        "frontCrossData": {"path": "green", "resourceType": 1}, "colorB": 7})");
    EXPECT_EQ("ui/missing.png", json->getBackNormalFile().file) << "no check on this road, the folder in front";
    EXPECT_EQ("green", json->getCrossNormalFile().file) << "a frame keeps its name";
    EXPECT_FALSE(json->isSelected()) << "the 1.x roads never select";
    // The two channels without a key stay at 255, as on the binary road of the loading bar.
    EXPECT_EQ(Color3B(255, 255, 7), json->getColor());

    CheckBox* binary = CheckBox::create();
    // Three images, three outcomes: a file gets the folder in front, a frame keeps its bare name,
    // and the one-byte path "x" is dropped.
    fromBinary(reader, binary, R"({"frontCrossDisabledData": ["cross.png", "", "0"], "opacity": "100",
        "backGroundBoxSelectedData": ["green", "sheet.plist", "1"], "backGroundBoxData": ["x", "", "0"]})");
    EXPECT_EQ("ui/cross.png", binary->getCrossDisabledFile().file);
    EXPECT_EQ("green", binary->getBackPressedFile().file);
    EXPECT_EQ("", binary->getBackNormalFile().file) << "a path of two bytes or fewer is no path";
    EXPECT_EQ(100, binary->getOpacity());
}

TEST_F(StateWidgetReadersTest, SceneFileWidgetsDrawTheirState)
{
    // A check box showing its red background, and a bar at 50 percent filling from the left: the left half of
    // its 16-point image red, the right half empty.
    const test::Entry box = imageEntry("CheckBox", at("box", 8, 40, 16, 16), "red.png", 0,
                                       [](test::Builder& b, auto base, auto back) {
                                           // The helper passes in the finished widget base and
                                           // image; the callback only has to put them into the
                                           // props table of its own kind.
                                           return schema::CreateCheckBoxProps(b, base, back);
                                       });
    const test::Entry bar = imageEntry("LoadingBar", at("bar", 8, 8, 16, 16), "red.png", 0,
                                       [](test::Builder& b, auto base, auto image) {
                                           // The last argument is the percent, given here as 50
                                           // because the default of 80 would move the edge between
                                           // the filled and the empty part.
                                           return schema::CreateLoadingBarProps(b, base, image, 50);
                                       });
    // The slider is written without a widget base, so it has neither name nor size, and a reader
    // has to cope with the missing table. Its percent of 25 differs from the schema's 50, which
    // shows that the stored value was read.
    const test::Entry slider{"Slider", [](test::Builder& b) {
                                 return test::TableOffset(schema::CreateSliderProps(b, 0, 0, 0, 0, 0, 0, 25).o);
                             }, {}, {}};
    write("scene.gsb", test::sceneBytes(test::nodeEntry(test::Common(), {box, bar, slider}), {}));
    StudioLoader loader;
    Node* root = loader.createNode("scene.gsb");
    ASSERT_NE(nullptr, root);
    ASSERT_NE(nullptr, dynamic_cast<CheckBox*>(root->getChildByName("box")));
    ASSERT_NE(nullptr, dynamic_cast<LoadingBar*>(root->getChildByName("bar")));
    // The count is asserted before the third child is taken by index.
    ASSERT_EQ(3u, root->getChildrenCount());
    // Without a name the slider can only be found by its place, third as in the list of entries.
    auto* loadedSlider = dynamic_cast<Slider*>(root->getChildren().at(2));
    ASSERT_NE(nullptr, loadedSlider);
    EXPECT_EQ(25, loadedSlider->getPercent());
    Scene* scene = Scene::create();
    scene->addChild(root);
    render(scene);
    // The box covers x from 8 to 24 and y from 40 to 56, so (16, 48) is its centre.
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(16, 48))) << "the check box";
    // The bar covers x from 8 to 24, and at 50 percent it is filled up to x = 16. So x = 11 lies
    // in the filled half and x = 20 in the empty one, both clear of the edge.
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(11, 16))) << "the filled half of the bar";
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(20, 16))) << "the empty half of the bar";
}

} // namespace
} // namespace gx
