/*
 * Builds and draws an indexed triangle mesh kept in client memory. calculateVertexPoints allocates
 * four parallel arrays and fills them with a flat grid; effects then move the drawn vertices while
 * the base copy keeps the shape they start from. A draw goes through beforeBlit, blit and
 * afterBlit in that order, since the last restores what the first saved. reuse turns the current
 * shape into the new base, and the mesh size recorded at allocation, not the grid size, governs
 * drawing and copying.
 */
#include "gx/actions/grid_3d.h"

#include "gx/actions/internal/grid_support.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/render_state.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace gx {

using detail::freeGridArray;
using InitWithSize = detail::GridInitWithSize;
using InitWithRect = detail::GridInitWithRect;
using InitWithTexture = detail::GridInitWithTexture;
using InitWithTextureRect = detail::GridInitWithTextureRect;

Grid3D* Grid3D::create(const Size& gridSize)
{
    // The cast picks one of several initWithSize overloads; without it the member pointer would be
    // ambiguous.
    return detail::finishCreate(new (std::nothrow) Grid3D(), static_cast<InitWithSize>(&GridBase::initWithSize),
                                gridSize);
}

Grid3D* Grid3D::create(const Size& gridSize, const Rect& rect)
{
    return detail::finishCreate(new (std::nothrow) Grid3D(), static_cast<InitWithRect>(&GridBase::initWithSize),
                                gridSize, rect);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return detail::finishCreate(new (std::nothrow) Grid3D(), static_cast<InitWithTexture>(&GridBase::initWithSize),
                                gridSize, texture, flipped);
}

Grid3D* Grid3D::create(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    return detail::finishCreate(new (std::nothrow) Grid3D(),
                                static_cast<InitWithTextureRect>(&GridBase::initWithSize), gridSize, texture, flipped,
                                rect);
}

Grid3D::~Grid3D()
{
    freeArrays();
}

void Grid3D::freeArrays()
{
    freeGridArray(m_texCoordinates);
    freeGridArray(m_vertices);
    freeGridArray(m_originalVertices);
    freeGridArray(m_indices);
    // A mesh size of zero makes blit return before it touches the arrays.
    m_meshWidth = 0;
    m_meshHeight = 0;
}

void Grid3D::calculateVertexPoints()
{
    // Makes the method repeatable: a rebuild drops the old arrays and the old mesh size first.
    freeArrays();
    // Whole cells only: a fractional size would index past the arrays.
    const float cellsWide = m_gridSize.width;
    const float cellsHigh = m_gridSize.height;
    // Tested on the floats, before any conversion, because turning a NaN or a huge float into an
    // int is undefined. The negated form also refuses NaN, for which both comparisons are false.
    if (!(cellsWide >= 1.0f && cellsHigh >= 1.0f) ||
        (cellsWide + 1.0f) * (cellsHigh + 1.0f) > static_cast<float>(kMaxVertices)) {
        log("Grid3D: %g x %g cells cannot be drawn with 16-bit indices", cellsWide, cellsHigh);
        m_meshRefused = true;
        return;
    }
    // The conversion drops a fraction, so 2.5 cells become 2.
    const int gw = static_cast<int>(cellsWide);
    const int gh = static_cast<int>(cellsHigh);
    const size_t points = static_cast<size_t>(gw + 1) * static_cast<size_t>(gh + 1);
    const size_t cells = static_cast<size_t>(gw) * static_cast<size_t>(gh);

    m_vertices = static_cast<float*>(std::malloc(points * 3 * sizeof(float)));
    m_originalVertices = static_cast<float*>(std::malloc(points * 3 * sizeof(float)));
    m_texCoordinates = static_cast<float*>(std::malloc(points * 2 * sizeof(float)));
    m_indices = static_cast<uint16_t*>(std::malloc(cells * 6 * sizeof(uint16_t)));
    // One failed allocation discards all four, so a mesh is either complete or absent.
    if (!m_vertices || !m_originalVertices || !m_texCoordinates || !m_indices) {
        log("Grid3D: no memory for %zu grid points", points);
        freeArrays();
        m_meshRefused = true;
        return;
    }
    // Recorded only once every array exists, because blit and reuse take these sizes as proof of
    // how much data there is.
    m_meshWidth = gw;
    m_meshHeight = gh;

    // Without a texture the divisors are 1, so the coordinates below stay finite.
    const float width = m_texture ? static_cast<float>(m_texture->getPixelsWide()) : 1.0f;
    const float height = m_texture ? static_cast<float>(m_texture->getPixelsHigh()) : 1.0f;
    const float contentHeight = m_texture ? m_texture->getContentSizeInPixels().height : 0.0f;
    const float ox = m_gridRect.origin.x;
    const float oy = m_gridRect.origin.y;

    for (int x = 0; x < gw; ++x) {
        for (int y = 0; y < gh; ++y) {
            // Cells are numbered along x first, but points along y first. In a 2 x 2 grid, cell
            // (1, 0) is number 1 with a = 3, b = 6, c = 7 and d = 4, giving the triangles 3-6-4
            // and 6-7-4.
            const int k = x + y * gw;
            const int a = x * (gh + 1) + y;
            const int b = (x + 1) * (gh + 1) + y;
            const int c = (x + 1) * (gh + 1) + (y + 1);
            const int d = x * (gh + 1) + (y + 1);
            const uint16_t corners[6] = {static_cast<uint16_t>(a), static_cast<uint16_t>(b), static_cast<uint16_t>(d),
                                         static_cast<uint16_t>(b), static_cast<uint16_t>(c), static_cast<uint16_t>(d)};
            std::memcpy(m_indices + 6 * k, corners, sizeof corners);

            const float x1 = x * m_step.x + ox;
            const float x2 = x1 + m_step.x;
            const float y1 = y * m_step.y + oy;
            const float y2 = y1 + m_step.y;
            const int points4[4] = {a, b, c, d};
            const float xs[4] = {x1, x2, x2, x1};
            const float ys[4] = {y1, y1, y2, y2};
            // Neighbouring cells share corners, so an inner point is written four times, once from
            // each cell around it.
            for (int i = 0; i < 4; ++i) {
                float* v = m_vertices + points4[i] * 3;
                v[0] = xs[i];
                v[1] = ys[i];
                v[2] = 0.0f;
                float* uv = m_texCoordinates + points4[i] * 2;
                uv[0] = xs[i] / width;
                // Flipping measures from the top of the content, not of the whole texture: with
                // content 320 high in a texture of 512, y 0 maps to 0.625 and y 320 to 0.
                uv[1] = (m_isTextureFlipped ? contentHeight - ys[i] : ys[i]) / height;
            }
        }
    }
    std::memcpy(m_originalVertices, m_vertices, points * 3 * sizeof(float));
}

