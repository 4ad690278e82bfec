// The TGA tile map atlas: quads column by column, the sheet lookup by red byte, the setTile rules, the raw map
// pixels, and map images that are missing, cut or not 24-bit.
#include "gx/tilemap/tile_map_atlas.h"

#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/tga_reader.h"
#include "gx/renderer/vertex_types.h"
#include "gx/scene/scene.h"
#include "tests/support/base/log_capture.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx {
namespace {

std::string str(const Color3B& c)
{
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
}

class TileMapAtlasTest : public test::TilemapFixture
{
protected:
    // The 2 × 2 map of the red bytes 0, 5, 0, 7 in pixel order, with some green and blue.
    TileMapAtlas* example()
    {
        write("map.tga", test::tgaImage(2, 2, {{0, 1, 2}, {5, 17, 33}, {0, 0, 0}, {7, 8, 9}}));
        return TileMapAtlas::create("tiles.png", "map.tga", 8, 8);
    }

    void render(Node* node)
    {
        if (!node->getParent()) {
            Scene* scene = Scene::create();
            scene->addChild(node);
            m_screen.run(scene);
        }
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        static_cast<Scene*>(node->getParent())->render(renderer, Mat4::IDENTITY, nullptr);
    }

    // The lower-left corner of a quad and its texture coordinates there.
    static std::string corner(const V3F_C4B_T2F_Quad& quad)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "(%g, %g) uv (%g, %g)", static_cast<double>(quad.bl.vertices.x),
                      static_cast<double>(quad.bl.vertices.y), static_cast<double>(quad.bl.texCoords.u),
                      static_cast<double>(quad.bl.texCoords.v));
        return text;
    }
};

TEST_F(TileMapAtlasTest, QuadsGoColumnByColumnAndTilesComeFromTheSheet)
{
    TileMapAtlas* atlas = example();
    ASSERT_NE(nullptr, atlas);
    TextureAtlas* quads = atlas->getTextureAtlas();
    ASSERT_EQ(2, quads->getTotalQuads());
    EXPECT_EQ(2, atlas->getQuadsToDraw());
    EXPECT_EQ("16 x 16", test::str(atlas->getContentSize()));
    // Red 5 with 4 items per row is column 1 of row 1: u from 0.25, v (its lower edge) at 0.5 of the 32-pixel sheet.
    EXPECT_EQ("(8, 0) uv (0.25, 0.5)", corner(quads->getQuads()[0])) << "cell (1, 0)";
    EXPECT_EQ("(8, 8) uv (0.75, 0.5)", corner(quads->getQuads()[1])) << "cell (1, 1), red 7";

    // Drawn: tile 6 (column 1, row 1 of the sheet) at cell (1, 0), tile 8 at cell (1, 1), nothing at column 0.
    render(atlas);
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(6)), test::readPixel(12, 4)));
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(8)), test::readPixel(12, 12)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(4, 4)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(4, 12)));

    // The raw pixels, green and blue included.
    EXPECT_EQ("5,17,33", str(atlas->getTileAt(Vec2(1, 0))));
    EXPECT_EQ("0,1,2", str(atlas->getTileAt(Vec2(0, 0))));
    EXPECT_EQ("7,8,9", str(atlas->getTileAt(Vec2(1.9f, 1.2f))));
    EXPECT_EQ("0,0,0", str(atlas->getTileAt(Vec2(2, 0)))) << "outside the image";
    EXPECT_EQ("0,0,0", str(atlas->getTileAt(Vec2(0, -1))));
    EXPECT_EQ("0,0,0", str(atlas->getTileAt(Vec2(std::nanf(""), 0))));
}

