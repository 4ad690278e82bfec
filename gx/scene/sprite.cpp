#include "gx/scene/sprite.h"

#include "gx/renderer/action_manager_ex_response.h"
#include "gx/renderer/gl_program.h"
#include "gx/renderer/gl_program_state.h"
#include "gx/renderer/image.h"
#include "gx/renderer/renderer.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/runtime/base/create_ref.h"
#include "gx/runtime/base/log.h"
#include "gx/runtime/director.h"
#include "gx/runtime/internal/release_and_clear.h"
#include "gx/scene/animation.h"
#include "gx/scene/animation_cache.h"
#include "gx/scene/camera.h"
#include "gx/scene/draw_node.h"
#include "gx/scene/sprite_frame.h"
#include "gx/scene/sprite_frame_cache.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <utility>

namespace gx {

namespace {

float contentScale()
{
    return Director::getInstance()->getContentScaleFactor();
}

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
    image->release();
    return texture;
}

// Non-negative and defined: a zero untrimmed size must not turn the geometry into NaN.
float stretchComponent(float size, float original)
{
    const float factor = size / original;
    return std::isfinite(factor) && factor > 0.0f ? factor : 0.0f;
}

} // namespace

// ---- Section: creation

Sprite* Sprite::create()
{
    return detail::finishCreate(new (std::nothrow) Sprite(), &Sprite::init);
}

Sprite* Sprite::create(const std::string& filename)
{
    using Init = bool (Sprite::*)(const std::string&);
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

Sprite::~Sprite()
{
    if (m_debugDrawNode) {
        // The node dies with its children; the wire-frame only loses our reference.
        m_debugDrawNode->release();
        m_debugDrawNode = nullptr;
    }
    detail::releaseAndClear(m_spriteFrame);
    detail::releaseAndClear(m_texture);
}

// ---- Section: initialisation

bool Sprite::init()
{
    initWithTexture(nullptr, Rect::ZERO, false);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture)
{
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated)
{
    bool result = false;
    if (Node::init()) {
        m_recursiveDirty = false;
        setDirty(false);
        m_opacityModifyRGB = true;
        m_flippedX = false;
        m_flippedY = false;
        m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        m_offsetPosition = Vec2::ZERO;
        m_quad = V3F_C4B_T2F_Quad{};
        m_quad.tl.colors = m_quad.bl.colors = m_quad.tr.colors = m_quad.br.colors = Color4B::WHITE;
        // Out of any batch and without a mesh: one quad (unless nine-sliced), rebuilt by the rectangle below.
        if (m_renderMode != SpriteRenderMode::Slice9)
            m_renderMode = SpriteRenderMode::Quad;
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        result = true;
    }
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
    m_fileName = filename;
    m_fileType = kResourceImageFile;
    Texture2D* texture = textureCache() ? textureCache()->addImage(filename) : nullptr;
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
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame)
{
    if (!spriteFrame)
        return false;
    const bool result = initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated());
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info)
{
    Texture2D* texture = textureCache() ? textureCache()->addImage(info.getFilename()) : nullptr;
    if (!texture || !initWithTexture(texture))
        return false;
    m_polyInfo = info;
    m_renderMode = SpriteRenderMode::Polygon;
    setContentSize(info.getRect().size / contentScale());
    return true;
}

// ---- Section: texture and rectangle

void Sprite::setTexture(const std::string& filename)
{
    Texture2D* texture = textureCache() ? textureCache()->addImage(filename) : nullptr;
    setTexture(texture);
    m_unflippedOffsetPositionFromCenter = Vec2::ZERO;
    Rect rect;
    if (texture)
        rect.size = texture->getContentSize();
    setTextureRect(rect);
}

void Sprite::setTexture(Texture2D* texture)
{
    if (!getGLProgramState())
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::kShaderPositionTextureColorNoMVP, texture));
    if (!texture)
        texture = whiteTexture();
    if (m_renderMode != SpriteRenderMode::BatchQuad && texture != m_texture) {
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
    Node::setContentSize(untrimmedSize);
    m_originalContentSize = untrimmedSize;
    setVertexRect(rect);
    updateStretchFactor();
    updatePoly();
}

void Sprite::setVertexRect(const Rect& rect)
{
    m_rect = rect;
}

void Sprite::setPolygonInfo(const PolygonInfo& info)
{
    m_polyInfo = info;
    m_renderMode = SpriteRenderMode::Polygon;
}

void Sprite::setStretchEnabled(bool enabled)
{
    if (m_stretchEnabled == enabled)
        return;
    m_stretchEnabled = enabled;
    updateStretchFactor();
    updatePoly();
}

