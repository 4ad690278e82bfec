/*
 * Builds, edits and draws a mesh of separate tiles over a texture. calculateVertexPoints()
 * allocates the arrays and fills them with the undistorted mesh; effects then read the original
 * corners and write the drawn ones through the tile accessors, and blit() sends the drawn set to
 * OpenGL. The mesh width and height describe what the arrays really hold, so bounds checks,
 * drawing and reuse rely on them and not on the grid size. When both are zero there is no mesh,
 * and those operations touch no array.
 */
#include "gx/actions/tiled_grid_3d.h"

#include "gx/actions/internal/grid_support.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace gx {

using detail::freeGridArray;
using InitWithSize = detail::GridInitWithSize;
using InitWithRect = detail::GridInitWithRect;
using InitWithTexture = detail::GridInitWithTexture;
using InitWithTextureRect = detail::GridInitWithTextureRect;

TiledGrid3D* TiledGrid3D::create(const Size& gridSize)
{
    // The cast picks one of the initWithSize overloads; without it the member pointer would be
    // ambiguous.
    return detail::finishCreate(new (std::nothrow) TiledGrid3D(),
                                static_cast<InitWithSize>(&GridBase::initWithSize), gridSize);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, const Rect& rect)
{
    return detail::finishCreate(new (std::nothrow) TiledGrid3D(),
                                static_cast<InitWithRect>(&GridBase::initWithSize), gridSize, rect);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return detail::finishCreate(new (std::nothrow) TiledGrid3D(),
                                static_cast<InitWithTexture>(&GridBase::initWithSize), gridSize, texture, flipped);
}

TiledGrid3D* TiledGrid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    return detail::finishCreate(new (std::nothrow) TiledGrid3D(),
                                static_cast<InitWithTextureRect>(&GridBase::initWithSize), gridSize, texture, flipped,
                                rect);
}

TiledGrid3D::~TiledGrid3D()
{
    freeArrays();
}

void TiledGrid3D::freeArrays()
{
    freeGridArray(m_texCoordinates);
    freeGridArray(m_vertices);
    freeGridArray(m_originalVertices);
    freeGridArray(m_indices);
    // With a size of zero tileOffset() rejects every position, so the accessors cannot reach the
    // freed arrays.
    m_meshWidth = 0;
    m_meshHeight = 0;
}

int TiledGrid3D::tileOffset(const Vec2& pos) const
{
    // Written so that NaN falls outside.
    if (!(pos.x >= 0.0f && pos.y >= 0.0f && pos.x < static_cast<float>(m_meshWidth) &&
          pos.y < static_cast<float>(m_meshHeight)))
        return -1;
    // Twelve floats per tile, columns first: in a mesh 4 tiles high, tile (2, 3) is number 4 × 2 +
    // 3 = 11 and starts at float 132. Fractions are cut off, so (2.7, 3.2) means the same tile.
    return (m_meshHeight * static_cast<int>(pos.x) + static_cast<int>(pos.y)) * 4 * 3;
}

TileCorners TiledGrid3D::getOriginalTileQuad(const Vec2& pos) const
{
    TileCorners corners;
    const int offset = tileOffset(pos);
    if (offset >= 0)
        std::memcpy(static_cast<void*>(&corners), m_originalVertices + offset, sizeof corners);
    return corners;
}

TileCorners TiledGrid3D::getTileQuad(const Vec2& pos) const
{
    TileCorners corners;
    const int offset = tileOffset(pos);
    if (offset >= 0)
        std::memcpy(static_cast<void*>(&corners), m_vertices + offset, sizeof corners);
    return corners;
}

void TiledGrid3D::setTileQuad(const Vec2& pos, const TileCorners& corners)
{
    const int offset = tileOffset(pos);
    if (offset >= 0)
        std::memcpy(m_vertices + offset, &corners, sizeof corners);
}

