// The fast map and layer: the same pixels as the classic map, positions per orientation, one command per vertex z,
// indices rebuilt for the cells in view when the view changes, and cells turned into sprites and back.
#include "gx/tilemap/fast_tmx_tiled_map.h"

#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/scene/camera.h"
#include "gx/scene/scene.h"
#include "gx/scene/sprite.h"
#include "gx/tilemap/fast_tmx_layer.h"
#include "gx/tilemap/tmx_layer.h"
#include "gx/tilemap/tmx_layer_info.h"
#include "gx/tilemap/tmx_tiled_map.h"
#include "tests/support/base/log_capture.h"
#include "tests/support/gl_call_recorder.h"
#include "tests/tilemap/tmx_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gx {
namespace {

using FastMap = experimental::TMXTiledMap;
using FastLayer = experimental::TMXLayer;
using test::Encoding;
using test::layerElement;
using test::mapDocument;

const std::string kTiles = test::tilesetElement("tiles.png", 1, 8, 32, 32);
constexpr uint32_t H = kTMXTileHorizontalFlag;
constexpr uint32_t V = kTMXTileVerticalFlag;
constexpr uint32_t D = kTMXTileDiagonalFlag;

class FastTMXTest : public test::TilemapFixture
{
protected:
    // Draws a scene holding only the node once, as the director would, and reads the whole 64 × 64 screen.
    std::vector<unsigned char> render(Node* node)
    {
        if (!node->getParent()) {
            Scene* scene = Scene::create();
            scene->addChild(node);
            m_screen.run(scene);
        }
        Renderer* renderer = m_screen.renderer();
        renderer->clear();
        renderer->clearDrawStats();
        static_cast<Scene*>(node->getParent())->render(renderer, Mat4::IDENTITY, nullptr);
        std::vector<unsigned char> pixels(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    // The first pixel where two screens differ, or "same".
    static std::string firstDifference(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
    {
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i] != b[i]) {
                const size_t pixel = i / 4;
                return "pixel (" + std::to_string(pixel % 64) + ", " + std::to_string(pixel / 64) + ") channel " +
                       std::to_string(i % 4) + ": " + std::to_string(a[i]) + " vs " + std::to_string(b[i]);
            }
        }
        return "same";
    }

    FastMap* fastFrom(const std::string& xml) { return FastMap::createWithXML(xml, m_dir.path()); }

