// The character-map, bitmap-font and text-field readers on every road: maps and fonts applied only when usable,
// the writers' and the schema's defaults, localised texts, and 1.x UI files holding every widget kind of these
// readers and of the check box, loading bar and slider readers.
#include "gx/studio/loader/gui_reader.h"
#include "gx/studio/loader/localization_manager.h"
#include "gx/studio/loader/studio_loader.h"
#include "gx/studio/loader/studio_object_types.h"
#include "gx/studio/loader/text_atlas_reader.h"
#include "gx/studio/loader/text_bmfont_reader.h"
#include "gx/studio/loader/text_field_reader.h"
#include "gx/base/autorelease_pool.h"
#include "gx/scene/font_atlas_cache.h"
#include "gx/scene/label.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/ui/check_box.h"
#include "gx/ui/loading_bar.h"
#include "gx/ui/slider.h"
#include "gx/ui/text_atlas.h"
#include "gx/ui/text_bmfont.h"
#include "gx/ui/text_field.h"
#include "tests/scene/bitmap_font_test_support.h"
#include "tests/studio/scene_writer.h"
#include "tests/studio/widget_reader_fixture.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/base/requirements.h"
#include "tests/support/test_font.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace gx {
namespace {

namespace schema = studio::schema;
using ui::TextAtlas;
using ui::TextBMFont;
using ui::TextField;

// Builds a finished LanguageSet table from key and text pairs and returns its raw bytes, ready to
// be written as a language file. The items go in as C strings, so a zero character inside a key or
// text would end it there.
std::string languageFile(const std::vector<std::pair<std::string, std::string>>& entries)
{
    flatbuffers::FlatBufferBuilder builder;
    std::vector<flatbuffers::Offset<schema::LanguageItem>> items;
    // FlatBuffers cannot nest one table inside another under construction, so the items are
    // completed first and the set then refers to them by offset.
    for (const auto& entry : entries)
        items.push_back(schema::CreateLanguageItemDirect(builder, entry.first.c_str(), entry.second.c_str()));
    builder.Finish(schema::CreateLanguageSetDirect(builder, &items));
    // The size is passed because the buffer is binary and holds zero bytes, at which a plain C
    // string would stop. The string also has to take its copy now, since the builder frees its
    // memory on return.
    return std::string(reinterpret_cast<const char*>(builder.GetBufferPointer()), builder.GetSize());
}

// The char map "digits.png" (two 24 × 32 cells: red, then green) here and in "ui/", the bitmap font "font.fnt"
// with its page "font.png", a "broken.fnt" that is no font, the TrueType "font.ttf", and a language table.
class TextKindReadersTest : public test::WidgetReaderFixture
{
protected:
    // Common widget data at position (8, 8) with a stored size of 50 by 20. The text field takes
    // that size, while the character map and bitmap font labels measure themselves by their text
    // and ignore it.
    static test::Common placed(const char* name) { return at(name, 8, 8, 50, 20); }