void Grid3D::beforeBlit()
{
    if (!m_needDepthTestForBlit)
        return;
    // Reads the live GL state, so afterBlit can put back whatever the caller had.
    m_oldDepthTestValue = glIsEnabled(GL_DEPTH_TEST) != GL_FALSE;
    GLboolean depthWrite = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    m_oldDepthWriteValue = depthWrite != GL_FALSE;
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_TRUE);
    // The state block gets the same values as GL, so that the two agree during the draw.
    if (RenderState::StateBlock* state = RenderState::StateBlock::defaultState()) {
        state->setDepthTest(true);
        state->setDepthWrite(true);
    }
}

void Grid3D::afterBlit()
{
    // Tests the same flag as beforeBlit, so the flag must not change between the two calls;
    // otherwise stale values would be restored or the depth state left on.
    if (!m_needDepthTestForBlit)
        return;
    if (m_oldDepthTestValue)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(m_oldDepthWriteValue ? GL_TRUE : GL_FALSE);
    if (RenderState::StateBlock* state = RenderState::StateBlock::defaultState()) {
        state->setDepthTest(m_oldDepthTestValue);
        state->setDepthWrite(m_oldDepthWriteValue);
    }
}

void Grid3D::blit()
{
    const int cells = m_meshWidth * m_meshHeight;
    if (cells <= 0 || !m_shaderProgram)
        return;
    GL::enableVertexAttribs(GL::VERTEX_ATTRIB_FLAG_POSITION | GL::VERTEX_ATTRIB_FLAG_TEX_COORD);
    m_shaderProgram->use();
    m_shaderProgram->setUniformsForBuiltins();
    // The mesh is drawn from client memory: no buffer object may be bound.
    GL::bindVAO(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    // With no buffer bound, GL takes the pointer as a client address; a stride of 0 means tightly
    // packed elements.
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0, m_vertices);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, GL_FLOAT, GL_FALSE, 0, m_texCoordinates);
    glDrawElements(GL_TRIANGLES, cells * 6, GL_UNSIGNED_SHORT, m_indices);
}

void Grid3D::reuse()
{
    if (m_reuseGrid <= 0)
        return;
    if (m_vertices && m_originalVertices) {
        // Sized from the mesh the arrays were built for, since the grid size may have changed
        // since then.
        const size_t points = static_cast<size_t>(m_meshWidth + 1) * static_cast<size_t>(m_meshHeight + 1);
        std::memcpy(m_originalVertices, m_vertices, points * 3 * sizeof(float));
    }
    --m_reuseGrid;
}

} // namespace gx
