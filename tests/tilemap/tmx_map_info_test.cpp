// TMX descriptions: map attributes, GIDs in every encoding, tilesets (inline, external, first GIDs, image paths),
// layers, objects, polygons and properties by the reader's rules; and outside input that must not hurt: short
// and long data, elements without their parent, mixed encodings, huge layers, inflation bombs, recursive and
// escaping "source" paths, broken numbers and broken XML.
#include "gx/tilemap/tmx_map_info.h"

#include "gx/files/file_utils.h"
#include "tests/files/file_test_support.h"
#include "tests/support/base/log_capture.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gx {
namespace {

using test::Encoding;
using test::layerElement;
using test::mapDocument;

// Files in a fresh folder that is the only search path; the end puts the file utilities back.
class TmxFiles : public ::testing::Test
{
protected:
    void SetUp() override { FileUtils::getInstance()->setSearchPaths({m_dir.path()}); }
    void TearDown() override { FileUtils::destroyInstance(); }

    void write(const std::string& name, const std::string& bytes) { m_dir.write(name, bytes); }

    // Created with the fixture before SetUp asks for its path, and removed after TearDown, so the
    // folder exists as long as the search path names it.
    test::TempDir m_dir;
};

// Copies the layer's cells in storage order. A null m_tiles gives an empty vector, which the tests
// use to tell "no GIDs" from a layer padded with zeros. Otherwise m_tiles must hold as many
// entries as cellCount reports for the layer's size.
std::vector<uint32_t> gidsOf(const TMXLayerInfo* layer)
{
    uint32_t count = 0;
    TMXLayerInfo::cellCount(layer->m_layerSize, &count);
    if (!layer->m_tiles)
        return {};
    return std::vector<uint32_t>(layer->m_tiles, layer->m_tiles + count);
}

TMXMapInfo* fromText(const std::string& xml, const std::string& resources = std::string())
{
    return TMXMapInfo::createWithXML(xml, resources);
}

TEST(TMXMapInfo, MapAttributesAndTheirUnknownValues)
{
    struct Case
    {
        std::string attributes;
        int orientation, axis, index, side;
    };
    // The numbers are the reader's values: orientation 0 orthogonal, 1 hexagonal, 2 isometric, 3
    // staggered; axis 0 for x and 1 for y; index 0 for odd and 1 for even. The last row shows that
    // unknown words give the same values as absent attributes: 0, 1, 1. A side length of 6.9 is
    // cut to 6, not rounded.
    const Case cases[] = {
        {"orientation=\"orthogonal\"", 0, 1, 1, 0},
        {"orientation=\"isometric\"", 2, 1, 1, 0},
        {"orientation=\"hexagonal\" staggeraxis=\"x\" staggerindex=\"odd\" hexsidelength=\"6.9\"", 1, 0, 0, 6},
        {"orientation=\"staggered\" staggeraxis=\"y\" staggerindex=\"even\"", 3, 1, 1, 0},
        {"orientation=\"sideways\" staggeraxis=\"z\" staggerindex=\"third\"", 0, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        TMXMapInfo* info =
            fromText("<map " + c.attributes + " width=\"10\" height=\"5\" tilewidth=\"32\" tileheight=\"16\"/>");
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.orientation, info->getOrientation());
        EXPECT_EQ(c.axis, info->getStaggerAxis());
        EXPECT_EQ(c.index, info->getStaggerIndex());
        EXPECT_EQ(c.side, info->getHexSideLength());
        EXPECT_EQ("10 x 5", test::str(info->getMapSize()));
        EXPECT_EQ("32 x 16", test::str(info->getTileSize()));
    }
    EXPECT_EQ(nullptr, fromText(""));
}

TEST(TMXMapInfo, EveryEncodingGivesTheSameGids)
{
    // Eight values for the 4 × 2 layer. Some have their highest bits set, and the last is
    // 4294967295, more than a signed 32-bit integer holds, so a reader that goes through int or
    // strips flag bits fails here.
    const std::vector<uint32_t> gids = {1, 2, 0, 0x80000003u, 4, 0x20000005u, 6, 0xFFFFFFFFu};
    struct Case
    {
        Encoding encoding;
        int bits;
    };
    // The bits add up: a compressed layer has the Base64 bit as well as the one for its
    // compression, and kTMXLayerAttribNone is part of each row's value.
    const Case cases[] = {
        {Encoding::Xml, kTMXLayerAttribNone},
        {Encoding::Csv, kTMXLayerAttribNone | kTMXLayerAttribCSV},
        {Encoding::Base64, kTMXLayerAttribNone | kTMXLayerAttribBase64},
        {Encoding::Base64Zlib, kTMXLayerAttribNone | kTMXLayerAttribBase64 | kTMXLayerAttribZlib},
        {Encoding::Base64Gzip, kTMXLayerAttribNone | kTMXLayerAttribBase64 | kTMXLayerAttribGzip},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(test::encodingName(c.encoding));
        TMXMapInfo* info = fromText(mapDocument(4, 2, 8, layerElement("ground", 4, 2, gids, c.encoding)));
        ASSERT_NE(nullptr, info);
        // ASSERT and not EXPECT, since at(0) below needs the layer to exist.
        ASSERT_EQ(1u, info->getLayers().size());
        EXPECT_EQ(gids, gidsOf(info->getLayers().at(0)));
        EXPECT_EQ(c.bits, info->getLayerAttribs());
        // The text gathered inside "data" is used up once it is decoded. A failed decode leaves it
        // in place, as a later test shows.
        EXPECT_TRUE(info->getCurrentString().empty());
        EXPECT_FALSE(info->isStoringCharacters());
    }

    // Two CSV lines of three: six GIDs in row order.
    TMXMapInfo* csv = fromText(mapDocument(3, 2, 8,
                                           "<layer name=\"l\" width=\"3\" height=\"2\"><data encoding=\"csv\">1,2,3\n"
                                           "4,5,6</data></layer>"));
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 6}), gidsOf(csv->getLayers().at(0)));
}

