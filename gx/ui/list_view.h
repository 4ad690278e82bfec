#pragma once
// gx::ui::ListView: a scroll view whose widget children are items laid out in one row or one column.

#include "gx/base/object_factory.h"
#include "gx/base/vector.h"
#include "gx/ui/scroll_view.h"

#include <cstdint>
#include <functional>

namespace gx::ui {

/**
 * Keeps its items in order and lays them out with gravity, margin and padding; stops flings on an item (magnetic
 * alignment), scrolls or jumps an item to a point of the view, reports selections, and can keep one item centred
 * while the list changes. With a render hint it hides the items far outside the view and hands the visible ones to
 * the draw-order batching tree. Main thread only.
 */
class ListView : public ScrollView
{
public:
    /** LEFT, RIGHT and CENTER_HORIZONTAL serve vertical lists; the others horizontal ones. */
    enum class Gravity : std::int32_t
    {
        LEFT = 0,
        RIGHT = 1,
        CENTER_HORIZONTAL = 2,
        TOP = 3,
        BOTTOM = 4,
        CENTER_VERTICAL = 5,
    };

    /** Where the aligned item's anchor lands in the view. */
    enum class MagneticType : std::int32_t
    {
        NONE = 0,
        CENTER = 1,
        BOTH_ENDS = 2,
        LEFT = 3,
        RIGHT = 4,
        TOP = 5,
        BOTTOM = 6,
    };

    enum class EventType : std::int32_t
    {
        SELECTION_STARTED = 0,
        SELECTION_ENDED = 1,
    };

    using ListViewCallback = std::function<void(Ref*, EventType)>;
    using ScrollView::addEventListener;

    /** An autoreleased list, or null. */
    static ListView* create();
    /** The factory entry under "ListView". */
    static Ref* createInstance();
    static ObjectFactory::TInfo __Type;

    /** A list on which init has not run (scripts' new); prefer create(). */
    ListView();
    ~ListView() override;

    bool init() override;
    /** "ListView". */
    std::string getDescription() const override;

    /** Unknown directions are ignored; VERTICAL and HORIZONTAL also set the layout type. */
    void setDirection(Direction direction) override;

    // ---- Items

    /** The template of the default items; null is ignored. */
    void setItemModel(Widget* model);
    /** Appends a clone of the item model; nothing without one. */
    void pushBackDefaultItem();
    /** Inserts a clone of the item model at index; nothing without one. */
    void insertDefaultItem(ssize_t index);
    /** Null is ignored. */
    void pushBackCustomItem(Widget* item);
    /** Null and indexes outside [0, count] are ignored. */
    void insertCustomItem(Widget* item, ssize_t index);
    void removeLastItem();
    void removeItem(ssize_t index);
    void removeAllItems();
    /** Null outside [0, count). */
    Widget* getItem(ssize_t index) const;
    Vector<Widget*>& getItems() { return m_items; }
    ssize_t getItemsCount() const { return static_cast<ssize_t>(m_items.size()); }
    /** −1 when null or not an item. */
    ssize_t getIndex(Widget* item) const;
    /** Exchanges two items; nothing unless both indexes name items and differ. */
    void swapItem(ssize_t index1, ssize_t index2);

    /** Any widget child becomes the last item. */
    void addChild(Node* child) override;
    void addChild(Node* child, int localZOrder) override;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildren() override;
    void removeAllChildrenWithCleanup(bool cleanup) override;

    // ---- Settings