    static size_t drawCalls(const test::GLCallRecorder& recorder) { return recorder.count("glDrawElements"); }
};

TEST_F(FastTMXTest, DrawsTheSamePixelsAsTheClassicMap)
{
    // An 8 × 8 map of 8-pixel tiles fills the screen: every tile, empty cells, every flip combination, two layers.
    std::vector<uint32_t> ground;
    const uint32_t flips[] = {0, H, V, D, H | V, H | D, V | D, H | V | D};
    for (uint32_t i = 0; i < 64; ++i)
        ground.push_back(i % 9 == 4 ? 0 : (1 + i % 16) | flips[(i / 3) % 8]);
    std::vector<uint32_t> top(64, 0);
    top[9] = 7;
    top[54] = 12 | H;
    write("tiles.png", test::tilesetPng(8, true));
    struct Case
    {
        const char* name;
        std::string xml;
        Vec2 position;
        bool perspective = false;
    };
    const Case cases[] = {
        {"orthogonal", mapDocument(8, 8, 8, kTiles + layerElement("a", 8, 8, ground) + layerElement("b", 8, 8, top)),
         Vec2::ZERO},
        {"orthogonal, moved part off the screen", mapDocument(8, 8, 8, kTiles + layerElement("a", 8, 8, ground)),
         Vec2(-13, 21)},
        {"layer offset", mapDocument(8, 8, 8, kTiles + layerElement("a", 8, 8, ground, Encoding::Csv, " x=\"1\" y=\"2\"")),
         Vec2::ZERO},
        {"isometric", mapDocument(8, 8, 8, kTiles + layerElement("a", 8, 8, ground), "isometric"), Vec2(-20, 4)},
        // The perspective camera of the 3D projection looks at the middle of the screen.
        {"3D projection", mapDocument(8, 8, 8, kTiles + layerElement("a", 8, 8, ground)), Vec2(-13, 21), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_screen.director()->setProjection(c.perspective ? Director::Projection::k3D : Director::Projection::k2D);
        TMXTiledMap* classic = TMXTiledMap::createWithXML(c.xml, m_dir.path());
        FastMap* fast = fastFrom(c.xml);
        ASSERT_NE(nullptr, classic);
        ASSERT_NE(nullptr, fast);
        EXPECT_EQ(test::str(classic->getContentSize()), test::str(fast->getContentSize()));
        classic->setPosition(c.position);
        fast->setPosition(c.position);
        // Running the first scene empties the autorelease pool.
        fast->retain();
        const std::vector<unsigned char> expected = render(classic);
        const std::vector<unsigned char> seen = render(fast);
        fast->release();
        EXPECT_EQ("same", firstDifference(expected, seen));
        // Not a blank screen on both sides.
        EXPECT_NE(std::vector<unsigned char>(expected.size(), 0), expected);
    }
}

TEST_F(FastTMXTest, PositionsFollowTheOrientation)
{
    struct Case
    {
        const char* name;
        const char* orientation;
        int tileWidth, tileHeight;
        Vec2 cell;
        Vec2 expected;
    };
    const Case cases[] = {
        {"orthogonal (0, 0)", "orthogonal", 32, 32, {0, 0}, {0, 288}},
        {"orthogonal (2, 3)", "orthogonal", 32, 32, {2, 3}, {64, 192}},
        {"isometric (0, 0)", "isometric", 64, 32, {0, 0}, {288, 288}},
        {"isometric (3, 1)", "isometric", 64, 32, {3, 1}, {352, 224}},
        // The fixed √0.75 matrix, whatever the stagger settings.
        {"hexagonal (2, 1)", "hexagonal", 32, 32, {2, 1}, {32 * 0.8660254f * 2, 288 - 16 * 2 - 32}},
        {"staggered: identity", "staggered", 64, 32, {2, 1}, {2, 1}},
    };
    write("big.png", test::rgbaPng(64, 32, [](int, int) { return Color4B(255, 255, 255, 255); }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tileset = "<tileset firstgid=\"1\" tilewidth=\"" + std::to_string(c.tileWidth) +
                                    "\" tileheight=\"" + std::to_string(c.tileHeight) +
                                    "\"><image source=\"big.png\"/></tileset>";
        FastMap* map = fastFrom(std::string("<map orientation=\"") + c.orientation +
                                "\" width=\"10\" height=\"10\" tilewidth=\"" + std::to_string(c.tileWidth) +
                                "\" tileheight=\"" + std::to_string(c.tileHeight) +
                                "\" staggeraxis=\"x\" hexsidelength=\"7\">" + tileset +
                                layerElement("l", 10, 10, std::vector<uint32_t>(100, 1)) + "</map>");
        ASSERT_NE(nullptr, map);
        FastLayer* layer = map->getLayer("l");
        ASSERT_NE(nullptr, layer);
        EXPECT_NEAR(c.expected.x, layer->getPositionAt(c.cell).x, 1e-3);
        EXPECT_NEAR(c.expected.y, layer->getPositionAt(c.cell).y, 1e-3);
        Sprite* tile = layer->getTileAt(c.cell);
        ASSERT_NE(nullptr, tile);
        EXPECT_EQ(layer->getPositionAt(c.cell), tile->getPosition());
    }
}

TEST_F(FastTMXTest, OneCommandPerVertexZ)
{
    const std::vector<uint32_t> gids(64, 3);
    const std::string fixed = layerElement("fixed", 8, 8, gids, Encoding::Csv, "",
                                           "<properties><property name=\"gx_vertexz\" value=\"5\"/></properties>");
    FastMap* map = fastFrom(mapDocument(8, 8, 8, kTiles + fixed));
    ASSERT_NE(nullptr, map);
    FastLayer* layer = map->getLayer("fixed");
    // A sprite added after the map covers its lower left; global z 5 puts the layer over it.
    render(map);
    Sprite* cover = Sprite::createWithTexture(nullptr);
    cover->setAnchorPoint(Vec2::ZERO);
    cover->setScale(16.0f);
    map->getParent()->addChild(cover);
    test::GLCallRecorder recorder;
    render(map);
    EXPECT_EQ(1, layer->getCommandCount());
    EXPECT_EQ(2u, drawCalls(recorder)) << "the layer and the sprite";
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(3)), test::readPixel(4, 4)));
    EXPECT_EQ(5.0f, layer->getTileAt(Vec2(0, 0))->getPositionZ());