TEST(TMXMapInfo, LayersTheirVisibilityOpacityOffsetAndFirstProperties)
{
    // Layer "a" has the same property twice to show which one counts; "b" and "c" hide themselves
    // by "0" and by "false", the two spellings the reader must accept.
    const std::string body =
        layerElement("a", 2, 1, {1, 1}, Encoding::Csv, " x=\"2\" y=\"-1\"",
                     "<properties><property name=\"p\" value=\"first\"/><property name=\"p\" value=\"second\"/>"
                     "</properties>") +
        layerElement("b", 2, 1, {1, 1}, Encoding::Csv, " visible=\"0\" opacity=\"0.5\"") +
        layerElement("c", 2, 1, {1, 1}, Encoding::Csv, " visible=\"false\" opacity=\"0\"");
    TMXMapInfo* info = fromText(mapDocument(2, 1, 8, body));
    ASSERT_EQ(3u, info->getLayers().size());
    const TMXLayerInfo* a = info->getLayers().at(0);
    EXPECT_EQ("a", a->m_name);
    EXPECT_TRUE(a->m_visible);
    EXPECT_EQ(255, a->m_opacity);
    EXPECT_EQ(Vec2(2, -1), a->m_offset);
    // For a layer the first of two equal property names wins. Tiles and objects keep the last one
    // instead.
    EXPECT_EQ("first", a->m_properties.at("p").asString());
    EXPECT_FALSE(info->getLayers().at(1)->m_visible);
    // 0.5 × 255 is 127.5, cut to 127.
    EXPECT_EQ(127, info->getLayers().at(1)->m_opacity);
    EXPECT_FALSE(info->getLayers().at(2)->m_visible);
    EXPECT_EQ(0, info->getLayers().at(2)->m_opacity);
}

