// The button, text and image view readers: project XML written to tables and read back (pinning the writer's
// defaults), tables of another writer (pinning the schema's), stored images by kind, localised texts, the colour
// rules of each road, the 1.x JSON and binary roads, and widgets of a scene file drawn on screen.
#include "gx/studio/loader/button_reader.h"
#include "gx/studio/loader/flat_buffers_serialize.h"
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/format/binary_document.h"
#include "gx/studio/loader/image_view_reader.h"
#include "gx/studio/loader/localization_manager.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/text_reader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/font_definition.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite_frame_cache.h"
#include "gx/ui/button.h"
#include "gx/ui/image_view.h"
#include "gx/ui/text.h"
#include "tests/scene/sprite_test_support.h"
#include "tests/studio/gx_data_writer.h"
#include "tests/studio/widget_reader_fixture.h"
#include "tests/studio/scene_writer.h"
#include "tests/support/headless_gl.h"
#include "tests/support/test_font.h"
#include "tests/support/base/requirements.h"

#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include <string>

namespace gx {
namespace {

namespace schema = studio::schema;
using ui::Button;
using ui::ImageView;
using ui::Text;

// Each printable character from 33 to 126 gets the same 32 by 32 box, while the space has a zero
// box and keeps just its last value, 32. Codes outside this range have no glyph, so test texts
// must stay within plain ASCII.
test::TestFont squareFont()
{
    test::TestFont font;
    font.glyphs.push_back({' ', 0, 0, 0, 0, 32});
    for (uint32_t c = 33; c < 127; ++c)
        font.glyphs.push_back({c, 0, 0, 32, 32, 32});
    return font;
}

// Builds a language table with a single entry. Items are written before the set that refers to
// them, because FlatBuffers does not allow one table to be built inside another. The bytes are
// copied out with an explicit size, since the buffer dies with the local builder and may contain
// zero bytes, which would cut a C string short.
std::string languageFile(const std::string& key, const std::string& text)
{
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<schema::LanguageItem>> items{
        schema::CreateLanguageItemDirect(builder, key.c_str(), text.c_str())};
    builder.Finish(schema::CreateLanguageSetDirect(builder, &items));
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// Beside the fixture's images, "font.ttf" and "ui/font.ttf" and the language table "en.lang".
class WidgetKindReadersTest : public test::WidgetReaderFixture
{
protected:
    void SetUp() override
    {
        WidgetReaderFixture::SetUp();
        // The base's own early return ends just the base function, so the stop has to be tested
        // again here. Otherwise the writes below would run on a fixture that was not fully set up.
        if (gx::test::setUpStopped())
            return;
        const std::vector<unsigned char> font = squareFont().build();
        write("font.ttf", std::string(font.begin(), font.end()));
        write("ui/font.ttf", std::string(font.begin(), font.end()));
        write("en.lang", languageFile("play.key", "Play"));
    }
    // The localization manager is a shared instance that outlives the test, so a table loaded by
    // one test must not be left to the next. It is asked for a file the fixture does not write,
    // and then the base clears its own shared state.
    void TearDown() override
    {
        studio::BinLocalizationManager::getInstance()->initLanguageData("absent.lang");
        WidgetReaderFixture::TearDown();
    }
};

// Compares alpha as well as the three colour channels, which the Color3B checks elsewhere cannot
// do. The result is a plain bool, so a failed expectation does not print the two colours.
bool sameColor(const Color4B& want, const Color4B& got)
{
    return want.r == got.r && want.g == got.g && want.b == got.b && want.a == got.a;
}

// ---- Buttons

TEST_F(WidgetKindReadersTest, ButtonProjectElementRoundTrip)
{
    // The table is loaded before the button is built, so that the localised title can be looked
    // up: "play.key" becomes "Play". A failed load ends the test here, because the title check
    // below depends on it.
    ASSERT_TRUE(studio::BinLocalizationManager::getInstance()->initLanguageData("en.lang"));
    auto* reader = studio::ButtonReader::getInstance();
    // The element leaves out the font size, the title colour and the outline colour on purpose, so
    // the checks that follow see what the writer fills in. The returned pointer refers to memory
    // inside m_builder and is valid until the builder is cleared or written to again.
    const auto* props = fromXml<schema::ButtonProps>(reader, R"(
        <AbstractNodeData Name="play" ButtonText="play.key" IsLocalized="True" FontName="Sans" DisplayState="False"
                          OutlineEnabled="True" ShadowEnabled="True" Scale9Enable="True" Scale9OriginX="1"
                          Scale9OriginY="2" Scale9Width="3" Scale9Height="4">
          <Size X="40" Y="30"/>
          <NormalFileData Type="Normal" Path="red.png"/>
          <PressedFileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/>
          <DisabledFileData Type="Default" Path="absent.png"/>
          <FontResource Type="PlistSubImage" Path="font.ttf" Plist="fonts.plist"/>
          <ShadowColor A="255" R="0" G="0" B="255"/>
        </AbstractNodeData>)");
    // The writer's defaults: title size 14, a white title, an opaque black outline colour.
    EXPECT_EQ(14, props->fontSize());
    // A colour is a FlatBuffers struct, and its accessor returns null when the field was not
    // stored. The assertion therefore has to come before the channels are read.
    ASSERT_NE(nullptr, props->textColor());
    EXPECT_EQ(255, props->textColor()->r());
    EXPECT_EQ(255, props->textColor()->b());
    ASSERT_NE(nullptr, props->outlineColor());
    EXPECT_EQ(255, props->outlineColor()->a());
    EXPECT_EQ(0, props->outlineColor()->r());
    EXPECT_EQ(40, props->scale9Size()->width());
    EXPECT_EQ(4, props->capInsets()->height());
    // The list belongs to the shared serializer and not to m_builder. The fixture's SetUp empties
    // it, so sheets listed by an earlier test are not counted. Two sheets are named in the
    // element, yet the expected count is one.
    EXPECT_EQ(1u, studio::FlatBuffersSerialize::getInstance()->getTextureOffsets().size())
        << "the pressed image's sheet; the font's is never listed";

    Button* button = build<Button>(reader, props);
    ASSERT_NE(nullptr, button);
    EXPECT_EQ("play", button->getName());
    EXPECT_EQ("Play", button->getTitleText());
    EXPECT_EQ("font.ttf", button->getTitleFontName()) << "an existing font file overrides the name";
    EXPECT_FLOAT_EQ(14, button->getTitleFontSize());
    EXPECT_EQ(Color3B(255, 255, 255), button->getTitleColor());
    EXPECT_EQ("red.png", button->getNormalFile().file);
    EXPECT_EQ("green", button->getPressedFile().file);
    // Type 1 marks a sprite frame and type 0 an image file. "green" exists just as a frame of the
    // loaded sheet, so the name and the type have to be right together.
    EXPECT_EQ(1, button->getPressedFile().type);
    // "absent.png" is neither a file in the folder nor a frame, so the button reports no disabled
    // image instead of keeping the unusable path.
    EXPECT_EQ("", button->getDisabledFile().file);
    EXPECT_FALSE(button->isBright()) << "the display state outlives the base's properties";
    EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(button->isScale9Enabled());
    // The image is 16 by 16, so 40 by 30 can come just from the Size element, which the writer
    // also stored as the nine-slice size.
    EXPECT_TRUE(Size(40, 30).equals(button->getContentSize()));
    EXPECT_TRUE(Rect(1, 2, 3, 4).equals(button->getCapInsetsNormalRenderer()));
    Label* title = button->getTitleRenderer();
    ASSERT_NE(nullptr, title);
    EXPECT_EQ(LabelEffect::OUTLINE, title->getLabelEffectType());
    // The element has no OutlineSize, so this 1 is a default, in contrast to the text test below,
    // which sets 2.
    EXPECT_FLOAT_EQ(1, title->getOutlineSize());
    EXPECT_TRUE(title->isShadowEnabled());
    // The label holds its shadow colour as floats: the blue byte 255 from the element arrives as
    // 255 / 255 = 1.
    EXPECT_FLOAT_EQ(1.0f, title->getShadowColor().b);
}

TEST_F(WidgetKindReadersTest, ButtonTableOfAnotherWriter)
{
    // No font size, no strings, no resource tables, no colours, no base: the title shows nothing at size 0.
    test::Builder& b = m_builder;
    // Fields that are not added are absent from the finished table. Scalars then read as the
    // schema's defaults and strings, structs and sub-tables as null, so the reader has to cope
    // without the values its own writer would supply.
    schema::ButtonPropsBuilder props(b);
    props.add_outlineEnabled(true);
    props.add_shadowEnabled(true);
    props.add_isLocalized(true);
    const auto* table = finish(props.Finish());
    Button* button = build<Button>(studio::ButtonReader::getInstance(), table);
    ASSERT_NE(nullptr, button);
    EXPECT_FLOAT_EQ(0, button->getTitleFontSize());
    EXPECT_EQ("", button->getTitleText());
    EXPECT_EQ("", button->getNormalFile().file);
    EXPECT_TRUE(button->isBright()) << "display state defaults to true";
    EXPECT_TRUE(button->isEnabled());
    // The checks are conditional because the button may have no title label when there is no text
    // to show. Both effects are switched on in the table but have no colour to use.
    if (Label* title = button->getTitleRenderer()) {
        EXPECT_EQ(LabelEffect::NORMAL, title->getLabelEffectType()) << "no outline without its colour";
        EXPECT_FALSE(title->isShadowEnabled()) << "no shadow without its colour";
    }
    // The label still takes a real text and size afterwards.
    button->setTitleFontSize(12);
    button->setTitleText("ok");
    EXPECT_EQ("ok", button->getTitleText());
}

TEST_F(WidgetKindReadersTest, StoredImagesLoadOnlyWhenFound)
{
    // Each row runs through a button and an image view. The second row is where the roads part:
    // there is no file "green", so the normal image and the image view fall back to the frame and
    // report type 1, while the pressed and disabled images stay empty.
    const struct
    {
        const char* what;
        const char* path;
        int kind;
        ResourceData normal;  // also the image view's
        ResourceData pressed; // the other button states
    } cases[] = {
        {"kind 0 present", "red.png", 0, {0, "red.png", ""}, {0, "red.png", ""}},
        {"kind 0 missing, a frame of that name", "green", 0, {1, "green", ""}, {0, "", ""}},
        {"kind 1 present", "green", 1, {1, "green", ""}, {1, "green", ""}},
        {"kind 1 missing", "absent", 1, {0, "", ""}, {0, "", ""}},
        {"another kind", "red.png", 2, {0, "", ""}, {0, "", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A finished FlatBuffers builder must be cleared before it is used again. Clearing also
        // invalidates the table of the previous round, which is no longer needed because its
        // widget has been built and checked.
        m_builder.Clear();
        // Every call writes a fresh reference table into the builder. The references must be
        // complete before the widget's table is started, as FlatBuffers tables cannot be nested
        // while being built.
        auto ref = [&] { return schema::CreateResourceRefDirect(m_builder, c.path, "", c.kind); };
        const auto normal = ref();
        const auto pressed = ref();
        const auto disabled = ref();
        // The 0 in the base position is a null offset, so the table carries no common properties
        // and the result depends on the stored images alone.
        Button* button = build<Button>(studio::ButtonReader::getInstance(),
                                       finish(schema::CreateButtonProps(m_builder, 0, normal, pressed, disabled)));
        ASSERT_NE(nullptr, button);
        EXPECT_EQ(c.normal.file, button->getNormalFile().file);
        EXPECT_EQ(c.normal.type, button->getNormalFile().type);
        EXPECT_EQ(c.pressed.file, button->getPressedFile().file);
        EXPECT_EQ(c.pressed.file, button->getDisabledFile().file);

        m_builder.Clear();
        const auto file = ref();
        ImageView* view = build<ImageView>(studio::ImageViewReader::getInstance(),
                                           finish(schema::CreateImageViewProps(m_builder, 0, file)));
        ASSERT_NE(nullptr, view);
        EXPECT_EQ(c.normal.file, view->getRenderFile().file);
        EXPECT_EQ(c.normal.type, view->getRenderFile().type);
    }
}

TEST_F(WidgetKindReadersTest, ButtonJsonRoad)
{
    auto* reader = studio::ButtonReader::getInstance();
    Button* button = Button::create();
    // This road fills an existing widget instead of creating one. Just scale9Width is given,
    // without scale9Height, so the 60 is not used and the size stays 50 by 20. Of the colour keys
    // one channel is present each time, which shows that the missing ones become 255.
    fromJson(reader, button, R"({"name": "b", "width": 50, "height": 20, "scale9Enable": true,
        "normalData": {"path": "red.png", "resourceType": 0}, "pressedData": {"path": "green", "resourceType": 1},
        "capInsetsX": 1, "capInsetsY": 2, "capInsetsWidth": 3, "capInsetsHeight": 4, "scale9Width": 60,
        "text": "go", "textColorR": 10, "fontName": "font.ttf", "colorR": 5})");
    EXPECT_EQ("red.png", button->getNormalFile().file);
    EXPECT_EQ("green", button->getPressedFile().file);
    EXPECT_EQ("", button->getDisabledFile().file);
    EXPECT_TRUE(Rect(1, 2, 3, 4).equals(button->getCapInsetsNormalRenderer()));
    EXPECT_TRUE(Size(50, 20).equals(button->getContentSize())) << "one nine-slice dimension keeps the base's size";
    EXPECT_EQ("go", button->getTitleText());
    EXPECT_EQ(Color3B(10, 255, 255), button->getTitleColor());
    EXPECT_FLOAT_EQ(14, button->getTitleFontSize()) << "no fontSize";
    EXPECT_EQ("font.ttf", button->getTitleFontName());
    EXPECT_EQ(Color3B(5, 255, 255), button->getColor()) << "the colour keys come last";
}

TEST_F(WidgetKindReadersTest, ButtonBinaryRoad)
{
    auto* reader = studio::ButtonReader::getInstance();
    Button* button = Button::create();
    // A size of 30 differs from the 14 that the JSON road falls back to, so the check below can
    // tell an untouched size from a default one.
    button->setTitleFontSize(30);
    studio::GUIReader::getInstance()->setFilePath("");
    // In the binary form every value is a string, and an image is an array of path, sheet and kind
    // in place of an object. Both nine-slice dimensions are given here, so 70 by 35 replaces the
    // base's 50 by 20. Missing insets count as 0, which gives the rectangle (1, 0, 0, 4).
    fromBinary(reader, button, R"({"width": "50", "height": "20", "scale9Enable": "1",
        "normalData": ["red.png", "", "0"], "disabledData": ["green", "sheet.plist", "1"],
        "capInsetsX": "1", "capInsetsHeight": "4", "scale9Width": "70", "scale9Height": "35",
        "text": "go", "colorG": "9"})");
    EXPECT_EQ("red.png", button->getNormalFile().file);
    EXPECT_EQ("green", button->getDisabledFile().file);
    EXPECT_EQ(1, button->getDisabledFile().type);
    EXPECT_TRUE(Rect(1, 0, 0, 4).equals(button->getCapInsetsNormalRenderer()));
    EXPECT_TRUE(Size(70, 35).equals(button->getContentSize())) << "the nine-slice size follows the end step";
    EXPECT_EQ(Color3B(255, 255, 255), button->getTitleColor()) << "no title colour keys: white";
    EXPECT_FLOAT_EQ(30, button->getTitleFontSize()) << "no fontSize: the size stays";
    EXPECT_EQ("go", button->getTitleText());
    EXPECT_EQ(Color3B(255, 9, 255), button->getColor());
}

// ---- Texts

TEST_F(WidgetKindReadersTest, TextProjectElementRoundTrip)
{
    auto* reader = studio::TextReader::getInstance();
    // Several values are slightly off on purpose: "HT_Middle" is not a known alignment name,
    // "true" is in lower case, and the outline colour gives just its red channel. They show how
    // the writer treats input it does not recognise or finds incomplete.
    const auto* props = fromXml<schema::TextProps>(reader, R"(
        <AbstractNodeData Name="t" HorizontalAlignmentType="HT_Middle" VerticalAlignmentType="VT_Bottom"
                          TouchScaleChangeAble="true" IsCustomSize="True" OutlineEnabled="True" OutlineSize="2">
          <Size X="50" Y="20"/>
          <CColor A="255" R="10" G="20" B="30"/>
          <FontResource Type="Normal" Path="font.ttf"/>
          <OutlineColor R="255"/>
        </AbstractNodeData>)");
    // The writer's defaults.
    EXPECT_EQ(20, props->fontSize());
    EXPECT_EQ("Text Label", props->labelText()->str());
    EXPECT_EQ("", props->fontName()->str());
    EXPECT_EQ(0, props->horizontalAlignmentType()) << "a text outside the three names";
    EXPECT_EQ(2, props->verticalAlignmentType());
    EXPECT_FALSE(props->touchScaleChangeAble()) << "only \"True\" is true";
    // The element does not mention a shadow at all, yet the writer still stores an opaque shadow
    // colour.
    ASSERT_NE(nullptr, props->shadowColor());
    EXPECT_EQ(255, props->shadowColor()->a());
    EXPECT_EQ(255, props->outlineColor()->a()) << "a missing channel keeps its start value";

    Text* text = build<Text>(reader, props);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("Text Label", text->getString());
    EXPECT_EQ("font.ttf", text->getFontName());
    EXPECT_EQ(Text::Type::TTF, text->getType());
    EXPECT_FLOAT_EQ(20, text->getFontSize());
    EXPECT_EQ(TextVAlignment::BOTTOM, text->getTextVerticalAlignment());
    EXPECT_TRUE(sameColor(Color4B(10, 20, 30, 255), text->getTextColor())) << "the editor colour is the text's";
    EXPECT_EQ(Color3B(255, 255, 255), text->getColor()) << "the node keeps its colour";
    // IsCustomSize fixes the box, so the 50 by 20 of the Size element holds whatever the text
    // measures.
    EXPECT_FALSE(text->isIgnoreContentAdaptWithSize());
    EXPECT_TRUE(Size(50, 20).equals(text->getContentSize()));
    EXPECT_EQ(LabelEffect::OUTLINE, text->getLabelEffectType());
    EXPECT_EQ(2, text->getOutlineSize());
}

TEST_F(WidgetKindReadersTest, TextTableOfAnotherWriter)
{
    test::Common c;
    c.width = 300;
    c.height = 300;
    // The common table is written before the props builder is opened, because starting a second
    // table inside an open one is an error in FlatBuffers.
    const auto base = test::writeCommon(m_builder, c);
    const schema::ColorValue black(255, 0, 0, 0);
    schema::TextPropsBuilder props(m_builder);
    props.add_baseOptions(base);
    props.add_fontSize(16);
    props.add_outlineEnabled(true);
    props.add_outlineColor(&black);
    props.add_shadowEnabled(true);
    props.add_shadowColor(&black);
    Text* text = build<Text>(studio::TextReader::getInstance(), finish(props.Finish()));
    ASSERT_NE(nullptr, text);
    EXPECT_TRUE(text->isShadowEnabled());
    // Neither the shadow offset nor the outline size was added to the table, so (2, -2) and the 1
    // below are defaults that hold when the fields are absent.
    EXPECT_TRUE(Size(2, -2).equals(text->getShadowOffset()));
    EXPECT_EQ(1, text->getOutlineSize());
    EXPECT_EQ("", text->getString()) << "no label text";
    EXPECT_TRUE(text->isIgnoreContentAdaptWithSize()) << "no isCustomSize: the text sizes itself";
    EXPECT_FALSE(Size(300, 300).equals(text->getContentSize()));

    // A localised key without an entry shows the key.
    m_builder.Clear();
    // The arguments are positional and must follow the schema's field order; numbers and bools
    // convert into each other silently, so a shifted argument may still compile. The final true
    // switches localisation on.
    const auto* keyed = finish(schema::CreateTextPropsDirect(m_builder, 0, 0, "", 16, "menu.title", 0, 0, 0, 0,
                                                             false, false, false, nullptr, 1, false, nullptr, 2, -2,
                                                             0, true));
    Text* unknown = build<Text>(studio::TextReader::getInstance(), keyed);
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ("menu.title", unknown->getString());
}

TEST_F(WidgetKindReadersTest, TextJsonRoadMovesTheNodeColourIntoTheText)
{
    auto* reader = studio::TextReader::getInstance();
    Text* text = Text::create();
    // No text, font size or vertical alignment is given. The first two fall back to "Text Label"
    // and 20, while the alignment is not touched. The value 2 for hAlignment selects the right
    // side.
    fromJson(reader, text, R"({"colorR": 10, "colorG": 20, "colorB": 30, "hAlignment": 2, "fontName": "font.ttf"})");
    EXPECT_TRUE(sameColor(Color4B(10, 20, 30, 255), text->getTextColor()));
    EXPECT_EQ(Color3B(255, 255, 255), text->getColor());
    EXPECT_EQ("Text Label", text->getString());
    EXPECT_FLOAT_EQ(20, text->getFontSize());
    EXPECT_EQ(TextHAlignment::RIGHT, text->getTextHorizontalAlignment());
    EXPECT_EQ(TextVAlignment::TOP, text->getTextVerticalAlignment()) << "absent: left as it was";
}

TEST_F(WidgetKindReadersTest, TextBinaryRoad)
{
    // The folder must be set before the options are read, since font names are joined to it.
    // "font.ttf" exists both in the root folder and in "ui/", so the expected "ui/font.ttf" proves
    // that the joined path was chosen. An empty name has to stay empty and not turn into "ui/".
    studio::GUIReader::getInstance()->setFilePath("ui/");
    const struct
    {
        const char* fontName;
        const char* want;
    } rows[] = {
        {"font.ttf", "ui/font.ttf"}, // a file beside the UI file gets the joined path
        {"Sans", "Sans"},
        {"", ""},
    };
    auto* reader = studio::TextReader::getInstance();
    for (const auto& row : rows) {
        Text* text = Text::create();
        // The second literal begins with the quote that closes the font name. The name is inserted
        // without escaping, so a row must not contain quotes or backslashes.
        fromBinary(reader, text,
                   std::string(R"({"fontSize": "18", "fontName": ")") + row.fontName +
                       R"(", "text": "hi", "colorR": "10", "areaWidth": "40", "areaHeight": "12"})");
        EXPECT_EQ(row.want, text->getFontName()) << row.fontName;
        EXPECT_FLOAT_EQ(18, text->getFontSize()) << "the size set first stays with the font set after it";
        EXPECT_EQ("hi", text->getString());
        EXPECT_TRUE(Size(40, 12).equals(text->getTextAreaSize()));
        EXPECT_EQ(Color3B(10, 255, 255), text->getColor()) << "this road leaves the colour on the node";
    }
}

// ---- Image views

TEST_F(WidgetKindReadersTest, ImageViewProjectElementRoundTrip)
{
    auto* reader = studio::ImageViewReader::getInstance();
    const auto* plain = fromXml<schema::ImageViewProps>(reader, R"(
        <AbstractNodeData Name="v"><Size X="16" Y="16"/><FileData Type="Default" Path="red.png" Plist="x.plist"/>
        </AbstractNodeData>)");
    EXPECT_EQ(0, plain->fileNameData()->resourceType());
    // The element names a sheet, but its type is not PlistSubImage, so the sheet is not listed for
    // loading.
    EXPECT_TRUE(studio::FlatBuffersSerialize::getInstance()->getTextureOffsets().empty());
    ImageView* view = build<ImageView>(reader, plain);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("red.png", view->getRenderFile().file);
    EXPECT_FALSE(view->isScale9Enabled());

    // Writing the second element clears m_builder, so the first table must not be read from here
    // on. The first view has already been checked.
    const auto* sliced = fromXml<schema::ImageViewProps>(reader, R"(
        <AbstractNodeData Scale9Enable="True" Scale9OriginX="2" Scale9Width="5">
          <Size X="60" Y="40"/><FileData Type="PlistSubImage" Path="green" Plist="sheet.plist"/>
        </AbstractNodeData>)");
    EXPECT_EQ(1u, studio::FlatBuffersSerialize::getInstance()->getTextureOffsets().size());
    view = build<ImageView>(reader, sliced);
    ASSERT_NE(nullptr, view);
    EXPECT_EQ("green", view->getRenderFile().file);
    EXPECT_TRUE(view->isScale9Enabled());
    EXPECT_TRUE(Size(60, 40).equals(view->getContentSize()));
    EXPECT_EQ(2, view->getCapInsets().origin.x);
}

TEST_F(WidgetKindReadersTest, ImageViewOneXRoads)
{
    auto* reader = studio::ImageViewReader::getInstance();
    ImageView* json = ImageView::create("red.png");
    fromJson(reader, json, R"({"scale9Enable": true, "fileNameData": {"path": ""}})");
    EXPECT_EQ("red.png", json->getRenderFile().file) << "an empty path keeps the image";
    // No size is given and the image is 16 by 16, so 80 by 80 is the nine-slice size this road
    // uses when the keys are missing. The insets likewise default to (0, 0, 1, 1), whereas the
    // binary road below yields zeros.
    EXPECT_TRUE(Size(80, 80).equals(json->getContentSize()));
    EXPECT_TRUE(Rect(0, 0, 1, 1).equals(json->getCapInsets()));
    // The same view is read a second time, so an empty options object must actively switch off the
    // nine-slice mode that the first call turned on.
    fromJson(reader, json, R"({})");
    EXPECT_FALSE(json->isScale9Enabled()) << "absent: not nine-slice";

    ImageView* binary = ImageView::create();
    fromBinary(reader, binary, R"({"fileNameData": ["red.png", "", "0"], "scale9Enable": "1",
                                   "scale9Width": "100", "scale9Height": "40"})");
    EXPECT_EQ("red.png", binary->getRenderFile().file);
    EXPECT_TRUE(Rect(0, 0, 0, 0).equals(binary->getCapInsets()));
    // No nine-slice size is given this time, so width and height decide the size. One inset key is
    // enough to change the rectangle, with the other three values at 0.
    fromBinary(reader, binary, R"({"capInsetsWidth": "3", "width": "30", "height": "20"})");
    EXPECT_TRUE(Rect(0, 0, 3, 0).equals(binary->getCapInsets()));
    EXPECT_TRUE(Size(30, 20).equals(binary->getContentSize()));
}

// ---- Files

TEST_F(WidgetKindReadersTest, UiFilesFindTheReadersByName)
{
    // The tree is also a printf format: the single %s takes the image in the JSON or the binary
    // form, so any other percent sign in it would have to be doubled.
    const char* const tree = R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel",
        "options": {"name": "root", "width": 64, "height": 64}, "children": [
          {"classname": "TextButton", "options": {"name": "b", "text": "go"}},
          {"classname": "Label", "options": {"name": "t", "text": "hi"}},
          {"classname": "ImageView", "options": {"name": "v", "fileNameData": %s}}]}})";
    // snprintf cuts off text that does not fit without an error here, so a larger tree needs a
    // larger buffer or the files written below will hold broken JSON.
    char json[1024];
    std::snprintf(json, sizeof json, tree, R"({"path": "red.png", "resourceType": 0})");
    write("ui/main.json", json);
    std::snprintf(json, sizeof json, tree, R"(["red.png", "", "0"])");
    write("ui/main.gsb", test::gxFile(test::encodeGxBody(json), false));
    // The root folder has a "red.png" too. This copy beside the UI file lets the final check show
    // that image paths are resolved against the folder of the UI file.
    write("ui/red.png", test::rgbaPng(2, 2, [](int, int) { return Color4B(255, 0, 0, 255); }));
    studio::GUIReader* gui = studio::GUIReader::getInstance();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        ui::Widget* root = binary ? gui->widgetFromBinaryFile("ui/main.gsb") : gui->widgetFromJsonFile("ui/main.json");
        ASSERT_NE(nullptr, root);
        auto* button = dynamic_cast<Button*>(root->getChildByName("b"));
        auto* text = dynamic_cast<Text*>(root->getChildByName("t"));
        auto* view = dynamic_cast<ImageView*>(root->getChildByName("v"));
        // Each cast gives null when the child is missing or has another class. The test thereby
        // also pins which class a name leads to: "TextButton" to Button and "Label" to Text.
        ASSERT_TRUE(button && text && view);
        EXPECT_EQ("go", button->getTitleText());
        EXPECT_EQ("hi", text->getString());
        EXPECT_EQ("ui/red.png", view->getRenderFile().file);
    }
}

