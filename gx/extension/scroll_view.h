#pragma once
// gx::extension::ScrollView: a layer showing a clipped window onto a larger container that one finger drags (with
// momentum and bounce) and two fingers pinch-zoom.

#include "gx/actions/action_tween.h"
#include "gx/renderer/custom_command.h"
#include "gx/base/math/geometry.h"
#include "gx/scene/layer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gx {
class Action;
class Event;
class Renderer;
class Touch;
} // namespace gx

namespace gx::extension {

class ScrollView;

/** Told after every offset and zoom change of a scroll view; both do nothing by default. */
class ScrollViewDelegate
{
public:
    virtual ~ScrollViewDelegate() {}
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

/**
 * The container is a child of the view (its own child nodes go to the container) and moves under the finger;
 * drawing is clipped to the view rectangle with the scissor test, intersected with any enclosing scissor box. The
 * view holds its own reference to the container, so a container removed from the view stays valid. After a lift the
 * container goes on by the last drag step each frame, slowing, when that step came within 0.1 s of the lift; a finger
 * held still longer leaves it where it is. Main thread only.
 */
class ScrollView : public Layer, public ActionTweenDelegate
{
public:
    enum class Direction
    {
        NONE = -1,
        HORIZONTAL = 0,
        VERTICAL = 1,
        BOTH = 2,
    };

    /** An autoreleased view of the size over the container (a new empty layer when null), or null. */
    static ScrollView* create(const Size& size, Node* container = nullptr);
    /** An autoreleased 200 × 200 view over a new empty container, or null. */
    static ScrollView* create();

    ~ScrollView() override;

    /** initWithViewSize(200 × 200, null). */
    bool init() override;
    /** Installs the container (a new empty layer when null), sizes the view and turns touch on. */
    virtual bool initWithViewSize(const Size& size, Node* container = nullptr);

    /** Places the container, clamped into the offset limits when not bounceable; animated takes 0.15 s. */
    void setContentOffset(const Vec2& offset, bool animated = false);
    /** The container's position. */
    Vec2 getContentOffset();
    /** Moves the container there over the duration, reporting every frame. */
    void setContentOffsetInDuration(const Vec2& offset, float dt);
    /** Stops a running offset animation and reports the offset. */
    void stopAnimatedContentOffset();

    /** Scales the container into [min scale, max scale] around the view's centre (or the pinch's midpoint). */
    void setZoomScale(float s);
    void setZoomScale(float s, bool animated);
    float getZoomScale();
    /** Tweens the zoom over the duration; a duration of 0 or less zooms at once. */
    void setZoomScaleInDuration(float s, float dt);
    void setMinScale(float minScale) { m_minScale = minScale; }
    void setMaxScale(float maxScale) { m_maxScale = maxScale; }

    /** The lowest container position: the far edge of the content meets the far edge of the view. */
    Vec2 minContainerOffset();
    /** The highest container position. */
    Vec2 maxContainerOffset();

    /** Whether the node's bounding box meets the view rectangle in the container's space. */
    bool isNodeVisible(Node* node);

    /** Pauses the container and each of its children (the argument is not used). */
    void pause(Ref* sender);
    /** Resumes the container's children, then the container (the argument is not used). */
    void resume(Ref* sender);
    using Node::pause;
    using Node::resume;

    /** Replaces the touch listener with a swallowing one-by-one listener, or drops it and every held touch. */
    void setTouchEnabled(bool enabled) override;
    bool isTouchEnabled() const override { return m_touchListener != nullptr; }
    /** Sets swallowing on the listener when there is one. */
    void setSwallowTouches(bool needSwallow);

