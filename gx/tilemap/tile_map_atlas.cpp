/*
 * Turns a 24-bit TGA image into textured quads, one for each pixel whose red byte is not 0.
 * Loading counts those pixels, has the base build an atlas of that size, then writes the quads and
 * files each quad index under its cell's "x,y" key. A later edit changes the pixel in the image,
 * finds the quad by the same key and rewrites only that one. The image stays in memory as the
 * state of the map until it is released. Cells that were empty at load have no quad and cannot be
 * filled later.
 */
#include "gx/tilemap/tile_map_atlas.h"

#include "gx/files/file_utils.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/tga_reader.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/director/director.h"

#include <cmath>
#include <new>

namespace gx {
namespace {

// The comma keeps the numbers apart: without it cells (1, 23) and (12, 3) would share a key.
std::string cellKey(int64_t x, int64_t y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

} // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tile, const std::string& mapFile, int tileWidth,
                                   int tileHeight)
{
    return detail::finishCreate(new (std::nothrow) TileMapAtlas(), &TileMapAtlas::initWithTileFile, tile, mapFile,
                                tileWidth, tileHeight);
}

TileMapAtlas::TileMapAtlas() = default;

TileMapAtlas::~TileMapAtlas()
{
    releaseMap();
}

bool TileMapAtlas::initWithTileFile(const std::string& tile, const std::string& mapFile, int tileWidth,
                                    int tileHeight)
{
    // A repeated init starts from nothing, so keys and counts of the former map cannot mix with
    // the new one.
    releaseMap();
    m_posToAtlasIndex.clear();
    m_itemsToRender = 0;
    const std::string path = FileUtils::getInstance()->fullPathForFilename(mapFile);
    tImageTGA* image = path.empty() ? nullptr : tgaLoad(path.c_str());
    // Cells are read as 3-byte pixels: any other depth would read past the image or mean something else.
    if (!image || image->status != TGA_OK || !image->imageData || image->pixelDepth != 24 || image->width <= 0 ||
        image->height <= 0) {
        log("TileMapAtlas: map \"%s\" is not a readable 24-bit TGA image (depth %d)", mapFile.c_str(),
            image ? image->pixelDepth : 0);
        // The image is not a member yet, so it is freed here; once m_TGAInfo holds it, releaseMap
        // does that.
        tgaDestroy(image);
        return false;
    }
    m_TGAInfo = image;
    const int64_t pixels = static_cast<int64_t>(image->width) * image->height;
    for (int64_t i = 0; i < pixels; ++i) {
        // Must be the same test as in updateAtlasValues, because this count becomes the capacity
        // of the atlas.
        if (image->imageData[i * 3] != 0)
            ++m_itemsToRender;
    }
    if (!AtlasNode::initWithTileFile(tile, tileWidth, tileHeight, m_itemsToRender))
        return false;
    updateAtlasValues();
    // An image of 10 by 8 pixels with items of 32 by 32 gives a node of 320 by 256.
    setContentSize(Size(static_cast<float>(image->width) * static_cast<float>(m_itemWidth),
                        static_cast<float>(image->height) * static_cast<float>(m_itemHeight)));
    return true;
}

void TileMapAtlas::releaseMap()
{
    tgaDestroy(m_TGAInfo);
    // The null marks the map as gone, so pixelIndex answers -1 from now on. Quads already written
    // stay in the atlas.
    m_TGAInfo = nullptr;
}

int64_t TileMapAtlas::pixelIndex(const Vec2& position) const
{
    // Written as negations so that a NaN coordinate is refused as well. -0.5 is refused too, not
    // truncated to cell 0.
    if (!m_TGAInfo || !(position.x >= 0.0f) || !(position.y >= 0.0f) ||
        !(position.x < static_cast<float>(m_TGAInfo->width)) || !(position.y < static_cast<float>(m_TGAInfo->height)))
        return -1;
    // With a width of 10, position (3.7, 2.2) gives 3 + 2 * 10 = 23, whose bytes start at 69.
    return static_cast<int64_t>(position.x) + static_cast<int64_t>(position.y) * m_TGAInfo->width;
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const
{
    const int64_t index = pixelIndex(position);
    // A pixel inside the image may be black too; hasTileAt tells the two cases apart.
    if (index < 0)
        return Color3B(0, 0, 0);
    const uint8_t* pixel = m_TGAInfo->imageData + index * 3;
    return Color3B(pixel[0], pixel[1], pixel[2]);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position)
{
    const int64_t index = pixelIndex(position);
    if (index < 0)
        return;
    uint8_t* pixel = m_TGAInfo->imageData + index * 3;
    // An empty cell got no quad, and the atlas was sized without it.
    if (pixel[0] == 0)
        return;
    pixel[0] = tile.r;
    pixel[1] = tile.g;
    pixel[2] = tile.b;
    // The cell's own key, whatever fraction the position has: another cell's quad must not be rewritten.
    const auto x = static_cast<int64_t>(position.x);
    const auto y = static_cast<int64_t>(position.y);
    const auto found = m_posToAtlasIndex.find(cellKey(x, y));
    if (found == m_posToAtlasIndex.end())
        return;
    updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), tile, found->second.asInt());
}