TEST(TMXMapInfo, TilesetsFirstGidsAndTileProperties)
{
    // One tileset has a first GID below zero, the other a normal one. Tile ids count from the
    // tileset's start, so the properties are stored under first GID + id.
    const std::string body =
        "<tileset firstgid=\"-5\" name=\"low\" tilewidth=\"8\" tileheight=\"8\" spacing=\"1\" margin=\"2\">"
        "<tileoffset x=\"3\" y=\"-4\"/><image source=\"low.png\"/>"
        "<tile id=\"2\"><properties><property name=\"kind\" value=\"rock\"/></properties></tile></tileset>"
        "<tileset firstgid=\"17\" name=\"high\" tilewidth=\"16\" tileheight=\"8\"><image source=\"high.png\"/>"
        "<tile id=\"1\"><properties><property name=\"kind\" value=\"old\"/><property name=\"kind\" value=\"new\"/>"
        "</properties></tile></tileset>";
    TMXMapInfo* info = fromText(mapDocument(2, 2, 8, body), "res");
    ASSERT_EQ(2u, info->getTilesets().size());
    const TMXTilesetInfo* low = info->getTilesets().at(0);
    // A first GID of -5 is raised to 0, which makes tile 2 of this tileset GID 0 + 2 = 2 in the
    // properties below.
    EXPECT_EQ(0, low->m_firstGid);
    EXPECT_EQ(1, low->m_spacing);
    EXPECT_EQ(2, low->m_margin);
    EXPECT_EQ(Vec2(3, -4), low->m_tileOffset);
    // The resource path and a slash go in front of the source; m_originSourceImage keeps the
    // attribute as it was written.
    EXPECT_EQ("res/low.png", low->m_sourceImage);
    EXPECT_EQ("low.png", low->m_originSourceImage);
    EXPECT_EQ(17, info->getTilesets().at(1)->m_firstGid);
    EXPECT_EQ("16 x 8", test::str(info->getTilesets().at(1)->m_tileSize));
    EXPECT_EQ("rock", info->getTileProperties().at(2).asValueMap().at("kind").asString());
    // The key is 17 + 1 = 18, and the second "kind" has replaced the first.
    EXPECT_EQ("new", info->getTileProperties().at(18).asValueMap().at("kind").asString());

    // Without a resource path the image is the bare source.
    EXPECT_EQ("low.png", fromText(mapDocument(2, 2, 8, body))->getTilesets().at(0)->m_sourceImage);
}

TEST(TMXMapInfo, TilesetRectanglesCountColumnsFromTheImage)
{
    // Filled by hand, without any XML, so the rectangle arithmetic is tested alone. Tile and
    // spacing make a step of 8 + 2 = 10 pixels.
    TMXTilesetInfo tileset;
    tileset.m_firstGid = 5;
    tileset.m_tileSize = Size(8, 8);
    tileset.m_spacing = 2;
    tileset.m_margin = 1;
    tileset.m_imageSize = Size(41, 41);
    // (41 - 1 + 2) / 10 = 4 columns.
    EXPECT_EQ("(1, 1) 8 x 8", test::str(tileset.getRectForGID(5)));
    // The flip flag must be taken off first. GID 8 is then index 8 - 5 = 3, the last of the 4
    // columns: x = 1 + 3 × 10 = 31, still in row 0.
    EXPECT_EQ("(31, 1) 8 x 8", test::str(tileset.getRectForGID(8 | kTMXTileHorizontalFlag)));
    // Index 5 wraps into the next row: column 5 % 4 = 1 and row 5 / 4 = 1, so both coordinates are
    // 1 + 10 = 11.
    EXPECT_EQ("(11, 11) 8 x 8", test::str(tileset.getRectForGID(10)));
    // No whole column (image narrower than a tile, or no tile size): everything in row 0.
    tileset.m_imageSize = Size(4, 4);
    // (4 - 1 + 2) / 10 gives 0 columns, which must not become a divisor. Index 2 stays in row 0 at
    // x = 1 + 2 × 10 = 21.
    EXPECT_EQ("(21, 1) 8 x 8", test::str(tileset.getRectForGID(7)));
    // With no spacing the step is now -2 across and 0 down, so neither can be divided by or
    // counted with as usual. The row has to stay 0, which leaves y at the margin of 1.
    tileset.m_tileSize = Size(-2, 0);
    tileset.m_spacing = 0;
    EXPECT_EQ(1.0f, tileset.getRectForGID(6).origin.y);
}

