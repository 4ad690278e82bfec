#pragma once
// gx::ui::Scale9Sprite: a sprite cut into nine pieces by cap insets, so it stretches while its corners keep their
// size.

#include "gx/scene/sprite.h"

#include <cstdint>
#include <string>

namespace gx {
class SpriteBatchNode;
} // namespace gx

namespace gx::ui {

/**
 * A Sprite in its nine-slice mode: cap insets, in points of the untrimmed picture, become the sprite's centre
 * rectangle. Zero insets cut the picture into thirds; insets beyond the picture are clamped. A ".9.png" texture
 * brings its own insets (its one-pixel marker border is cut away), and from then on the insets passed to
 * initialisers are ignored. SIMPLE draws the picture as one stretched quad; GRAY draws it in grey.
 */
class Scale9Sprite : public Sprite
{
public:
    enum class State : std::int32_t
    {
        NORMAL = 0,
        GRAY = 1,
    };

    enum class RenderingType : std::int32_t
    {
        SIMPLE = 0,
        SLICE = 1,
    };

    // ---- Factories: autoreleased, or null when initialisation fails. A zero rectangle means "none".

    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file, const Rect& rect, const Rect& capInsets);
    static Scale9Sprite* create(const std::string& file, const Rect& rect);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    static Scale9Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    /** Logs "Could not allocate Scale9Sprite()" on failure. */
    static Scale9Sprite* createWithSpriteFrameName(const std::string& name);

    Scale9Sprite() = default;

    // ---- Initialisers: the sprite's initialiser of the same source, then the slices

    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& name, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    /** From a part of the source sprite's texture; without a source, an empty sprite of the rectangle. */
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& originalSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    /** Shows a part of the source sprite's texture (rectangle, offset and size in points) with new insets. */
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& originalSize, const Rect& capInsets);
    /** The sprite's setSpriteFrame, then the insets. */
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);

    /** Zero insets. */
    bool init() override;
    /** These keep the insets the sprite already has. */
    bool initWithSpriteFrameName(const std::string& name) override;
    bool initWithFile(const std::string& file) override;
    bool initWithFile(const std::string& file, const Rect& rect) override;
    using Sprite::initWithSpriteFrame;
    using Sprite::setSpriteFrame;

    /** A new autoreleased nine-slice sprite of this one's picture with other insets, or null. */
    Scale9Sprite* resizableSpriteWithCapInsets(const Rect& capInsets) const;

    // ---- Insets

    /** (left, top, centre width, centre height) in points of the untrimmed picture. */
    Rect getCapInsets() const;
    /** Zero cuts into thirds; clamped to the picture. Applied to the drawing while the type is SLICE. */
    void setCapInsets(const Rect& capInsets);
    void setInsetLeft(float inset);
    void setInsetTop(float inset);
    void setInsetRight(float inset);
    void setInsetBottom(float inset);
    float getInsetLeft() const { return m_insetLeft; }
    float getInsetTop() const { return m_insetTop; }
    float getInsetRight() const { return m_insetRight; }
    float getInsetBottom() const { return m_insetBottom; }

    // ---- Size, type and state

    /** The content size. */
    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }
    /** The untrimmed picture's size. */
    Size getOriginalSize() const { return m_originalContentSize; }

    /** Nothing for a polygon sprite. */
    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return m_renderingType; }
    /** SLICE or SIMPLE, and the sprite's stretching with it; nothing for a polygon sprite. */
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return m_renderingType == RenderingType::SLICE; }
    /** The normal or the grey program for the texture. */
    void setState(State state);
    State getState() const { return m_brightState; }
    /** Whether the insets came from a ".9.png" texture. */
    bool isNinePatch() const { return m_isPatch9; }

    /** The sprite itself. */
    Sprite* getSprite() { return this; }
    void resetRender() {}

    /** Makes other show this sprite's frame with its insets, type, state, transform and colour. */
    void copyTo(Scale9Sprite* other) const;

private:
    // Takes the insets from a nine-patch texture, or else the ones passed.
    void setupSlice(Texture2D* texture, const Rect& capInsets);
    // setCapInsets with the four stored insets while the type is SLICE.
    void refreshCapInsets();

    bool m_isPatch9 = false;
    float m_insetLeft = 0.0f;
    float m_insetRight = 0.0f;
    float m_insetTop = 0.0f;
    float m_insetBottom = 0.0f;
    State m_brightState = State::NORMAL;
    RenderingType m_renderingType = RenderingType::SLICE;
};

} // namespace gx::ui
