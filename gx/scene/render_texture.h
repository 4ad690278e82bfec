#pragma once
// gx::RenderTexture: an off-screen target (frame buffer, colour texture, optional depth-stencil) that nodes draw into.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/texture_2d.h"
#include "gx/runtime/base/color.h"
#include "gx/runtime/base/math/mat4.h"
#include "gx/scene/node.h"

#include <cstdint>

namespace gx {

class Image;
class Sprite;

/**
 * A frame buffer with a colour texture of its own size and, when asked, a depth-stencil buffer. Between begin and
 * end, whatever is visited draws into the texture, in points with the origin at its bottom left. The director clears
 * it with its clear values before every drawn frame.
 */
class RenderTexture : public Node
{
public:
    /** A new autoreleased target of width × height points, or null (empty size, format GL cannot draw into). A
     *  depth-stencil format of 0 gives no depth-stencil buffer. */
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format, uint32_t depthStencilFormat);

    ~RenderTexture() override;

    /** Creates the texture, the buffers and the showing sprite; false when GL cannot draw into them. */
    virtual bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                        uint32_t depthStencilFormat);

    /** Queues the switch to this target and makes its projection current until end. */
    virtual void begin();
    /** Queues the switch back to the target, viewport and projection that were current at begin. */
    virtual void end();

    /** The texture's pixels as a new RGBA8888 image owned by the caller; top row first when flipped; null on
     *  failure. Reads what has been rendered so far, not what is still queued. */
    Image* newImage(bool flipImage = true);

    /** A sprite showing the texture, flipped vertically so it appears upright. */
    Sprite* getSprite() const { return m_sprite; }

    /** Colour of the clear before every drawn frame; transparent black by default. */
    void setClearColor(const Color4F& color) { m_clearColor = color; }
    const Color4F& getClearColor() const { return m_clearColor; }
    /** Depth of that clear; 1 by default. */
    void setClearDepth(float depth) { m_clearDepth = depth; }
    float getClearDepth() const { return m_clearDepth; }
    /** Stencil value of that clear; 0 by default. */
    void setClearStencil(int stencil) { m_clearStencil = stencil; }
    int getClearStencil() const { return m_clearStencil; }

protected:
    RenderTexture();

private:
    void onBegin();
    void onEnd();
    void clearBuffers();

    uint32_t m_frameBuffer = 0;
    uint32_t m_depthStencilBuffer = 0;
    Texture2D* m_texture = nullptr;
    Sprite* m_sprite = nullptr;
    int m_pixelsWide = 0;
    int m_pixelsHigh = 0;
    // Orthographic over the texture in points.
    Mat4 m_projection;

    // What onBegin found bound, for onEnd to put back.
    int32_t m_previousFrameBuffer = 0;
    int32_t m_previousViewport[4] = {0, 0, 0, 0};

    CustomCommand m_beginCommand;
    CustomCommand m_endCommand;

    Color4F m_clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 1.0f;
    int m_clearStencil = 0;
};

} // namespace gx