    void SetUp() override
    {
        WidgetReaderFixture::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so this one has to check
        // for itself before it writes files into a place that may not be ready.
        if (gx::test::setUpStopped())
            return;
        // The colour depends on x alone, so one pixel read anywhere within a drawn cell tells
        // which cell was cut: red for the first 24 columns, green for the other 24.
        const std::string digits = test::rgbaPng(48, 32, [](int x, int) {
            return x < 24 ? Color4B(255, 0, 0, 255) : Color4B(0, 255, 0, 255);
        });
        write("digits.png", digits);
        // The 1.x tests look in "ui/". Because the same names exist in both folders, a wrong
        // folder would not fail to load; it shows only in the path that the widget reports.
        write("ui/digits.png", digits);
        write("font.png", test::bitmapFontImage());
        write("font.fnt", test::textFnt());
        write("ui/font.fnt", test::textFnt());
        write("ui/font.png", test::bitmapFontImage());
        write("broken.fnt", "this is no font at all\n");
        test::TestFont font;
        // Codes 32 to 126 are the printable ASCII characters. They share the same figures, so the
        // letters of a test text differ only in their code.
        for (uint32_t c = 32; c < 127; ++c)
            font.glyphs.push_back({c, 0, 0, 32, 32, 32});
        const std::vector<unsigned char> ttf = font.build();
        write("font.ttf", std::string(ttf.begin(), ttf.end()));
        write("ui/font.ttf", std::string(ttf.begin(), ttf.end()));
        // "two" has a line feed in the middle and "lead" has one in front, so cutting at the first
        // line feed gives "first" and an empty text. "title" has none and must come through
        // unchanged.
        write("en.lang", languageFile({{"two", "first\nsecond"}, {"lead", "\nrest"}, {"title", "Hello"}}));
        ASSERT_TRUE(studio::BinLocalizationManager::getInstance()->initLanguageData("en.lang"));
    }
    // The localization manager and the font atlas cache outlive a test, so both are reset here
    // before the base tears down; otherwise texts or atlases from this test could reach the next
    // one.
    void TearDown() override
    {
        // The fixture writes no file of this name, so the load has nothing to read. Its result is
        // left unchecked for that reason.
        studio::BinLocalizationManager::getInstance()->initLanguageData("absent.lang");
        FontAtlasCache::purgeCachedData();
        WidgetReaderFixture::TearDown();
    }

