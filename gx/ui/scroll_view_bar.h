#pragma once
// gx::ui::ScrollViewBar: the thin indicator a scroll view shows along one axis, fading out after scrolling stops.

#include "gx/base/color.h"
#include "gx/scene/protected_node.h"
#include "gx/ui/scroll_view.h"

#include <cstdint>

namespace gx {
class Sprite;
} // namespace gx

namespace gx::ui {

/** The bar's colour until the game sets another: (52, 65, 87). */
extern const Color3B SCROLL_BAR_DEFAULT_COLOR;

/**
 * Two rounded caps and a stretched body, white pictures tinted by the bar's colour. Its length shows how much of
 * the inner container the view shows, its place where the view is; with auto-hide on it shows at each move and
 * fades out once no finger holds it. Made and driven only by its scroll view. Main thread only.
 */
class ScrollViewBar : public ProtectedNode
{
public:
    /** An autoreleased bar for the view (not retained) along a direction, or null. */
    static ScrollViewBar* create(ScrollView* parent, ScrollView::Direction direction);

    ScrollViewBar(ScrollView* parent, ScrollView::Direction direction);
    ~ScrollViewBar() override;

    bool init() override;
    void onEnter() override;
    /** Runs the auto-hide fade. */
    void update(float deltaTime) override;

    /** The opacity the bar shows at while visible; the displayed opacity follows at the next show or fade step. */
    void setOpacity(uint8_t opacity) override { m_opacity = opacity; }
    uint8_t getOpacity() const override { return m_opacity; }

    /** (margin from the view's edge, margin at each end of the track) for a vertical bar; the two swapped for a
     *  horizontal one. */
    void setCornerMargins(const Vec2& positionFromCorner);
    Vec2 getCornerMargins() const;

    /** Scales the body and the caps so the bar is that wide. */
    void setBarWidth(float width);
    float getBarWidth() const;

    /** Switching auto-hide off shows the bar at its opacity; switching it on hides it until the next move. */
    void setAutoHide(bool autoHide);
    bool isAutoHideEnabled() const { return m_autoHideEnabled; }
    void setAutoHideTime(float seconds) { m_autoHideTime = seconds; }
    float getAutoHideTime() const { return m_autoHideTime; }

    /** A finger is down on the view: the fade waits. */
    void beginTouch();
    /** The finger lifted: a showing bar starts its fade over. */
    void endTouch();

    /** Re-sizes and re-places the bar for the container's place and how far it is pulled out of bounds. */
    virtual void refreshForScroll(const Vec2& outOfBoundary);

private:
    void updateLength(float length);
    void fadeForAutoHide(float deltaTime);
    // The opacity the three pictures show at, leaving the bar's own opacity as it is.
    void setDisplayOpacity(uint8_t opacity) { ProtectedNode::setOpacity(opacity); }

    ScrollView* m_parent;
    ScrollView::Direction m_direction;
    Sprite* m_upperHalfCircle = nullptr;
    Sprite* m_lowerHalfCircle = nullptr;
    Sprite* m_body = nullptr;
    uint8_t m_opacity = 102;
    float m_marginFromBoundary = 20.0f;
    float m_marginForLength = 20.0f;
    bool m_touching = false;
    bool m_autoHideEnabled = true;
    float m_autoHideTime = 0.2f;
    float m_autoHideRemainingTime = 0.0f;
};

} // namespace gx::ui
