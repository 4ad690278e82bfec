#pragma once
// gx::RenderTexture: an off-screen target (frame buffer, colour texture, optional depth-stencil) that nodes draw into.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/group_command.h"
#include "gx/renderer/image.h"
#include "gx/renderer/texture_2d.h"
#include "gx/base/color.h"
#include "gx/base/math/mat4.h"
#include "gx/scene/node.h"

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

namespace gx {

class Sprite;

/**
 * A frame buffer with a colour texture and, when asked, a depth or depth-stencil buffer, shown through a sprite
 * anchored at its bottom left. Whatever is visited between begin and end draws into the texture, through a render
 * group whose first command binds the frame buffer and whose last binds the previous one back. Content persists
 * until a clear. In auto-draw mode every frame clears with the clear values and redraws the other children.
 */
class RenderTexture : public Node
{
public:
    using SaveCallback = std::function<void(RenderTexture*, const std::string&)>;

    /** A new autoreleased target of width × height points in RGBA8888 without depth, or null. */
    static RenderTexture* create(int width, int height);
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format);
    /** A depth-stencil format of 0 gives no depth-stencil buffer. Null for an empty or oversized size, or a format
     *  GL cannot draw into. */
    static RenderTexture* create(int width, int height, Texture2D::PixelFormat format, uint32_t depthStencilFormat);
    /** A target of the node's content size × scale (2 × 2 for an empty node) that adopts the node as a child;
     *  auto draw then draws it at the texture's origin scaled by the scale. Null for no node, a scale that is not
     *  finite and above 0, or a size GL cannot hold. */
    static RenderTexture* createWithNode(Node* node, float scale, Texture2D::PixelFormat format,
                                         uint32_t depthStencilFormat = 0);

    ~RenderTexture() override;

    /** Creates the texture, the buffers and the showing sprite; false when they cannot be made. */
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format);
    bool initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format, uint32_t depthStencilFormat);

    /** Opens a pass into the texture: the projection is fitted to it until end and the draws are queued into its
     *  group. Refused (a Lua error when a script asked) from a draw handler that the texture's own drawing
     *  runs, directly or through other render textures' drawing. */
    virtual void begin();
    /** begin, then a clear of the colour with the values (stored as the clear values). */
    virtual void beginWithClear(float r, float g, float b, float a);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue);
    /** Closes the pass: the frame buffer, viewport and matrices found at begin come back. Without an open pass
     *  (its begin refused) it is refused too. */
    virtual void end();
    /** A pass that clears the depth buffer to the value. */
    virtual void clearDepth(float depthValue);
    /** Clears the stencil of the bound frame buffer now, not queued. */
    virtual void clearStencil(int stencilValue);
    virtual void beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                uint32_t flags);

    /** A pass that only fills the texture with the colour (at the next render). */
    void clear(float r, float g, float b, float a);

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    using Node::visit;

    /** Draws the children into the texture (unless renderOnly) and runs the renderer's queue at once. */
    void drawOnce(bool renderOnly = false);

    /** Saves at the next render under the writable folder, PNG with alpha as asked when the name has ".png",
     *  otherwise JPEG without alpha. False, with a log line, for a name that is empty, absolute, has a ".."
     *  component or a zero byte, and without a texture. Once true, the callback is called with the full path of
     *  the file written, or with an empty path when none was (a failed write, or the drawing kept while the
     *  application is inactive dropped before it ran), which is logged. */
    bool saveToFile(const std::string& fileName, bool isRGBA = true, SaveCallback callback = nullptr);
    /** The format is not used: the extension of the name chooses the encoder. */
    bool saveToFile(const std::string& fileName, Image::Format format, bool isRGBA = true,
                    SaveCallback callback = nullptr);

    /** The texture's pixels as a new RGBA8888 image owned by the caller, top row first when flipped; null without
     *  a texture. Reads what has been rendered so far, not what is still queued. */
    Image* newImage(bool flipImage = true);

    uint32_t getClearFlags() const { return m_clearFlags; }
    void setClearFlags(uint32_t clearFlags) { m_clearFlags = clearFlags; }
    const Color4F& getClearColor() const { return m_clearColor; }
    void setClearColor(const Color4F& clearColor) { m_clearColor = clearColor; }
    float getClearDepth() const { return m_clearDepth; }
    void setClearDepth(float clearDepth) { m_clearDepth = clearDepth; }
    int getClearStencil() const { return m_clearStencil; }
    void setClearStencil(int clearStencil) { m_clearStencil = clearStencil; }
    bool isAutoDraw() const { return m_autoDraw; }
    void setAutoDraw(bool autoDraw) { m_autoDraw = autoDraw; }
    Sprite* getSprite() const { return m_sprite; }
    /** Retains the sprite and releases the old one; the children are not changed. The render texture, an ancestor
     *  of it or a sprite whose tree leads back to it is refused (a failed check: a Lua error in a script's call). */
    void setSprite(Sprite* sprite);
    /** When set, begin keeps the current projection instead of fitting it to the texture. */
    void setKeepMatrix(bool keepMatrix) { m_keepMatrix = keepMatrix; }
    /** Places the texture (rect's origin) inside a larger virtual area (fullRect, in points; fullViewport, pixels). */
    void setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport);
    float getAutoScale() const { return m_autoScale; }
    /** Rebuilds the texture at target size × scale; auto draw keeps its value. A scale that is not finite and
     *  above 0 is refused; a size GL cannot hold keeps the texture (both logged). */
    void setAutoScale(float scale);
    const Size& getTargetSize() const { return m_targetSize; }
    /** Rebuilds the texture at the size × auto scale; auto draw keeps its value. A size GL cannot hold is
     *  refused with a log line, keeping the texture and the target size. */
    void setTargetSize(int width, int height);

    /** Not initialised: no texture, frame buffer or sprite until initWithWidthAndHeight. */
    RenderTexture();