    // Runs one character map table through the reader and returns the widget. In the schema call
    // the first character comes before the cell width and height, unlike the order of the
    // parameters here.
    TextAtlas* atlasFromTable(const char* path, int kind, const char* text, int width, int height, const char* start)
    {
        // The builder is shared by the whole test, so clearing it ends the life of any props
        // pointer that an earlier finish() gave. Widgets built from such props stay usable.
        m_builder.Clear();
        // The common data and the resource reference are separate tables, so both must be complete
        // before the props table that points to them is begun.
        const auto base = test::writeCommon(m_builder, placed("atlas"));
        const auto map = schema::CreateResourceRefDirect(m_builder, path, "", kind);
        return build<TextAtlas>(studio::TextAtlasReader::getInstance(),
                                finish(schema::CreateTextAtlasPropsDirect(m_builder, base, map, text, start, width,
                                                                          height)));
    }
    // The bitmap font counterpart of atlasFromTable(), with the same clearing of the shared
    // builder. With localized set, the text is a key to look up in the language table.
    TextBMFont* bmFontFromTable(const char* path, int kind, const char* text, bool localized)
    {
        m_builder.Clear();
        const auto base = test::writeCommon(m_builder, placed("bm"));
        const auto font = schema::CreateResourceRefDirect(m_builder, path, "", kind);
        return build<TextBMFont>(studio::TextBMFontReader::getInstance(),
                                 finish(schema::CreateTextBMFontPropsDirect(m_builder, base, font, text, localized)));
    }
};

// ---- Character maps

TEST_F(TextKindReadersTest, CharMapTableAppliesOnlyAPlainMapThatExists)
{
    // Kind 0 is a plain file and kind 1 an image in a sheet. The second row names a file that does
    // exist, so only its kind can be the reason for refusing it.
    const struct
    {
        const char* what;
        const char* path;
        int kind;
        const char* shows;
    } rows[] = {
        {"a plain map that exists", "digits.png", 0, "\x01"},
        {"a map in a sheet", "digits.png", 1, ""},
        {"a missing map", "absent.png", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TextAtlas* atlas = atlasFromTable(row.path, row.kind, "\x01", 24, 32, "");
        ASSERT_NE(nullptr, atlas);
        // Text and map are applied together, so an empty string is the sign that the map was
        // refused.
        EXPECT_EQ(row.shows, atlas->getString());
        EXPECT_EQ("atlas", atlas->getName()) << "the base applies whatever the map";
        EXPECT_TRUE(Vec2(8, 8).equals(atlas->getPosition()));
        EXPECT_TRUE(atlas->isIgnoreContentAdaptWithSize()) << "sized by its text, not by the stored 50 by 20";
    }

    // An empty first character makes code 0 the first cell, so code 1 draws the second, green cell.
    TextAtlas* atlas = atlasFromTable("digits.png", 0, "\x01", 24, 32, "");
    ASSERT_NE(nullptr, atlas);
    Scene* scene = Scene::create();
    scene->addChild(atlas);
    render(scene);
    // The widget's lower left corner is at (8, 8) and its single cell is 24 by 32, so (20, 24) is
    // the middle of the cell: 8 + 12 and 8 + 16. Red here would mean that the first cell was
    // drawn.
    EXPECT_TRUE(test::near({0, 255, 0, 255}, test::readPixel(20, 24)));

    // A cell of no width cannot be cut: the map refuses it with a log line and the widget stays usable.
    test::LogCapture logs;
    atlas = atlasFromTable("digits.png", 0, "01", 0, 32, "0");
    ASSERT_NE(nullptr, atlas);
    EXPECT_NE(std::string::npos, logs.text().find("unusable item size")) << logs.text();
    // The same widget now gets a proper cell width. Two characters of 24 points give a width of
    // 48, which shows that the earlier refusal left nothing behind that blocks a later map.
    atlas->setProperty("01", "digits.png", 24, 32, "0");
    EXPECT_TRUE(Size(48, 32).equals(atlas->getVirtualRendererSize()));
}

TEST_F(TextKindReadersTest, CharMapOneXRoadsAndProjectWriter)
{
    auto* reader = studio::TextAtlasReader::getInstance();
    // These calls hand options straight to the reader without loading a UI file, so the folder put
    // before relative paths has to be set by hand.
    studio::GUIReader::getInstance()->setFilePath("ui/");

    // JSON: cells default to 24 by 32 and the map sits in the UI file's folder; a sheet map applies nothing.
    TextAtlas* json = TextAtlas::create();
    // No cell size and no "resourceType" are given: two characters at the default width of 24 make
    // 48, and a missing type counts as a plain file.
    fromJson(reader, json, R"({"charMapFileData": {"path": "digits.png"}, "stringValue": "01", "startCharMap": "0"})");
    EXPECT_EQ("01", json->getString());
    EXPECT_EQ("ui/digits.png", json->getRenderFile().file);
    EXPECT_TRUE(Size(48, 32).equals(json->getVirtualRendererSize()));
    TextAtlas* sheet = TextAtlas::create();
    fromJson(reader, sheet, R"({"charMapFileData": {"path": "digits.png", "resourceType": 1}, "stringValue": "0"})");
    EXPECT_EQ("", sheet->getString());
    // Without "path" and "startCharMap" both are empty texts: the default text over no map.
    TextAtlas* bare = TextAtlas::create();
    fromJson(reader, bare, R"({"charMapFileData": {}})");
    EXPECT_EQ("12345678", bare->getString());
    EXPECT_EQ("", bare->getRenderFile().file);

    // Binary: cell sizes are cut toward zero (24.9 is 24); a sheet map applies nothing.
    TextAtlas* binary = TextAtlas::create();
    // In the binary form values arrive as text, and a resource is a list of path, sheet and type.
    // Without the cut to whole numbers the two cells would measure 49.8 by 32.5 instead of 48 by
    // 32.
    fromBinary(reader, binary, R"({"itemWidth": "24.9", "itemHeight": "32.5", "stringValue": "01",
        "startCharMap": "0", "charMapFileData": ["digits.png", "", "0"]})");
    EXPECT_EQ("01", binary->getString());
    EXPECT_TRUE(Size(48, 32).equals(binary->getVirtualRendererSize()));
    TextAtlas* binarySheet = TextAtlas::create();
    fromBinary(reader, binarySheet, R"({"stringValue": "01", "charMapFileData": ["digits.png", "x.plist", "1"]})");
    EXPECT_EQ("", binarySheet->getString());

    // The project writer: "0123456789" without "LabelText", and the map always stored as a file.
    const auto* props = fromXml<schema::TextAtlasProps>(reader, R"(
        <AbstractNodeData CharWidth="24" CharHeight="32.7" StartChar="0">
          <LabelAtlasFileImage_CNB Type="PlistSubImage" Path="digits.png" Plist="x.plist"/></AbstractNodeData>)");
    EXPECT_EQ("0123456789", props->labelText()->str());
    // The XML says "PlistSubImage", yet 0 is stored. Had 1 been stored, the table road would
    // refuse the map and the widget built below would have no text.
    EXPECT_EQ(0, props->labelAtlasFileImage()->resourceType());
    EXPECT_EQ("x.plist", props->labelAtlasFileImage()->plistFile()->str());
    // "32.7" is cut toward zero here as well, not rounded to 33.
    EXPECT_EQ(32, props->charHeight());
    // Feeds the writer's output back through the table road, so the two halves are checked against
    // each other and not just field by field.
    TextAtlas* written = build<TextAtlas>(reader, props);
    ASSERT_NE(nullptr, written);
    EXPECT_EQ("0123456789", written->getString());
}

// ---- Bitmap fonts

TEST_F(TextKindReadersTest, BitmapFontTableSetsAFontOnlyWhenAnAtlasCanBeBuilt)
{
    // "broken.fnt" is present on disk, so a check for existence alone would accept it. The row
    // makes sure that the font must also yield an atlas before the widget is given it.
    const struct
    {
        const char* what;
        const char* path;
        int kind;
        const char* font;
    } rows[] = {
        {"a font that builds", "font.fnt", 0, "font.fnt"},
        {"an existing file that is no font", "broken.fnt", 0, ""},
        {"a missing file", "absent.fnt", 0, ""},
        {"a font in a sheet", "font.fnt", 1, ""},
        {"an empty path", "", 0, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TextBMFont* label = bmFontFromTable(row.path, row.kind, "AV", false);
        ASSERT_NE(nullptr, label);
        // The reported file is what tells a refused font from an accepted one, because the text,
        // unlike that of a character map, is set in both cases.
        EXPECT_EQ(row.font, label->getRenderFile().file);
        EXPECT_EQ("AV", label->getString()) << "the text is set all the same";
        EXPECT_EQ("bm", label->getName());
        EXPECT_TRUE(label->isIgnoreContentAdaptWithSize());
    }
    TextBMFont* localized = bmFontFromTable("font.fnt", 0, "title", true);
    ASSERT_NE(nullptr, localized);
    EXPECT_EQ("Hello", localized->getString());
    TextBMFont* unknown = bmFontFromTable("font.fnt", 0, "two.lines.key", true);
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ("two.lines.key", unknown->getString()) << "a key without an entry shows the key";
    // The lookup gives the whole entry, both lines of it. The text field reader differs here: it
    // keeps only the part before the first line feed.
    TextBMFont* lines = bmFontFromTable("font.fnt", 0, "two", true);
    ASSERT_NE(nullptr, lines);
    EXPECT_EQ("first\nsecond", lines->getString()) << "line breaks stay";
}

TEST_F(TextKindReadersTest, BitmapFontOneXRoadsAndProjectWriter)
{
    auto* reader = studio::TextBMFontReader::getInstance();
    studio::GUIReader::getInstance()->setFilePath("ui/");
    TextBMFont* json = TextBMFont::create();
    // Neither "text" nor "resourceType" is present, so this covers two defaults at once: the text
    // "Text Label" and a plain file.
    fromJson(reader, json, R"({"fileNameData": {"path": "font.fnt"}})");
    EXPECT_EQ("ui/font.fnt", json->getRenderFile().file);
    EXPECT_EQ("Text Label", json->getString());
    TextBMFont* sheet = TextBMFont::create();
    fromJson(reader, sheet, R"({"fileNameData": {"path": "font.fnt", "resourceType": 1}, "text": "AV"})");
    EXPECT_EQ("", sheet->getRenderFile().file);
    EXPECT_EQ("AV", sheet->getString());

    TextBMFont* binary = TextBMFont::create();
    // Only the red part is stored. The other two fall back to 255, which gives the colour (3, 255,
    // 255).
    fromBinary(reader, binary, R"({"text": "VA", "fileNameData": ["font.fnt", "", "0"], "colorR": "3"})");
    EXPECT_EQ("ui/font.fnt", binary->getRenderFile().file);
    EXPECT_EQ("VA", binary->getString());
    EXPECT_EQ(Color3B(3, 255, 255), binary->getColor());
    TextBMFont* binarySheet = TextBMFont::create();
    fromBinary(reader, binarySheet, R"({"fileNameData": ["font.fnt", "x.plist", "1"]})");
    EXPECT_EQ("", binarySheet->getRenderFile().file);

    const auto* props = fromXml<schema::TextBMFontProps>(reader, R"(
        <AbstractNodeData IsLocalized="true"><LabelBMFontFile_CNB Type="PlistSubImage" Path="font.fnt"/>
        </AbstractNodeData>)");
    // The project writer has its own default text, different from the "Text Label" that the 1.x
    // JSON road falls back to, so the two must not be merged.
    EXPECT_EQ("Fnt Text Label", props->labelText()->str());
    EXPECT_FALSE(props->isLocalized()) << "only \"True\" is true";
    EXPECT_EQ(0, props->labelBMFontFile()->resourceType());
}

// ---- Text fields

TEST_F(TextKindReadersTest, TextFieldTable)
{
    auto* reader = studio::TextFieldReader::getInstance();
    // The cut at the first line feed belongs to localised texts only, so the third row carries a
    // line feed without the flag and must keep it.
    const struct
    {
        const char* what;
        const char* labelText;
        bool localized;
        const char* shows;
    } texts[] = {
        {"a localised text keeps its first line", "two", true, "first"},
        {"a localised text starting with a line feed is empty", "lead", true, ""},
        {"a plain text keeps its lines", "a\nb", false, "a\nb"},
        {"a localised key without an entry shows the key", "absent.key", true, "absent.key"},
    };
    for (const auto& row : texts) {
        SCOPED_TRACE(row.what);
        m_builder.Clear();
        // The flag under test is the last argument, so the fields before it are filled with zeros
        // and empty texts. The zero offsets for the base and the font mean that the table has
        // neither, and the reader must cope with that.
        const auto* props = finish(schema::CreateTextFieldPropsDirect(m_builder, 0, 0, "", 0, row.labelText, "",
                                                                       false, "", false, 0, 0, 0, false,
                                                                       row.localized));
        TextField* field = build<TextField>(reader, props);
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(row.shows, field->getString());
    }

    // The limit without its length is 0, applied after the text; the font file overrides the name; the stored
    // size holds though "isCustomSize" is false, and the label breaks inside words.
    const struct
    {
        const char* fontFile;
        // A font file that exists wins over the name "Sans"; a missing file and an empty path both
        // leave the name in force.
        const char* font;
    } fonts[] = {{"font.ttf", "font.ttf"}, {"absent.ttf", "Sans"}, {"", "Sans"}};
    for (const auto& row : fonts) {
        SCOPED_TRACE(row.fontFile);
        m_builder.Clear();
        const auto base = test::writeCommon(m_builder, placed("field"));
        const auto fontRef = schema::CreateResourceRefDirect(m_builder, row.fontFile, "", 0);
        // The arguments end at the enabled limit, so its length and "isCustomSize" take the
        // schema's defaults, 0 and false. The ten letters are there so that an empty result proves
        // that 0 really cuts and does not mean "no limit".
        const auto* props = finish(schema::CreateTextFieldPropsDirect(m_builder, base, fontRef, "Sans", 12,
                                                                       "ABCDEFGHIJ", "type here", true, "#", true));
        TextField* field = build<TextField>(reader, props);
        ASSERT_NE(nullptr, field);
        EXPECT_EQ(row.font, field->getFontName());
        EXPECT_EQ("", field->getString()) << "cut to the limit 0";
        EXPECT_TRUE(field->isMaxLengthEnabled());
        EXPECT_EQ(0, field->getMaxLength());
        EXPECT_TRUE(field->isPasswordEnabled());
        // The getter returns a C string, so the characters have to be compared; plain equality
        // would compare two pointers.
        EXPECT_STREQ("#", field->getPasswordStyleText());
        EXPECT_EQ("type here", field->getPlaceHolder());
        EXPECT_EQ(12, field->getFontSize());
        EXPECT_FALSE(field->isIgnoreContentAdaptWithSize());
        EXPECT_TRUE(Size(50, 20).equals(field->getContentSize()));
    }

    // "A BCDEFGHIJ" over 50 points: broken inside words, "B" stays on the first line beside "A"; broken at
    // spaces, it would start the second.
    m_builder.Clear();
    const auto base = test::writeCommon(m_builder, placed("narrow"));
    const auto fontRef = schema::CreateResourceRefDirect(m_builder, "font.ttf", "", 0);
    TextField* narrow = build<TextField>(
        reader, finish(schema::CreateTextFieldPropsDirect(m_builder, base, fontRef, "", 10, "A BCDEFGHIJ", "")));
    ASSERT_NE(nullptr, narrow);
    Scene* scene = Scene::create();
    scene->addChild(narrow);
    // The letters get their places when the label is laid out, so the scene is drawn before lines
    // and letters are looked at.
    render(scene);
    auto* label = dynamic_cast<Label*>(narrow->getVirtualRenderer());
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(2, label->getStringNumLines());
    // Letters are counted by character and the space takes index 1, so 0 is "A" and 2 is "B".
    // Equal heights put them on one line, which the number of lines alone would not show.
    ASSERT_TRUE(label->getLetter(0) && label->getLetter(2));
    EXPECT_FLOAT_EQ(label->getLetter(0)->getPositionY(), label->getLetter(2)->getPositionY());
}

TEST_F(TextKindReadersTest, TextFieldOneXRoadsAndProjectWriter)
{
    auto* reader = studio::TextFieldReader::getInstance();
    studio::GUIReader::getInstance()->setFilePath("ui/");

    TextField* json = TextField::create();
    // A placeholder set beforehand tells a reader that leaves it alone from one that overwrites it
    // with an empty default.
    json->setPlaceHolder("own");
    fromJson(reader, json, R"({"maxLengthEnable": true, "fontName": "font.ttf", "colorG": 40,
                               "passwordEnable": true})");
    EXPECT_EQ("own", json->getPlaceHolder()) << "no placeHolder key: the widget's own";
    // The default text has exactly ten characters, so the default limit of 10 leaves it whole.
    EXPECT_EQ("Text Tield", json->getString());
    EXPECT_EQ(10, json->getMaxLength()) << "the limit defaults to 10";
    EXPECT_EQ(20, json->getFontSize());
    EXPECT_EQ("ui/font.ttf", json->getFontName()) << "a font file beside the UI file";
    EXPECT_STREQ("*", json->getPasswordStyleText());
    // Only green is stored, so red falls back to 255 and green is 40 in the text's own colour.
    const Color4B textColor = json->getTextColor();
    EXPECT_EQ(255, textColor.r);
    EXPECT_EQ(40, textColor.g);
    EXPECT_EQ(255, textColor.a);
    EXPECT_EQ(Color3B(255, 255, 255), json->getColor()) << "the node colour moved into the text";
    TextField* cut = TextField::create();
    // Twelve letters against the default limit of 10 lose the last two. "Sans" matches no file, so
    // it stays a font name and gets no folder in front.
    fromJson(reader, cut, R"({"text": "abcdefghijkl", "maxLengthEnable": true, "fontName": "Sans"})");
    EXPECT_EQ("abcdefghij", cut->getString()) << "the limit applied after the text";
    EXPECT_EQ("Sans", cut->getFontName());

    // Binary: each key acts when met, so either order of the touch keys gives (width, height).
    TextField* binary = TextField::create();
    // The text comes before the limit in this list, so "abcdef" is already set when the limit of 3
    // arrives and must still be shortened to "abc".
    fromBinary(reader, binary, R"({"touchSizeHeight": "30", "touchSizeWidth": "40", "text": "abcdef",
        "maxLengthEnable": "1", "maxLength": "3", "fontName": "font.ttf", "fontSize": "15", "placeHolder": "p"})");
    EXPECT_TRUE(Size(40, 30).equals(binary->getTouchSize()));
    EXPECT_EQ("abc", binary->getString());
    EXPECT_EQ("font.ttf", binary->getFontName()) << "the value unchanged, no folder in front";
    EXPECT_EQ(15, binary->getFontSize());
    EXPECT_EQ("p", binary->getPlaceHolder());