    void setGravity(Gravity gravity);
    Gravity getGravity() const { return m_gravity; }
    void setMagneticType(MagneticType type);
    MagneticType getMagneticType() const { return m_magneticType; }
    void setMagneticAllowedOutOfBoundary(bool allowed) { m_magneticAllowedOutOfBoundary = allowed; }
    bool getMagneticAllowedOutOfBoundary() const { return m_magneticAllowedOutOfBoundary; }
    void setItemsMargin(float margin);
    float getItemsMargin() const { return m_itemsMargin; }
    void setPadding(float left, float top, float right, float bottom);
    void setLeftPadding(float padding);
    void setTopPadding(float padding);
    void setRightPadding(float padding);
    void setBottomPadding(float padding);
    float getLeftPadding() const { return m_leftPadding; }
    float getTopPadding() const { return m_topPadding; }
    float getRightPadding() const { return m_rightPadding; }
    float getBottomPadding() const { return m_bottomPadding; }
    /** Seconds of magnetic and item scrolls; negative values are ignored. */
    void setScrollDuration(float seconds);
    float getScrollDuration() const { return m_scrollDuration; }

    /** 0 draws every item as usual; any other value culls far items and batches the visible ones' draws. */
    void setRenderHint(int hint);
    int getRenderHint() const { return m_renderHint; }
    /** The batching tree's answer: true pauses batching until the layout, the hint or the scroll changes. */
    void onHierarchyEnd(bool ended) { m_hierarchyEnd = ended; }
    bool isHierarchyEnd() const { return m_hierarchyEnd; }
    /** Items that passed the last culling, in list order. */
    const Vector<Widget*>& getVisibleItems() const { return m_visibleItems; }

    /** Jumps the item to the view's centre and keeps it there while the list changes; other indexes clear it. */
    void setShowCenterIndex(ssize_t index);
    ssize_t getShowCenterIndex() const { return m_showCenterIndex; }

    ssize_t getCurSelectedIndex() const { return m_curSelectedIndex; }
    /** Selects an item and sends SELECTION_ENDED; other indexes are ignored. */
    void setCurSelectedIndex(int index);
    /** Replaces the selection callback. */
    void addEventListener(const ListViewCallback& callback);

    // ---- Items in view. Ratios and anchors are fractions of the view's and the item's size.

    /** The item whose anchor point is nearest to the container point; null without items. */
    Widget* getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const;
    Widget* getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView, const Vec2& itemAnchorPoint) const;
    Widget* getCenterItemInCurrentView() const;
    /** Horizontal lists only. */
    Widget* getLeftmostItemInCurrentView() const;
    Widget* getRightmostItemInCurrentView() const;
    /** Vertical lists only. */
    Widget* getTopmostItemInCurrentView() const;
    Widget* getBottommostItemInCurrentView() const;

    void jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    /** Over the scroll duration. */
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint);
    void scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                      float timeInSec);

    // The jumps clear the show-centre item and lay the items out first.
    void jumpToBottom() override;
    void jumpToTop() override;
    void jumpToLeft() override;
    void jumpToRight() override;
    void jumpToTopLeft() override;
    void jumpToTopRight() override;
    void jumpToBottomLeft() override;
    void jumpToBottomRight() override;
    void jumpToPercentVertical(float percent) override;
    void jumpToPercentHorizontal(float percent) override;
    void jumpToPercentBothDirection(const Vec2& percent) override;

    void interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch) override;

    /** Lays the items out at the next visit. */
    void requestDoLayout() override;
    void doLayout() override;

    void onExit() override;
    void setVisible(bool visible) override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using ScrollView::visit;