void TileMapAtlas::updateAtlasValues()
{
    if (!m_TGAInfo || !m_textureAtlas)
        return;
    int64_t total = 0;
    for (int x = 0; x < m_TGAInfo->width; ++x) {
        // The bound on total keeps the numbering within the count taken at load, even if the
        // pixels were changed through getTGAInfo since. A fully drawn 2 by 2 map numbers (0,0),
        // (0,1), (1,0), (1,1) as 0 to 3.
        for (int y = 0; y < m_TGAInfo->height && total < m_itemsToRender; ++y) {
            const uint8_t* pixel = m_TGAInfo->imageData + (static_cast<int64_t>(x) + y * m_TGAInfo->width) * 3;
            if (pixel[0] == 0)
                continue;
            updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)),
                               Color3B(pixel[0], pixel[1], pixel[2]), total);
            m_posToAtlasIndex[cellKey(x, y)] = Value(static_cast<int>(total));
            ++total;
        }
    }
}

void TileMapAtlas::updateAtlasValueAt(const Vec2& position, const Color3B& value, int64_t index)
{
    Texture2D* texture = m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
    // No items per row (a sheet narrower than one item) gives no tile to show.
    if (!texture || index < 0 || index >= m_textureAtlas->getCapacity() || m_itemsPerRow <= 0)
        return;
    const float scale = Director::getInstance()->getContentScaleFactor();
    const auto sheetWidth = static_cast<float>(texture->getPixelsWide());
    const auto sheetHeight = static_cast<float>(texture->getPixelsHigh());
    // With 8 items per row, red 19 is column 3 of row 2.
    const int column = value.r % m_itemsPerRow;
    const int row = value.r / m_itemsPerRow;
    // Item size times scale is in pixels; divided by the sheet it becomes a texture fraction.
    // Items of 32 at scale 1 on a sheet 256 wide take 0.125 each, so column 3 runs from 0.375 to
    // 0.5.
    const float itemWidth = static_cast<float>(m_itemWidth) * scale / sheetWidth;
    const float itemHeight = static_cast<float>(m_itemHeight) * scale / sheetHeight;
    const float left = static_cast<float>(column) * itemWidth;
    const float right = left + itemWidth;
    const float top = static_cast<float>(row) * itemHeight;
    const float bottom = top + itemHeight;

    V3F_C4B_T2F_Quad& quad = m_textureAtlas->getQuads()[index];
    // Texture rows count downwards while node y counts upwards, so the top corners get the smaller
    // coordinate.
    quad.tl.texCoords = Tex2F(left, top);
    quad.tr.texCoords = Tex2F(right, top);
    quad.bl.texCoords = Tex2F(left, bottom);
    quad.br.texCoords = Tex2F(right, bottom);

    // Cell (2, 1) with items of 32 by 32 covers (64, 32) to (96, 64).
    const auto x = static_cast<float>(static_cast<int>(position.x) * m_itemWidth);
    const auto y = static_cast<float>(static_cast<int>(position.y) * m_itemHeight);
    const auto width = static_cast<float>(m_itemWidth);
    const auto height = static_cast<float>(m_itemHeight);
    quad.bl.vertices = Vec3(x, y, 0.0f);
    quad.br.vertices = Vec3(x + width, y, 0.0f);
    quad.tl.vertices = Vec3(x, y + height, 0.0f);
    quad.tr.vertices = Vec3(x + width, y + height, 0.0f);

    const Color4B vertexColour = quadColor();
    quad.tl.colors = vertexColour;
    quad.tr.colors = vertexColour;
    quad.bl.colors = vertexColour;
    quad.br.colors = vertexColour;

    m_textureAtlas->setDirty(true);
    // The count only ever grows here: writing index 5 when 3 quads are counted adds 3 and makes it
    // 6, while rewriting an earlier quad leaves it alone.
    if (index + 1 > m_textureAtlas->getTotalQuads())
        m_textureAtlas->increaseTotalQuadsWith(index + 1 - m_textureAtlas->getTotalQuads());
}

} // namespace gx