    // Automatic vertex z: one command per row in view, each row at its own z.
    const std::string automatic = layerElement("auto", 8, 8, gids, Encoding::Csv, "",
                                               "<properties><property name=\"gx_vertexz\" value=\"automatic\"/>"
                                               "<property name=\"gx_alpha_func\" value=\"0.5\"/></properties>");
    FastMap* rows = fastFrom(mapDocument(8, 8, 8, kTiles + automatic));
    ASSERT_NE(nullptr, rows);
    render(rows);
    EXPECT_EQ(8, rows->getLayer("auto")->getCommandCount());
    EXPECT_EQ(-3.0f, rows->getLayer("auto")->getTileAt(Vec2(2, 5))->getPositionZ());
    // Moved so that only the lowest three rows are in view: rows out of view draw nothing.
    rows->setPosition(Vec2(0, -40));
    render(rows);
    EXPECT_EQ(3, rows->getLayer("auto")->getCommandCount());
    EXPECT_EQ(3 * 8 * 6, rows->getLayer("auto")->getVisibleIndexCount());
}

TEST_F(FastTMXTest, IndicesFollowTheViewNotTheLayer)
{
    // 64 × 64 cells of 8 pixels, 8 × 8 of them on the screen.
    const std::vector<uint32_t> gids(64 * 64, 2);
    FastMap* map = fastFrom(mapDocument(64, 64, 8, kTiles + layerElement("l", 64, 64, gids, Encoding::Base64Zlib)));
    ASSERT_NE(nullptr, map);
    FastLayer* layer = map->getLayer("l");
    render(map);
    const int inView = layer->getVisibleIndexCount();
    EXPECT_GE(inView, 8 * 8 * 6);
    EXPECT_LE(inView, 10 * 10 * 6);

    // Nothing changed: no index upload.
    {
        test::GLCallRecorder recorder;
        render(map);
        EXPECT_EQ(0u, recorder.count("glBufferSubData"));
        EXPECT_EQ(1u, drawCalls(recorder));
    }
    // The camera moves by less than a cell: its view-projection changed, so the indices are rebuilt.
    Camera* camera = Camera::getDefaultCamera();
    ASSERT_NE(nullptr, camera);
    const Vec2 eye = camera->getPosition();
    {
        test::GLCallRecorder recorder;
        camera->setPosition(eye + Vec2(3, 0));
        render(map);
        EXPECT_GE(recorder.count("glBufferSubData"), 1u);
        EXPECT_EQ(inView + 8 * 6, layer->getVisibleIndexCount()) << "one more column is partly in view";
    }
    camera->setPosition(eye);
    render(map);
    EXPECT_EQ(inView, layer->getVisibleIndexCount());

    // The same view over a map four times larger takes the same number of indices.
    const std::vector<uint32_t> more(128 * 128, 2);
    FastMap* big = fastFrom(mapDocument(128, 128, 8, kTiles + layerElement("l", 128, 128, more, Encoding::Base64Zlib)));
    ASSERT_NE(nullptr, big);
    big->setPosition(Vec2(0, -64 * 8));
    render(big);
    EXPECT_EQ(inView, big->getLayer("l")->getVisibleIndexCount());
}

