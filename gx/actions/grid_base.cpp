/*
 * Captures a node's drawing into a texture and then draws that texture through hooks which derived
 * grids fill in. The initWithSize overloads funnel into the one taking texture and rectangle,
 * which sets up the geometry and grabber and then calls the virtual calculateVertexPoints. For
 * each drawn frame beforeDraw and afterDraw must come as a pair, because the first stores the
 * projection that the second restores. The grid holds its own references to the texture and the
 * grabber and releases them on destruction.
 */
#include "gx/actions/grid_base.h"

#include "gx/actions/grabber.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/gl_program_cache.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_state_cache.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/viewport.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/math/mat4.h"
#include "gx/base/utils.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace gx {

namespace {

// NaN fails the first comparison and infinity the second, so a size that passes is safe to divide
// by.
bool isCellCount(float cells)
{
    return cells >= 1.0f && std::isfinite(cells);
}

} // namespace

GridBase* GridBase::create(const Size& gridSize)
{
    // The cast picks one initWithSize overload; the address of an overloaded method is ambiguous
    // when passed to a template.
    return detail::finishCreate(new (std::nothrow) GridBase(),
                                static_cast<bool (GridBase::*)(const Size&)>(&GridBase::initWithSize), gridSize);
}

GridBase* GridBase::create(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return detail::finishCreate(
        new (std::nothrow) GridBase(),
        static_cast<bool (GridBase::*)(const Size&, Texture2D*, bool)>(&GridBase::initWithSize), gridSize, texture,
        flipped);
}

GridBase::~GridBase()
{
    if (m_texture)
        m_texture->release();
    if (m_grabber)
        m_grabber->release();
}

bool GridBase::initWithSize(const Size& gridSize)
{
    return initWithSize(gridSize, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped)
{
    return initWithSize(gridSize, texture, flipped, Rect::ZERO);
}

bool GridBase::initWithSize(const Size& gridSize, const Rect& rect)
{
    const Size pixels = Director::getInstance()->getWinSizeInPixels();
    // Written as a negated range so that NaN is rejected too. The bounds are checked before the
    // conversions to int below.
    if (!(pixels.width >= 1.0f && pixels.height >= 1.0f && pixels.width <= 65536.0f && pixels.height <= 65536.0f)) {
        log("GridBase: no window to size the grid's texture from");
        return false;
    }
    // A window of 1136 x 640 pixels gives a 2048 x 1024 texture, which takes 8388608 bytes at four
    // bytes per pixel.
    const int width = gxNextPOT(static_cast<int>(pixels.width));
    const int height = gxNextPOT(static_cast<int>(pixels.height));

    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // Zeroed memory makes the texture start out fully transparent.
    void* zeros = std::calloc(bytes, 1);
    if (!zeros)
        return false;
    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        std::free(zeros);
        return false;
    }
    const bool made = texture->initWithData(zeros, static_cast<int64_t>(bytes), Texture2D::PixelFormat::RGBA8888,
                                            width, height, pixels);
    std::free(zeros);
    // The texture keeps its power-of-two size as its content size, so the window's own rectangle is named here.
    const Rect area = rect.equals(Rect::ZERO) ? Rect(Vec2::ZERO, Director::getInstance()->getWinSize()) : rect;
    const bool done = made && initWithSize(gridSize, texture, false, area);
    // Drops the reference from construction. After success the grid's own retain keeps the texture
    // alive; if the texture could not be made, this release frees it.
    texture->release();
    return done;
}

