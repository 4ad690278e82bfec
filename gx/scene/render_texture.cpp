/*
 * Draws nodes into a texture through a frame buffer and shows the result with a sprite. Setup
 * creates the texture, an optional depth or stencil buffer and the frame buffer, then leaves the
 * texture in the sprite's ownership, with m_texture as a plain pointer to it. A pass is recorded
 * first and executed later: opening and ending it queue commands in a group of their own, and
 * drawing lands in the texture when it is queued between the two. When the renderer runs the
 * group, the callbacks switch to the frame buffer, clear it and put back the previous state,
 * reading their settings from members at that moment. Saving to a file is queued too and reads the
 * pixels back when its command runs.
 */
#include "gx/scene/render_texture.h"

#include "gx/files/path_check.h"
#include "gx/renderer/gl.h"
#include "gx/renderer/renderer.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/base/utils.h"
#include "gx/director/configuration.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/sprite.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace gx {

// One queued save. The renderer and the callbacks keep the entry's address, so it must stay in
// place until its command has run or been dropped; done then lets a later saveToFile remove it.
struct RenderTexture::SaveCommand
{
    CustomCommand command;
    std::string fullPath;
    bool done = false;
};

namespace {

using StackType = Director::MATRIX_STACK_TYPE;

// Scales closer together than this count as equal, so 1.0000005 is treated as 1.
constexpr float kScaleEpsilon = 1e-6f;
constexpr const char* kCopyExtension = "GL_QCOM";

// Asked only while the buffers are made. Later code tests m_textureCopy instead, which exists only
// when this was true.
bool hasQcomCopy()
{
    return Configuration::getInstance()->checkForGLExtension(kCopyExtension);
}

// Points to whole pixels, truncated as the texture is. Sizes come from scripts: NaN gives 0 and values beyond int
// saturate (a plain cast of those is undefined), so the size checks see them as empty or oversized.
int truncated(float value)
{
    // NaN is the one value that differs from itself.
    if (!(value == value))
        return 0;
    // As a float this constant is 2147483648, one more than the largest int, so the comparison
    // catches every float too large for the cast.
    if (value >= 2147483647.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(value);
}

// A scale that sizes a texture: finite and above 0.
bool isUsableScale(float scale)
{
    // NaN fails the first comparison; infinity passes it and is caught by the second.
    return scale > 0.0f && std::isfinite(scale);
}

} // namespace

// ---- Creation

RenderTexture* RenderTexture::create(int width, int height)
{
    return create(width, height, Texture2D::PixelFormat::RGBA8888, 0);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format)
{
    return create(width, height, format, 0);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2D::PixelFormat format,
                                     uint32_t depthStencilFormat)
{
    // The cast picks one overload of initWithWidthAndHeight; without it the member's address would
    // be ambiguous.
    return detail::finishCreate(
        new (std::nothrow) RenderTexture(),
        static_cast<bool (RenderTexture::*)(int, int, Texture2D::PixelFormat, uint32_t)>(
            &RenderTexture::initWithWidthAndHeight),
        width, height, format, depthStencilFormat);
}

RenderTexture* RenderTexture::createWithNode(Node* node, float scale, Texture2D::PixelFormat format,
                                             uint32_t depthStencilFormat)
{
    if (!node) {
        gx::log("RenderTexture::createWithNode: no node");
        return nullptr;
    }
    if (!isUsableScale(scale)) {
        gx::log("RenderTexture::createWithNode: scale %g refused", scale);
        return nullptr;
    }
    auto* target = new (std::nothrow) RenderTexture();
    if (!target)
        return nullptr;
    // A target size other than 0 x 0 makes draw place the node by its anchor and ignore its
    // position.
    target->m_targetSize = node->getContentSize();
    // The texture follows the scaled size: a node of 100.5 x 40 at scale 0.5 asks for 50.25 x 20
    // points, truncated to 50 x 20.
    Size size(target->m_targetSize.width * scale, target->m_targetSize.height * scale);
    target->m_autoScale = std::fabs(scale - 1.0f) > kScaleEpsilon ? scale : 1.0f;
    // A node without any size gets a small texture, since a size of 0 would be refused. This needs
    // both sides to be 0: a node of 100 x 0 goes on unchanged and is refused.
    if (std::fabs(size.width) <= FLT_EPSILON && std::fabs(size.height) <= FLT_EPSILON)
        size = Size(2.0f, 2.0f);
    if (!target->initWithWidthAndHeight(truncated(size.width), truncated(size.height), format, depthStencilFormat)) {
        // Not autoreleased yet, so it can be deleted directly. The node has not been added at this
        // point and stays as the caller passed it.
        delete target;
        return nullptr;
    }
    target->addChild(node);
    target->autorelease();
    return target;
}

RenderTexture::RenderTexture()
{
    // The callbacks are bound once and the commands reused for each pass. Two of them share
    // onClear, one for beginWithClear and one for auto draw, so both can be queued in the same
    // frame.
    m_beginCommand.func = [this] { onBegin(); };
    m_endCommand.func = [this] { onEnd(); };
    m_clearCommand.func = [this] { onClear(); };
    m_beginWithClearCommand.func = [this] { onClear(); };
    m_clearDepthCommand.func = [this] { onClearDepth(); };
    // A sprite it is not the parent of hangs below it.
    holdLinksBeyondChildren();
}

RenderTexture::~RenderTexture()
{
    // Their commands leave the renderer's queues with them: a save asked for this frame is never written.
    for (const SaveCommand& entry : m_saveToFileCommands) {
        if (!entry.done)
            gx::log("RenderTexture::saveToFile: \"%s\" is not written; the render texture went before its frame was "
                    "drawn",
                    entry.fullPath.c_str());
    }
    // Immediate release, as the object is going away; the child list's own reference to the sprite
    // is not touched here.
    releaseResources(false);
}

// Drops the sprite, textures and GL buffers and resets each member, so that a repeated call finds
// nothing to do. The deferred form is for a render texture that lives on: its sprite and texture
// copy survive until the autorelease pool drains.
void RenderTexture::releaseResources(bool deferred)
{
    if (m_sprite) {
        if (deferred) {
            // Commands queued this frame may still draw it; it leaves the children so auto draw stops drawing it.
            m_sprite->autorelease();
            // A sprite given through setSprite may hang under another parent or under none; then
            // it stays there.
            if (m_sprite->getParent() == this)
                removeChild(m_sprite, true);
        } else {
            m_sprite->release();
        }
        m_sprite = nullptr;
    }
    if (m_textureCopy) {
        if (deferred)
            m_textureCopy->autorelease();
        else
            m_textureCopy->release();
        m_textureCopy = nullptr;
    }
    // Only cleared, not released: the reference belongs to the sprite. Code that fails before a
    // sprite exists has to release the texture itself.
    m_texture = nullptr;
    if (m_FBO != 0) {
        glDeleteFramebuffers(1, &m_FBO);
        m_FBO = 0;
    }
    if (m_depthRenderBuffer != 0) {
        glDeleteRenderbuffers(1, &m_depthRenderBuffer);
        m_depthRenderBuffer = 0;
    }
    if (m_stencilRenderBuffer != 0) {
        glDeleteRenderbuffers(1, &m_stencilRenderBuffer);
        m_stencilRenderBuffer = 0;
    }
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format)
{
    return initWithWidthAndHeight(width, height, format, 0);
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2D::PixelFormat format,
                                           uint32_t depthStencilFormat)
{
    return Node::init() && initBuffers(width, height, format, depthStencilFormat);
}

// Works out the pixel and texture sizes without touching any member, so rebuild can ask before it
// gives up the old texture. At content scale 2, 100 x 50 points give 200 x 100 pixels, and a 256 x
// 128 texture where only powers of two are supported.
bool RenderTexture::fitTexture(int width, int height, TextureSize* fit) const
{
    if (width <= 0 || height <= 0) {
        gx::log("RenderTexture: size %d x %d refused", width, height);
        return false;
    }
    const float scale = m_director->getContentScaleFactor();
    fit->pixelsWide = truncated(static_cast<float>(width) * scale);
    fit->pixelsHigh = truncated(static_cast<float>(height) * scale);
    fit->textureWide = fit->pixelsWide;
    fit->textureHigh = fit->pixelsHigh;
    // GL would refuse a larger texture anyway; checked first so the pixel buffer stays within what GL can hold.
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    GLint maxRenderBufferSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderBufferSize);
    // The depth or stencil buffer is made as large as the texture, so the smaller of the two
    // limits counts. A render buffer limit of 0 is ignored.
    if (maxRenderBufferSize > 0 && maxRenderBufferSize < maxSize)
        maxSize = maxRenderBufferSize;
    // Only sizes within the limit are rounded up: a size saturated at INT_MAX has no next power of
    // two that fits an int.
    if (fit->pixelsWide > 0 && fit->pixelsHigh > 0 && fit->pixelsWide <= maxSize && fit->pixelsHigh <= maxSize &&
        !Configuration::getInstance()->supportsNPOT()) {
        fit->textureWide = gxNextPOT(fit->pixelsWide);
        fit->textureHigh = gxNextPOT(fit->pixelsHigh);
    }
    // Tested again after rounding, because a limit need not be a power of two: under a limit of
    // 3000, 2500 pixels pass the first test but become 4096. A size that scales down to 0 pixels
    // is refused here too.
    if (fit->pixelsWide <= 0 || fit->pixelsHigh <= 0 || maxSize <= 0 || fit->textureWide > maxSize ||
        fit->textureHigh > maxSize) {
        gx::log("RenderTexture: %d x %d pixels is beyond the largest texture (%d)", fit->textureWide,
                fit->textureHigh, maxSize);
        return false;
    }
    return true;
}