void TiledGrid3D::calculateVertexPoints()
{
    // Dropping the old mesh first means a refused rebuild leaves an empty mesh, not an outdated
    // one.
    freeArrays();
    const float cellsWide = m_gridSize.width;
    const float cellsHigh = m_gridSize.height;
    // The negated test also refuses NaN sizes, and the limit is checked before the casts to int
    // below.
    if (!(cellsWide >= 1.0f && cellsHigh >= 1.0f) || cellsWide * cellsHigh > static_cast<float>(kMaxTiles)) {
        log("TiledGrid3D: %g x %g tiles cannot be drawn with 16-bit indices", cellsWide, cellsHigh);
        m_meshRefused = true;
        return;
    }
    // Whole cells only: a fractional size would index past the arrays.
    const int gw = static_cast<int>(cellsWide);
    const int gh = static_cast<int>(cellsHigh);
    const size_t tiles = static_cast<size_t>(gw) * static_cast<size_t>(gh);

    m_vertices = static_cast<float*>(std::malloc(tiles * 12 * sizeof(float)));
    m_originalVertices = static_cast<float*>(std::malloc(tiles * 12 * sizeof(float)));
    m_texCoordinates = static_cast<float*>(std::malloc(tiles * 8 * sizeof(float)));
    m_indices = static_cast<uint16_t*>(std::malloc(tiles * 6 * sizeof(uint16_t)));
    // One failed allocation gives up all four arrays, so a mesh is either complete or absent.
    if (!m_vertices || !m_originalVertices || !m_texCoordinates || !m_indices) {
        log("TiledGrid3D: no memory for %zu tiles", tiles);
        freeArrays();
        m_meshRefused = true;
        return;
    }
    // Set only now that all the arrays exist, since these sizes open them to the accessors.
    m_meshWidth = gw;
    m_meshHeight = gh;

    const float width = m_texture ? static_cast<float>(m_texture->getPixelsWide()) : 1.0f;
    const float height = m_texture ? static_cast<float>(m_texture->getPixelsHigh()) : 1.0f;
    // Flipping mirrors within the content height, while the division uses the full texture height.
    // With content 480 high in a texture of 512, y = 0 maps to 480 / 512 = 0.9375 and y = 480 to
    // 0.
    const float contentHeight = m_texture ? m_texture->getContentSizeInPixels().height : 0.0f;
    const float ox = m_gridRect.origin.x;
    const float oy = m_gridRect.origin.y;

    float* vertex = m_vertices;
    float* uv = m_texCoordinates;
    // The y loop must be the inner one: it lays the tiles out in the numbering tileOffset()
    // expects.
    for (int x = 0; x < gw; ++x) {
        for (int y = 0; y < gh; ++y) {
            const float x1 = x * m_step.x + ox;
            const float x2 = x1 + m_step.x;
            const float y1 = y * m_step.y + oy;
            const float y2 = y1 + m_step.y;
            // Corner order bottom-left, bottom-right, top-left, top-right, as in TileCorners,
            // which is copied to and from these floats as raw bytes.
            const float xs[4] = {x1, x2, x1, x2};
            const float ys[4] = {y1, y1, y2, y2};
            for (int i = 0; i < 4; ++i) {
                *vertex++ = xs[i];
                *vertex++ = ys[i];
                *vertex++ = 0.0f;
                *uv++ = xs[i] / width;
                *uv++ = (m_isTextureFlipped ? contentHeight - ys[i] : ys[i]) / height;
            }
        }
    }
    for (size_t t = 0; t < tiles; ++t) {
        // The tile limit checked above keeps the vertex numbers within 16 bits.
        const uint16_t first = static_cast<uint16_t>(t * 4);
        uint16_t* index = m_indices + t * 6;
        // Two triangles sharing the diagonal from bottom-right to top-left; tile 2 gets 8, 9, 10
        // and 9, 10, 11. They wind in opposite directions, so face culling would hide one of them.
        index[0] = first;
        index[1] = static_cast<uint16_t>(first + 1);
        index[2] = static_cast<uint16_t>(first + 2);
        index[3] = static_cast<uint16_t>(first + 1);
        index[4] = static_cast<uint16_t>(first + 2);
        index[5] = static_cast<uint16_t>(first + 3);
    }
    std::memcpy(m_originalVertices, m_vertices, tiles * 12 * sizeof(float));
}

void TiledGrid3D::blit()
{
    // Zero after a refused or freed mesh, in which case nothing is drawn or counted.
    const int tiles = m_meshWidth * m_meshHeight;
    if (tiles <= 0 || !m_shaderProgram)
        return;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    // The tiles are drawn from client memory: no buffer object may be bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // With no array buffer bound, OpenGL takes the last argument as a pointer into client memory,
    // so the arrays must stay alive until the draw call below returns.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, m_vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, m_texCoordinates);
    glDrawElements(GL_TRIANGLES, tiles * 6, GL_UNSIGNED_SHORT, m_indices);
    if (Renderer* renderer = Director::getInstance()->getRenderer()) {
        renderer->addDrawnBatches(1);
        // Counts the six indices drawn per tile, not the four vertices stored.
        renderer->addDrawnVertices(static_cast<size_t>(tiles) * 6);
    }
}

void TiledGrid3D::reuse()
{
    if (m_reuseGrid <= 0)
        return;
    if (m_vertices && m_originalVertices) {
        // Sized by the built mesh, because the grid size may have changed since the arrays were
        // allocated.
        const size_t tiles = static_cast<size_t>(m_meshWidth) * static_cast<size_t>(m_meshHeight);
        std::memcpy(m_originalVertices, m_vertices, tiles * 12 * sizeof(float));
    }
    // The count drops even when there is no mesh to copy.
    --m_reuseGrid;
}

} // namespace gx
