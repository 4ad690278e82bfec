/*
 * Turns a rectangle of a texture into triangles for the renderer, in a way chosen by m_renderMode:
 * one quad, a nine-slice grid, a polygon mesh, or a quad written into a batch node's atlas.
 * Changes to the rectangle or content size run updateStretchFactor and then updatePoly, because
 * the geometry is built from the stretch factors. The result is reached through m_polyInfo, which
 * points at m_quad or the slice grid, or holds a mesh, and draw submits it with the sprite's own
 * command. In a batch, moves just mark the sprite dirty, and updateTransform later writes the
 * quad, already in the batch's space, to its atlas slot.
 */
#include "gx/scene/sprite.h"

#include "gx/base/turn.h"
#include "gx/events/event_dispatcher.h"
#include "gx/scene/draw_order_merger.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_atlas.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/base/memory_pool.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"
#include "gx/scene/animation.h"
#include "gx/scene/animation_cache.h"
#include "gx/scene/camera.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/internal/batch_children.h"
#include "gx/scene/sprite_batch_node.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

namespace gx {

namespace {

// Texture pixels per point: with a factor of 2, a rectangle that starts at 10 points starts at
// pixel 20.
float contentScale()
{
    return Director::getInstance()->getContentScaleFactor();
}

// Can be null, so the callers here test it before they ask it for a texture.
TextureCache* textureCache()
{
    return Director::getInstance()->getTextureCache();
}

// The shared 2 by 2 white texture, made and cached on first need.
Texture2D* whiteTexture()
{
    TextureCache* cache = textureCache();
    if (!cache)
        return nullptr;
    if (Texture2D* texture = cache->getTextureForKey(Sprite::kWhiteTextureKey))
        return texture;
    static const unsigned char kWhite[16] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                             0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    auto* image = new (std::nothrow) Image();
    if (!image)
        return nullptr;
    Texture2D* texture = nullptr;
    if (image->initWithRawData(kWhite, sizeof(kWhite), 2, 2, 8))
        texture = cache->addImage(image, Sprite::kWhiteTextureKey);
    // Drops the reference that new gave, whether or not the texture could be made.
    image->release();
    return texture;
}

// Non-negative and defined: a zero untrimmed size must not turn the geometry into NaN.
float stretchComponent(float size, float original)
{
    // 150 over 100 gives 1.5. 5 over 0 gives infinity and 0 over 0 gives NaN; the next line turns
    // both, and a negative quotient, into 0, so the picture collapses instead of spoiling its
    // vertices.
    const float factor = size / original;
    return std::isfinite(factor) && factor > 0.0f ? factor : 0.0f;
}

// Three columns and three rows of slices share a grid of 4 by 4 vertices.
constexpr int kSliceVertices = 16;
// Nine slices of two triangles with three indices each: 9 * 2 * 3 = 54.
constexpr int kSliceIndices = 54;
// A centre that fills the picture leaves no borders; setCenterRectNormalized takes it as the
// request to go back to one quad.
const Rect kWholeCenter(0.0f, 0.0f, 1.0f, 1.0f);

// A NaN is unequal to everything, itself included, so it would pass the equality tests in
// setCenterRectNormalized and end up in the vertices.
bool isFiniteRect(const Rect& rect)
{
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
           std::isfinite(rect.size.height);
}

} // namespace

// ---- Section: creation

Sprite* Sprite::create()
{
    // The sprite gets the white texture and an empty rectangle, so it has no area until it is
    // given a size or another picture.
    return detail::finishCreate(new (std::nothrow) Sprite(), &Sprite::init);
}

Sprite* Sprite::create(const std::string& filename)
{
    using Init = bool (Sprite::*)(const std::string&);
    // The cast picks the overload: the bare name stands for two functions, and template deduction
    // could not choose between them.
    return detail::finishCreate(new (std::nothrow) Sprite(), static_cast<Init>(&Sprite::initWithFile), filename);
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect)
{
    using Init = bool (Sprite::*)(const std::string&, const Rect&);
    return detail::finishCreate(new (std::nothrow) Sprite(), static_cast<Init>(&Sprite::initWithFile), filename,
                                rect);
}

Sprite* Sprite::create(const PolygonInfo& info)
{
    return detail::finishCreate(new (std::nothrow) Sprite(), &Sprite::initWithPolygon, info);
}

Sprite* Sprite::createWithTexture(Texture2D* texture)
{
    using Init = bool (Sprite::*)(Texture2D*);
    return detail::finishCreate(new (std::nothrow) Sprite(), static_cast<Init>(&Sprite::initWithTexture), texture);
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    using Init = bool (Sprite::*)(Texture2D*, const Rect&, bool);
    return detail::finishCreate(new (std::nothrow) Sprite(), static_cast<Init>(&Sprite::initWithTexture), texture,
                                rect, rotated);
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame)
{
    // Refused before a sprite is allocated.
    if (!spriteFrame)
        return nullptr;
    return detail::finishCreate(new (std::nothrow) Sprite(), &Sprite::initWithSpriteFrame, spriteFrame);
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame) {
        log("Sprite::createWithSpriteFrameName: no sprite frame named '%s'", spriteFrameName.c_str());
        return nullptr;
    }
    return createWithSpriteFrame(frame);
}

Sprite::Sprite() = default;

// Order matters here: the batch node is told while the sprite's fields are still whole, and the
// references are dropped last.
Sprite::~Sprite()
{
    // A batch node that still lists this sprite (or its stamped quad) must not keep the pointer.
    if (m_batchNode)
        m_batchNode->forgetSprite(this);
    // The command goes with the sprite: nothing reads the grid after this.
    freeSlices();
    if (m_debugDrawNode) {
        // The node dies with its children; the wire-frame only loses our reference.
        m_debugDrawNode->release();
        m_debugDrawNode = nullptr;
    }
    // Both were taken through setRetained, so each is owed one release.
    detail::releaseAndClear(m_spriteFrame);
    detail::releaseAndClear(m_texture);
}

// ---- Section: initialisation