// Makes everything a pass needs and ends with the sprite as the texture's owner. The size is
// checked before old resources go, so a refused size changes nothing; a failure after that leaves
// the object without a texture.
bool RenderTexture::initBuffers(int width, int height, Texture2D::PixelFormat format, uint32_t depthStencilFormat)
{
    TextureSize fit;
    if (!fitTexture(width, height, &fit))
        return false;
    const int pixelsWide = fit.pixelsWide;
    const int pixelsHigh = fit.pixelsHigh;
    const int textureWide = fit.textureWide;
    const int textureHigh = fit.textureHigh;
    // A second init replaces the buffers (and the sprite) of the first instead of leaking them.
    if (m_FBO != 0 || m_sprite || m_textureCopy)
        releaseResources(true);
    // These rectangles are in points and the viewport is in pixels; onBegin gets its
    // points-to-pixels ratio from the two.
    m_rtTextureRect = Rect(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height));
    m_fullRect = m_rtTextureRect;
    m_fullviewPort = Rect(0.0f, 0.0f, static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));

    // The frame buffer on screen is not number 0 on every platform, so the current binding is read
    // and put back later.
    GLint previousFrameBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    m_oldFBO = previousFrameBuffer;

    // Widened before multiplying: 32768 x 16384 texels of 4 bytes are 2147483648 bytes, one more
    // than an int holds.
    const size_t dataLength = static_cast<size_t>(textureWide) * static_cast<size_t>(textureHigh) * 4;
    auto* data = static_cast<unsigned char*>(MemoryPool::callocate(dataLength, 1));
    if (!data) {
        gx::log("RenderTexture: no memory for %zu bytes", dataLength);
        return false;
    }
    // Frees the pixel block on every return below. Both textures are filled from it, so it has to
    // last until the second one is made.
    struct Freer
    {
        unsigned char* block;
        ~Freer() { MemoryPool::free(block); }
    } freer{data};

    m_pixelFormat = format;
    // The size before rounding to powers of two, so the sprite shows 200 x 100 pixels of a 256 x
    // 128 texture and leaves out the padding.
    const Size contentSize(static_cast<float>(pixelsWide), static_cast<float>(pixelsHigh));
    m_texture = new (std::nothrow) Texture2D();
    if (!m_texture)
        return false;
    if (!m_texture->initWithData(data, static_cast<int64_t>(dataLength), format, textureWide, textureHigh,
                                 contentSize, false)) {
        gx::log("RenderTexture: no %d x %d texture in pixel format %d", textureWide, textureHigh,
                static_cast<int>(format));
        // No sprite owns the texture yet, so the reference from new is dropped here.
        m_texture->release();
        m_texture = nullptr;
        return false;
    }

    GLint previousRenderBuffer = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderBuffer);
    if (hasQcomCopy()) {
        m_textureCopy = new (std::nothrow) Texture2D();
        if (!m_textureCopy || !m_textureCopy->initWithData(data, static_cast<int64_t>(dataLength), format,
                                                           textureWide, textureHigh, contentSize, false)) {
            if (m_textureCopy)
                m_textureCopy->release();
            m_textureCopy = nullptr;
            m_texture->release();
            m_texture = nullptr;
            return false;
        }
    }

    glGenFramebuffers(1, &m_FBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    m_depthAndStencilFormat = depthStencilFormat;
    // A format of 0 means neither depth nor stencil. Otherwise one render buffer serves both: the
    // packed 24/8 format is attached at both points, the stencil-only format just as stencil, and
    // other formats just as depth.
    if (depthStencilFormat != 0) {
        glGenRenderbuffers(1, &m_depthRenderBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthRenderBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, textureWide, textureHigh);
        if (depthStencilFormat != GL_STENCIL_INDEX8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderBuffer);
        if (depthStencilFormat == GL_DEPTH24_STENCIL8_OES || depthStencilFormat == GL_STENCIL_INDEX8)
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depthRenderBuffer);
    }
    // Read while the new frame buffer is still bound. The old bindings return before the result is
    // judged, so the failure path leaves them restored as well.
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderBuffer));
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFrameBuffer));

    // The texture is owned by the sprite from here; released with it.
    Texture2D* texture = m_texture;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        gx::log("RenderTexture: frame buffer incomplete (0x%04X)", status);
        texture->release();
        releaseResources(false);
        return false;
    }
    texture->setAntiAliasTexParameters();
    if (m_textureCopy)
        m_textureCopy->setAntiAliasTexParameters();

    // The sprite takes its own reference to the texture before the one from new is dropped. In the
    // other order the texture would be destroyed before the sprite could use it.
    setSprite(Sprite::createWithTexture(texture));
    texture->release();
    if (!m_sprite) {
        releaseResources(false);
        return false;
    }
    m_texture = texture;
    m_sprite->setAnchorPoint(Vec2::ZERO);
    // GL keeps the bottom row first.
    m_sprite->setFlippedY(true);
    // Drawing into the texture has already multiplied the colours by their alpha. A source factor
    // of one avoids doing that twice, which would darken translucent parts; the next line makes
    // the sprite's opacity scale its colour to match.
    m_sprite->setBlendFunc(BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA));
    m_sprite->setOpacityModifyRGB(true);

    // Setup switches auto draw off, which is why rebuild saves the flag beforehand and puts it
    // back.
    m_autoDraw = false;
    addChild(m_sprite);
    return true;
}

