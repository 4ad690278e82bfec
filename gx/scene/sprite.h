#pragma once
// gx::Sprite: the node that draws a rectangle of a texture, a sprite frame or a polygon mesh.

#include "gx/renderer/triangles_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/color.h"
#include "gx/base/math/geometry.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/node.h"
#include "gx/scene/polygon_info.h"
#include "gx/scene/texture_protocol.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace gx {

class DrawNode;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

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
 * The polygon info always holds what is drawn: in Quad mode it points at the sprite's own quad, in Slice9 mode at
 * the nine-slice grid (16 vertices, 54 indices), in Polygon mode it owns a copy of the mesh. A missing texture is
 * replaced by a shared 2 by 2 white one.
 *
 * Inside a SpriteBatchNode (BatchQuad mode) the sprite does not draw itself: while dirty, updateTransform computes
 * its quad in the batch node's space and writes it into the batch node's atlas at the sprite's atlas index. Its
 * children must be sprites too.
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

    /** Whether a content size other than the picture's stretches it (else it stays centred at its size).
     *  Disabling it also drops the nine-slice centre. */
    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return m_stretchEnabled; }
    /** The node's size, then the stretch and the geometry follow. */
    void setContentSize(const Size& size) override;

    // ---- Nine slices

    /**
     * The stretchable centre as fractions of the texture rectangle, origin top-left. Anything but (0, 0, 1, 1)
     * draws nine slices whose borders keep their size; (0, 0, 1, 1) returns to one quad. Ignored in Polygon and
     * BatchQuad modes.
     */
    virtual void setCenterRectNormalized(const Rect& rect);
    virtual Rect getCenterRectNormalized() const;
    /** The centre in points of the texture rectangle; ignored before the sprite has a picture size. */
    virtual void setCenterRect(const Rect& rect);
    virtual Rect getCenterRect() const;

    // ---- Batch node

    virtual SpriteBatchNode* getBatchNode() const { return m_batchNode; }
    /** Joins (BatchQuad mode) or leaves (back to Quad, or Slice9) the batch node; it is not retained. The batch
     *  node calls this as the sprite joins and leaves it. */
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);
    /** The batch node's atlas while batched (not retained). */
    TextureAtlas* getTextureAtlas() const { return m_textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) { m_textureAtlas = textureAtlas; }
    /** The sprite's quad in that atlas; -1 when none. */
    ssize_t getAtlasIndex() const { return m_atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { m_atlasIndex = atlasIndex; }
    /** Batched and dirty: recomputes the quad (collapsed while the sprite or a sprite ancestor is hidden) and writes
     *  it into the atlas; then the children's. */
    void updateTransform() override;
    /** Sets the dirty flags of the sprite and every sprite below it. */
    virtual void setDirtyRecursively(bool value);
    /** Flags a pending reorder here and on every sprite up to the batch node. */
    virtual void setReorderChildDirtyRecursively();

    // ---- Transform, visibility and children (batched sprites keep their atlas in step)

    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void reorderChild(Node* child, int localZOrder) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void sortAllChildren() override;

    using Node::setPosition;
    using Node::setScale;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setSkewX(float skewX) override;
    void setSkewY(float skewY) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setAnchorPoint(const Vec2& anchorPoint) override;
    void setVisible(bool visible) override;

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

    /** Not initialised: scripts' `new` makes one and calls an init themselves. */
    Sprite();

protected:

    /** Texture coordinates of the rectangle (points) into the quad, rotation and flips applied. */
    virtual void setTextureCoords(const Rect& rect);
    /** The quad's corners: the texture rectangle at the offset position, through m_transformToBatch, at m_positionZ. */
    void updateQuadVertices();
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
    /** The nine quads of Slice9 mode, written into the 16-vertex grid. */
    void buildSlices();
    /** After a transform setter: marks the batched quad (and the children's) for recomputing, once. */
    void markTransformDirty();
    /** Allocates the slice arrays and writes the indices; false when memory runs out. */
    bool allocateSlices();
    /** Frees the nine-slice grid when the turn ends (a queued command reads it). */
    void freeSlices();
    /** Takes the mesh; the old one's arrays stay until the flush, since the queued command reads them. */
    void replacePolygonInfo(const PolygonInfo& info);
    /** Keeps a wire-frame of the drawn triangles as a child while show is set; removes it otherwise. */
    void updateDebugDraw(bool show);

    TextureAtlas* m_textureAtlas = nullptr;
    ssize_t m_atlasIndex = -1;
    SpriteBatchNode* m_batchNode = nullptr;
    bool m_shouldBeHidden = false;
    Mat4 m_transformToBatch;

    BlendFunc m_blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* m_texture = nullptr;
    SpriteFrame* m_spriteFrame = nullptr;
    TrianglesCommand m_trianglesCommand;
    // Held (retained) while it is the wire-frame child.
    DrawNode* m_debugDrawNode = nullptr;

    Rect m_rect;
    bool m_rectRotated = false;
    // Bottom-left origin.
    Rect m_centerRectNormalized{0.0f, 0.0f, 1.0f, 1.0f};
    SpriteRenderMode m_renderMode = SpriteRenderMode::Quad;
    Vec2 m_stretchFactor{1.0f, 1.0f};
    Size m_originalContentSize;
    Vec2 m_offsetPosition;
    Vec2 m_unflippedOffsetPositionFromCenter;
    V3F_C4B_T2F_Quad m_quad{};
    // Slice9 mode only, from the memory pool.
    V3F_C4B_T2F* m_sliceVertices = nullptr;
    unsigned short* m_sliceIndices = nullptr;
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