    bool isDragging() const { return m_dragging; }
    bool isTouchMoved() const { return m_touchMoved; }
    bool isBounceable() const { return m_bounceable; }
    void setBounceable(bool bounceable) { m_bounceable = bounceable; }
    const Size& getViewSize() const { return m_viewSize; }
    /** Stores the view size and makes it the node's own content size. */
    void setViewSize(const Size& size);
    Node* getContainer() { return m_container; }
    /** Replaces every child by the node as the container; null is ignored, the view or an ancestor of it refused
     *  (raising in a script) before anything changes. */
    void setContainer(Node* container);
    Direction getDirection() const { return m_direction; }
    virtual void setDirection(Direction direction) { m_direction = direction; }
    ScrollViewDelegate* getDelegate() { return m_delegate; }
    /** Not retained. */
    void setDelegate(ScrollViewDelegate* delegate) { setDelegate(delegate, nullptr); }
    /** As setDelegate, and the view keeps owner (the object behind the delegate) counted while it stays the delegate:
     *  what a script installs must not die under the view, whatever else drops it. */
    void setDelegate(ScrollViewDelegate* delegate, Ref* owner);
    /** Sets the bounce insets: the offset limits widened by a fifth of the view size. */
    void updateInset();
    bool isClippingToBounds() { return m_clippingToBounds; }
    void setClippingToBounds(bool clippingToBounds) { m_clippingToBounds = clippingToBounds; }
    /** Whether every ancestor is visible. */
    bool hasVisibleParents() const;
    /** The view rectangle in world space, following the scales of the view and its ancestors. */
    Rect getViewRect();

    bool onTouchBegan(Touch* touch, Event* event) override;
    void onTouchMoved(Touch* touch, Event* event) override;
    void onTouchEnded(Touch* touch, Event* event) override;
    void onTouchCancelled(Touch* touch, Event* event) override;

    /** Sets the container's content size and the bounce insets. */
    void setContentSize(const Size& size) override;
    /** The container's content size. */
    const Size& getContentSize() const override;

    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;

    /** Children go to the container, except the container itself. */
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    using Node::addChild;
    /** The container is removed from the view (and kept); other nodes from the container. */
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    /** Empties the container, then removes the view's children and installs a new empty container. */
    void removeAllChildrenWithCleanup(bool cleanup) override;

    /** Zooms to the value, whatever the key (the zoom tween's step). */
    void updateTweenAction(float value, const std::string& key) override;

    /** Uninitialised; prefer create(). */
    ScrollView();

    /** Clamps the container back into its offset limits along the movable axes; animated takes 0.15 s. */
    void relocateContainer(bool animated);

protected:
    /** One frame of momentum after a fling. */
    void deaccelerateScrolling(float dt);
    /** Reports each frame of an offset animation. */
    void performedAnimatedScroll(float dt);
    /** The end of an offset animation. */
    void stoppedAnimatedScroll(Node* node);

    void onBeforeDraw();
    void onAfterDraw();

    /** Retains next (null is allowed) into slot, then releases what slot held. */
    static void hold(Ref*& slot, Ref* next);

    ScrollViewDelegate* m_delegate = nullptr;
    Ref* m_delegateOwner = nullptr;
    Direction m_direction = Direction::BOTH;
    bool m_dragging = false;
    // Retained by the view as well as held as a child, so removing it from the view never frees it under us.
    Node* m_container = nullptr;
    bool m_touchMoved = false;
    Vec2 m_maxInset;
    Vec2 m_minInset;
    bool m_bounceable = false;
    bool m_clippingToBounds = false;
    Vec2 m_scrollDistance;
    // When the last drag step was taken, on the engine's clock (milliseconds).
    int64_t m_scrollDistanceTime = 0;
    Vec2 m_touchPoint;
    float m_touchLength = 0.0f;
    // Not retained: the touch listener holds each touch it routes here until the touch ends.
    std::vector<Touch*> m_touches;
    Size m_viewSize;
    float m_minScale = 1.0f;
    float m_maxScale = 1.0f;
    Rect m_parentScissorRect;
    bool m_scissorRestored = false;
    CustomCommand m_beforeDrawCommand;
    CustomCommand m_afterDrawCommand;
    Action* m_animatedScroll = nullptr;

private:
    void replaceContainer(Node* container);
    // True, after raising function's refusal, for a container that is the view or an ancestor of it.
    bool refusesContainer(const Node* container, const char* function) const;
    void dropAnimatedScroll();
    // Finger travel in inches, by the GL view's scale and the device density.
    float pointsToInches(float points) const;
};

} // namespace gx::extension