void RenderTexture::setSprite(Sprite* sprite)
{
    if (sprite == m_sprite)
        return;
    // The sprite is visited inside this node: one above it, or leading back to it, would visit itself without end.
    if (sprite && isSelfOrAncestor(sprite)) {
        GX_ASSERT(false, "RenderTexture::setSprite: the render texture or one of its ancestors cannot be its sprite");
        return;
    }
    // A sprite that is already a child is part of this tree, so only one from outside needs the
    // room check.
    if (sprite && !holdsChild(sprite) && !hasRoomBelow(sprite, "RenderTexture::setSprite"))
        return;
    // Changes the held reference only, not the sprite's parent; visit draws the sprite whether or
    // not it is a child.
    detail::setRetained(m_sprite, sprite);
}

void RenderTexture::appendTreeChildren(std::vector<Node*>& out) const
{
    Node::appendTreeChildren(out);
    // A sprite among the children was already added by the base call and must not be listed twice.
    if (m_sprite && !holdsChild(m_sprite))
        out.push_back(m_sprite);
}

void RenderTexture::setVirtualViewport(const Vec2& rtBegin, const Rect& fullRect, const Rect& fullViewport)
{
    m_rtTextureRect.origin = rtBegin;
    m_fullRect = fullRect;
    m_fullviewPort = fullViewport;
}

