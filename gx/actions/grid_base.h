#pragma once
// gx::GridBase: the common base of the grids that grid effects draw a node's content through.

#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"

#include <cstdint>

namespace gx {

class GLProgram;
class Grabber;
class Node;
class Texture2D;

/**
 * Owns the texture a node's content is captured into, the grabber that redirects drawing there and the grid's
 * geometry (size in cells, step, rectangle). A grid node calls beforeDraw ahead of its content and afterDraw after
 * it while the grid is active; afterDraw draws the texture back through the subclass's blit. This class blits
 * nothing: the mesh grids derive from it.
 */
class GridBase : public Ref
{
public:
    /** A grid over a window-sized texture; autoreleased, or null. */
    static GridBase* create(const Size& gridSize);
    /** A grid over the texture (flipped: v mirrored within its content height); autoreleased, or null. */
    static GridBase* create(const Size& gridSize, Texture2D* texture, bool flipped);

    /** Largest number of vertices a grid may draw: its indices are 16-bit. */
    static constexpr int kMaxVertices = 65536;

    ~GridBase() override;

    /** initWithSize(gridSize, Rect::ZERO). */
    bool initWithSize(const Size& gridSize);
    /**
     * Makes a texture of the window's size in pixels, each side rounded up to a power of two, and uses it;
     * false when it cannot be made.
     */
    bool initWithSize(const Size& gridSize, const Rect& rect);
    /** initWithSize(gridSize, texture, flipped, Rect::ZERO). */
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped);
    /**
     * Inactive, no reuse; a zero rectangle means the texture's whole content. False for a missing texture, a grid
     * size that is not a positive number of cells on both axes, a mesh beyond kMaxVertices, or when no grabber can
     * be made.
     */
    bool initWithSize(const Size& gridSize, Texture2D* texture, bool flipped, const Rect& rect);

    bool isActive() const { return m_active; }
    /** Switching off re-applies the director's projection, so the grid's 2D one does not stay in force. */
    void setActive(bool active);
    /** How many following grid actions may start from the current shape. */
    int getReuseGrid() const { return m_reuseGrid; }
    void setReuseGrid(int reuseGrid) { m_reuseGrid = reuseGrid; }
    const Size& getGridSize() const { return m_gridSize; }
    /** Stores the size; the vertices are not rebuilt (drawing keeps to the cells they were built for). */
    void setGridSize(const Size& gridSize) { m_gridSize = gridSize; }
    /** Cell width and height in points. */
    const Vec2& getStep() const { return m_step; }
    void setStep(const Vec2& step) { m_step = step; }
    bool isTextureFlipped() const { return m_isTextureFlipped; }
    /** A change recomputes the vertices. */
    void setTextureFlipped(bool flipped);
    const Rect& getGridRect() const { return m_gridRect; }
    /** Stores the rectangle; step and vertices stay until the grid is initialised again. */
    void setGridRect(const Rect& rect) { m_gridRect = rect; }

    /** Projection: orthographic over the window in pixels; model-view: identity. */
    void set2DProjection();
    /** Remembers the director's projection, switches to the 2D one over the whole window and starts capturing. */
    void beforeDraw();
    /** Stops capturing, gives the director its projection and viewport back and draws the texture through the
     *  grid (beforeBlit, blit, afterBlit). */
    void afterDraw(Node* target);

    virtual void beforeBlit() {}
    virtual void afterBlit() {}
    virtual void blit() {}
    virtual void reuse() {}
    virtual void calculateVertexPoints() {}

protected:
    GridBase() = default;

    bool m_active = false;
    int m_reuseGrid = 0;
    Size m_gridSize;
    Texture2D* m_texture = nullptr;
    Vec2 m_step;
    Grabber* m_grabber = nullptr;
    bool m_isTextureFlipped = false;
    // "ShaderPositionTexture"; the program cache keeps it.
    GLProgram* m_shaderProgram = nullptr;
    // A Director::Projection value, held as its number so this header need not include the director.
    int32_t m_directorProjection = 1;
    Rect m_gridRect;
    // Set by calculateVertexPoints when the grid is too large or small to build; initialisation then fails.
    bool m_meshRefused = false;
};

} // namespace gx