bool Sprite::init()
{
    // setTexture replaces the null texture with the shared white one, so draw still has something
    // to sample once the sprite has a size.
    initWithTexture(nullptr, Rect::ZERO, false);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    Rect rect;
    // The size is in points, as setTextureRect expects; without a texture the rectangle stays as
    // constructed.
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

// The other init functions end up here. The steps depend on their order: the mode is settled
// before setTexture, which ignores a texture while the sprite is in batch mode, and the rectangle
// follows the texture, because texture coordinates are fractions of the texture's size.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    bool result = false;
    if (Node::init()) {
        m_recursiveDirty = false;
        setDirty(false);
        // Written directly, so no recolouring runs before the quad below has been reset; a new
        // texture then corrects it through updateBlendFuncFromTexture.
        m_opacityModifyRGB = true;
        m_flippedX = false;
        m_flippedY = false;
        m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        m_offsetPosition = Vec2::ZERO;
        // A fresh white quad, so a sprite initialised again does not keep the vertices or colours
        // of its earlier life.
        m_quad = V3F_C4B_T2F_Quad{};
        m_quad.tl.colors = m_quad.bl.colors = m_quad.tr.colors = m_quad.br.colors = Color4B::WHITE;
        // Out of any batch and without a mesh: one quad (unless nine-sliced), rebuilt by the rectangle below.
        if (m_renderMode != SpriteRenderMode::Slice9)
            m_renderMode = SpriteRenderMode::Quad;
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // Also out of a batch it was in, which must then stop listing it.
        setBatchNode(nullptr);
        result = true;
    }
    // Set after setBatchNode(nullptr), which clears both flags. A sprite put into a batch later is
    // then dirty at once, and its first updateTransform writes its quad.
    m_recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& filename)
{
    if (filename.empty()) {
        log("Sprite::initWithFile: empty file name");
        return false;
    }
    // Remembered before loading, so the name is there even when the load fails.
    m_fileName = filename;
    m_fileType = kResourceImageFile;
    Texture2D* texture = textureCache() ? textureCache()->addImage(filename) : nullptr;
    // A picture that cannot be loaded is replaced by the cache's 404 texture, and the sprite takes
    // that texture's size. The init fails only when there is neither.
    if (!texture && textureCache())
        texture = textureCache()->get404Texture();
    if (!texture)
        return false;
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()), false);
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect)
{
    if (filename.empty()) {
        log("Sprite::initWithFile: empty file name");
        return false;
    }
    m_fileName = filename;
    m_fileType = kResourceImageFile;
    Texture2D* texture = textureCache() ? textureCache()->addImage(filename) : nullptr;
    if (!texture && textureCache())
        texture = textureCache()->get404Texture();
    if (!texture)
        return false;
    // The caller's rectangle is used as given, also when the 404 texture was taken.
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName)
{
    if (spriteFrameName.empty())
        return false;
    m_fileName = spriteFrameName;
    m_fileType = kResourceSpriteFrameName;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    if (!frame)
        log("Sprite::initWithSpriteFrameName: no sprite frame named '%s'", spriteFrameName.c_str());
    // A null frame is passed on, and initWithSpriteFrame turns it into a failed init.
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    // First with the trimmed rectangle, since this call resets the mode and the anchor point.
    // setSpriteFrame then adds what belongs to the frame: trim offset, untrimmed size, mesh,
    // anchor and centre. The other way round, the reset would undo part of that.
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    Texture2D* texture = textureCache() ? textureCache()->addImage(info.getFilename()) : nullptr;
    // Unlike initWithFile, this path takes no 404 texture: the mesh would not fit another picture.
    if (!texture || !initWithTexture(texture))
        return false;
    // After initWithTexture, whose quad would otherwise replace the mesh in m_polyInfo.
    m_polyInfo = info;
    m_renderMode = SpriteRenderMode::Polygon;
    // The mesh's rectangle is in pixels: 200 pixels at a content scale of 2 make 100 points. The
    // polygon mode is already set, so the mesh is not rebuilt by this call.
    setContentSize(info.getRect().size / contentScale());
    return true;
}

// ---- Section: texture and rectangle

void Sprite::setTexture(const std::string& filename)
{
    Texture2D* texture = textureCache() ? textureCache()->addImage(filename) : nullptr;
    // A failed load passes null on, which shows the white texture, here with the default
    // rectangle.
    setTexture(texture);
    // The new picture is shown whole, so the old frame's trim offset must go. It goes before
    // setTextureRect, which places the vertices with it.
    m_unflippedOffsetPositionFromCenter = Vec2::ZERO;
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    // The default program is chosen only when the sprite has none, so a program set by the caller
    // survives a change of texture.
    if (!getGLProgramState())
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColorNoMVP, texture));
    if (!texture)
        texture = whiteTexture();
    // In a batch the picture comes from the atlas, so the sprite's own texture is left alone.
    if (m_renderMode != SpriteRenderMode::BatchQuad && texture != m_texture) {
        // Swaps the retained texture first, because the blend function below is read from
        // m_texture.
        detail::setRetained(m_texture, texture);
        updateBlendFuncFromTexture();
    }
    markFrameDirty();
}

void Sprite::setTextureRect(const Rect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize)
{
    m_rectRotated = rotated;
    // The Node version on purpose: the sprite's own setContentSize would rebuild the geometry from
    // the old rectangle.
    Node::setContentSize(untrimmedSize);
    // From now on this is the size that counts as unstretched, so a stretch set earlier through
    // the content size is lost.
    m_originalContentSize = untrimmedSize;
    setVertexRect(rect);
    // Before updatePoly, which multiplies by the factors worked out here from the new rectangle
    // and size.
    updateStretchFactor();
    updatePoly();
}

void Sprite::setVertexRect(const Rect& rect)
{
    m_rect = rect;
}

// Changes the mesh alone: texture, rectangle and content size stay as they were.
void Sprite::setPolygonInfo(const PolygonInfo& info)
{
    replacePolygonInfo(info);
    m_renderMode = SpriteRenderMode::Polygon;
}

void Sprite::replacePolygonInfo(const PolygonInfo& info)
{
    // A mesh that owns its vertices is moved aside and freed after the turn, since a draw command
    // already queued for this frame may still point at them. One that only borrows its vertices
    // can be overwritten at once.
    if (m_polyInfo.isVertsOwner()) {
        if (auto* old = new (std::nothrow) PolygonInfo(std::move(m_polyInfo)))
            freeAfterTurn(old, [](void* mesh) { delete static_cast<PolygonInfo*>(mesh); });
    }
    m_polyInfo = info;
}

void Sprite::setStretchEnabled(bool enabled)
{
    if (m_stretchEnabled == enabled)
        return;
    m_stretchEnabled = enabled;
    // Nine slices exist to stretch, so turning stretching off also goes back to one quad.
    if (!enabled)
        setCenterRectNormalized(kWholeCenter);
    // Needed even after the call above, which returns early when the centre was already whole.
    updateStretchFactor();
    updatePoly();
}

// m_originalContentSize stays, so it remains the measure of the stretch: an original of 100 by 50
// set to 200 by 50 gives the factors (2, 1).
void Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