    const auto* props = fromXml<schema::TextFieldProps>(reader, R"(
        <AbstractNodeData MaxLengthEnable="True" IsCustomSize="True">
          <FontResource Type="PlistSubImage" Path="font.ttf" Plist="x.plist"/></AbstractNodeData>)");
    EXPECT_EQ("Text Field", props->placeHolderText()->str());
    EXPECT_EQ("", props->labelText()->str());
    EXPECT_EQ(20, props->fontSize());
    // The writer stores 10 when the length is absent, whereas a table without that field reads as
    // 0 and would empty the text.
    EXPECT_EQ(10, props->maxLength());
    EXPECT_EQ("*", props->passwordStyleText()->str());
    EXPECT_TRUE(props->isCustomSize());
    EXPECT_EQ(0, props->fontResource()->resourceType());
    TextField* written = build<TextField>(reader, props);
    ASSERT_NE(nullptr, written);
    EXPECT_EQ("font.ttf", written->getFontName());
    EXPECT_EQ(10, written->getMaxLength());
}

// ---- Files

TEST_F(TextKindReadersTest, UiFilesFindEveryReaderByName)
{
    // A format with five gaps, in the order check box, loading bar, slider, character map, bitmap
    // font. Both calls below must fill them in this order, and a literal percent sign added to the
    // tree would have to be doubled.
    const char* const tree = R"({"version": "1.6.0.0", "widgetTree": {"classname": "Panel",
        "options": {"name": "root", "width": 64, "height": 64}, "children": [
          {"classname": "CheckBox", "options": {"name": "check", "backGroundBoxData": %s}},
          {"classname": "LoadingBar", "options": {"name": "bar", "percent": %s}},
          {"classname": "Slider", "options": {"name": "slider", "percent": %s}},
          {"classname": "LabelAtlas", "options": {"name": "atlas", "stringValue": "01", "startCharMap": "0",
                                                  "charMapFileData": %s}},
          {"classname": "LabelBMFont", "options": {"name": "bm", "text": "AV", "fileNameData": %s}},
          {"classname": "TextField", "options": {"name": "field", "text": "typed"}}]}})";
    // snprintf stops at the end of this buffer and its result is not checked, so a tree that
    // outgrows 2048 characters would be written out cut short. Enlarge the buffer together with
    // the tree.
    char json[2048];
    std::snprintf(json, sizeof json, tree, R"({"path": "digits.png"})", "30", "60", R"({"path": "digits.png"})",
                  R"({"path": "font.fnt"})");
    write("ui/main.json", json);
    // The same values in the binary form's shape: numbers as quoted texts, and resources as lists
    // instead of objects.
    std::snprintf(json, sizeof json, tree, R"(["digits.png", "", "0"])", R"("30")", R"("60")",
                  R"(["digits.png", "", "0"])", R"(["font.fnt", "", "0"])");
    write("ui/main.gsb", test::gxFile(test::encodeGxBody(json), false));
    studio::GUIReader* gui = studio::GUIReader::getInstance();
    for (bool binary : {false, true}) {
        SCOPED_TRACE(binary ? "binary" : "json");
        // No folder is set by hand in this test; the "ui/" in the paths expected below comes from
        // the path of the loaded file.
        ui::Widget* root = binary ? gui->widgetFromBinaryFile("ui/main.gsb") : gui->widgetFromJsonFile("ui/main.json");
        ASSERT_NE(nullptr, root);
        auto* check = dynamic_cast<ui::CheckBox*>(root->getChildByName("check"));
        auto* bar = dynamic_cast<ui::LoadingBar*>(root->getChildByName("bar"));
        auto* slider = dynamic_cast<ui::Slider*>(root->getChildByName("slider"));
        auto* atlas = dynamic_cast<TextAtlas*>(root->getChildByName("atlas"));
        auto* bm = dynamic_cast<TextBMFont*>(root->getChildByName("bm"));
        auto* field = dynamic_cast<TextField*>(root->getChildByName("field"));
        // A cast gives null both for a missing child and for one of the wrong class, so this
        // single check covers the lookup by name and the choice of widget. It must stop the test,
        // since the pointers are used next.
        ASSERT_TRUE(check && bar && slider && atlas && bm && field);
        EXPECT_EQ("ui/digits.png", check->getBackNormalFile().file);
        EXPECT_FLOAT_EQ(30, bar->getPercent());
        EXPECT_EQ(60, slider->getPercent());
        EXPECT_EQ("01", atlas->getString());
        EXPECT_EQ("ui/font.fnt", bm->getRenderFile().file);
        EXPECT_EQ("AV", bm->getString());
        EXPECT_EQ("typed", field->getString());
    }
}

