/*
 * Builds sprite frames and keeps their geometry in two units, points and pixels, related by the
 * director's content scale factor. The create functions allocate a frame and run an init overload;
 * the overloads taking points convert to pixels and pass on to the fuller ones, which end in the
 * five-argument initWithTexture, where the fields are filled. A frame holds a retained texture or
 * just a file name, which getTexture resolves through the texture cache when asked. Unset anchors
 * and centres are marked with NaN after an init.
 */
#include "gx/scene/sprite_frame.h"

#include "gx/files/file_utils.h"
#include "gx/files/unusable_file_report.h"
#include "gx/renderer/texture_2d.h"
#include "gx/renderer/texture_cache.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/director/internal/release_and_clear.h"

#include <cmath>
#include <limits>
#include <new>

namespace gx {

namespace {

// Read afresh at each conversion; values already stored in a frame are not recomputed when the
// factor changes later.
float contentScale()
{
    return Director::getInstance()->getContentScaleFactor();
}

// Scales origin and size alike: with factor 2, (10, 20, 30, 40) becomes (20, 40, 60, 80), and
// factor 1/2 brings it back.
Rect scaled(const Rect& rect, float factor)
{
    return Rect(rect.origin.x * factor, rect.origin.y * factor, rect.size.width * factor, rect.size.height * factor);
}

// Stands for "not set", because zero is a valid anchor or centre coordinate. NaN compares unequal
// even to itself, so test it with std::isnan, not ==.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

} // namespace

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect)
{
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame)
        return nullptr;
    // The result is not checked: for a missing file the caller still gets a frame with its default
    // members.
    frame->initWithTextureFilename(filename, rect);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize)
{
    using Init = bool (SpriteFrame::*)(const std::string&, const Rect&, bool, const Vec2&, const Size&);
    // The cast picks one of the overloads sharing this name; a template argument could not be
    // deduced from the bare name.
    const auto init = static_cast<Init>(&SpriteFrame::initWithTextureFilename);
    return detail::finishCreate(new (std::nothrow) SpriteFrame(), init, filename, rect, rotated, offset, originalSize);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect)
{
    using Init = bool (SpriteFrame::*)(Texture2D*, const Rect&);
    return detail::finishCreate(new (std::nothrow) SpriteFrame(), static_cast<Init>(&SpriteFrame::initWithTexture),
                                texture, rect);
}

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                            const Size& originalSize)
{
    using Init = bool (SpriteFrame::*)(Texture2D*, const Rect&, bool, const Vec2&, const Size&);
    return detail::finishCreate(new (std::nothrow) SpriteFrame(), static_cast<Init>(&SpriteFrame::initWithTexture),
                                texture, rect, rotated, offset, originalSize);
}

SpriteFrame::~SpriteFrame()
{
    detail::releaseAndClear(m_texture);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect)
{
    // The fuller overload expects pixels. Passing the rectangle's own size as original size, with
    // a zero offset, describes an untrimmed picture.
    const Rect inPixels = scaled(rect, contentScale());
    return initWithTexture(texture, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize)
{
    detail::setRetained(m_texture, texture);
    const float scale = contentScale();
    m_rectInPixels = rect;
    // At scale 2, a pixel width of 64 is stored as 32 points.
    m_rect = scaled(rect, 1.0f / scale);
    m_offsetInPixels = offset;
    m_offset = offset / scale;
    m_originalSizeInPixels = originalSize;
    m_originalSize = originalSize / scale;
    m_rotated = rotated;
    // Initialising again drops an earlier anchor and centre, so set them after init. The file name
    // and polygon are left untouched.
    m_anchorPoint = Vec2(kNone, kNone);
    m_centerRect = Rect(kNone, kNone, kNone, kNone);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect)
{
    const Rect inPixels = scaled(rect, contentScale());
    return initWithTextureFilename(filename, inPixels, false, Vec2::ZERO, inPixels.size);
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated,
                                          const Vec2& offset, const Size& originalSize)
{
    FileUtils* files = FileUtils::getInstance();
    // Tested before any member changes, so a failed init leaves the frame as it was.
    if (!files->isFileExist(filename)) {
        reportUnusableFile(filename);
        return false;
    }
    // The null texture matters: getTexture prefers a held texture, so one kept from before would
    // hide the new file name.
    initWithTexture(nullptr, rect, rotated, offset, originalSize);
    m_textureFilename = filename;
    return true;
}

void SpriteFrame::setRect(const Rect& rect)
{
    m_rect = rect;
    m_rectInPixels = scaled(rect, contentScale());
}

void SpriteFrame::setRectInPixels(const Rect& rectInPixels)
{
    m_rectInPixels = rectInPixels;
    m_rect = scaled(rectInPixels, 1.0f / contentScale());
}

void SpriteFrame::setOffset(const Vec2& offset)
{
    m_offset = offset;
    m_offsetInPixels = offset * contentScale();
}

void SpriteFrame::setOffsetInPixels(const Vec2& offsetInPixels)
{
    m_offsetInPixels = offsetInPixels;
    m_offset = offsetInPixels / contentScale();
}

void SpriteFrame::setCenterRectInPixels(const Rect& centerRect)
{
    m_centerRect = scaled(centerRect, 1.0f / contentScale());
}

bool SpriteFrame::hasCenterRect() const
{
    // The x origin alone decides, which suffices because init sets all four values to NaN
    // together.
    return !std::isnan(m_centerRect.origin.x);
}

bool SpriteFrame::hasAnchorPoint() const
{
    return !std::isnan(m_anchorPoint.x);
}

Texture2D* SpriteFrame::getTexture()
{
    if (m_texture)
        return m_texture;
    // The looked-up texture is not stored in m_texture, so each call asks the cache again and the
    // frame holds no reference to it.
    if (!m_textureFilename.empty())
        return Director::getInstance()->getTextureCache()->addImage(m_textureFilename);
    return nullptr;
}

void SpriteFrame::setTexture(Texture2D* texture)
{
    if (texture != m_texture)
        detail::setRetained(m_texture, texture);
}

SpriteFrame* SpriteFrame::clone() const
{
    // Pixel values are handed over, and the copy derives its points from them at the current scale
    // factor.
    SpriteFrame* copy = createWithTexture(m_texture, m_rectInPixels, m_rotated, m_offsetInPixels,
                                          m_originalSizeInPixels);
    // Init does not take the polygon, so it is copied separately.
    if (copy)
        copy->setPolygonInfo(m_polygonInfo);
    return copy;
}

} // namespace gx