void Sprite::updateStretchFactor()
{
    const Size& size = getContentSize();
    // Worked out even when stretching is off; updatePoly decides whether to use it. Polygon and
    // batched sprites keep their last factor, which their geometry does not need.
    if (m_renderMode == SpriteRenderMode::Quad) {
        m_stretchFactor = Vec2(stretchComponent(size.width, m_originalContentSize.width),
                               stretchComponent(size.height, m_originalContentSize.height));
    } else if (m_renderMode == SpriteRenderMode::Slice9) {
        // Only the centre stretches: what is left of the content after the trim margin and both borders.
        const float w = m_rect.size.width;
        const float h = m_rect.size.height;
        const Rect& c = m_centerRectNormalized;
        // The left and right borders together. A picture 100 wide with its centre from 0.2 and 0.5
        // wide has borders of 20 and 30, so 50.
        const float borderW = w * c.origin.x + w * (1.0f - c.origin.x - c.size.width);
        const float borderH = h * c.origin.y + h * (1.0f - c.origin.y - c.size.height);
        // The same picture, untrimmed, in a content width of 250: (250 - 0 - 50) / 50 = 4, so the
        // centre grows from 50 to 200 and 20 + 200 + 30 fills the box. With a content width of 40
        // the quotient is negative and the centre shrinks to nothing.
        m_stretchFactor = Vec2(
            stretchComponent(size.width - (m_originalContentSize.width - w) - borderW, w * c.size.width),
            stretchComponent(size.height - (m_originalContentSize.height - h) - borderH, h * c.size.height));
    }
    markFrameDirty();
}

void Sprite::updatePoly()
{
    // A polygon passes through both branches untouched, as its mesh does not follow the content
    // size.
    if (m_renderMode == SpriteRenderMode::Quad || m_renderMode == SpriteRenderMode::BatchQuad) {
        Rect vertexRect;
        if (m_stretchEnabled) {
            // The origin is zero because setVertexCoords adds the trim offset, already stretched,
            // itself.
            vertexRect = Rect(0.0f, 0.0f, m_rect.size.width * m_stretchFactor.x,
                              m_rect.size.height * m_stretchFactor.y);
        } else {
            // The picture keeps its size, centred in the content box.
            const Size& size = getContentSize();
            // An original width of 100 in a content width of 200 starts 50 from the left edge; a
            // smaller content width makes the start negative, and the picture sticks out evenly on
            // both sides.
            vertexRect = Rect((size.width - m_originalContentSize.width) / 2.0f,
                              (size.height - m_originalContentSize.height) / 2.0f, m_rect.size.width,
                              m_rect.size.height);
        }
        setTextureCoords(m_rect, &m_quad);
        // Also records m_offsetPosition, which is all that a batched sprite takes from this call.
        setVertexCoords(vertexRect, &m_quad);
        // Makes m_polyInfo show this quad again, whatever it pointed at before.
        m_polyInfo.setQuad(&m_quad);
    } else if (m_renderMode == SpriteRenderMode::Slice9) {
        buildSlices();
    }
    markFrameDirty();
}

// ---- Section: nine slices

/*
 * The nine slices share a 4 × 4 vertex grid, row-major from the bottom-left: slice i (row i / 3 from the bottom,
 * column i % 3 from the left) spans grid vertices b, b + 1, b + 4, b + 5 with b = i * 4 / 3. Only the four corner
 * slices are built; together they write all sixteen vertices, and the other five slices fall in between.
 */
void Sprite::buildSlices()
{
    // Without a grid there is nothing to write into; allocateSlices has to succeed first.
    if (!m_sliceVertices || !m_sliceIndices)
        return;
    const float x = m_rect.origin.x;
    const float y = m_rect.origin.y;
    const float w = m_rect.size.width;
    const float h = m_rect.size.height;
    const Rect& c = m_centerRectNormalized;
    // Texture-space sizes: columns from the left, rows from the bottom.
    const float widths[3] = {w * c.origin.x, w * c.size.width, w * (1.0f - c.origin.x - c.size.width)};
    // The centre is stored with y counted from the bottom, so heights[0] is the bottom border.
    const float heights[3] = {h * c.origin.y, h * c.size.height, h * (1.0f - c.origin.y - c.size.height)};

    // Borders keep their size unless the content cannot hold both: then each takes half.
    const Size& content = getContentSize();
    float left = widths[0];
    float right = widths[2];
    // Borders of 20 and 30 in a content width of 40 become 20 and 20; the centre's factor is 0 by
    // then, so the columns still add up to 40.
    if (content.width < left + right)
        left = right = content.width / 2.0f;
    float bottom = heights[0];
    float top = heights[2];
    if (content.height < bottom + top)
        bottom = top = content.height / 2.0f;
    const float centreW = widths[1] * m_stretchFactor.x;
    const float centreH = heights[1] * m_stretchFactor.y;

    const float columnW[3] = {left, centreW, right};
    const float rowH[3] = {bottom, centreH, top};
    // Indexed by the slice's column in the picture, not by where it lands. With widths 20, 200 and
    // 30 the starts are 0, 20 and 220; flipped, the left column starts at 230, the centre at 30
    // and the right one at 0.
    float columnX[3] = {0.0f, left, left + centreW};
    if (m_flippedX) {
        columnX[0] = right + centreW;
        columnX[1] = right;
        columnX[2] = 0.0f;
    }
    float rowY[3] = {0.0f, bottom, bottom + centreH};
    if (m_flippedY) {
        rowY[0] = top + centreH;
        rowY[1] = top;
        rowY[2] = 0.0f;
    }

    // The four corners: bottom left, bottom right, top left and top right.
    for (int slice : {0, 2, 6, 8}) {
        const int row = slice / 3;
        const int column = slice % 3;
        float textureX = x;
        float textureY = y;
        // widths and heights keep the upright picture's meaning here; setTextureCoords swaps each
        // slice's own width and height for a rotated rectangle.
        if (m_rectRotated) {
            // On its side: rows run along the texture's x from the bottom row, columns along its y.
            for (int i = 0; i < row; ++i)
                textureX += heights[i];
            for (int i = 0; i < column; ++i)
                textureY += widths[i];
        } else {
            // The texture's y grows downwards: the top row starts at y.
            for (int i = 0; i < column; ++i)
                textureX += widths[i];
            for (int i = 2; i > row; --i)
                textureY += heights[i];
        }
        // Copied for its colours, so the grid has the current ones as soon as it is built;
        // positions and texture coordinates are overwritten next.
        V3F_C4B_T2F_Quad quad = m_quad;
        setTextureCoords(Rect(textureX, textureY, widths[column], heights[row]), &quad);
        setVertexCoords(Rect(columnX[column], rowY[row], columnW[column], rowH[row]), &quad);

        // The grid cell the slice lands in. Flipped in x, slice 0 is drawn at the right and must
        // fill cell 2. Stored under its own number, it would leave the shared vertices out of
        // order, and the slices between the corners would cross over.
        int corner = slice;
        if (m_flippedX)
            corner = corner % 3 == 0 ? corner + 2 : corner - 2;
        if (m_flippedY)
            corner = corner <= 2 ? corner + 6 : corner - 6;
        // Cells 0, 2, 6 and 8 give b = 0, 2, 8 and 10 by integer division; the last one ends at
        // vertex 10 + 5 = 15, the end of the grid.
        const int b = corner * 4 / 3;
        m_sliceVertices[b] = quad.bl;
        m_sliceVertices[b + 1] = quad.br;
        m_sliceVertices[b + 4] = quad.tl;
        m_sliceVertices[b + 5] = quad.tr;
    }

    TrianglesCommand::Triangles triangles;
    // The polygon info gets the sprite's own arrays, so freeSlices has to detach it before they
    // go.
    triangles.verts = m_sliceVertices;
    triangles.indices = m_sliceIndices;
    triangles.vertCount = kSliceVertices;
    triangles.indexCount = kSliceIndices;
    m_polyInfo.setTriangles(triangles);
    markFrameDirty();
}

