#pragma once
// gx::ui::LayoutComponent: pins a node to its parent's edges or centre by margins or fractions, and can stretch it.

#include "gx/base/math/geometry.h"
#include "gx/scene/component.h"

#include <cstdint>

namespace gx::ui {

/**
 * The node component named "__ui_layout". It holds the owner's x to the parent's left, right or centre and its y
 * to the bottom, top or centre, by fixed margins or by fractions of the parent's size, and can size the owner as a
 * fraction of the parent or stretch it between two margins. Setters of positions and sizes move the owner at once
 * and re-measure the margins; refreshLayout re-applies the rules after the parent resized and then refreshes the
 * owner's children (Helper::doLayout). Works on any node.
 */
class LayoutComponent : public Component
{
public:
    static constexpr const char* kName = "__ui_layout";

    enum class HorizontalEdge : std::int32_t
    {
        None = 0,
        Left = 1,
        Right = 2,
        Center = 3,
    };

    enum class VerticalEdge : std::int32_t
    {
        None = 0,
        Bottom = 1,
        Top = 2,
        Center = 3,
    };

    /** A new autoreleased component, or null. */
    static LayoutComponent* create();
    /** The node's layout component, added when it has none; null for a null node. */
    static LayoutComponent* bindLayoutComponent(Node* node);

    LayoutComponent();

    // ---- Edges and margins

    /** Any edge but None turns the x percent off. */
    void setHorizontalEdge(HorizontalEdge edge);
    HorizontalEdge getHorizontalEdge() const { return m_horizontalEdge; }
    /** Any edge but None turns the y percent off. */
    void setVerticalEdge(VerticalEdge edge);
    VerticalEdge getVerticalEdge() const { return m_verticalEdge; }

    float getLeftMargin() const { return m_leftMargin; }
    void setLeftMargin(float margin) { m_leftMargin = margin; }
    float getRightMargin() const { return m_rightMargin; }
    void setRightMargin(float margin) { m_rightMargin = margin; }
    float getTopMargin() const { return m_topMargin; }
    void setTopMargin(float margin) { m_topMargin = margin; }
    float getBottomMargin() const { return m_bottomMargin; }
    void setBottomMargin(float margin) { m_bottomMargin = margin; }

    // ---- Position

    /** The owner's position. */
    const Vec2& getPosition() const;
    /** Moves the owner and stores the point as fractions of the parent (0 for an empty parent extent). */
    void setPosition(const Vec2& position);
    /** The owner's anchor point. */
    const Vec2& getAnchorPosition() const;
    /** Sets the owner's anchor point without moving it on screen. */
    void setAnchorPosition(const Vec2& point);

    /** On turns the horizontal edge to None. */
    void setPositionPercentXEnabled(bool enable);
    bool isPositionPercentXEnabled() const { return m_usingPositionPercentX; }
    /** Moves the owner when the x percent or the centre edge is on. */
    void setPositionPercentX(float percent);
    float getPositionPercentX() const { return m_positionPercentX; }
    void setPositionPercentYEnabled(bool enable);
    bool isPositionPercentYEnabled() const { return m_usingPositionPercentY; }
    void setPositionPercentY(float percent);
    float getPositionPercentY() const { return m_positionPercentY; }

    // ---- Size

    /** The owner's content size. */
    const Size& getSize() const;
    /** Resizes the owner and stores the size as fractions of the parent. */
    void setSize(const Size& size);
    float getSizeWidth() const;
    void setSizeWidth(float width);
    float getSizeHeight() const;
    void setSizeHeight(float height);

    /** Both percent switches on. */
    bool getUsingPercentContentSize() const { return m_usingPercentWidth && m_usingPercentHeight; }
    /** Sets both percent switches and nothing else. */
    void setUsingPercentContentSize(bool enable);
    Vec2 getPercentContentSize() const { return Vec2(m_percentWidth, m_percentHeight); }
    void setPercentContentSize(const Vec2& percent);

    /** On turns stretching off. */
    void setPercentWidthEnabled(bool enable);
    bool isPercentWidthEnabled() const { return m_usingPercentWidth; }
    /** Resizes the owner while the width percent is on. */
    void setPercentWidth(float percent);
    float getPercentWidth() const { return m_percentWidth; }
    void setPercentHeightEnabled(bool enable);
    bool isPercentHeightEnabled() const { return m_usingPercentHeight; }
    void setPercentHeight(float percent);
    float getPercentHeight() const { return m_percentHeight; }

    /** On turns the width percent off. */
    void setStretchWidthEnabled(bool enable);
    bool isStretchWidthEnabled() const { return m_stretchWidthEnabled; }
    void setStretchHeightEnabled(bool enable);
    bool isStretchHeightEnabled() const { return m_stretchHeightEnabled; }

    // ---- Refreshing

    /** While off, refreshLayout does nothing. */
    void setActiveEnabled(bool enable) { m_actived = enable; }
    /** While on, only the percent rules apply; edges and stretching are skipped. */
    void setPercentOnlyEnabled(bool enable) { m_isPercentOnly = enable; }
    /** Re-applies the position and size rules against the parent, then refreshes the owner's children. */
    void refreshLayout();
    /** The size refreshLayout gives the owner under a parent of that size, without giving it; the owner's own size
     *  while inactive. */
    Size sizeIn(const Size& parentSize) const;

private:
    // The owner's position and size by the rules, against a parent of that size.
    void layOut(const Size& parentSize, Vec2& position, Size& size) const;
    void refreshHorizontalMargin();
    void refreshVerticalMargin();
    // The owner's parent, or null.
    Node* ownerParent() const;

    HorizontalEdge m_horizontalEdge = HorizontalEdge::None;
    VerticalEdge m_verticalEdge = VerticalEdge::None;
    float m_leftMargin = 0.0f;
    float m_rightMargin = 0.0f;
    float m_bottomMargin = 0.0f;
    float m_topMargin = 0.0f;
    bool m_usingPositionPercentX = false;
    float m_positionPercentX = 0.0f;
    bool m_usingPositionPercentY = false;
    float m_positionPercentY = 0.0f;
    bool m_stretchWidthEnabled = false;
    bool m_stretchHeightEnabled = false;
    float m_percentWidth = 0.0f;
    bool m_usingPercentWidth = false;
    float m_percentHeight = 0.0f;
    bool m_usingPercentHeight = false;
    bool m_actived = true;
    bool m_isPercentOnly = false;
};

} // namespace gx::ui