TEST(TMXMapInfo, ObjectsCountUpwardsAndKeepTheirLastProperties)
{
    // The map is 10 × 32 = 320 pixels high, the number the expected y values below are worked out
    // from. The polyline text has irregular spaces and commas on purpose.
    const std::string body =
        "<objectgroup name=\"things\"><properties><property name=\"g\" value=\"1\"/><property name=\"g\" "
        "value=\"2\"/></properties>"
        "<object x=\"32\" y=\"64\" width=\"8\" height=\"16\"/>"
        "<object name=\"door\" type=\"exit\" gid=\"7\" x=\"10\" y=\"20\" rotation=\"45.5\">"
        "<properties><property name=\"to\" value=\"a\"/><property name=\"to\" value=\"b\"/>"
        "<property name=\"x\" value=\"99\"/></properties></object></objectgroup>"
        "<objectgroup name=\"shapes\" x=\"0.5\" y=\"0.25\"><object name=\"poly\" x=\"0\" y=\"0\">"
        "<polygon points=\"0,0 32,0 32,32\"/><polyline points=\"1,2  3 ,4\"/></object></objectgroup>";
    TMXMapInfo* info = fromText(mapDocument(10, 10, 32, body));
    ASSERT_EQ(2u, info->getObjectGroups().size());
    TMXObjectGroup* things = info->getObjectGroups().at(0);
    // In an object group the first of two equal names wins, as in a layer; the objects inside it
    // keep the last.
    EXPECT_EQ("1", things->getProperty("g").asString());
    EXPECT_EQ(Value::Type::NONE, things->getProperty("none").getType());
    ASSERT_EQ(2u, things->getObjects().size());

    // The object has no name attribute, so its stored name has no type, yet a search for the empty
    // name finds it.
    const ValueMap first = things->getObject("");
    EXPECT_EQ(Value::Type::NONE, first.at("name").getType());
    EXPECT_EQ(32.0f, first.at("x").asFloat());
    // TMX counts y downwards from the top, the engine upwards from the bottom, and the object's
    // height is taken off too: 320 - 64 - 16 = 240.
    EXPECT_EQ(240.0f, first.at("y").asFloat());
    EXPECT_EQ(8.0f, first.at("width").asFloat());
    EXPECT_EQ(16.0f, first.at("height").asFloat());
    EXPECT_EQ(0.0, first.at("rotation").asDouble());

    const ValueMap door = things->getObject("door");
    EXPECT_EQ("exit", door.at("type").asString());
    EXPECT_EQ("7", door.at("gid").asString());
    EXPECT_EQ("b", door.at("to").asString());
    EXPECT_EQ("99", door.at("x").asString()) << "a property replaces the computed key";
    // Without a height nothing more is taken off: 320 - 20 = 300.
    EXPECT_EQ(300.0f, door.at("y").asFloat());
    EXPECT_EQ(45.5, door.at("rotation").asDouble());
    EXPECT_TRUE(things->getObject("window").empty());

    TMXObjectGroup* shapes = info->getObjectGroups().at(1);
    // The group's x and y count in tiles: 0.5 × 32 = 16 and 0.25 × 32 = 8.
    EXPECT_EQ(Vec2(16, 8), shapes->getPositionOffset());
    const ValueMap poly = shapes->getObject("poly");
    ASSERT_EQ(3u, poly.at("points").asValueVector().size());
    const ValueVector& points = poly.at("points").asValueVector();
    // The group's offset (16, 8) is part of the points: "32,32" becomes 32 + 16 = 48 and 32 + 8 =
    // 40. Their y keeps growing downwards and is not turned over like that of the object.
    const int expected[3][2] = {{16, 8}, {48, 8}, {48, 40}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(expected[i][0], points[i].asValueMap().at("x").asInt());
        EXPECT_EQ(expected[i][1], points[i].asValueMap().at("y").asInt());
    }
    // Two spaces give an empty point; "3" and ",4" are separate pieces, each missing one part.
    const ValueVector& line = poly.at("polylinePoints").asValueVector();
    // Splitting "1,2  3 ,4" at single spaces gives "1,2", "", "3" and ",4". No piece is dropped,
    // so the positions of the others in the list do not shift.
    ASSERT_EQ(4u, line.size());
    // The polyline takes the group's offset as well: 1 + 16 = 17 here, 3 + 16 = 19 and 4 + 8 = 12
    // below.
    EXPECT_EQ(17, line[0].asValueMap().at("x").asInt());
    EXPECT_TRUE(line[1].asValueMap().empty());
    EXPECT_EQ(19, line[2].asValueMap().at("x").asInt());
    // A missing part leaves its key out instead of storing 0, so code that reads a point has to
    // look for the key first.
    EXPECT_EQ(0u, line[2].asValueMap().count("y"));
    EXPECT_EQ(12, line[3].asValueMap().at("y").asInt());
    EXPECT_EQ(0u, line[3].asValueMap().count("x"));
}