bool Sprite::allocateSlices()
{
    // Both arrays or neither: the members are set only at the end, so a failure leaves the sprite
    // as it was.
    auto* vertices = static_cast<V3F_C4B_T2F*>(MemoryPool::callocate(kSliceVertices, sizeof(V3F_C4B_T2F)));
    auto* indices = static_cast<unsigned short*>(MemoryPool::callocate(kSliceIndices, sizeof(unsigned short)));
    if (!vertices || !indices) {
        MemoryPool::free(vertices);
        MemoryPool::free(indices);
        return false;
    }
    for (int slice = 0; slice < 9; ++slice) {
        // Integer division skips the last vertex of each grid row: slices 0 to 8 start at 0, 1, 2,
        // 4, 5, 6, 8, 9 and 10.
        const auto b = static_cast<unsigned short>(slice * 4 / 3);
        unsigned short* index = indices + slice * 6;
        // Two triangles that share the diagonal from b to b + 5, both counter-clockwise. The
        // indices are written once; flipping and stretching only move the vertices.
        index[0] = static_cast<unsigned short>(b + 4);
        index[1] = b;
        index[2] = static_cast<unsigned short>(b + 5);
        index[3] = static_cast<unsigned short>(b + 1);
        index[4] = static_cast<unsigned short>(b + 5);
        index[5] = b;
    }
    m_sliceVertices = vertices;
    m_sliceIndices = indices;
    return true;
}

void Sprite::freeSlices()
{
    if (m_sliceVertices || m_sliceIndices) {
        // The polygon info must not keep pointing at the freed grid.
        if (m_polyInfo.getTriangles().verts == m_sliceVertices)
            m_polyInfo.setQuad(&m_quad);
        // A command queued earlier in the turn may still read the grid, so the memory outlives the
        // turn, while the members below are cleared at once and buildSlices finds nothing to write
        // into.
        freeAfterTurn(m_sliceVertices, MemoryPool::free);
        freeAfterTurn(m_sliceIndices, MemoryPool::free);
        m_sliceVertices = nullptr;
        m_sliceIndices = nullptr;
    }
}

// Takes the centre as fractions of the picture with y from the top, and moves the sprite between
// one quad and nine slices. A batched or polygon sprite ignores it.
void Sprite::setCenterRectNormalized(const Rect& rectTopLeft)
{
    if (m_renderMode != SpriteRenderMode::Quad && m_renderMode != SpriteRenderMode::Slice9)
        return;
    if (!isFiniteRect(rectTopLeft)) {
        log("Sprite::setCenterRectNormalized: a centre that is not finite is ignored");
        return;
    }
    // Turned to count y from the bottom, as the vertices do: y = 0.1 with a height of 0.6 becomes
    // 1 - 0.1 - 0.6 = 0.3.
    const Rect rect(rectTopLeft.origin.x, 1.0f - rectTopLeft.origin.y - rectTopLeft.size.height,
                    rectTopLeft.size.width, rectTopLeft.size.height);
    if (rect.equals(m_centerRectNormalized))
        return;
    if (rect.equals(kWholeCenter)) {
        // Set before the rebuild below, because both update functions choose their formula by the
        // mode.
        m_renderMode = SpriteRenderMode::Quad;
        freeSlices();
    } else if (m_renderMode != SpriteRenderMode::Slice9) {
        // Without memory nothing has changed yet: the sprite stays one quad and keeps its old
        // centre.
        if (!allocateSlices()) {
            log("Sprite::setCenterRectNormalized: no memory for the nine slices");
            return;
        }
        m_renderMode = SpriteRenderMode::Slice9;
    }
    m_centerRectNormalized = rect;
    updateStretchFactor();
    updatePoly();
    // Last, as it colours the triangles m_polyInfo points at, which the rebuild may just have
    // exchanged.
    updateColor();
}

Rect Sprite::getCenterRectNormalized() const
{
    const Rect& c = m_centerRectNormalized;
    // The conversion is its own inverse: a stored 0.3 with a height of 0.6 gives back 1 - 0.3 -
    // 0.6 = 0.1.
    return Rect(c.origin.x, 1.0f - c.origin.y - c.size.height, c.size.width, c.size.height);
}

void Sprite::setCenterRect(const Rect& rectInPoints)
{
    if (m_renderMode != SpriteRenderMode::Quad && m_renderMode != SpriteRenderMode::Slice9)
        return;
    // Fractions of an empty picture would be infinite.
    if (m_originalContentSize.equals(Size::ZERO) || m_rect.size.width == 0.0f || m_rect.size.height == 0.0f)
        return;
    // Fractions of the trimmed rectangle, not of the untrimmed size: in a rectangle 80 points
    // wide, a centre from 20 and 40 wide becomes 0.25 and 0.5.
    const float w = m_rect.size.width;
    const float h = m_rect.size.height;
    setCenterRectNormalized(Rect(rectInPoints.origin.x / w, rectInPoints.origin.y / h, rectInPoints.size.width / w,
                                 rectInPoints.size.height / h));
}