protected:
    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void copyClonedWidgetChildren(Widget* model) override;

    void onInnerContainerMoved() override;
    Vec2 getOutOfBoundaryAmount(const Vec2& addition = Vec2::ZERO) override;
    void startInertialAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity) override;
    void handleReleaseLogic(Touch* touch) override;

    /** The items changed: the out-of-boundary answer must be computed again. */
    virtual void markItemsChanged();
    /** An item was inserted at index, or removed from it (the list already holds the change); indexes that name
     *  items follow them (followItem). */
    virtual void itemInserted(ssize_t index);
    virtual void itemRemoved(ssize_t index);
    /** Two items exchanged places. */
    virtual void itemsSwapped(ssize_t index1, ssize_t index2);
    /** The item whose place in the view the next layout keeps, asked before the items or the view change after a
     *  layout: the show-centre item here. Null keeps nothing. */
    virtual Widget* itemToKeepInView();
    /** The item kept in the removed one's place when the kept item is removed from index; null lets the place go. */
    virtual Widget* itemKeptAfterRemoval(ssize_t removedIndex);
    /** The item the next layout keeps in place, or null. */
    Widget* keptItem() const { return m_kept.item; }
    /** Keeps the item in the kept one's place instead (an item listed); nothing when none is kept. */
    void keepInstead(Widget* item)
    {
        if (m_kept.item && item)
            m_kept.item = item;
    }
    /** Where an index naming an item goes when an item is inserted at index (+1) or removed from it (-1): it
     *  follows its item, and becomes -1 when its item is the one removed. -1 stays -1. */
    static ssize_t followItem(ssize_t tracked, ssize_t index, int change);
    /** The same when the items at index1 and index2 exchange places. */
    static ssize_t followSwap(ssize_t tracked, ssize_t index1, ssize_t index2);
    /** Gives the item the gravity and margin its place in the list asks for. */
    virtual void remedyLayoutParameter(Widget* item);

    // Runs remedyLayoutParameter with the item's index already known (-1: not in the list yet), so no search.
    void remedyLayoutParameterAt(Widget* item, ssize_t index);

    void resizeInnerContainerToItems();
    void refreshItemCulling();
    void startMagneticScroll();
    Vec2 getItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const;
    Vec2 computeItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint);
    // The inner container's position that centres the item, held within bounds when the list does not bounce.
    Vec2 centredDestination(Widget* item);
    Widget* findClosestItemBetween(const Vec2& targetPosition, const Vec2& itemAnchorPoint, ssize_t firstIndex,
                                   float distanceFromFirst, ssize_t lastIndex, float distanceFromLast) const;
    void clearShowCenter();
    /** What every jump does first: the show-centre item is let go and the items laid out. */
    void prepareJump();
    void sendSelectionEvent(EventType type);

    Widget* m_model = nullptr;
    Vector<Widget*> m_items;
    // Set by remedyLayoutParameterAt for the call it makes; kSearchIndex otherwise.
    static constexpr ssize_t kSearchIndex = -2;
    ssize_t m_remedyIndex = kSearchIndex;
    Gravity m_gravity = Gravity::CENTER_VERTICAL;
    MagneticType m_magneticType = MagneticType::NONE;
    bool m_magneticAllowedOutOfBoundary = true;
    float m_itemsMargin = 0.0f;
    float m_leftPadding = 0.0f;
    float m_topPadding = 0.0f;
    float m_rightPadding = 0.0f;
    float m_bottomPadding = 0.0f;
    float m_scrollDuration = 1.0f;
    ssize_t m_curSelectedIndex = -1;
    bool m_refreshViewDirty = true;
    ListViewCallback m_listViewEventListener;
    bool m_hierarchyEnd = false;
    bool m_cullingDirty = true;
    int m_renderHint = 0;
    Vector<Widget*> m_visibleItems;
    ssize_t m_showCenterIndex = -1;
    Widget* m_showCenterItem = nullptr;  // not retained: let go when it leaves the items

private:
    // Takes, once between two layouts, the item to keep and where it stands from the view's centre.
    void takeItemToKeep();

    // What the next layout keeps: an item (not retained: replaced when it leaves the items), its offset from where
    // it would be centred, and the inner container's position then, so moves made since count too.
    struct KeptInView
    {
        Widget* item = nullptr;
        Vec2 offset;
        Vec2 from;
        bool taken = false;
    };
    KeptInView m_kept;
    // Whether the items were laid out since the list was last emptied: before, they have no places to keep.
    bool m_itemsPlaced = false;
};

} // namespace gx::ui
