#pragma once
// gx::ui::ScrollView: a clipping panel that moves one larger inner container under the finger, by inertia, back
// into place after an over-pull, and on request.

#include "gx/base/object_factory.h"
#include "gx/ui/layout.h"

#include <cstdint>
#include <deque>
#include <functional>

namespace gx::ui {

class ScrollViewBar;

/**
 * Children added to the view live in its inner container, which drags, flings, bounces and scrolls to edges or
 * percentages. The view reports what happens through numbered events, shows fading scroll bars, and takes a touch
 * away from a pressed child once the finger has travelled far enough. Main thread only.
 */
class ScrollView : public Layout
{
public:
    enum class Direction : std::int32_t
    {
        NONE = 0,
        VERTICAL = 1,
        HORIZONTAL = 2,
        BOTH = 3,
    };

    /** The number is what callbacks and scripts receive. */
    enum class EventType : std::int32_t
    {
        REACHED_TOP = 0,
        REACHED_BOTTOM = 1,
        REACHED_LEFT = 2,
        REACHED_RIGHT = 3,
        SCROLLING = 4,
        BOUNCED_TOP = 5,
        BOUNCED_BOTTOM = 6,
        BOUNCED_LEFT = 7,
        BOUNCED_RIGHT = 8,
        CONTAINER_MOVED = 9,
        SCROLLING_BEGAN = 10,
        SCROLLING_ENDED = 11,
        AUTO_SCROLL_BEGAN = 12,
        AUTO_SCROLL_ENDED = 13,
    };

    using ScrollViewCallback = std::function<void(Ref*, EventType)>;

    /** An autoreleased view, or null. */
    static ScrollView* create();
    /** The factory entry under "ScrollView". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A view on which init has not run (scripts' new); prefer create(). */
    ScrollView();
    ~ScrollView() override;

    bool init() override;
    /** "ScrollView". */
    std::string getDescription() const override;

    // ---- Direction and behaviour

    /** Also replaces the scroll bars by the ones the direction has. */
    virtual void setDirection(Direction direction);
    Direction getDirection() const { return m_direction; }
    /** With bounce on the container may be pulled out of bounds (at half speed) and springs back in 1 s. */
    void setBounceEnabled(bool enabled) { m_bounceEnabled = enabled; }
    bool isBounceEnabled() const { return m_bounceEnabled; }
    /** Whether a fling goes on as a decelerating automatic scroll. A fling is the finger's speed at the lift, over
     *  its drag steps of the last 0.1 s: a finger held still longer before lifting leaves the content where it
     *  is. */
    void setInertiaScrollEnabled(bool enabled) { m_inertiaScrollEnabled = enabled; }
    bool isInertiaScrollEnabled() const { return m_inertiaScrollEnabled; }
    /** Drag steps spanning this long or longer (0.5 s) end with no fling. */
    void setTouchTotalTimeThreshold(float seconds) { m_touchTotalTimeThreshold = seconds; }
    float getTouchTotalTimeThreshold() const { return m_touchTotalTimeThreshold; }
    bool isScrolling() const { return m_scrolling; }
    bool isAutoScrolling() const { return m_autoScrolling; }

    // ---- Stopping

    /** Ends a drag: bars told, bounce back if out of bounds, SCROLLING_ENDED. Nothing unless scrolling. */
    virtual void stopScroll();
    /** Ends an automatic scroll where it is, with AUTO_SCROLL_ENDED. Nothing unless auto-scrolling. */
    virtual void stopAutoScroll();
    /** stopScroll, then stopAutoScroll. */
    virtual void stopOverallScroll();

    // ---- Scrolling and jumping. Corner and both-direction forms act only for Direction::BOTH; a percent outside
    // 0–100 stops at the edge without bounce and springs back with it.