Rect Sprite::getCenterRect() const
{
    // Has y from the top again, so the result can be handed back to setCenterRect as it is.
    Rect rect = getCenterRectNormalized();
    rect.origin.x *= m_rect.size.width;
    rect.size.width *= m_rect.size.width;
    rect.origin.y *= m_rect.size.height;
    rect.size.height *= m_rect.size.height;
    return rect;
}

// Places the corners of a batched quad in the batch node's space. It relies on m_transformToBatch
// and m_offsetPosition being current, and takes the size from m_rect, so a stretch does not show
// in a batch.
void Sprite::updateQuadVertices()
{
    const float* m = m_transformToBatch.m;
    const float x1 = m_offsetPosition.x;
    const float y1 = m_offsetPosition.y;
    const float x2 = x1 + m_rect.size.width;
    const float y2 = y1 + m_rect.size.height;
    const float z = m_positionZ;
    auto corner = [m, z](float px, float py) {
        // The matrix is stored by columns, with the translation in m[12] and m[13]. The depth is
        // not transformed: it is the sprite's own positionZ.
        return Vec3(px * m[0] + py * m[4] + m[12], px * m[1] + py * m[5] + m[13], z);
    };
    m_quad.bl.vertices = corner(x1, y1);
    m_quad.br.vertices = corner(x2, y1);
    m_quad.tl.vertices = corner(x1, y2);
    m_quad.tr.vertices = corner(x2, y2);
}

void Sprite::setTextureCoords(const Rect& rect)
{
    setTextureCoords(rect, &m_quad);
}

void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* outQuad)
{
    // Batched, the quad samples the batch node's texture.
    Texture2D* texture = m_renderMode == SpriteRenderMode::BatchQuad
                             ? (m_textureAtlas ? m_textureAtlas->getTexture() : nullptr)
                             : m_texture;
    // Leaves the quad's old coordinates as they are.
    if (!texture || !outQuad)
        return;
    // From points to pixels, then to fractions of the texture: x = 10 and a width of 20 at scale 2
    // in a texture 256 wide run from 20 / 256 to 60 / 256.
    const float scale = contentScale();
    const Rect rect(rectInPoints.origin.x * scale, rectInPoints.origin.y * scale, rectInPoints.size.width * scale,
                    rectInPoints.size.height * scale);
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    // A rotated rectangle lies on its side in the texture.
    const float rw = m_rectRotated ? rect.size.height : rect.size.width;
    const float rh = m_rectRotated ? rect.size.width : rect.size.height;
    float left = rect.origin.x / atlasWidth;
    float right = (rect.origin.x + rw) / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rh) / atlasHeight;

    // The picture lies turned clockwise in the texture, so its up is the texture's right. The
    // flips trade axes with it: mirroring the sprite in x swaps top and bottom.
    if (m_rectRotated) {
        if (m_flippedY)
            std::swap(left, right);
        if (m_flippedX)
            std::swap(top, bottom);
        outQuad->bl.texCoords = Tex2F(left, top);
        outQuad->br.texCoords = Tex2F(left, bottom);
        outQuad->tl.texCoords = Tex2F(right, top);
        outQuad->tr.texCoords = Tex2F(right, bottom);
    } else {
        // A flip exchanges texture coordinates and leaves the corners in place, so the quad keeps
        // its winding.
        if (m_flippedX)
            std::swap(left, right);
        if (m_flippedY)
            std::swap(top, bottom);
        // The texture's y grows downwards, so the lower corners take the larger value.
        outQuad->bl.texCoords = Tex2F(left, bottom);
        outQuad->br.texCoords = Tex2F(right, bottom);
        outQuad->tl.texCoords = Tex2F(left, top);
        outQuad->tr.texCoords = Tex2F(right, top);
    }
}

void Sprite::setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad)
{
    if (!outQuad)
        return;
    // The trim offset runs from centre to centre, so a flip negates it. With 100 untrimmed, 60
    // trimmed and an offset of 5, the picture starts at 5 + 20 = 25; flipped, it starts at -5 + 20
    // = 15, which leaves the 25 on the other side.
    Vec2 offset = m_unflippedOffsetPositionFromCenter;
    if (m_flippedX)
        offset.x = -offset.x;
    if (m_flippedY)
        offset.y = -offset.y;
    offset.x += (m_originalContentSize.width - m_rect.size.width) / 2.0f;
    offset.y += (m_originalContentSize.height - m_rect.size.height) / 2.0f;
    // Only a stretched picture moves its trim offset with the stretch; an unstretched one keeps its size.
    if (m_renderMode == SpriteRenderMode::Quad && m_stretchEnabled) {
        offset.x *= m_stretchFactor.x;
        offset.y *= m_stretchFactor.y;
    }
    // Kept for updateQuadVertices and setBatchNode, which place the corners from it later.
    m_offsetPosition = offset;
    // A batched quad needs the transform to the batch too, so its corners wait for
    // updateTransform.
    if (m_renderMode == SpriteRenderMode::BatchQuad) {
        setDirty(true);
        return;
    }
    const float x1 = offset.x + rect.origin.x;
    const float y1 = offset.y + rect.origin.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    outQuad->bl.vertices = Vec3(x1, y1, 0.0f);
    outQuad->br.vertices = Vec3(x2, y1, 0.0f);
    outQuad->tl.vertices = Vec3(x1, y2, 0.0f);
    outQuad->tr.vertices = Vec3(x2, y2, 0.0f);
}