TEST(TMXMapInfo, AFailedBase64DecodeLeavesTheTextAndNoGids)
{
    // The text has six characters, and Base64 comes in groups of four, so the second group "R=" is
    // incomplete and the decode fails. The map itself is still returned.
    TMXMapInfo* info = fromText(mapDocument(
        1, 1, 8, "<layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"base64\">QUJDR=</data></layer>"));
    ASSERT_NE(nullptr, info);
    EXPECT_EQ(nullptr, info->getLayers().at(0)->m_tiles);
    EXPECT_EQ("QUJDR=", info->getCurrentString());
}

TEST_F(TmxFiles, ExternalTilesetsTakeTheReferencingFirstGidAndTheMapsFolder)
{
    // The file has a first GID of its own, 3, which must lose to the 41 of the element that refers
    // to it.
    write("maps/sets/terrain.tsx",
          "<?xml version=\"1.0\"?><tileset name=\"terrain\" firstgid=\"3\" tilewidth=\"8\" tileheight=\"8\">"
          "<image source=\"terrain.png\"/><tile id=\"0\"><properties><property name=\"k\" value=\"v\"/></properties>"
          "</tile></tileset>");
    // The inline tileset comes after the external one to show that neither the 41 nor the other
    // file's path is carried over to it.
    write("maps/level.tmx", mapDocument(2, 2, 8,
                                        "<tileset firstgid=\"41\" source=\"sets/terrain.tsx\"/>" +
                                            test::tilesetElement("items.png", 60, 8, 32, 32, "items")));
    TMXMapInfo* info = TMXMapInfo::create("maps/level.tmx");
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("maps/level.tmx", info->getTMXFileName());
    // The source as the map wrote it, without the map's folder in front.
    EXPECT_EQ("sets/terrain.tsx", info->getExternalTilesetFileName());
    ASSERT_EQ(2u, info->getTilesets().size());
    EXPECT_EQ("terrain", info->getTilesets().at(0)->m_name);
    EXPECT_EQ(41, info->getTilesets().at(0)->m_firstGid);
    // The image of a tileset file elsewhere is still taken from the map's folder.
    EXPECT_EQ("maps/terrain.png", info->getTilesets().at(0)->m_sourceImage);
    // The tile in the external file is stored under the map's number: 41 + 0.
    EXPECT_EQ("v", info->getTileProperties().at(41).asValueMap().at("k").asString());
    EXPECT_EQ(60, info->getTilesets().at(1)->m_firstGid);
    EXPECT_EQ("maps/items.png", info->getTilesets().at(1)->m_sourceImage);

    // A map named without a folder finds its tileset beside it, not at the file system's root.
    write("flat.tmx", mapDocument(1, 1, 8, "<tileset firstgid=\"1\" source=\"flat.tsx\"/>"));
    write("flat.tsx", "<tileset name=\"flat\" tilewidth=\"8\" tileheight=\"8\"/>");
    TMXMapInfo* flat = TMXMapInfo::create("flat.tmx");
    ASSERT_NE(nullptr, flat);
    ASSERT_EQ(1u, flat->getTilesets().size());
    EXPECT_EQ("flat", flat->getTilesets().at(0)->m_name);

    EXPECT_EQ(nullptr, TMXMapInfo::create("missing.tmx"));
    // A file that exists but has no content is refused like a missing one.
    write("empty.tmx", "");
    EXPECT_EQ(nullptr, TMXMapInfo::create("empty.tmx"));
}

// ---- Outside input

