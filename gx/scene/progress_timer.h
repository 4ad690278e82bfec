#pragma once
// gx::ProgressTimer: shows part of a sprite by a percentage, as a radial sweep or as a growing bar.

#include "gx/renderer/custom_command.h"
#include "gx/renderer/vertex_types.h"
#include "gx/base/math/vec2.h"
#include "gx/scene/node.h"

#include <cstdint>
#include <string>

namespace gx {

class Sprite;

/**
 * Builds its own triangles from corners of the sprite's quad (positions, texture coordinates and the sprite's
 * colour) and draws them with the sprite's texture and blend function. The sprite is retained but is not a child.
 *
 * Radial: a fan around the midpoint from twelve o'clock through the corners passed to where the sweep ends,
 * clockwise (counter-clockwise when reversed). Bar: the rectangle grown from the midpoint along the axes whose
 * change rate is 1; reversed, the two strips outside it. The vertices exist from the first update after a sprite,
 * percentage or colour change until the type or direction changes; without them nothing is drawn.
 */
class ProgressTimer : public Node
{
public:
    enum class Type : int32_t
    {
        RADIAL = 0,
        BAR = 1,
    };

    /** A timer showing the sprite (radial, midpoint (0.5, 0.5), 0 %); autoreleased, or null. */
    static ProgressTimer* create(Sprite* sprite);

    /** A timer as its constructor leaves it; scripts' new() makes one. Prefer create(). */
    ProgressTimer();
    ~ProgressTimer() override;

    /** Percentage 0, anchor (0.5, 0.5), radial, not reversed, midpoint (0.5, 0.5), rate (1, 1), then the sprite
     *  and the position-texture-colour program; true. A null sprite gives a timer that draws nothing. */
    bool initWithSprite(Sprite* sprite);

    Type getType() const { return m_type; }
    /** A change drops the vertices; they are rebuilt by the next update. */
    void setType(Type type);
    float getPercentage() const { return m_percentage; }
    /** A value other than the stored one is stored clamped to [0, 100] and the vertices are updated; NaN is
     *  ignored. */
    void setPercentage(float percentage);
    Sprite* getSprite() const { return m_sprite; }
    /** Retains the sprite, takes its content size and rebuilds existing vertices. */
    void setSprite(Sprite* sprite);
    bool isReverseDirection() const { return m_reverseDirection; }
    /** A change drops the vertices; they are rebuilt by the next update. */
    void setReverseDirection(bool reverse);
    /** Each component clamped to [0, 1] of the sprite's quad; no update. */
    void setMidpoint(const Vec2& point);
    Vec2 getMidpoint() const { return m_midpoint; }
    /** Per axis, 1 lets the bar grow along it and 0 keeps it full; no update. */
    void setBarChangeRate(const Vec2& rate) { m_barChangeRate = rate; }
    Vec2 getBarChangeRate() const { return m_barChangeRate; }

    /** The built vertices (null when there are none) and their count. */
    const V2F_C4B_T2F* getVertexData() const { return m_vertexData; }
    int getVertexCount() const { return m_vertexDataCount; }

    void setAnchorPoint(const Vec2& anchorPoint) override;
    /** The sprite's colour and opacity (the node's own without a sprite). */
    void setColor(const Color3B& color) override;
    const Color3B& getColor() const override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() const override;
    /** Gives every vertex the colour of the sprite's top-left corner. */
    void updateColor() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    /** "<ProgressTimer | Tag = %d>". */
    std::string getDescription() const override;

protected:
    /** Writes the position and texture coordinates of a point of the unit square over the sprite's quad; the
     *  colour is left. */
    void placeVertex(V2F_C4B_T2F& vertex, const Vec2& alpha) const;
    void updateProgress();
    void updateRadial();
    void updateBar();
    void onDraw(const Mat4& transform, uint32_t flags);
    /** Frees the vertices; the count goes to 0. */
    void freeVertexData();

    Type m_type = Type::RADIAL;
    Vec2 m_midpoint;
    Vec2 m_barChangeRate;
    float m_percentage = 0.0f;
    Sprite* m_sprite = nullptr;
    int m_vertexDataCount = 0;
    V2F_C4B_T2F* m_vertexData = nullptr;
    CustomCommand m_customCommand;
    bool m_reverseDirection = false;

private:
    ProgressTimer(const ProgressTimer&) = delete;
    ProgressTimer& operator=(const ProgressTimer&) = delete;
};

} // namespace gx