TEST_F(FastTMXTest, LayersBeyondShortIndicesUseWideOnes)
{
    // 130 × 130 drawn cells pass the 16384 quads 16-bit indices reach; the last cell has a tile of its own.
    std::vector<uint32_t> gids(130 * 130, 2);
    gids.back() = 5;
    FastMap* map = fastFrom(mapDocument(130, 130, 8, kTiles + layerElement("l", 130, 130, gids, Encoding::Base64Zlib)));
    ASSERT_NE(nullptr, map);
    // Cell (129, 129) is the lowest right one: bring it to the screen's lower left.
    map->setPosition(Vec2(-129 * 8, 0));
    test::GLCallRecorder recorder;
    render(map);
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(5)), test::readPixel(4, 4)));
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(2)), test::readPixel(4, 12)));
    const std::vector<std::string> draws = recorder.callsTo({"glDrawElements"});
    // Only the last column is in view: 8 cells.
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ("glDrawElements(4, 48, " + std::to_string(GL_UNSIGNED_INT) + ", 0)", draws.back());
}

TEST_F(FastTMXTest, CellsBecomeSpritesAndBack)
{
    std::vector<uint32_t> gids = {1, 0, 3, 4 | H, 0, 6, 0, 8, 9, 10, 0, 12, 13, 0, 15, 16};
    FastMap* map = fastFrom(mapDocument(4, 4, 8, kTiles + layerElement("l", 4, 4, gids)));
    ASSERT_NE(nullptr, map);
    FastLayer* layer = map->getLayer("l");
    render(map);
    EXPECT_EQ(11 * 6, layer->getVisibleIndexCount());

    // getTileAt takes the cell out of the quads and keeps its GID; the same sprite comes back.
    Sprite* tile = layer->getTileAt(Vec2(3, 0));
    ASSERT_NE(nullptr, tile);
    EXPECT_EQ(tile, layer->getTileAt(Vec2(3.6f, 0.2f)));
    EXPECT_EQ(3, tile->getTag());
    EXPECT_EQ(3, tile->getLocalZOrder());
    uint32_t flags = 1;
    EXPECT_EQ(4u, layer->getTileGIDAt(Vec2(3, 0), &flags));
    EXPECT_EQ(0u, flags) << "the sprite keeps the GID without its flip bits";
    render(map);
    EXPECT_EQ(10 * 6, layer->getVisibleIndexCount());
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(4)), test::readPixel(3 * 8 + 4, 3 * 8 + 4)));

    // setTileGID on a sprite cell changes the sprite's rectangle, not the quads.
    test::GLCallRecorder recorder;
    layer->setTileGID(7, Vec2(3, 0));
    EXPECT_EQ(7u, layer->getTileGIDAt(Vec2(3, 0)));
    render(map);
    EXPECT_EQ(0u, recorder.count("glBufferSubData"));
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(7)), test::readPixel(3 * 8 + 4, 3 * 8 + 4)));

    // On a plain cell it changes the quads; GID 0 and removeTileAt empty cells, sprite or not.
    layer->setTileGID(2, Vec2(1, 0));
    layer->setTileGID(0, Vec2(0, 0));
    layer->removeTileAt(Vec2(3, 0));
    EXPECT_EQ(nullptr, tile->getParent());
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(3, 0)));
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(0, 0)));
    render(map);
    EXPECT_EQ(10 * 6, layer->getVisibleIndexCount());
    EXPECT_TRUE(test::near(test::pixelOf(test::tileColour(2)), test::readPixel(1 * 8 + 4, 3 * 8 + 4)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(4, 3 * 8 + 4)));
    EXPECT_TRUE(test::near({0, 0, 0, 255}, test::readPixel(3 * 8 + 4, 3 * 8 + 4)));

    // Removing a tile sprite as a child forgets its cell.
    Sprite* child = layer->getTileAt(Vec2(1, 2));
    ASSERT_NE(nullptr, child);
    layer->removeChild(child, true);
    EXPECT_EQ(0u, layer->getTileGIDAt(Vec2(1, 2)));
    EXPECT_EQ(nullptr, layer->getTileAt(Vec2(1, 2)));

    // Coordinates outside the layer do nothing.
    for (const Vec2& outside : {Vec2(-1, 0), Vec2(4, 0), Vec2(0, 4), Vec2(0, -0.5f), Vec2(std::nanf(""), 1)}) {
        EXPECT_EQ(nullptr, layer->getTileAt(outside));
        EXPECT_EQ(0u, layer->getTileGIDAt(outside));
        layer->setTileGID(5, outside);
        layer->removeTileAt(outside);
    }
    EXPECT_EQ("<FastTMXLayer | tag = 0, size = 8,8>", layer->getDescription());
    EXPECT_EQ("<FastTMXTiledMap | Tag = -1, Layers = 1", map->getDescription());
}