TEST_F(TextKindReadersTest, SceneFileHoldsEveryTextKind)
{
    // The entry holds a function that writes the props when the scene is put together, using the
    // builder, base and image reference handed to it then. Scene files call this kind "TextAtlas",
    // where the 1.x tree says "LabelAtlas".
    const test::Entry atlas = imageEntry("TextAtlas", placed("atlas"), "digits.png", 0,
                                         [](test::Builder& b, auto base, auto map) {
                                             return schema::CreateTextAtlasPropsDirect(b, base, map, "01", "0", 24, 32);
                                         });
    const test::Entry bm = imageEntry("LabelBMFont", placed("bm"), "font.fnt", 0,
                                      [](test::Builder& b, auto base, auto font) {
                                          return schema::CreateTextBMFontPropsDirect(b, base, font, "AV");
                                      });
    // Built by hand because this field refers to no font file, so there is no resource for
    // imageEntry() to prepare.
    const test::Entry field{"TextField",
                            [](test::Builder& b) {
                                auto base = test::writeCommon(b, placed("field"));
                                // The bare offset drops the table's type, which lets entries with
                                // different props tables be held in the same form.
                                return test::TableOffset(
                                    schema::CreateTextFieldPropsDirect(b, base, 0, "", 20, "typed").o);
                            },
                            {},
                            {}};
    // The three widgets become children of one plain node, so a single load has to pick three
    // different readers.
    write("scene.gsb", test::sceneBytes(test::nodeEntry(test::Common(), {atlas, bm, field}), {}));
    StudioLoader loader;
    Node* root = loader.createNode("scene.gsb");
    ASSERT_NE(nullptr, root);
    auto* loadedAtlas = dynamic_cast<TextAtlas*>(root->getChildByName("atlas"));
    auto* loadedBm = dynamic_cast<TextBMFont*>(root->getChildByName("bm"));
    auto* loadedField = dynamic_cast<TextField*>(root->getChildByName("field"));
    ASSERT_TRUE(loadedAtlas && loadedBm && loadedField);
    EXPECT_EQ("01", loadedAtlas->getString());
    // The path stays as stored, without the folder that the 1.x roads put in front.
    EXPECT_EQ("font.fnt", loadedBm->getRenderFile().file);
    EXPECT_EQ("typed", loadedField->getString());
}

} // namespace
} // namespace gx