// Swaps the buffers for ones of a new size while pixel format, depth format and auto draw carry
// over. It calls initBuffers directly, so Node::init does not run again on a node in use.
bool RenderTexture::rebuild(const Size& size)
{
    const int width = truncated(size.width);
    const int height = truncated(size.height);
    TextureSize fit;
    // Asked before anything is released: a size that cannot become a texture keeps the present
    // one.
    if (!fitTexture(width, height, &fit)) {
        gx::log("RenderTexture: kept the texture; %g x %g points cannot be one", size.width, size.height);
        return false;
    }
    const bool autoDraw = m_autoDraw;
    releaseResources(true);
    const bool made = initBuffers(width, height, m_pixelFormat, m_depthAndStencilFormat);
    if (!made)
        gx::log("RenderTexture: could not rebuild at %g x %g points", size.width, size.height);
    m_autoDraw = autoDraw;
    return made;
}

void RenderTexture::setAutoScale(float scale)
{
    if (!isUsableScale(scale)) {
        gx::log("RenderTexture::setAutoScale: scale %g refused", scale);
        return;
    }
    if (std::fabs(m_autoScale - scale) <= kScaleEpsilon)
        return;
    // The scale holds even when the texture cannot follow yet (no target size): a later target size uses it.
    m_autoScale = scale;
    // A target of 200 x 100 at scale 0.5 gives a texture of 100 x 50 points.
    rebuild(Size(m_targetSize.width * scale, m_targetSize.height * scale));
}