TEST_F(WidgetKindReadersTest, SceneFileWidgetsDrawTheirImages)
{
    // The callback takes the finished common and image tables and writes the widget's own table.
    // With its corner at (8, 8) and a size of 16, the view covers 8 to 24 on both axes, so its
    // centre is the pixel (16, 16) read below.
    const test::Entry view = imageEntry("ImageView", at("v", 8, 8, 16, 16), "red.png", 0,
                                        [](test::Builder& b, auto base, auto file) {
                                            return schema::CreateImageViewProps(b, base, file);
                                        });
    // The button starts at x = 40 and ends at 56, so its centre is (48, 16) and it does not
    // overlap the view. Kind 1 makes "green" a frame name, and the scene file names the sheet that
    // holds it.
    const test::Entry button = imageEntry("TextButton", at("b", 40, 8, 16, 16), "green", 1,
                                          [](test::Builder& b, auto base, auto normal) {
                                              return schema::CreateButtonProps(b, base, normal);
                                          });
    write("scene.gsb", test::sceneBytes(test::nodeEntry(test::Common(), {view, button}), {"sheet.plist"}));
    StudioLoader loader;
    Node* root = loader.createNode("scene.gsb");
    ASSERT_NE(nullptr, root);
    ASSERT_NE(nullptr, dynamic_cast<ImageView*>(root->getChildByName("v")));
    ASSERT_NE(nullptr, dynamic_cast<Button*>(root->getChildByName("b")));
    Scene* scene = Scene::create();
    scene->addChild(root);
    // The pixels can be read just after the scene has been drawn. Checking them covers the whole
    // way from file to screen, which the property checks of the other tests do not reach.
    render(scene);
    EXPECT_TRUE(test::near({255, 0, 0, 255}, test::readPixel(16, 16))) << "the image view";
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(48, 16))) << "the button's frame";
}

} // namespace
} // namespace gx