void Sprite::setContentSize(const Size& size)
{
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

void Sprite::updateStretchFactor()
{
    if (m_renderMode == SpriteRenderMode::Quad) {
        const Size& size = getContentSize();
        m_stretchFactor = Vec2(stretchComponent(size.width, m_originalContentSize.width),
                               stretchComponent(size.height, m_originalContentSize.height));
    }
    markFrameDirty();
}

void Sprite::updatePoly()
{
    if (m_renderMode == SpriteRenderMode::Quad || m_renderMode == SpriteRenderMode::BatchQuad) {
        Rect vertexRect;
        if (m_stretchEnabled) {
            vertexRect = Rect(0.0f, 0.0f, m_rect.size.width * m_stretchFactor.x,
                              m_rect.size.height * m_stretchFactor.y);
        } else {
            // The picture keeps its size, centred in the content box.
            const Size& size = getContentSize();
            vertexRect = Rect((size.width - m_originalContentSize.width) / 2.0f,
                              (size.height - m_originalContentSize.height) / 2.0f, m_rect.size.width,
                              m_rect.size.height);
        }
        setTextureCoords(m_rect, &m_quad);
        setVertexCoords(vertexRect, &m_quad);
        m_polyInfo.setQuad(&m_quad);
    }
    markFrameDirty();
}

void Sprite::setTextureCoords(const Rect& rect)
{
    setTextureCoords(rect, &m_quad);
}

void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* outQuad)
{
    Texture2D* texture = m_texture;
    if (!texture || !outQuad)
        return;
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
        if (m_flippedX)
            std::swap(left, right);
        if (m_flippedY)
            std::swap(top, bottom);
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
    m_offsetPosition = offset;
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
    m_unflippedOffsetPositionFromCenter = newFrame->getOffset();
    Texture2D* texture = newFrame->getTexture();
    if (texture != m_texture)
        setTexture(texture);
    // A mesh belongs to the frame it came with: a frame without one is shown as a quad again.
    if (m_renderMode == SpriteRenderMode::Polygon && !newFrame->hasPolygonInfo())
        m_renderMode = SpriteRenderMode::Quad;
    m_rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), m_rectRotated, newFrame->getOriginalSize());
    if (newFrame->hasPolygonInfo()) {
        m_polyInfo = newFrame->getPolygonInfo();
        m_renderMode = SpriteRenderMode::Polygon;
        if (m_flippedX)
            applyFlipX();
        if (m_flippedY)
            applyFlipY();
        updateColor();
    }
    if (newFrame->hasAnchorPoint())
        setAnchorPoint(newFrame->getAnchorPoint());
}

SpriteFrame* Sprite::getSpriteFrame() const
{
    if (m_spriteFrame)
        return m_spriteFrame;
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
    if (frameIndex < 0 || static_cast<size_t>(frameIndex) >= frames.size()) {
        log("Sprite::setDisplayFrameWithAnimationName: animation '%s' has no frame %zd", animationName.c_str(),
            frameIndex);
        return;
    }
    setSpriteFrame(frames.at(static_cast<size_t>(frameIndex))->getSpriteFrame());
}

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
        for (int i = 0; i < triangles.vertCount; ++i)
            triangles.verts[i].vertices.x = width - triangles.verts[i].vertices.x;
        markFrameDirty();
    } else {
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
    updateColor();
}

void Sprite::updateColor()
{
    Color4B color(getDisplayedColor(), getDisplayedOpacity());
    if (m_opacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * color.a / 255);
        color.g = static_cast<uint8_t>(color.g * color.a / 255);
        color.b = static_cast<uint8_t>(color.b * color.a / 255);
    }
    TrianglesCommand::Triangles& triangles = m_polyInfo.getTriangles();
    for (int i = 0; i < triangles.vertCount; ++i)
        triangles.verts[i].colors = color;
    // The quad too, so a later switch of mode starts from current colours.
    m_quad.tl.colors = m_quad.bl.colors = m_quad.tr.colors = m_quad.br.colors = color;
    if (m_renderMode == SpriteRenderMode::BatchQuad)
        setDirty(true);
    markFrameDirty();
}

// ---- Section: drawing

std::string Sprite::getDescription() const
{
    char text[96];
    std::snprintf(text, sizeof(text), "<Sprite | Tag = %d, TextureID = %u>", getTag(),
                  m_texture ? m_texture->getName() : 0u);
    return text;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (!m_texture || !renderer)
        return;
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) {
        m_insideBounds = true;
    } else if (camera != Camera::getDefaultCamera() || (flags & kFlagsTransformDirty) != 0 ||
               camera->isViewProjectionUpdated()) {
        m_insideBounds = renderer->checkVisibility(transform, getContentSize());
    }
    if (!m_insideBounds)
        return;

    m_trianglesCommand.init(getGlobalZOrder(), m_texture, getGLProgramState(), m_blendFunc,
                            m_polyInfo.getTriangles(), transform, flags);
    renderer->addCommand(&m_trianglesCommand);

    const bool showWireFrame =
        Director::getInstance()->isHierarchyDebugDraw() && ActionManagerExResponse::getInstance()->isRecording();
    updateDebugDraw(showWireFrame);
}

void Sprite::updateDebugDraw(bool show)
{
    if (!show) {
        if (m_debugDrawNode) {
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
        m_debugDrawNode->retain();
    }
    // Scripts may have removed it with the other children.
    if (m_debugDrawNode->getParent() != this) {
        m_debugDrawNode->removeFromParent();
        addChild(m_debugDrawNode);
    }
    m_debugDrawNode->clear();
    const TrianglesCommand::Triangles& triangles = m_polyInfo.getTriangles();
    if (triangles.indexCount < 3 || !triangles.verts || !triangles.indices)
        return;
    const Color4F white(1.0f, 1.0f, 1.0f, 1.0f);
    auto corner = [&](int i) {
        const Vec3& p = triangles.verts[triangles.indices[i]].vertices;
        return Vec2(p.x, p.y);
    };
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