void RenderTexture::setTargetSize(int width, int height)
{
    const Size size(static_cast<float>(width), static_cast<float>(height));
    if (size.equals(m_targetSize))
        return;
    // The new target is stored only after a successful rebuild. A failed size therefore still
    // differs from the stored one, and the same call can be tried again.
    if (rebuild(Size(size.width * m_autoScale, size.height * m_autoScale)))
        m_targetSize = size;
}

// ---- Passes

void RenderTexture::applyTextureProjection()
{
    // Sets the plain projection again before the correction is multiplied in, so corrections do
    // not pile up.
    m_director->setProjection(m_director->getProjection());
    const Size window = m_director->getWinSizeInPixels();
    const Size texture = m_texture ? m_texture->getContentSizeInPixels() : Size(1.0f, 1.0f);
    // A size of 0 would lead to a division by zero or an orthographic box without extent.
    if (texture.width <= 0.0f || texture.height <= 0.0f || window.width <= 0.0f || window.height <= 0.0f)
        return;
    // The correction stretches the window's projection to the texture. For a window 960 pixels
    // wide and a texture of 480 the ratio is 2, the box runs from -0.5 to 0.5 and x is doubled, so
    // 480 pixels fill the whole width.
    const float widthRatio = window.width / texture.width;
    const float heightRatio = window.height / texture.height;
    Mat4 orthoMatrix;
    Mat4::createOrthographicOffCenter(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio,
                                      1.0f / heightRatio, -1.0f, 1.0f, &orthoMatrix);
    m_director->multiplyMatrix(StackType::kProjection, orthoMatrix);
}

void RenderTexture::begin()
{
    open();
}

// Opens a pass and tells whether it did. A refusal comes before any matrix is pushed or command
// queued, so the caller must then queue nothing of its own.
bool RenderTexture::open()
{
    Renderer* renderer = m_director->getRenderer();
    // A draw handler that the texture's own drawing leads to would queue its drawing into a pass drawn in the same
    // render, which runs that handler again without end.
    if (renderer && !renderer->admitPassDuringRender(m_groupCommand.getRenderQueueID())) {
        GX_ASSERT(false, "RenderTexture::begin: refused from a draw handler that the render texture's own drawing "
                         "runs: it would draw itself again without end");
        return false;
    }
    // Counts the passes that end has to close; end uses it to tell a matching call from a stray
    // one.
    ++m_openPasses;
    m_director->pushMatrix(StackType::kProjection);
    // Both matrices are recorded before the texture's projection is applied. onBegin loads them
    // when the group runs and applies the correction itself, so recording them later would apply
    // it twice.
    m_projectionMatrix = m_director->getMatrix(StackType::kProjection);
    m_director->pushMatrix(StackType::kModelView);
    m_transformMatrix = m_director->getMatrix(StackType::kModelView);
    if (!m_keepMatrix)
        applyTextureProjection();

    // Without a renderer the pass still counts as open, because end has the matrices to pop.
    if (!renderer)
        return true;
    // The queued commands are members of this object, which therefore has to outlive their
    // drawing.
    renderer->holdForDrawing(this);
    m_groupCommand.init(m_globalZOrder);
    // The order matters: the group command goes into the current queue, then pushGroup directs
    // what follows into the group's own queue, where the begin command comes first.
    renderer->addCommand(&m_groupCommand);
    renderer->pushGroup(m_groupCommand.getRenderQueueID());
    m_beginCommand.init(m_globalZOrder);
    renderer->addCommand(&m_beginCommand);
    return true;
}