    virtual void scrollToBottom(float timeInSec, bool attenuated);
    virtual void scrollToTop(float timeInSec, bool attenuated);
    virtual void scrollToLeft(float timeInSec, bool attenuated);
    virtual void scrollToRight(float timeInSec, bool attenuated);
    virtual void scrollToTopLeft(float timeInSec, bool attenuated);
    virtual void scrollToTopRight(float timeInSec, bool attenuated);
    virtual void scrollToBottomLeft(float timeInSec, bool attenuated);
    virtual void scrollToBottomRight(float timeInSec, bool attenuated);
    virtual void scrollToPercentVertical(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentHorizontal(float percent, float timeInSec, bool attenuated);
    virtual void scrollToPercentBothDirection(const Vec2& percent, float timeInSec, bool attenuated);
    virtual void jumpToBottom();
    virtual void jumpToTop();
    virtual void jumpToLeft();
    virtual void jumpToRight();
    virtual void jumpToTopLeft();
    virtual void jumpToTopRight();
    virtual void jumpToBottomLeft();
    virtual void jumpToBottomRight();
    virtual void jumpToPercentVertical(float percent);
    virtual void jumpToPercentHorizontal(float percent);
    virtual void jumpToPercentBothDirection(const Vec2& percent);

    /** 0 scrolled to the top, 100 to the bottom; 0 when the container is as tall as the view. */
    float getScrolledPercentVertical() const;
    /** 0 at the left, 100 at the right; 0 when the container is as wide as the view. */
    float getScrolledPercentHorizontal() const;
    Vec2 getScrolledPercentBothDirection() const;

    // ---- Inner container

    Layout* getInnerContainer() const { return m_innerContainer; }
    /** Never smaller than the view; the container's left and top edges stay where they were. */
    void setInnerContainerSize(const Size& size);
    const Size& getInnerContainerSize() const;
    /** Places the container, with BOUNCED_… events (bounce on) and CONTAINER_MOVED. */
    void setInnerContainerPosition(const Vec2& position);
    const Vec2& getInnerContainerPosition() const;

    /** Replaces the callback that receives every event. */
    virtual void addEventListener(const ScrollViewCallback& callback);

    // ---- Children: those of the inner container

    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    Node* getChildByTag(int tag) const override;
    Node* getChildByName(const std::string& name) const override;
    Vector<Node*>& getChildren() override;
    const Vector<Node*>& getChildren() const override;
    size_t getChildrenCount() const override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    /** The inner container's arrangement. */
    void setLayoutType(Type type) override;
    Type getLayoutType() const override;
    /** The view arranges nothing itself: it only drops the request and marks the frame dirty. */
    void doLayout() override;

    // ---- Scroll bars. Setters reach every bar; getters read the vertical bar, else the horizontal one, else
    // give the value in brackets.

    void setScrollBarEnabled(bool enabled);
    bool isScrollBarEnabled() const { return m_scrollBarEnabled; }
    void setScrollBarPositionFromCorner(const Vec2& positionFromCorner);
    /** Nothing while the view has no vertical bar. */
    void setScrollBarPositionFromCornerForVertical(const Vec2& positionFromCorner);
    /** Zero while the view has no vertical bar. */
    Vec2 getScrollBarPositionFromCornerForVertical() const;
    /** Nothing while the view has no horizontal bar. */
    void setScrollBarPositionFromCornerForHorizontal(const Vec2& positionFromCorner);
    /** Zero while the view has no horizontal bar. */
    Vec2 getScrollBarPositionFromCornerForHorizontal() const;
    void setScrollBarWidth(float width);
    /** [0] */
    float getScrollBarWidth() const;
    void setScrollBarColor(const Color3B& color);
    /** [white] */
    const Color3B& getScrollBarColor() const;
    void setScrollBarOpacity(uint8_t opacity);
    /** [255] */
    uint8_t getScrollBarOpacity() const;
    void setScrollBarAutoHideEnabled(bool autoHideEnabled);
    /** [false] */
    bool isScrollBarAutoHideEnabled() const;
    void setScrollBarAutoHideTime(float autoHideTime);
    /** [0] */
    float getScrollBarAutoHideTime() const;

    // ---- Life, touches, focus

    void onEnter() override;
    void onExit() override;
    /** Advances a running automatic scroll. */
    void update(float deltaTime) override;

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;
    /** Takes a child's touch over once the finger has travelled 0.04375 inch along the scroll direction. */
    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

    Widget* findNextFocusedWidget(FocusDirection direction, Widget* current) override;

    /** Moves the container by the delta along the direction; bars refreshed; may start a bounce back. */
    virtual void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack);

protected:
    enum class MoveDirection : std::int32_t
    {
        TOP = 0,
        BOTTOM = 1,
        LEFT = 2,
        RIGHT = 3,
    };

