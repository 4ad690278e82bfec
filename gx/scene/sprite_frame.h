#pragma once
// gx::SpriteFrame: which rectangle of which texture a sprite shows, with trim offset, anchor, centre and polygon.

#include "gx/base/cache_entry.h"
#include "gx/base/clonable.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/base/ref.h"
#include "gx/scene/polygon_info.h"

#include <string>

namespace gx {

class Texture2D;

/**
 * A rectangle of a texture (or of a texture file loaded on demand), possibly stored rotated 90 degrees clockwise,
 * with the offset and untrimmed size of a trimmed picture. Geometry is kept in points and in pixels, converted with
 * the director's content scale factor. Shared by the sprites and animations that retain it.
 */
class SpriteFrame : public Ref, public CacheEntry, public Clonable
{
public:
    /** A frame of the file's texture over the rectangle in points; returned even when the file does not exist
     *  (it then has no texture and no file name). */
    static SpriteFrame* create(const std::string& filename, const Rect& rect);
    /** A frame of the file's texture, all in pixels; null when the file does not exist. */
    static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                               const Size& originalSize);
    /** A frame of the texture over the rectangle in points. */
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
    /** A frame of the texture (null allowed), all in pixels. */
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                                          const Size& originalSize);

    /** An empty frame: no texture, zero geometry, and a zero anchor and centre, which count as set. */
    SpriteFrame() = default;
    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rect);
    bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Vec2& offset,
                         const Size& originalSize);
    /** False, changing nothing, when the file does not exist. */
    bool initWithTextureFilename(const std::string& filename, const Rect& rect);
    bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Vec2& offset,
                                 const Size& originalSize);

    /** Rectangle in points; setting it also sets the one in pixels. */
    const Rect& getRect() const { return m_rect; }
    void setRect(const Rect& rect);
    const Rect& getRectInPixels() const { return m_rectInPixels; }
    void setRectInPixels(const Rect& rectInPixels);

    bool isRotated() const { return m_rotated; }
    void setRotated(bool rotated) { m_rotated = rotated; }

    /** Shift of the trimmed rectangle's centre from the untrimmed centre, in points. */
    const Vec2& getOffset() const { return m_offset; }
    void setOffset(const Vec2& offset);
    const Vec2& getOffsetInPixels() const { return m_offsetInPixels; }
    void setOffsetInPixels(const Vec2& offsetInPixels);

    /** Untrimmed size in points; each size setter sets only its own unit. */
    const Size& getOriginalSize() const { return m_originalSize; }
    void setOriginalSize(const Size& size) { m_originalSize = size; }
    const Size& getOriginalSizeInPixels() const { return m_originalSizeInPixels; }
    void setOriginalSizeInPixels(const Size& size) { m_originalSizeInPixels = size; }

    /** Nine-slice centre in points; stored from pixels. */
    const Rect& getCenterRect() const { return m_centerRect; }
    void setCenterRectInPixels(const Rect& centerRect);
    bool hasCenterRect() const;

    const Vec2& getAnchorPoint() const { return m_anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { m_anchorPoint = anchorPoint; }
    bool hasAnchorPoint() const;

    /** The texture; without one, the texture cache's texture of the file name (loaded now, not kept), else null. */
    Texture2D* getTexture();
    /** Retains the new texture, releases the old one. */
    void setTexture(Texture2D* texture);
    const std::string& getTextureFilename() const { return m_textureFilename; }

    const PolygonInfo& getPolygonInfo() const { return m_polygonInfo; }
    /** Copies the triangles in. */
    void setPolygonInfo(const PolygonInfo& polygonInfo) { m_polygonInfo = polygonInfo; }
    bool hasPolygonInfo() const { return m_polygonInfo.getVertCount() != 0; }

    /** A new autoreleased frame over the same texture, rectangle, rotation, offset, size and triangles (no file
     *  name, anchor or centre). */
    SpriteFrame* clone() const override;

protected:
    Vec2 m_offset;
    Vec2 m_anchorPoint;
    Size m_originalSize;
    Rect m_rectInPixels;
    bool m_rotated = false;
    Rect m_rect;
    Rect m_centerRect;
    Vec2 m_offsetInPixels;
    Size m_originalSizeInPixels;
    Texture2D* m_texture = nullptr;
    std::string m_textureFilename;
    PolygonInfo m_polygonInfo;
};

} // namespace gx