bool GridBase::initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect)
{
    // A zero or non-finite cell count makes the step infinite and the vertex arrays empty.
    if (!isCellCount(gridSize.width) || !isCellCount(gridSize.height)) {
        log("GridBase: a grid needs at least one cell on each axis, got %g x %g", gridSize.width, gridSize.height);
        return false;
    }
    // Without a texture there is nothing to capture into, nor a content size to take the rectangle from.
    if (!texture) {
        log("GridBase: a grid needs a texture");
        return false;
    }

    m_active = false;
    m_reuseGrid = 0;
    m_gridSize = gridSize;

    // Retained before the old one is released, so initialising again with the same texture cannot
    // destroy it in between.
    texture->retain();
    if (m_texture)
        m_texture->release();
    m_texture = texture;
    m_isTextureFlipped = flipped;

    if (rect.equals(Rect::ZERO)) {
        const Size content = texture->getContentSize();
        m_gridRect.setRect(0.0f, 0.0f, content.width, content.height);
    } else {
        m_gridRect = rect;
    }
    // A 480 x 320 rectangle with 15 x 10 cells gives a step of 32 x 32.
    m_step.set(m_gridRect.size.width / m_gridSize.width, m_gridRect.size.height / m_gridSize.height);

    // Initialising again replaces the grabber, so the new one is attached to the texture set
    // above.
    if (m_grabber) {
        m_grabber->release();
        m_grabber = nullptr;
    }
    m_grabber = new (std::nothrow) Grabber();
    if (m_grabber)
        m_grabber->attachTexture(m_texture);

    m_shaderProgram = GLProgramCache::getInstance()->getGLProgram(GLProgram::kShaderPositionTexture);
    // The flag is cleared just before the virtual call that may set it, so an earlier refusal does
    // not fail this attempt. Texture, flip, rectangle and step are already in place for that call.
    m_meshRefused = false;
    calculateVertexPoints();
    return m_grabber != nullptr && !m_meshRefused;
}

void GridBase::setActive(bool active)
{
    m_active = active;
    if (!active) {
        Director* director = Director::getInstance();
        // Setting the projection to its current value looks redundant, but it makes the director
        // rebuild the matrices that set2DProjection overwrote.
        director->setProjection(director->getProjection());
    }
}

void GridBase::setTextureFlipped(bool flipped)
{
    // An unchanged flag returns early, so the vertices are not recomputed and a deformed shape is
    // kept.
    if (m_isTextureFlipped == flipped)
        return;
    m_isTextureFlipped = flipped;
    calculateVertexPoints();
}

void GridBase::set2DProjection()
{
    Director* director = Director::getInstance();
    const Size size = director->getWinSizeInPixels();
    // Identity is loaded first because the next step multiplies into the stack's top matrix. With
    // the orthographic matrix, one unit is one window pixel.
    director->loadIdentityMatrix(Director::MATRIX_STACK_TYPE::kProjection);
    Mat4 orthographic;
    Mat4::createOrthographicOffCenter(0.0f, size.width, 0.0f, size.height, -1.0f, 1.0f, &orthographic);
    director->multiplyMatrix(Director::MATRIX_STACK_TYPE::kProjection, orthographic);
    director->loadIdentityMatrix(Director::MATRIX_STACK_TYPE::kModelView);
}

void GridBase::beforeDraw()
{
    Director* director = Director::getInstance();
    // Only the projection kind is kept, as a number; afterDraw casts it back.
    m_directorProjection = static_cast<int32_t>(director->getProjection());
    set2DProjection();
    const Size size = director->getWinSizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
    if (m_grabber)
        m_grabber->beginCapture(m_texture);
}

void GridBase::afterDraw(Node* /*target*/)
{
    // Capturing ends before anything is drawn back, so the blit does not draw into the texture it
    // reads from.
    if (m_grabber)
        m_grabber->endCapture(m_texture);

    Director* director = Director::getInstance();
    // Projection and viewport are restored before the blit, so the mesh is drawn with the
    // director's projection, not the pixel-sized 2D one used for capturing.
    director->setProjection(static_cast<Director::Projection>(m_directorProjection));
    director->setViewport();
    const experimental::Viewport& viewport = Camera::getDefaultViewport();
    glViewport(static_cast<GLint>(viewport.left), static_cast<GLint>(viewport.bottom),
               static_cast<GLsizei>(viewport.width), static_cast<GLsizei>(viewport.height));

    // The captured texture goes on unit 0 for the blit; without a texture, name 0 unbinds the
    // unit.
    GL::bindTexture2DN(0, m_texture ? m_texture->getName() : 0);
    beforeBlit();
    blit();
    afterBlit();
}

} // namespace gx
