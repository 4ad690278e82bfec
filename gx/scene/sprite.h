#pragma once
// gx::Sprite: the node that draws a rectangle of a texture, a sprite frame or a polygon mesh.

#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/runtime/base/color.h"
#include "gx/runtime/base/math/geometry.h"
#include "gx/runtime/base/math/vec2.h"
#include "gx/scene/node.h"
#include "gx/scene/polygon_info.h"
#include "gx/scene/texture_protocol.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace gx {

class DrawNode;
class SpriteFrame;
class Texture2D;

/** How a sprite draws: its own quad, a polygon mesh, a nine-slice grid, or a quad in a batch node's atlas. */
enum class SpriteRenderMode : int32_t
{
    Quad = 0,
    Polygon = 1,
    Slice9 = 2,
    BatchQuad = 3,
};

/**
 * Draws part of a texture with one triangles command per frame, so neighbouring sprites of one material batch
 * into one draw. The picture comes from an image file (through the texture cache), a texture, a sprite frame
 * (trimmed and rotated sheet frames included) or a polygon mesh. Texture rectangles are in points; texture
 * coordinates are computed from the texture's pixel size, so set the texture before the rectangle.
 *
 * The polygon info always holds what is drawn: in Quad mode it points at the sprite's own quad, in Polygon mode
 * it owns a copy of the mesh. A missing texture is replaced by a shared 2 by 2 white one.
 */
class Sprite : public Node, public TextureProtocol
{
public:
    /** Resource types of getResourceType. */
    static constexpr int kResourceImageFile = 0;
    static constexpr int kResourceSpriteFrameName = 1;
    /** Texture-cache key of the white texture that stands in for a missing one. */
    static constexpr const char* kWhiteTextureKey = "/gx_2x2_white_image";

    /** A sprite of the white texture with a zero rectangle. */
    static Sprite* create();
    /** The whole image (the texture cache's placeholder when it does not load); null for an empty name. */
    static Sprite* create(const std::string& filename);
    /** The rectangle (points) of the image. */
    static Sprite* create(const std::string& filename, const Rect& rect);
    /** Draws the mesh over the texture of the mesh's file; null when that does not load. */
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    /** Null for a null frame. */
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    /** The frame of that name in the sprite-frame cache; null (logged) for an unknown name. */
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;

    // ---- Initialisation

    bool init() override;
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    /** The common init: a null texture gives the white one. */
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // ---- Texture and rectangle

    /** The file's texture (null gives the white one) over its whole size; the frame offset is cleared. */
    virtual void setTexture(const std::string& filename);
    /** Uses the texture (null gives the white one); the rectangle is kept. */
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override { return m_texture; }
    /** setTextureRect(rect, false, rect.size). */
    virtual void setTextureRect(const Rect& rect);
    /** Shows the rectangle (points) of the texture; the content size becomes the untrimmed size. */
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    /** Stores the rectangle only. */
    virtual void setVertexRect(const Rect& rect);
    const Rect& getTextureRect() const { return m_rect; }
    bool isTextureRectRotated() const { return m_rectRotated; }

    /** Draws the mesh (copied) from now on; nothing is rebuilt. */
    void setPolygonInfo(const PolygonInfo& info);
    const PolygonInfo& getPolygonInfo() const { return m_polyInfo; }
    SpriteRenderMode getRenderMode() const { return m_renderMode; }
    /** The quad of Quad mode: tl, bl, tr, br. */
    const V3F_C4B_T2F_Quad& getQuad() const { return m_quad; }

    /** Whether a content size other than the picture's stretches it (else it stays centred at its size). */
    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return m_stretchEnabled; }
    /** The node's size, then the stretch and the geometry follow. */
    void setContentSize(const Size& size) override;

    // ---- Frames

    /** The cache's frame of that name; an empty name does nothing, an unknown one is logged and ignored. */
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    /** Shows the frame (retained): texture, rectangle, trim offset, mesh and anchor; null is logged and ignored. */
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    /** Whether the frame's rectangle, texture and offset are the ones shown. */
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    /** The frame last set; without one, a new autoreleased frame of what is shown. */
    virtual SpriteFrame* getSpriteFrame() const;
    /** Shows the frame at the index of the animation cache's animation of that name; an empty name does nothing,
     *  an unknown name or an index outside the frames is logged and ignored. */
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    // ---- Flipping, colour, blending

    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return m_flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return m_flippedY; }
    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override { return m_opacityModifyRGB; }
    void updateColor() override;
    void setBlendFunc(const BlendFunc& blendFunc) override { m_blendFunc = blendFunc; }
    const BlendFunc& getBlendFunc() const override { return m_blendFunc; }

    /** Whether the quad must be recomputed (batch mode). */
    virtual bool isDirty() const { return m_dirty; }
    virtual void setDirty(bool dirty) { m_dirty = dirty; }

    // ---- Other

    /** Where the trimmed rectangle starts inside the untrimmed box, in points. */
    const Vec2& getOffsetPosition() const { return m_offsetPosition; }
    /** The file or frame name the sprite was made from. */
    const std::string& getResourceName() const { return m_fileName; }
    int getResourceType() const { return m_fileType; }
    /** "<Sprite | Tag = %d, TextureID = %d>". */
    std::string getDescription() const override;

    /** Queues the triangles unless the default camera sees nothing of the sprite. */
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    Sprite();

    /** Texture coordinates of the rectangle (points) into the quad, rotation and flips applied. */
    virtual void setTextureCoords(const Rect& rect);
    virtual void setTextureCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    /** Positions of the rectangle into the quad, moved by the trim offset (flipped as the picture). */
    virtual void setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    /** Premultiplied textures blend with (ONE, ONE_MINUS_SRC_ALPHA) and premultiply colours; others do not. */
    virtual void updateBlendFuncFromTexture();
    virtual void applyFlipX();
    virtual void applyFlipY();
    /** Content size ÷ untrimmed size in Quad mode; never negative or undefined. */
    void updateStretchFactor();
    /** Rebuilds the geometry of the current mode. */
    void updatePoly();
    /** Keeps a wire-frame of the drawn triangles as a child while show is set; removes it otherwise. */
    void updateDebugDraw(bool show);

    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* m_texture = nullptr;
    SpriteFrame* m_spriteFrame = nullptr;
    TrianglesCommand m_trianglesCommand;
    // Held (retained) while it is the wire-frame child.
    DrawNode* m_debugDrawNode = nullptr;

    Rect m_rect;
    bool m_rectRotated = false;
    SpriteRenderMode m_renderMode = SpriteRenderMode::Quad;
    Vec2 m_stretchFactor{1.0f, 1.0f};
    Size m_originalContentSize;
    Vec2 m_offsetPosition;
    Vec2 m_unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad m_quad{};
    PolygonInfo m_polyInfo;

    bool m_dirty = false;
    bool m_recursiveDirty = false;
    bool m_opacityModifyRGB = false;
    bool m_flippedX = false;
    bool m_flippedY = false;
    bool m_insideBounds = true;
    bool m_stretchEnabled = true;

    std::string m_fileName;
    int m_fileType = kResourceImageFile;
};

} // namespace gx