TEST_F(TileMapAtlasTest, SetTileRules)
{
    struct Case
    {
        const char* name;
        Color3B tile;
        Vec2 position;
        // Expected afterwards: the pixels of cells (1, 0) and (1, 1) and the lower-left corners of quads 0 and 1.
        const char* pixel10;
        const char* pixel11;
        const char* quad0;
        const char* quad1;
    };
    const Case cases[] = {
        {"a drawn cell takes another tile", {2, 3, 4}, {1, 0}, "2,3,4", "7,8,9", "(8, 0) uv (0.5, 0.25)",
         "(8, 8) uv (0.75, 0.5)"},
        // The cell's own quad, not quad 0.
        {"a position with a fraction is its cell", {2, 3, 4}, {1.5f, 1.75f}, "5,17,33", "2,3,4",
         "(8, 0) uv (0.25, 0.5)", "(8, 8) uv (0.5, 0.25)"},
        {"an empty cell stays empty", {2, 3, 4}, {0, 1}, "5,17,33", "7,8,9", "(8, 0) uv (0.25, 0.5)",
         "(8, 8) uv (0.75, 0.5)"},
        {"red 0 shows the sheet's first tile", {0, 3, 4}, {1, 1}, "5,17,33", "0,3,4", "(8, 0) uv (0.25, 0.5)",
         "(8, 8) uv (0, 0.25)"},
        {"outside the image", {2, 3, 4}, {2, 1}, "5,17,33", "7,8,9", "(8, 0) uv (0.25, 0.5)",
         "(8, 8) uv (0.75, 0.5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TileMapAtlas* atlas = example();
        ASSERT_NE(nullptr, atlas);
        atlas->setTile(c.tile, c.position);
        EXPECT_EQ(c.pixel10, str(atlas->getTileAt(Vec2(1, 0))));
        EXPECT_EQ(c.pixel11, str(atlas->getTileAt(Vec2(1, 1))));
        EXPECT_EQ(c.quad0, corner(atlas->getTextureAtlas()->getQuads()[0]));
        EXPECT_EQ(c.quad1, corner(atlas->getTextureAtlas()->getQuads()[1]));
        EXPECT_EQ(2, atlas->getTextureAtlas()->getTotalQuads());
    }

    // A cell set to red 0 takes no tile afterwards.
    TileMapAtlas* atlas = example();
    atlas->setTile({0, 0, 0}, Vec2(1, 0));
    atlas->setTile({3, 3, 3}, Vec2(1, 0));
    EXPECT_EQ("0,0,0", str(atlas->getTileAt(Vec2(1, 0))));

    // Colours come from the node when the quads are written.
    atlas->setColor(Color3B(255, 0, 0));
    atlas->setTile({4, 0, 0}, Vec2(1, 1));
    EXPECT_EQ(255, atlas->getTextureAtlas()->getQuads()[1].tl.colors.r);
    EXPECT_EQ(0, atlas->getTextureAtlas()->getQuads()[1].tl.colors.g);

    // After releaseMap the cell operations do nothing.
    atlas->releaseMap();
    EXPECT_EQ(nullptr, atlas->getTGAInfo());
    EXPECT_EQ("0,0,0", str(atlas->getTileAt(Vec2(1, 1))));
    atlas->setTile({1, 1, 1}, Vec2(1, 1));
    atlas->updateAtlasValues();
}

TEST_F(TileMapAtlasTest, MapsThatAreNotReadable24BitImagesAreRefused)
{
    const std::vector<Color3B> pixels = {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 0, 0}};
    const std::string good = test::tgaImage(2, 2, pixels);
    struct Case
    {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"8-bit grey", test::tgaImage(2, 2, pixels, 8)},
        {"16-bit", test::tgaImage(2, 2, pixels, 16)},
        {"cut in the pixels", good.substr(0, good.size() - 4)},
        {"cut in the header", good.substr(0, 10)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("bad.tga", c.bytes);
        test::LogCapture log;
        EXPECT_EQ(nullptr, TileMapAtlas::create("tiles.png", "bad.tga", 8, 8));
        EXPECT_NE(std::string::npos, log.text().find("bad.tga")) << log.text();
    }
    EXPECT_EQ(nullptr, TileMapAtlas::create("tiles.png", "missing.tga", 8, 8));
    write("good.tga", good);
    EXPECT_EQ(nullptr, TileMapAtlas::create("missing.png", "good.tga", 8, 8)) << "no tile sheet";
    // A tile sheet narrower than one item: the map loads, but no quad has a tile to show.
    TileMapAtlas* wide = TileMapAtlas::create("tiles.png", "good.tga", 64, 8);
    ASSERT_NE(nullptr, wide);
    EXPECT_EQ(0, wide->getTextureAtlas()->getTotalQuads());
    render(wide);

    // A bare atlas (as scripts make it before init) answers and draws nothing; a second init replaces the map.
    auto* bare = new TileMapAtlas();
    bare->autorelease();
    EXPECT_EQ("0,0,0", str(bare->getTileAt(Vec2(0, 0))));
    bare->setTile({1, 1, 1}, Vec2(0, 0));
    bare->updateAtlasValues();
    bare->releaseMap();
    ASSERT_TRUE(bare->initWithTileFile("tiles.png", "good.tga", 8, 8));
    EXPECT_EQ(3, bare->getTextureAtlas()->getTotalQuads());
    write("map.tga", test::tgaImage(1, 1, {{9, 0, 0}}));
    ASSERT_TRUE(bare->initWithTileFile("tiles.png", "map.tga", 8, 8));
    EXPECT_EQ(1, bare->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ("9,0,0", str(bare->getTileAt(Vec2(0, 0))));
}

} // namespace
} // namespace gx