void RenderTexture::end()
{
    // An end without an open pass (its begin refused) has nothing to close: the group and matrices are others'.
    if (m_openPasses == 0) {
        GX_ASSERT(false, "RenderTexture::end: no pass of this render texture is open");
        return;
    }
    --m_openPasses;
    if (Renderer* renderer = m_director->getRenderer()) {
        m_endCommand.init(m_globalZOrder);
        // Queued before popGroup so that it closes this group; after the pop it would land in the
        // surrounding queue.
        renderer->addCommand(&m_endCommand);
        renderer->popGroup();
    }
    m_director->popMatrix(StackType::kProjection);
    m_director->popMatrix(StackType::kModelView);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a)
{
    // The flags name only the colour buffer, so the depth and stencil values passed along are
    // stored but not used by this clear.
    beginWithClear(r, g, b, a, 0.0f, 0, GL_COLOR_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue)
{
    beginWithClear(r, g, b, a, depthValue, 0, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue)
{
    beginWithClear(r, g, b, a, depthValue, stencilValue,
                   GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depthValue, int stencilValue,
                                   uint32_t flags)
{
    // Stored in members that onClear reads when the command runs, so a change made before
    // rendering also affects a clear that is already queued.
    setClearColor(Color4F(r, g, b, a));
    setClearDepth(depthValue);
    setClearStencil(stencilValue);
    setClearFlags(flags);
    // After a refusal the current queue belongs to someone else, and a clear added to it would
    // wipe their target.
    if (!open())
        return;
    if (Renderer* renderer = m_director->getRenderer()) {
        m_beginWithClearCommand.init(m_globalZOrder);
        renderer->addCommand(&m_beginWithClearCommand);
    }
}

void RenderTexture::clear(float r, float g, float b, float a)
{
    beginWithClear(r, g, b, a);
    end();
}

void RenderTexture::clearDepth(float depthValue)
{
    setClearDepth(depthValue);
    if (!open())
        return;
    if (Renderer* renderer = m_director->getRenderer()) {
        m_clearDepthCommand.init(m_globalZOrder);
        renderer->addCommand(&m_clearDepthCommand);
    }
    end();
}

void RenderTexture::clearStencil(int stencilValue)
{
    // This clear is issued at once instead of being queued, so it acts on the frame buffer bound
    // during the call. The previous clear value is put back for later users.
    GLint previous = 0;
    glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &previous);
    glClearStencil(stencilValue);
    glClear(GL_STENCIL_BUFFER_BIT);
    glClearStencil(previous);
}

void RenderTexture::onBegin()
{
    // Runs when the renderer reaches the group, long after open returned. The director's matrices
    // of that moment are saved for onEnd and replaced by those recorded at open.
    m_oldProjMatrix = m_director->getMatrix(StackType::kProjection);
    m_director->loadMatrix(StackType::kProjection, m_projectionMatrix);
    m_oldTransMatrix = m_director->getMatrix(StackType::kModelView);
    m_director->loadMatrix(StackType::kModelView, m_transformMatrix);
    if (!m_keepMatrix)
        applyTextureProjection();

    const float viewportWidth = m_fullviewPort.size.width;
    const float viewportHeight = m_fullviewPort.size.height;
    // Pixels per point; an empty rectangle gives 0 instead of a division by zero.
    const float ratioX = m_fullRect.size.width > 0.0f ? viewportWidth / m_fullRect.size.width : 0.0f;
    const float ratioY = m_fullRect.size.height > 0.0f ? viewportHeight / m_fullRect.size.height : 0.0f;
    // Moves the viewport so that the chosen point falls on the texture's corner. With 100 points
    // on 200 pixels, a full rectangle at 0 and a begin of 10, the origin is (0 - 10) x 2 = -20.
    const float originX = (m_fullRect.origin.x - m_rtTextureRect.origin.x) * ratioX;
    const float originY = (m_fullRect.origin.y - m_rtTextureRect.origin.y) * ratioY;
    glGetIntegerv(GL_VIEWPORT, m_oldViewport);
    glViewport(truncated(originX), truncated(originY), truncated(viewportWidth), truncated(viewportHeight));

    // Read again at drawing time, since the binding can differ from the one found during setup.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &m_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    if (m_textureCopy) {
        // Some tilers keep stale tiles unless the attachment is cleared through a second texture.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The real texture has to be attached again, or the pass would draw into the copy.
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    }
}

void RenderTexture::onEnd()
{
    // Puts back what onBegin saved, so the two must run as a pair and in that order.
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(m_oldFBO));
    glViewport(m_oldViewport[0], m_oldViewport[1], m_oldViewport[2], m_oldViewport[3]);
    m_director->loadMatrix(StackType::kProjection, m_oldProjMatrix);
    m_director->loadMatrix(StackType::kModelView, m_oldTransMatrix);
}

void RenderTexture::onClear()
{
    // Clear values are global GL state. Those of the buffers named in the flags are saved,
    // replaced and restored, so later clears elsewhere keep their own values.
    GLfloat oldColor[4] = {};
    GLfloat oldDepth = 0.0f;
    GLboolean oldDepthWrite = GL_TRUE;
    GLint oldStencil = 0;
    if (m_clearFlags & GL_COLOR_BUFFER_BIT) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(m_clearColor.r, m_clearColor.g, m_clearColor.b, m_clearColor.a);
    }
    if (m_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(m_clearDepth);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);
        // glClear obeys the depth write mask: with writing switched off by earlier drawing, the
        // depth buffer would stay as it was.
        glDepthMask(GL_TRUE);
    }
    if (m_clearFlags & GL_STENCIL_BUFFER_BIT) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(m_clearStencil);
    }
    glClear(m_clearFlags);
    if (m_clearFlags & GL_COLOR_BUFFER_BIT)
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    if (m_clearFlags & GL_DEPTH_BUFFER_BIT) {
        glClearDepthf(oldDepth);
        glDepthMask(oldDepthWrite);
    }
    if (m_clearFlags & GL_STENCIL_BUFFER_BIT)
        glClearStencil(oldStencil);
}