TEST_F(FastTMXTest, BadMapsGiveNoLayerOrNoMap)
{
    test::LogCapture log;
    const std::vector<uint32_t> one = {1, 2, 3, 4};
    const std::string body = kTiles + layerElement("A", 2, 2, one) + layerElement("empty", 2, 2, {0, 0, 0, 0}) +
                             "<tileset firstgid=\"100\" tilewidth=\"8\" tileheight=\"8\"><image source=\"missing.png\"/>"
                             "</tileset>" +
                             layerElement("gone", 2, 2, {100, 0, 0, 0}) + layerElement("C", 2, 2, one);
    FastMap* map = fastFrom(mapDocument(2, 2, 8, body));
    ASSERT_NE(nullptr, map);
    ASSERT_EQ(2u, map->getChildrenCount());
    EXPECT_EQ(3, map->getLayer("C")->getTag()) << "layers keep their index among the visible ones";
    EXPECT_EQ(nullptr, map->getLayer("gone"));
    EXPECT_NE(std::string::npos, log.text().find("missing.png")) << log.text();
    EXPECT_EQ(nullptr, FastMap::create("nothing.tmx"));
    EXPECT_EQ(nullptr, FastMap::createWithXML("", ""));
    EXPECT_EQ(nullptr, FastLayer::create(nullptr, nullptr, nullptr));

    // A bare layer draws and answers nothing.
    auto* bare = new FastLayer();
    bare->autorelease();
    EXPECT_EQ(nullptr, bare->getTileAt(Vec2(0, 0)));
    bare->setTileGID(3, Vec2(0, 0));
    bare->removeTileAt(Vec2(0, 0));
    bare->setupTiles();
    render(bare);

    // Mutated and cut maps are read, edited and drawn without harm.
    const std::vector<uint32_t> gids = {1, 2, 3, 0x80000004u, 5, 6, 7, 0x20000008u, 9};
    const std::string xml = mapDocument(
        3, 3, 8,
        kTiles + layerElement("a", 3, 3, gids, Encoding::Xml) +
            layerElement("b", 3, 3, gids, Encoding::Base64Zlib, " x=\"1\" opacity=\"0.5\"",
                         "<properties><property name=\"gx_vertexz\" value=\"automatic\"/></properties>"),
        "isometric");
    const char replacements[] = {'0', '9', '-', '=', 'A', '/', ' ', ',', 'x', '.'};
    uint32_t seed = 4321;
    for (size_t i = 0; i < 200; ++i) {
        seed = seed * 1664525u + 1013904223u;
        std::string mutated = xml;
        mutated[seed % mutated.size()] = replacements[(seed >> 16) % sizeof(replacements)];
        if (i % 4 == 0)
            mutated.resize((seed >> 8) % mutated.size());
        FastMap* fast = fastFrom(mutated);
        if (!fast)
            continue;
        for (Node* child : fast->getChildren()) {
            auto* layer = static_cast<FastLayer*>(child);
            for (float y = -1; y <= 3; ++y) {
                for (float x = -1; x <= 3; ++x) {
                    layer->getTileAt(Vec2(x, y));
                    layer->setTileGID(static_cast<uint32_t>(x + y * 7 + 1), Vec2(y, x), H);
                    layer->removeTileAt(Vec2(x + 1, y));
                }
            }
        }
        if (i % 20 == 0)
            render(fast);
    }
}

} // namespace
} // namespace gx