TEST(TMXMapInfo, ShortAndLongDataArePaddedOrCutToTheLayer)
{
    // The layers have 2 × 2 = 4 cells, so three GIDs are one too few and six are two too many.
    const std::vector<uint32_t> three = {7, 8, 9};
    const std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6};
    for (Encoding encoding : {Encoding::Xml, Encoding::Csv, Encoding::Base64, Encoding::Base64Zlib}) {
        SCOPED_TRACE(test::encodingName(encoding));
        test::LogCapture log;
        TMXMapInfo* shortInfo = fromText(mapDocument(2, 2, 8, layerElement("s", 2, 2, three, encoding)));
        EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 0}), gidsOf(shortInfo->getLayers().at(0)));
        TMXMapInfo* longInfo = fromText(mapDocument(2, 2, 8, layerElement("l", 2, 2, six, encoding)));
        // Compressed data longer than the layer is no tile data: inflation stops at the layer's bytes.
        const bool compressed = encoding == Encoding::Base64Zlib;
        const std::vector<uint32_t> expected = compressed ? std::vector<uint32_t>() : std::vector<uint32_t>{1, 2, 3, 4};
        EXPECT_EQ(expected, gidsOf(longInfo->getLayers().at(0)));
        // Wrong lengths are logged with the cell count for encoded data. The check leaves out
        // plain "tile" elements, for which this message is not expected.
        if (encoding != Encoding::Xml) {
            EXPECT_NE(std::string::npos, log.text().find("for 4 cells")) << log.text();
        }
    }
    // Base64 cut inside a GID: the whole GIDs count.
    const std::string partial = test::base64Text(test::gidBytes({5, 6}).substr(0, 6));
    TMXMapInfo* info = fromText(mapDocument(2, 1, 8,
                                            "<layer name=\"p\" width=\"2\" height=\"1\"><data encoding=\"base64\">" +
                                                partial + "</data></layer>"));
    // The cut leaves 6 of 8 bytes: one whole GID of 4 bytes and half of the next. The half is
    // dropped and its cell filled with 0.
    EXPECT_EQ((std::vector<uint32_t>{5, 0}), gidsOf(info->getLayers().at(0)));
}

TEST(TMXMapInfo, ElementsWithoutTheirParentAreSkipped)
{
    // The first three lines come before there is any tileset, layer, group or object to attach to.
    // Then follow a polygon in a group without objects, "tile" elements beside encoded data, and a
    // third tile in a layer of two cells. The properties of "g" and the valid GIDs must survive
    // among them.
    const std::string orphans =
        "<tile id=\"3\"><properties><property name=\"a\" value=\"b\"/></properties></tile>"
        "<image source=\"x.png\"/><tileoffset x=\"1\" y=\"1\"/>"
        "<data encoding=\"csv\">1,2</data><data><tile gid=\"4\"/></data>"
        "<object x=\"1\" y=\"1\"/><polygon points=\"1,1\"/><polyline points=\"2,2\"/>"
        "<objectgroup name=\"g\"><polygon points=\"1,1\"/><properties><property name=\"p\" value=\"q\"/>"
        "</properties></objectgroup>"
        "<layer name=\"l\" width=\"2\" height=\"1\"><tile gid=\"5\"/><data encoding=\"csv\">1,1</data>"
        "<tile gid=\"6\"/></layer>"
        "<layer name=\"x\" width=\"2\" height=\"1\"><data><tile gid=\"1\"/><tile gid=\"2\"/><tile gid=\"3\"/>"
        "</data></layer>";
    // The capture has to exist before the text is parsed, since the messages are written during
    // the parse.
    test::LogCapture log;
    TMXMapInfo* info = fromText(mapDocument(2, 1, 8, orphans));
    ASSERT_NE(nullptr, info);
    EXPECT_TRUE(info->getTilesets().empty());
    // The properties inside the skipped tile must not end up under another key.
    EXPECT_TRUE(info->getTileProperties().empty());
    EXPECT_EQ("q", info->getObjectGroups().at(0)->getProperty("p").asString());
    // Neither the object before the group nor the polygon inside it may create an object here.
    EXPECT_TRUE(info->getObjectGroups().at(0)->getObjects().empty());
    // The GIDs 5 and 6 stand next to the CSV data and must not overwrite a cell.
    EXPECT_EQ((std::vector<uint32_t>{1, 1}), gidsOf(info->getLayers().at(0)));
    // Two cells take the first two tiles; the third has no cell and must not be written behind the
    // array.
    EXPECT_EQ((std::vector<uint32_t>{1, 2}), gidsOf(info->getLayers().at(1)));
    for (const char* what : {"\"tile\" before any \"tileset\"", "\"image\" before any \"tileset\"",
                             "\"data\" before any \"layer\"", "\"object\" before any \"objectgroup\"",
                             "before any \"object\"", "outside unencoded \"data\"", "beyond the layer's cells"})
        EXPECT_NE(std::string::npos, log.text().find(what)) << what << "\n" << log.text();
}

