#pragma once
// gx::experimental::FrameBuffer and its render targets: GL frame-buffer objects that cameras render into.

#include "gx/base/color.h"
#include "gx/base/ref.h"

#include <cstdint>
#include <set>

namespace gx {
class Texture2D;
} // namespace gx

namespace gx::experimental {

/** What a frame buffer attaches: a texture (kind 1) or a GL render buffer (any other kind). */
class RenderTargetBase : public Ref
{
public:
    enum class Type : int32_t
    {
        RenderBuffer = 0,
        Texture = 1,
    };

    Type getType() const { return m_type; }
    /** The texture of a texture target; null for a render buffer. */
    virtual Texture2D* getTexture() const { return nullptr; }
    /** The GL render-buffer name of a render-buffer target; 0 for a texture. */
    virtual uint32_t getBuffer() const { return 0; }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }

protected:
    RenderTargetBase() = default;
    bool init(unsigned int width, unsigned int height);

    Type m_type = Type::RenderBuffer;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
};

/** A colour target backed by an RGBA8888 texture. */
class RenderTarget : public RenderTargetBase
{
public:
    /** A new target of width × height pixels; autoreleased, or null for an empty size or when GL refuses. */
    static RenderTarget* create(unsigned int width, unsigned int height);
    ~RenderTarget() override;

    Texture2D* getTexture() const override { return m_texture; }

protected:
    RenderTarget() = default;
    bool init(unsigned int width, unsigned int height);

private:
    Texture2D* m_texture = nullptr;
};

/** A packed depth (24 bits) and stencil (8 bits) render buffer. */
class RenderTargetDepthStencil : public RenderTargetBase
{
public:
    /** A new target of width × height pixels; autoreleased, or null for an empty size or when GL refuses. */
    static RenderTargetDepthStencil* create(unsigned int width, unsigned int height);
    ~RenderTargetDepthStencil() override;

    uint32_t getBuffer() const override { return m_buffer; }

protected:
    RenderTargetDepthStencil() = default;
    bool init(unsigned int width, unsigned int height);

private:
    uint32_t m_buffer = 0;
};

/**
 * A GL frame buffer with a one-byte id (cameras order by it), a size in pixels, a colour target, an optional
 * depth-stencil target and clear values. Every live frame buffer is in the registry, and clearAll (called by the
 * director before each drawn frame) clears each one that has a colour target with its clear values.
 */
class FrameBuffer : public Ref
{
public:
    /** A new GL frame buffer of the given id and size; autoreleased, or null when GL gives no name. */
    static FrameBuffer* create(uint8_t fid, unsigned int width, unsigned int height);

    ~FrameBuffer() override;

    bool init(uint8_t fid, unsigned int width, unsigned int height);

    /** The GL name. */
    uint32_t getFBO() const { return m_fbo; }
    /** The id cameras sort by: lower ids render first. */
    uint8_t getFID() const { return m_fid; }
    unsigned int getWidth() const { return m_width; }
    unsigned int getHeight() const { return m_height; }
    /** A default frame buffer's attachments are never touched. */
    bool isDefaultFBO() const { return m_isDefault; }

    /** Retains the colour target (null detaches); attached at the next apply. */
    void attachRenderTarget(RenderTargetBase* renderTarget);
    RenderTargetBase* getRenderTarget() const { return m_renderTarget; }
    /** Retains the depth-stencil target (null detaches both); attached at the next apply. */
    void attachDepthStencilTarget(RenderTargetBase* renderTarget);
    RenderTargetBase* getDepthStencilTarget() const { return m_depthStencilTarget; }

    void setClearColor(const Color4F& color) { m_clearColor = color; }
    const Color4F& getClearColor() const { return m_clearColor; }
    void setClearDepth(float depth) { m_clearDepth = depth; }
    float getClearDepth() const { return m_clearDepth; }
    void setClearStencil(int8_t stencil) { m_clearStencil = stencil; }
    int8_t getClearStencil() const { return m_clearStencil; }

    /** Records the bound frame buffer, binds this one and attaches changed targets. Applies do not nest: restore
     *  goes back to the binding found by the latest apply. */
    void apply();
    /** Binds the frame buffer recorded by the latest apply. */
    void restore();
    /** The names cameras call; the same as apply and restore. */
    void applyFBO() { apply(); }
    void restoreFBO() { restore(); }
    /** Clears colour, depth and stencil with this frame buffer's values, then binds back what was bound. Only a
     *  frame buffer with a colour target, and complete, is cleared; the GL clear values are put back. */
    void clear();

    /** Clears every frame buffer of the registry, in registry order. */
    static void clearAll();
    /** Every live frame buffer, ordered by address. */
    static const std::set<FrameBuffer*>& registry();

protected:
    FrameBuffer() = default;

private:
    static std::set<FrameBuffer*>& mutableRegistry();

    uint32_t m_fbo = 0;
    int32_t m_previousFBO = 0;
    bool m_attachmentsDirty = false;
    uint8_t m_fid = 0;
    Color4F m_clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 1.0f;
    int8_t m_clearStencil = 0;
    unsigned int m_width = 0;
    unsigned int m_height = 0;
    RenderTargetBase* m_renderTarget = nullptr;
    RenderTargetBase* m_depthStencilTarget = nullptr;
    bool m_isDefault = false;
    bool m_incompleteLogged = false;
};

} // namespace gx::experimental