void RenderTexture::onClearDepth()
{
    GLfloat oldDepth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
    glClearDepthf(m_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepth);
}

// ---- Visiting and drawing

void RenderTexture::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // A hidden render texture skips auto draw as well, so its texture keeps the old picture.
    if (!m_visible)
        return;
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    m_director->pushMatrix(StackType::kModelView);
    m_director->loadMatrix(StackType::kModelView, m_modelViewTransform);
    // Only the sprite shows here; the other children are drawn into the texture by auto draw.
    if (m_sprite)
        m_sprite->visit(renderer, m_modelViewTransform, flags);
    if (isVisitableByVisitingCamera())
        draw(renderer, m_modelViewTransform, flags);
    m_director->popMatrix(StackType::kModelView);
}

void RenderTexture::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    // A failed rebuild leaves no texture to draw into.
    if (!m_autoDraw || !m_texture || !open())
        return;
    if (Renderer* director = m_director->getRenderer()) {
        // Queued after open, so it runs inside the pass and before the children. What it clears
        // depends on the stored flags.
        m_clearCommand.init(m_globalZOrder);
        director->addCommand(&m_clearCommand);
    }

    sortAllChildren();
    // One side other than 0 is enough to count as sized.
    const bool sized = !(m_targetSize.width == 0.0f && m_targetSize.height == 0.0f);
    // A copy: a child's visit may reach scripts that change the children.
    const Vector<Node*> children = m_children;
    for (Node* child : children) {
        // The sprite shows this very texture; drawing it here would read from the texture being
        // written.
        if (child == m_sprite)
            continue;
        if (!sized) {
            child->visit(renderer, transform, flags);
            continue;
        }
        const Vec2 position = child->getPosition();
        const Vec2 anchor = child->isIgnoreAnchorPointForPosition() ? Vec2::ZERO : child->getAnchorPoint();
        const Size size = child->getContentSize();
        // Puts the child's lower-left corner on the texture's origin. A child of 100 x 40 anchored
        // at (0.5, 0.5) with auto scale 0.5 goes to (25, 10), and at half its scale it covers 50 x
        // 20 from the corner.
        child->setPosition(anchor.x * size.width * m_autoScale, anchor.y * size.height * m_autoScale);
        const bool scaled = std::fabs(m_autoScale - 1.0f) > kScaleEpsilon;
        const float scaleX = child->getScaleX();
        const float scaleY = child->getScaleY();
        if (scaled)
            child->setScale(scaleX * m_autoScale, scaleY * m_autoScale);
        child->visit();
        // Position and scale were changed for this visit only; without restoring them the scale
        // would shrink or grow again with each frame.
        child->setPosition(position);
        if (scaled)
            child->setScale(scaleX, scaleY);
    }
    end();
}

void RenderTexture::drawOnce(bool renderOnly)
{
    Renderer* renderer = m_director->getRenderer();
    // Refused before the children are drawn: from inside a render nothing would draw them.
    if (renderer && renderer->refuseNestedRender())
        return;
    if (!renderOnly) {
        const bool autoDraw = m_autoDraw;
        // draw returns at once when auto draw is off, so it is switched on for this call and then
        // set back.
        m_autoDraw = true;
        draw(renderer, m_modelViewTransform, kFlagsTransformDirty);
        m_autoDraw = autoDraw;
    }
    if (renderer)
        renderer->render();
}

// ---- Reading back and saving

bool RenderTexture::saveToFile(const std::string& fileName, bool isRGBA, SaveCallback callback)
{
    // The lower-case copy serves only the test; the file keeps the name as given. The test finds
    // ".png" anywhere, so "Shot.PNG" and "a.png.bak" both count as PNG, and other names are saved
    // without alpha.
    std::string lower = fileName;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower.find(".png") != std::string::npos)
        return saveToFile(fileName, Image::Format::PNG, isRGBA, std::move(callback));
    return saveToFile(fileName, Image::Format::JPG, false, std::move(callback));
}