void Sprite::updateBlendFuncFromTexture()
{
    // The blend function and the vertex colours must agree: a premultiplied texture needs colours
    // multiplied by their opacity, which updateColor does while m_opacityModifyRGB is set. No
    // texture counts as not premultiplied.
    if (!m_texture || !m_texture->hasPremultipliedAlpha()) {
        m_blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    } else {
        m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
    markFrameDirty();
}

// ---- Section: frames

void Sprite::setSpriteFrame(const std::string& spriteFrameName)
{
    if (spriteFrameName.empty())
        return;
    SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(spriteFrameName);
    // An unknown name leaves the frame on show as it is.
    if (!frame) {
        log("Sprite::setSpriteFrame: no sprite frame named '%s'", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame)
{
    if (!newFrame) {
        log("Sprite::setSpriteFrame: null frame ignored");
        return;
    }
    if (m_spriteFrame != newFrame)
        detail::setRetained(m_spriteFrame, newFrame);
    // Before setTextureRect, which places the vertices with this offset.
    m_unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    if (texture != m_texture)
        setTexture(texture);
    // A mesh belongs to the frame it came with: a frame without one is shown as a quad again.
    if (m_renderMode == SpriteRenderMode::Polygon && !newFrame->hasPolygonInfo())
        m_renderMode = SpriteRenderMode::Quad;
    m_rectRotated = newFrame->isRotated();
    // A frame of 40 by 30 cut from 50 by 50 gives a content size of 50 by 50, so the sprite does
    // not jump between frames trimmed differently.
    setTextureRect(newFrame->getRect(), m_rectRotated, newFrame->getOriginalSize());
    if (newFrame->hasPolygonInfo()) {
        // After setTextureRect, which in quad mode would put the quad back over the mesh.
        replacePolygonInfo(newFrame->getPolygonInfo());
        m_renderMode = SpriteRenderMode::Polygon;
        // The new mesh comes unflipped, while the flags may still be set from before, so it is
        // mirrored again.
        if (m_flippedX)
            applyFlipX();
        if (m_flippedY)
            applyFlipY();
        // The mesh brings its own vertex colours; the sprite's colour and opacity replace them.
        updateColor();
    }
    if (newFrame->hasAnchorPoint())
        setAnchorPoint(newFrame->getAnchorPoint());
    // After the mode is settled: setCenterRect has no effect on a polygon.
    if (newFrame->hasCenterRect())
        setCenterRect(newFrame->getCenterRect());
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    if (m_spriteFrame)
        return m_spriteFrame;
    // Without a frame of its own the sprite describes what it shows in a new one, converted from
    // points to pixels. That frame is not stored, so the next call makes another.
    const float scale = contentScale();
    const Rect rect(m_rect.origin * scale, m_rect.size * scale);
    return SpriteFrame::createWithTexture(m_texture, rect, m_rectRotated, m_unflippedOffsetPositionFromCenter * scale,
                                          m_originalContentSize * scale);
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex)
{
    if (animationName.empty())
        return;
    Animation* animation = AnimationCache::getInstance()->getAnimation(animationName);
    if (!animation) {
        log("Sprite::setDisplayFrameWithAnimationName: no animation named '%s'", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // The sign is tested first, so the cast to an unsigned type keeps the value.
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= frames.size()) {
        log("Sprite::setDisplayFrameWithAnimationName: animation '%s' has no frame %zd", animationName.c_str(),
            frameIndex);
        return;
    }
    setSpriteFrame(frames.at(static_cast<size_t>(frameIndex))->getSpriteFrame());
}

// Compares content, not pointers: another frame with the same rectangle, texture name and offset
// counts as displayed. Two missing textures match too, both as 0.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const
{
    if (!frame)
        return false;
    Texture2D* texture = frame->getTexture();
    const uint32_t frameName = texture ? texture->getName() : 0;
    const uint32_t ownName = m_texture ? m_texture->getName() : 0;
    return frame->getRect().equals(m_rect) && frameName == ownName &&
           frame->getOffset().equals(m_unflippedOffsetPositionFromCenter);
}

// ---- Section: flipping and colour

void Sprite::setFlippedX(bool flippedX)
{
    // More than a shortcut: a mesh is mirrored in place, so applying the same flip twice would
    // undo it.
    if (m_flippedX == flippedX)
        return;
    m_flippedX = flippedX;
    applyFlipX();
}

void Sprite::setFlippedY(bool flippedY)
{
    if (m_flippedY == flippedY)
        return;
    m_flippedY = flippedY;
    applyFlipY();
}

void Sprite::applyFlipX()
{
    if (m_renderMode == SpriteRenderMode::BatchQuad) {
        setDirty(true);
    } else if (m_renderMode == SpriteRenderMode::Polygon) {
        const float width = getContentSize().width;
        TrianglesCommand::Triangles& triangles = m_polyInfo.getTriangles();
        // Mirrored about the middle of the content box: in a width of 100, x = 30 becomes 70, and
        // a second call brings back 30. It must therefore run once for each change of the flag or
        // of the mesh.
        for (int i = 0; i < triangles.vertCount; ++i)
            triangles.verts[i].vertices.x = width - triangles.verts[i].vertices.x;
        markFrameDirty();
    } else {
        // One quad and nine slices are rebuilt from m_flippedX, so repeating this does no harm.
        updatePoly();
    }
}

void Sprite::applyFlipY()
{
    if (m_renderMode == SpriteRenderMode::BatchQuad) {
        setDirty(true);
    } else if (m_renderMode == SpriteRenderMode::Polygon) {
        const float height = getContentSize().height;
        TrianglesCommand::Triangles& triangles = m_polyInfo.getTriangles();
        // As in applyFlipX: in a height of 80, y = 10 becomes 70, and the next call reverses it.
        for (int i = 0; i < triangles.vertCount; ++i)
            triangles.verts[i].vertices.y = height - triangles.verts[i].vertices.y;
        markFrameDirty();
    } else {
        updatePoly();
    }
}

void Sprite::setOpacityModifyRGB(bool modify)
{
    if (m_opacityModifyRGB == modify)
        return;
    m_opacityModifyRGB = modify;
    // The stored vertex colours were computed under the old setting.
    updateColor();
}

void Sprite::updateColor()
{
    Color4B color(getDisplayedColor(), getDisplayedOpacity());
    if (m_opacityModifyRGB) {
        // Premultiplied: a red of 200 at opacity 128 becomes 200 * 128 / 255 = 100. The product is
        // formed as an int, so it does not overflow the byte.
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    TrianglesCommand::Triangles& triangles = m_polyInfo.getTriangles();
    for (int i = 0; i < triangles.vertCount; ++i)
        triangles.verts[i].colors = color;
    // The quad too, so a later switch of mode starts from current colours.
    m_quad.tl.colors = m_quad.bl.colors = m_quad.tr.colors = m_quad.br.colors = color;
    if (m_renderMode == SpriteRenderMode::BatchQuad) {
        // With an atlas slot the colour goes out at once, with the corners last written; without
        // one (-1) it waits for updateTransform.
        if (m_textureAtlas && m_atlasIndex != -1)
            m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
        else
            setDirty(true);
    }
    markFrameDirty();
}

// ---- Section: batch node

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode)
{
    // Leaving a batch some other way than through it: it must not keep listing this sprite.
    if (m_batchNode && m_batchNode != spriteBatchNode)
        m_batchNode->forgetSprite(this);
    // Set after the old batch has been told, so a sprite is not listed by two batch nodes.
    m_batchNode = spriteBatchNode;
    if (spriteBatchNode) {
        // One quad per sprite in a batch: a nine-slice grid cannot come along.
        if (m_renderMode == SpriteRenderMode::Slice9) {
            freeSlices();
            m_centerRectNormalized = kWholeCenter;
        }
        m_renderMode = SpriteRenderMode::BatchQuad;
        m_transformToBatch = Mat4::IDENTITY;
        // Borrowed from the batch node, not retained.
        m_textureAtlas = spriteBatchNode->getTextureAtlas();
    } else {
        // Marks the sprite as having no atlas slot; updateColor and updateTransform test for that
        // before they write.
        m_atlasIndex = -1;
        m_textureAtlas = nullptr;
        m_recursiveDirty = false;
        setDirty(false);
        // In the batch the corners were in the batch node's space; drawn alone, the node's
        // transform is applied to them, so they go back to the sprite's own space.
        const float x1 = m_offsetPosition.x;
        const float y1 = m_offsetPosition.y;
        const float x2 = x1 + m_rect.size.width;
        const float y2 = y1 + m_rect.size.height;
        m_quad.bl.vertices = Vec3(x1, y1, 0.0f);
        m_quad.br.vertices = Vec3(x2, y1, 0.0f);
        m_quad.tl.vertices = Vec3(x1, y2, 0.0f);
        m_quad.tr.vertices = Vec3(x2, y2, 0.0f);
        // Entering a batch ends the nine-slice mode, so a sprite still in it was not in a batch,
        // and its grid can stay.
        if (m_renderMode != SpriteRenderMode::Slice9) {
            // Back to one quad, also from a polygon: the mesh is not what a batch showed.
            m_renderMode = SpriteRenderMode::Quad;
            m_polyInfo.setQuad(&m_quad);
        }
    }
    markFrameDirty();
}

void Sprite::updateTransform()
{
    // Only a dirty quad is written again, so a change that forgets to mark the sprite does not
    // reach the atlas.
    if (m_renderMode == SpriteRenderMode::BatchQuad && isDirty()) {
        // Sprites between this one and the batch node: their transform to the batch and their hiding carry over.
        Sprite* parentSprite = nullptr;
        // A direct child of the batch node has no parent sprite, and its own transform is then the
        // whole way to the batch.
        if (m_parent && m_parent != static_cast<Node*>(m_batchNode))
            parentSprite = dynamic_cast<Sprite*>(m_parent);
        if (!m_visible || (parentSprite && parentSprite->m_shouldBeHidden)) {
            // The slot stays in use, but four equal corners have no area, so nothing is drawn. The
            // flag passes the hiding on to the sprites below.
            m_quad.bl.vertices = m_quad.br.vertices = m_quad.tl.vertices = m_quad.tr.vertices = Vec3(0, 0, 0);
            m_shouldBeHidden = true;
        } else {
            m_shouldBeHidden = false;
            // The sprite's own transform applies first, then its parent's way to the batch, which
            // already includes the ancestors above.
            m_transformToBatch = parentSprite ? parentSprite->m_transformToBatch * getNodeToParentTransform()
                                              : getNodeToParentTransform();
            updateQuadVertices();
            setTextureCoords(m_rect);
        }
        // Corners, coordinates and colours go out together; without a slot the quad stays in
        // m_quad.
        if (m_textureAtlas && m_atlasIndex >= 0)
            m_textureAtlas->updateQuad(&m_quad, m_atlasIndex);
        m_recursiveDirty = false;
        setDirty(false);
        markFrameDirty();
    }
    Node::updateTransform();
}

void Sprite::setDirtyRecursively(bool value)
{
    m_recursiveDirty = value;
    setDirty(value);
    // The sprites below are placed through this one's matrix, so their quads are stale as well.
    // Other kinds of node are passed over, along with what is below them.
    for (Node* child : m_children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            sprite->setDirtyRecursively(true);
    }
}

void Sprite::markTransformDirty()
{
    // Stops at sprites already marked with everything below them.
    if (m_recursiveDirty)
        return;
    // Set before going down; updateTransform clears it, after which the next change spreads again.
    // Moving a sprite several times before a draw thus walks its children once.
    m_recursiveDirty = true;
    setDirty(true);
    if (!m_children.empty())
        setDirtyRecursively(true);
}

void Sprite::setReorderChildDirtyRecursively()
{
    if (m_reorderChildDirty)
        return;
    m_reorderChildDirty = true;
    // sortAllChildren stops at a sprite that is not marked, so the ancestors up to the batch node
    // are marked too, or the sort would not get down to this one.
    for (Node* node = m_parent; node && node != static_cast<Node*>(m_batchNode); node = node->getParent()) {
        auto* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirtyRecursively();
    }
}

// ---- Section: children

void Sprite::addChild(Node* child, int localZOrder, int tag)
{
    if (!child)
        return;
    if (m_renderMode == SpriteRenderMode::BatchQuad) {
        // In a batch a child has to pass this check; when it returns null, the child is not added
        // at all.
        Sprite* sprite = detail::batchChildSprite(this, child, "Sprite::addChild");
        if (!sprite)
            return;
        if (m_batchNode) {
            // The batch lists sprites at every depth of its tree, not just its direct children, so
            // it is told of this one too.
            m_batchNode->appendChild(sprite);
            // The new child changes the drawing order, so the way up to the batch node is marked
            // for sorting.
            if (!m_reorderChildDirty)
                setReorderChildDirtyRecursively();
        }
    }
    Node::addChild(child, localZOrder, tag);
}

void Sprite::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child)
        return;
    if (m_renderMode == SpriteRenderMode::BatchQuad) {
        Sprite* sprite = detail::batchChildSprite(this, child, "Sprite::addChild");
        if (!sprite)
            return;
        // The same steps as in the overload with a tag; a change to one belongs in both.
        if (m_batchNode) {
            m_batchNode->appendChild(sprite);
            if (!m_reorderChildDirty)
                setReorderChildDirtyRecursively();
        }
    }
    Node::addChild(child, localZOrder, name);
}

void Sprite::reorderChild(Node* child, int localZOrder)
{
    if (!child)
        return;
    // Already marked means the batch has a sort ahead, so the new order is just stored.
    if (m_renderMode == SpriteRenderMode::BatchQuad && !m_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        if (m_batchNode)
            m_batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, localZOrder);
}

void Sprite::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    // Only our own children: any other sprite may belong elsewhere in the batch, or to another.
    if (m_renderMode == SpriteRenderMode::BatchQuad && m_batchNode && child->getParent() == this) {
        // Before the Node call, which may drop the last reference to the child.
        if (auto* sprite = dynamic_cast<Sprite*>(child))
            m_batchNode->removeSpriteFromAtlas(sprite);
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup)
{
    if (m_renderMode == SpriteRenderMode::BatchQuad && m_batchNode) {
        // The atlas slots are given up while the children are still alive and listed.
        for (Node* child : m_children) {
            if (auto* sprite = dynamic_cast<Sprite*>(child))
                m_batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::sortAllChildren()
{
    if (!m_reorderChildDirty)
        return;
    sortNodes(m_children);
    // The order in the atlas follows the whole tree, so a batch is sorted down through its
    // children before the mark is cleared.
    if (m_renderMode == SpriteRenderMode::BatchQuad) {
        for (Node* child : m_children)
            child->sortAllChildren();
    }
    m_reorderChildDirty = false;
    detail::advanceSceneOrderGeneration();
    // Listeners ordered by the scene graph follow the new order.
    if (m_eventDispatcher)
        m_eventDispatcher->setDirtyForNode(this);
    markFrameDirty();
}

// ---- Section: transform setters (a batched quad follows them on the next draw)

void Sprite::setPosition(const Vec2& position)
{
    // The setters in this section share one pattern: Node stores the value, then the sprite and
    // the sprites below it are marked, because updateTransform passes over those that are not
    // dirty.
    Node::setPosition(position);
    markTransformDirty();
}

void Sprite::setPosition(float x, float y)
{
    Node::setPosition(x, y);
    markTransformDirty();
}

void Sprite::setPositionZ(float positionZ)
{
    Node::setPositionZ(positionZ);
    // The depth is written into the batched corners, so it needs the mark as well.
    markTransformDirty();
}

void Sprite::setScaleX(float scaleX)
{
    Node::setScaleX(scaleX);
    markTransformDirty();
}

void Sprite::setScaleY(float scaleY)
{
    Node::setScaleY(scaleY);
    markTransformDirty();
}

void Sprite::setScale(float scale)
{
    Node::setScale(scale);
    markTransformDirty();
}

void Sprite::setScale(float scaleX, float scaleY)
{
    Node::setScale(scaleX, scaleY);
    markTransformDirty();
}

void Sprite::setSkewX(float skewX)
{
    Node::setSkewX(skewX);
    markTransformDirty();
}

void Sprite::setSkewY(float skewY)
{
    Node::setSkewY(skewY);
    markTransformDirty();
}

void Sprite::setRotation(float rotation)
{
    Node::setRotation(rotation);
    markTransformDirty();
}

void Sprite::setRotationSkewX(float rotationX)
{
    Node::setRotationSkewX(rotationX);
    markTransformDirty();
}

void Sprite::setRotationSkewY(float rotationY)
{
    Node::setRotationSkewY(rotationY);
    markTransformDirty();
}

void Sprite::setAnchorPoint(const Vec2& anchorPoint)
{
    Node::setAnchorPoint(anchorPoint);
    markTransformDirty();
}

void Sprite::setVisible(bool visible)
{
    Node::setVisible(visible);
    // Not a transform, but updateTransform is what collapses a hidden quad and opens it again.
    markTransformDirty();
}

// ---- Section: drawing

std::string Sprite::getDescription() const
{
    char text[96];
    const Texture2D* texture = m_texture;
    // In a batch the atlas supplies the picture, so its texture is the one reported.
    if (m_renderMode == SpriteRenderMode::BatchQuad)
        texture = m_textureAtlas ? m_textureAtlas->getTexture() : nullptr;
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %u>", getTag(),
                  texture ? texture->getName() : 0u);
    return text;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!m_texture || !renderer)
        return;
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) {
        // Without a visiting camera there is no view to test against, so the sprite counts as
        // visible.
        m_insideBounds = true;
    } else if (camera != Camera::getDefaultCamera() || (flags & kFlagsTransformDirty) != 0 ||
               camera->isViewProjectionUpdated()) {
        // The answer is kept in m_insideBounds and used again while the default camera is visiting
        // and neither the sprite nor the view has changed.
        m_insideBounds = renderer->checkVisibility(transform, getContentSize());
    }
    if (!m_insideBounds)
        return;

    // The command is a member and the renderer gets its address, so it must stay valid until the
    // queue is drawn. Using it again for the next camera works because Scene::render flushes the
    // renderer after each visit.
    m_trianglesCommand.init(getGlobalZOrder(), m_texture, getGLProgramState(), m_blendFunc,
                            m_polyInfo.getTriangles(), transform, flags);
    renderer->addCommand(&m_trianglesCommand);

    const bool showWireFrame =
        Director::getInstance()->isHierarchyDebugDraw() && DrawOrderMerger::getInstance()->isRecording();
    // Called with false too, which is how the wire-frame goes away once debug drawing is switched
    // off.
    updateDebugDraw(showWireFrame);
}

void Sprite::updateDebugDraw(bool show)
{
    if (!show) {
        if (m_debugDrawNode) {
            // A script may have moved the node elsewhere; then only our reference is dropped.
            if (m_debugDrawNode->getParent() == this)
                m_debugDrawNode->removeFromParent();
            detail::releaseAndClear(m_debugDrawNode);
        }
        return;
    }
    if (!m_debugDrawNode) {
        m_debugDrawNode = DrawNode::create(2.0f);
        if (!m_debugDrawNode)
            return;
        // Our own reference, so the node survives being removed along with the other children.
        m_debugDrawNode->retain();
    }
    // Scripts may have removed it with the other children.
    if (m_debugDrawNode->getParent() != this) {
        m_debugDrawNode->removeFromParent();
        addChild(m_debugDrawNode);
    }
    // Drawn anew each time, as the triangles may have moved or changed in number since the last
    // draw.
    m_debugDrawNode->clear();
    const TrianglesCommand::Triangles& triangles = m_polyInfo.getTriangles();
    // Not even one triangle, or no arrays to read: the wire-frame stays empty.
    if (triangles.indexCount < 3 || !triangles.verts || !triangles.indices)
        return;
    const Color4F white(1.0f, 1.0f, 1.0f, 1.0f);
    auto corner = [&](int i) {
        const Vec3& p = triangles.verts[triangles.indices[i]].vertices;
        return Vec2(p.x, p.y);
    };
    // Nine slices with 54 indices give 18 triangles and so 54 lines; edges shared by two triangles
    // are drawn twice.
    for (int t = 0; t < triangles.indexCount / 3; ++t) {
        const Vec2 a = corner(3 * t);
        const Vec2 b = corner(3 * t + 1);
        const Vec2 c = corner(3 * t + 2);
        m_debugDrawNode->drawLine(a, b, white);
        m_debugDrawNode->drawLine(b, c, white);
        m_debugDrawNode->drawLine(c, a, white);
    }
}

} // namespace gx