protected:
    /** The children, then the sprite when it is not one of them: it is visited with this node. */
    void appendTreeChildren(std::vector<Node*>& out) const override;

private:
    struct TextureSize
    {
        int pixelsWide = 0;
        int pixelsHigh = 0;
        int textureWide = 0;
        int textureHigh = 0;
    };
    // The pixel and texture sizes of width × height points; false, with a log line, when GL cannot hold them.
    bool fitTexture(int width, int height, TextureSize* fit) const;
    void onBegin();
    void onEnd();
    void onClear();
    void onClearDepth();
    void onSaveToFile(const std::string& fullPath, bool isRGBA, const SaveCallback& callback);
    void applyTextureProjection();
    // begin's work; false when refused.
    bool open();
    // Frees the GPU objects; deferred keeps the sprite and copy alive to the end of the frame.
    void releaseResources(bool deferred);
    // False, keeping the texture, when the size cannot be one.
    bool rebuild(const Size& size);
    bool initBuffers(int width, int height, Texture2D::PixelFormat format, uint32_t depthStencilFormat);

    bool m_keepMatrix = false;
    Rect m_rtTextureRect;
    Rect m_fullRect;
    Rect m_fullviewPort;
    uint32_t m_FBO = 0;
    uint32_t m_depthRenderBuffer = 0;
    uint32_t m_stencilRenderBuffer = 0;
    int32_t m_oldFBO = 0;
    Texture2D* m_texture = nullptr;
    Texture2D* m_textureCopy = nullptr;
    Texture2D::PixelFormat m_pixelFormat = Texture2D::PixelFormat::RGBA8888;
    uint32_t m_depthAndStencilFormat = 0;
    uint32_t m_clearFlags = 0;
    Color4F m_clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 0.0f;
    int m_clearStencil = 0;
    bool m_autoDraw = false;
    // Passes begun and not ended yet.
    unsigned int m_openPasses = 0;
    float m_autoScale = 1.0f;
    Size m_targetSize;
    Sprite* m_sprite = nullptr;

    GroupCommand m_groupCommand;
    CustomCommand m_beginWithClearCommand;
    CustomCommand m_clearDepthCommand;
    CustomCommand m_clearCommand;
    CustomCommand m_beginCommand;
    CustomCommand m_endCommand;
    // One per saveToFile call, so two saves queued in one frame keep their own paths and callbacks.
    struct SaveCommand;
    std::list<SaveCommand> m_saveToFileCommands;

    Mat4 m_oldTransMatrix;
    Mat4 m_oldProjMatrix;
    Mat4 m_transformMatrix;
    Mat4 m_projectionMatrix;
    int32_t m_oldViewport[4] = {0, 0, 0, 0};
};

} // namespace gx