TEST(TMXMapInfo, EachLayerIsDecodedByItsOwnData)
{
    // The same GIDs go into all five layers, so a difference in one of them points to its
    // decoding.
    const std::vector<uint32_t> gids = {3, 1, 4, 1};
    // The order matters: a compressed layer comes first and uncompressed ones follow. If the zlib
    // setting stayed on, the CSV text would be taken for compressed data and the layer would lose
    // its GIDs.
    const std::string body = layerElement("zlib", 2, 2, gids, Encoding::Base64Zlib) +
                             layerElement("csv", 2, 2, gids, Encoding::Csv) +
                             layerElement("xml", 2, 2, gids, Encoding::Xml) +
                             layerElement("plain", 2, 2, gids, Encoding::Base64) +
                             layerElement("gzip", 2, 2, gids, Encoding::Base64Gzip);
    TMXMapInfo* info = fromText(mapDocument(2, 2, 8, body));
    ASSERT_EQ(5u, info->getLayers().size());
    for (TMXLayerInfo* layer : info->getLayers())
        EXPECT_EQ(gids, gidsOf(layer)) << layer->m_name;
}

TEST(TMXMapInfo, HugeLayersAndInflationBombsGetNoGids)
{
    test::LogCapture log;
    // 4096 × 4096 cells: over the cap, refused before anything is allocated.
    TMXMapInfo* huge = fromText(mapDocument(
        4096, 4096, 8,
        "<layer name=\"huge\" width=\"4096\" height=\"4096\"><data encoding=\"csv\">1,2,3</data></layer>"
        "<layer name=\"xml\" width=\"100000\" height=\"100000\"><data><tile gid=\"1\"/></data></layer>"));
    // Refusing a layer's data does not refuse the map: both layers are there, with their tiles
    // null.
    ASSERT_NE(nullptr, huge);
    EXPECT_EQ(nullptr, huge->getLayers().at(0)->m_tiles);
    // 100000 × 100000 is 10000000000, which does not fit into the uint32_t count; a product that
    // wrapped around would look like a smaller layer. Plain "tile" elements must pass the same
    // limit as the CSV text above.
    EXPECT_EQ(nullptr, huge->getLayers().at(1)->m_tiles);
    EXPECT_NE(std::string::npos, log.text().find("exceeds")) << log.text();

    // 2 × 2 cells take 16 bytes: a stream inflating to 64 MiB of zeros stops at the limit.
    const std::string bomb = test::base64Text(test::deflated(std::string(64u << 20, '\0'), 15));
    TMXMapInfo* bombed = fromText(mapDocument(
        2, 2, 8,
        "<layer name=\"bomb\" width=\"2\" height=\"2\"><data encoding=\"base64\" compression=\"zlib\">" + bomb +
            "</data></layer>" + layerElement("exact", 2, 2, {1, 2, 3, 4}, Encoding::Base64Gzip)));
    EXPECT_EQ(nullptr, bombed->getLayers().at(0)->m_tiles);
    // This layer inflates to exactly its 16 bytes, so the limit must let the full size through. It
    // also shows that the refused layer before it does not disturb the next.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4}), gidsOf(bombed->getLayers().at(1)));
    EXPECT_NE(std::string::npos, log.text().find("does not inflate within its 16 bytes")) << log.text();

    // Broken compressed data and numbers that are no numbers.
    TMXMapInfo* broken = fromText(mapDocument(
        2, 2, 8,
        "<layer name=\"b\" width=\"nan\" height=\"-3\" opacity=\"1e30\" x=\"inf\"><data encoding=\"base64\" "
        "compression=\"zlib\">AAAAAAAA</data></layer>"
        "<tileset firstgid=\"99999999999\" tilewidth=\"1e40\" tileheight=\"nan\" spacing=\"-7\"/>"
        "<tileset firstgid=\"2147483647\"><tile id=\"2147483647\"/></tileset>",
        "orthogonal", " hexsidelength=\"1e30\""));
    // The last tileset's first GID and tile id are both 2147483647, and their sum does not fit an
    // int. The test asks of it just that the map is still made.
    ASSERT_NE(nullptr, broken);
    // Neither "nan" nor -3 is a usable size; both become 0, which leaves the layer without cells.
    EXPECT_EQ("0 x 0", test::str(broken->getLayers().at(0)->m_layerSize));
    EXPECT_EQ(nullptr, broken->getLayers().at(0)->m_tiles);
    // The infinite x is replaced by 0 before it can get into a position.
    EXPECT_EQ(Vec2(0, 0), broken->getLayers().at(0)->m_offset);
    // 1e40 is larger than a float can hold and gives 0, not infinity.
    EXPECT_EQ(0.0f, broken->getTilesets().at(0)->m_tileSize.width);
}