    void initRenderer() override;
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    /** Called after every placement of the container (the list view refreshes its culling here). */
    virtual void onInnerContainerMoved() {}
    virtual void createScrollBars();
    virtual void destroyScrollBars();
    /** How far the container, moved by addition, would have to move back to lie within the view; the answer for
     *  no addition is kept until the container moves. */
    virtual Vec2 getOutOfBoundaryAmount(const Vec2& addition = Vec2::ZERO);
    /** How far the container, moved by addition, would have to move back to lie within the given edges (in the
     *  view's space); needs the inner container. */
    Vec2 outOfBoundaryAmountWithin(const Vec2& addition, float leftBound, float topBound, float rightBound,
                                   float bottomBound) const;
    /** Goes on with a fling: an attenuated automatic scroll by delta over √√(|velocity| / 5) seconds. */
    virtual void startInertialAutoScroll(const Vec2& delta, const Vec2& initialVelocity);
    /** One drag step (at half speed out of bounds with bounce on, stopped at the edge without), with its events.
     *  With edgeCheckOnly the container moves only by a small amount, and an edge a fling points at is reported. */
    virtual void scrollInnerContainerBy(const Vec2& delta, bool edgeCheckOnly);
    virtual void handlePressLogic(Touch* touch);
    virtual void handleMoveLogic(Touch* touch);
    virtual void handleReleaseLogic(Touch* touch);
    /** How close to its end an automatic scroll's progress must come to end exactly there. */
    virtual float getAutoScrollStopEpsilon() const;

    /** The vertical bar, else the horizontal one, else null. */
    ScrollViewBar* firstScrollBar() const;
    void forEachScrollBar(const std::function<void(ScrollViewBar*)>& action);

    /** Whether both components are within 0.0001 of zero. */
    static bool fltEqualZero(const Vec2& v);

    void sendScrollEvent(EventType type);
    Vec2 flattenByDirection(const Vec2& vector) const;
    bool isOutOfBoundary(MoveDirection direction);
    bool isOutOfBoundary();
    /** Starts a 1 s spring back when bounce is on and the container is out of bounds; whether it did. */
    bool bounceBackIfOutOfBoundary();
    void beginAutoScroll(const Vec2& deltaMove, float timeInSec, bool attenuated);
    void scrollToDestination(const Vec2& destination, float timeInSec, bool attenuated);
    void jumpInnerContainerTo(const Vec2& destination);
    bool needsAutoScrollBrake();
    void advanceAutoScroll(float deltaTime);
    /** The touch's location and previous location hit on the view through its began camera, in its space. */
    bool getTouchPointsInView(Touch* touch, Vec3* outCurrent, Vec3* outPrevious) const;
    void recordTouchMove(const Vec2& deltaMove);
    /** Notes the time when the touch has moved since its last event, in the view or out of it. */
    void noteTouchMotion(Touch* touch);
    /** The finger's speed now, in points per second: the recorded steps that ended within the fling window over
     *  their time and the time the finger has rested since; zero when the recorded steps and that rest together
     *  span the touch total time threshold. */
    Vec2 estimateReleaseVelocity() const;
    float pointsToInches(const Vec2& points) const;

    Layout* m_innerContainer = nullptr;
    Direction m_direction = Direction::VERTICAL;

    float m_topBoundary = 0.0f;
    float m_bottomBoundary = 0.0f;
    float m_leftBoundary = 0.0f;
    float m_rightBoundary = 0.0f;

    bool m_isPressed = false;
    // 0.04375 inch: the travel over a child after which the view takes its touch.
    float m_childFocusCancelOffsetInInch;
    // The latest drag steps (at most 5) and the seconds between them.
    std::deque<Vec2> m_touchMoveDisplacements;
    std::deque<float> m_touchMoveTimeDeltas;
    int64_t m_touchMovePreviousTimestamp = 0;
    // When the finger last moved, in the view or out of it (milliseconds).
    int64_t m_touchMotionTimestamp = 0;
    float m_touchTotalTimeThreshold = 0.5f;

    bool m_scrolling = false;
    bool m_autoScrolling = false;
    bool m_autoScrollAttenuate = true;
    Vec2 m_autoScrollStartPosition;
    Vec2 m_autoScrollTargetDelta;
    float m_autoScrollTotalTime = 0.0f;
    float m_autoScrollAccumulatedTime = 0.0f;
    bool m_autoScrollCurrentlyOutOfBoundary = false;
    bool m_autoScrollBraking = false;
    Vec2 m_autoScrollBrakingStartPosition;

    bool m_inertiaScrollEnabled = true;
    bool m_bounceEnabled = false;

    Vec2 m_outOfBoundaryAmount;
    bool m_outOfBoundaryAmountDirty = true;

    bool m_scrollBarEnabled = true;
    ScrollViewBar* m_verticalScrollBar = nullptr;
    ScrollViewBar* m_horizontalScrollBar = nullptr;

    ScrollViewCallback m_eventCallback;
};

} // namespace gx::ui