bool RenderTexture::saveToFile(const std::string& fileName, Image::Format /*format*/, bool isRGBA,
                               SaveCallback callback)
{
    // The path is settled at the time of the call, so a bad name is reported through the return
    // value. True means only that the save was queued; its outcome comes through the callback.
    const std::string fullPath = writableFullPath(fileName);
    if (fullPath.empty()) {
        gx::log("RenderTexture::saveToFile: \"%s\" does not name a file under the writable folder", fileName.c_str());
        return false;
    }
    if (!m_texture) {
        gx::log("RenderTexture::saveToFile: no texture to save as \"%s\"", fileName.c_str());
        return false;
    }
    Renderer* renderer = m_director->getRenderer();
    if (!renderer)
        return false;

    // Commands that already ran are dropped; each call keeps a command of its own until then.
    m_saveToFileCommands.remove_if([](const SaveCommand& entry) { return entry.done; });
    m_saveToFileCommands.emplace_back();
    SaveCommand& entry = m_saveToFileCommands.back();
    entry.fullPath = fullPath;
    entry.command.init(m_globalZOrder);
    // The callback is captured by value because the parameter is gone when the command runs; the
    // entry can be captured by reference because it stays in the list.
    entry.command.func = [this, &entry, isRGBA, callback] {
        // Marked done only after: a save asked for from the callback prunes done entries, and must not take this
        // one while it runs.
        onSaveToFile(entry.fullPath, isRGBA, callback);
        entry.done = true;
    };
    // Kept while the application is inactive and then dropped: told as a write that failed.
    entry.command.dropped = [this, &entry, callback] {
        gx::log("RenderTexture::saveToFile: \"%s\" is not written; its drawing was dropped before the application "
                "was active again",
                entry.fullPath.c_str());
        entry.done = true;
        if (callback)
            callback(this, std::string());
    };
    renderer->holdForDrawing(this);
    renderer->addCommand(&entry.command);
    // A director skipping idle frames would otherwise drop the save with the frame.
    markFrameDirty();
    return true;
}

void RenderTexture::onSaveToFile(const std::string& fullPath, bool isRGBA, const SaveCallback& callback)
{
    // Flipped, because GL delivers the bottom row first and an image file starts with the top one.
    Image* image = newImage(true);
    const bool written = image && image->saveToFile(fullPath, !isRGBA);
    if (image)
        image->release();
    if (!written)
        gx::log("RenderTexture::saveToFile: could not write \"%s\"", fullPath.c_str());
    // The callback is told of both outcomes; an empty path means that nothing was written.
    if (callback)
        callback(this, written ? fullPath : std::string());
}

// Reads the texture back into an image that the caller must release. The result is null without a
// texture or when no image can be allocated; an empty size or a lack of pixel memory gives an
// image without pixels.
Image* RenderTexture::newImage(bool flipImage)
{
    if (!m_texture)
        return nullptr;
    const Size size = m_texture->getContentSizeInPixels();
    const int width = truncated(size.width);
    const int height = truncated(size.height);

    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    if (width <= 0 || height <= 0)
        return image;
    // Four bytes per pixel whatever the texture's own format, since the pixels are read as RGBA.
    const size_t length = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    auto* pixels = static_cast<unsigned char*>(MemoryPool::allocateOrSystem(length));
    if (!pixels) {
        gx::log("RenderTexture::newImage: no memory for %zu bytes", length);
        return image;
    }

    GLint previousFrameBuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFrameBuffer);
    // glReadPixels reads from the bound frame buffer, so this one is bound for the reading and the
    // previous one returns afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, m_FBO);
    // The same detour through the copy as in onBegin: the clear hits the copy while it is
    // attached, and the texture's pixels are kept.
    if (m_textureCopy) {
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_textureCopy->getName(), 0);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getName(), 0);
    }
    // Rows follow each other without padding, as the block's length and the flip below assume.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFrameBuffer));

    if (flipImage) {
        // In place, through one row: no second image-sized buffer.
        const size_t rowBytes = static_cast<size_t>(width) * 4;
        std::vector<unsigned char> row(rowBytes);
        // Swaps rows from the outside inwards. With a height of 5, rows 0 and 4 and rows 1 and 3
        // change places, and row 2 stays.
        for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
            unsigned char* upper = pixels + static_cast<size_t>(top) * rowBytes;
            unsigned char* lower = pixels + static_cast<size_t>(bottom) * rowBytes;
            std::memcpy(row.data(), upper, rowBytes);
            std::memcpy(upper, lower, rowBytes);
            std::memcpy(lower, row.data(), rowBytes);
        }
    }
    // On success the image takes over the pixel block, so it is freed here only when the image
    // refused it.
    if (!image->initWithRawDataNoCopy(pixels, static_cast<int64_t>(length), width, height, 8, false))
        MemoryPool::free(pixels);
    return image;
}

} // namespace gx