TEST_F(TmxFiles, SourcePathsStayInTheMapsFolderAndDoNotNest)
{
    // It lies outside "maps" but inside the search path, so it could be found: when it does not
    // show up, the path rule has kept it out and not a missing file.
    write("secret.tsx", "<tileset name=\"secret\" tilewidth=\"8\" tileheight=\"8\"/>");
    // This file names itself as its source and holds a further tileset with a source. Following
    // either would load files from within files, here without end.
    write("maps/self.tsx", "<tileset name=\"self\" source=\"self.tsx\" tilewidth=\"8\" tileheight=\"8\">"
                           "<tileset source=\"other.tsx\"/></tileset>");
    write("maps/other.tsx", "<tileset name=\"other\" source=\"self.tsx\"/>");
    write("maps/sub/inner.tsx", "<tileset name=\"inner\"/>");
    // The first three sources leave the folder: by an absolute path, by a leading "..", and by
    // entering "sub" and going up twice. Number 6 also has ".." in it but ends up inside, so the
    // rule has to work on the resolved path and not on the mere presence of dots.
    write("maps/level.tmx",
          mapDocument(1, 1, 8,
                      "<tileset firstgid=\"1\" source=\"" + m_dir.at("secret.tsx") + "\"/>"
                      "<tileset firstgid=\"2\" source=\"../secret.tsx\"/>"
                      "<tileset firstgid=\"3\" source=\"sub/../../secret.tsx\"/>"
                      "<tileset firstgid=\"4\" source=\"self.tsx\"/>"
                      "<tileset firstgid=\"5\" source=\"other.tsx\"/>"
                      "<tileset firstgid=\"6\" source=\"sub/../sub/./inner.tsx\"/>"
                      "<tileset firstgid=\"7\" name=\"pic\"><image source=\"../../etc/passwd\"/></tileset>"));
    test::LogCapture log;
    TMXMapInfo* info = TMXMapInfo::create("maps/level.tmx");
    ASSERT_NE(nullptr, info);
    // Name and first GID go into one string, so a single comparison shows which tilesets exist, in
    // which order, and whether each kept the number of the element that referred to it.
    std::vector<std::string> names;
    for (TMXTilesetInfo* tileset : info->getTilesets())
        names.push_back(tileset->m_name + "@" + std::to_string(tileset->m_firstGid));
    // A tileset file naming another is read as inline; its nested element starts a tileset of its own.
    EXPECT_EQ((std::vector<std::string>{"self@4", "@0", "other@5", "inner@6", "pic@7"}), names);
    // An image path that leaves the folder gives an empty m_sourceImage, while the original text
    // is kept beside it. Code that loads images must therefore be ready for an empty path.
    EXPECT_EQ("", info->getTilesets().back()->m_sourceImage);
    EXPECT_EQ("../../etc/passwd", info->getTilesets().back()->m_originSourceImage);
    EXPECT_NE(std::string::npos, log.text().find("leaves the map's folder")) << log.text();
    EXPECT_NE(std::string::npos, log.text().find("external tileset named inside an external tileset"));
}

TEST(TMXMapInfo, TextWithoutAMapMakesNoMapInfo)
{
    // The parser drops a document it rejects and still answers true: the missing map element tells.
    for (const std::string& text : {mapDocument(2, 1, 8, layerElement("a", 2, 1, {1, 2})) + "<map><layer",
                                    std::string("\x01\x02garbage"), std::string("<tileset firstgid=\"1\"/>")}) {
        // A new capture for each text, so a message from an earlier round cannot satisfy the
        // check.
        test::LogCapture log;
        EXPECT_EQ(nullptr, fromText(text)) << text;
        EXPECT_NE(std::string::npos, log.text().find("the TMX text holds no map")) << log.text();
    }
    // The first text of the list without its broken end: the same map is accepted, so it was the
    // end that had it refused.
    EXPECT_NE(nullptr, fromText(mapDocument(2, 1, 8, layerElement("a", 2, 1, {1, 2}))));
}

} // namespace
} // namespace gx
