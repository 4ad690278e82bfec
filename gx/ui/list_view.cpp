/*
 * Keeps an ordered list of widgets inside a scroll view's container, lays them out in one line and
 * lets the view scroll or snap to single items. Methods that change items or spacing call
 * requestDoLayout, which notes the item to hold in view and sets dirty flags; the work waits until
 * visit or a jump calls doLayout. The item vector holds the order and must stay in step with the
 * container's children, the selected index and the show-centre item. In visit, layout runs before
 * culling and culling before the batching set-up, since each uses what the previous step left.
 */
#include "gx/ui/list_view.h"

#include "gx/scene/draw_order_merger.h"
#include "gx/base/create_ref.h"
#include "gx/ui/layout_parameter.h"

#include <new>

namespace gx::ui {

namespace {

// Items this far outside the view still draw, so that those about to scroll in are ready.
constexpr float kCullingMargin = 30.0f;

// Turns a ratio of the view into a point in it: a view of 300 by 200 with the ratio (0.5, 1) gives
// (150, 200), the middle of the top edge, as y grows upwards.
Vec2 scaled(const Size& size, const Vec2& ratio)
{
    return Vec2(size.width * ratio.x, size.height * ratio.y);
}

// The result serves both as the point in the view and as the point on the item that should meet
// it. LEFT, for example, brings the middle of an item's left edge to the middle of the view's left
// edge.
Vec2 magneticAnchor(ListView::MagneticType type)
{
    switch (type) {
    case ListView::MagneticType::CENTER:
        return Vec2(0.5f, 0.5f);
    case ListView::MagneticType::BOTH_ENDS:
        // Top left covers the start of the list in either direction. startInertialAutoScroll
        // replaces it by the end that the movement heads for.
        return Vec2(0.0f, 1.0f);
    case ListView::MagneticType::LEFT:
        return Vec2(0.0f, 0.5f);
    case ListView::MagneticType::RIGHT:
        return Vec2(1.0f, 0.5f);
    case ListView::MagneticType::TOP:
        return Vec2(0.5f, 1.0f);
    case ListView::MagneticType::BOTTOM:
        return Vec2(0.5f, 0.0f);
    case ListView::MagneticType::NONE:
        break;
    }
    return Vec2::ZERO;
}

const Vec2 kCenter(0.5f, 0.5f);

} // namespace

ObjectFactory::TInfo ListView::__Type("ListView", &ListView::createInstance);

ListView* ListView::create()
{
    // With nothrow, a failed allocation gives null instead of an exception, so finishCreate is
    // handed a pointer that may be null.
    return detail::finishCreate(new (std::nothrow) ListView(), &ListView::init);
}

Ref* ListView::createInstance()
{
    return create();
}

ListView::ListView()
{
    setTouchEnabled(true);
}

ListView::~ListView()
{
    // The batching tree must never call back into a list that is gone.
    DrawOrderMerger::getInstance()->cancel(m_innerContainer);
    // Balances the retain in setItemModel, the one place that stores a model.
    if (m_model)
        m_model->release();
    m_model = nullptr;
}

bool ListView::init()
{
    if (!ScrollView::init())
        return false;
    // Matches the default the list starts with; setDirection changes the layout type and the
    // scroll direction together afterwards.
    setLayoutType(Type::VERTICAL);
    // The container takes the items' size: an item sized in percent takes it of the list view itself.
    if (m_innerContainer)
        m_innerContainer->setSizedByChildren(true);
    return true;
}

std::string ListView::getDescription() const
{
    return "ListView";
}

void ListView::onSizeChanged()
{
    // A new size puts the container back at its start, as the scroll view does: nothing is kept in place through it.
    m_kept = KeptInView();
    // Marking the record as taken while it holds no item makes the requestDoLayout below skip
    // takeItemToKeep, so the next layout does not move the container back to an old place.
    m_kept.taken = true;
    ScrollView::onSizeChanged();
    // Items sized in percent follow the view even when their container keeps its size. By index: an item's update
    // may reach game code that changes the list.
    for (size_t i = 0; i < m_items.size(); ++i) {
        Widget* item = m_items.at(i);
        // An item with an enabled layout component is passed over here, so that its size is not
        // also set by the percent rule.
        if (item->getSizeType() == SizeType::PERCENT && !item->isLayoutComponentEnabled())
            item->updateSizeAndPosition();
    }
    requestDoLayout();
}

// VERTICAL and HORIZONTAL also switch the container's layout type. NONE and BOTH change the
// scrolling alone and leave the items in the line they had; a value outside the enum is ignored
// altogether.
void ListView::setDirection(Direction direction)
{
    switch (direction) {
    case Direction::VERTICAL:
        setLayoutType(Type::VERTICAL);
        break;
    case Direction::HORIZONTAL:
        setLayoutType(Type::HORIZONTAL);
        break;
    case Direction::NONE:
    case Direction::BOTH:
        break;
    default:
        return;
    }
    ScrollView::setDirection(direction);
}

// ---- Items

void ListView::setItemModel(Widget* model)
{
    if (!model || model == m_model)
        return;
    // Retained before the old model is released, since the new one might be kept alive by the old
    // one alone. Null is ignored, so a model can be replaced here but not removed.
    model->retain();
    if (m_model)
        m_model->release();
    m_model = model;
}

void ListView::pushBackDefaultItem()
{
    if (!m_model)
        return;
    Widget* item = m_model->clone();
    if (!item)
        return;
    // Comes before the item joins the list, because the place to keep is measured from the
    // positions of the last layout.
    takeItemToKeep();
    remedyLayoutParameterAt(item, -1);
    addChild(item);
    requestDoLayout();
}

// The checks on a failed clone and on the index are left to insertCustomItem. An index equal to
// the item count appends.
void ListView::insertDefaultItem(ssize_t index)
{
    if (!m_model)
        return;
    insertCustomItem(m_model->clone(), index);
}

void ListView::pushBackCustomItem(Widget* item)
{
    if (!item)
        return;
    takeItemToKeep();
    // Appended by the add below: the list does not hold it yet.
    remedyLayoutParameterAt(item, -1);
    addChild(item);
    requestDoLayout();
}

void ListView::insertCustomItem(Widget* item, ssize_t index)
{
    if (!item || index < 0 || index > getItemsCount())
        return;
    takeItemToKeep();
    // The item enters the vector before it becomes a child, so the remedy call below finds it at
    // its slot and can trust the index it is given. Callers of addChild get the opposite order:
    // child first, then vector.
    m_items.insert(static_cast<std::size_t>(index), item);
    itemInserted(index);
    markItemsChanged();
    // Past the list's own addChild, which would append the item a second time.
    ScrollView::addChild(item, item->getLocalZOrder(), item->getName());
    remedyLayoutParameterAt(item, index);
    requestDoLayout();
}

void ListView::addChild(Node* child)
{
    if (child)
        addChild(child, child->getLocalZOrder(), child->getName());
}

// Passes the child's own name on, which leads to the overload by name, where the list takes the
// item in.
void ListView::addChild(Node* child, int localZOrder)
{
    if (child)
        addChild(child, localZOrder, child->getName());
}

// Does its own bookkeeping instead of forwarding to the overload by name, because the scroll view
// is given a tag here. The two bodies must change together, or items added one way would be
// missing from the list.
void ListView::addChild(Node* child, int localZOrder, int tag)
{
    if (!child)
        return;
    auto* widget = dynamic_cast<Widget*>(child);
    ScrollView::addChild(child, localZOrder, tag);
    if (widget) {
        m_items.pushBack(widget);
        itemInserted(getItemsCount() - 1);
        markItemsChanged();
    }
}

void ListView::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (!child)
        return;
    // A child that is not a widget is still added to the scroll view, but gets no index and no
    // part in the item layout, culling or selection.
    auto* widget = dynamic_cast<Widget*>(child);
    ScrollView::addChild(child, localZOrder, name);
    if (widget) {
        m_items.pushBack(widget);
        itemInserted(getItemsCount() - 1);
        markItemsChanged();
    }
}

// The widget leaves the list's own records first and the scroll view's children last, so the
// pointer can still be compared with the show-centre and kept items on the way. A child that is
// not a listed item goes straight to the scroll view.
void ListView::removeChild(Node* child, bool cleanup)
{
    if (!child)
        return;
    if (auto* widget = dynamic_cast<Widget*>(child)) {
        const ssize_t index = getIndex(widget);
        if (index != -1) {
            // Must run before the erase: takeItemToKeep accepts an item only while it is listed,
            // and the item being removed may be the very one to keep.
            takeItemToKeep();
            m_items.erase(static_cast<std::size_t>(index));
            const std::ptrdiff_t visible = m_visibleItems.getIndex(widget);
            if (visible >= 0)
                m_visibleItems.erase(static_cast<std::size_t>(visible));
            if (widget == m_showCenterItem)
                clearShowCenter();
            // Asked with the list as it stands now, so the kept place goes to an item still listed.
            if (widget == m_kept.item)
                m_kept.item = itemKeptAfterRemoval(index);
            itemRemoved(index);
        }
        markItemsChanged();
    }
    ScrollView::removeChild(child, cleanup);
    requestDoLayout();
}

void ListView::removeAllChildren()
{
    removeAllChildrenWithCleanup(true);
}

void ListView::removeAllChildrenWithCleanup(bool cleanup)
{
    ScrollView::removeAllChildrenWithCleanup(cleanup);
    m_curSelectedIndex = -1;
    clearShowCenter();
    m_items.clear();
    m_visibleItems.clear();
    // The items have gone, so the next layout has nothing to put back. Clearing m_itemsPlaced also
    // stops takeItemToKeep from measuring new items before they have been laid out.
    m_kept.item = nullptr;
    m_itemsPlaced = false;
    markItemsChanged();
}

void ListView::removeLastItem()
{
    // On an empty list this asks for index -1, which getItem answers with null, so nothing
    // happens.
    removeItem(getItemsCount() - 1);
}

void ListView::removeItem(ssize_t index)
{
    if (Widget* item = getItem(index))
        removeChild(item, true);
}

void ListView::removeAllItems()
{
    removeAllChildren();
}

Widget* ListView::getItem(ssize_t index) const
{
    if (index < 0 || index >= getItemsCount())
        return nullptr;
    return m_items.at(static_cast<std::size_t>(index));
}

// Gives -1 for null and for a widget that is not listed; callers rely on -1 as the mark for no
// item.
ssize_t ListView::getIndex(Widget* item) const
{
    return item ? static_cast<ssize_t>(m_items.getIndex(item)) : -1;
}

// Both items are looked up before the first replace, which overwrites one of the slots. An index
// out of range or two equal indices leave the list untouched.
void ListView::swapItem(ssize_t index1, ssize_t index2)
{
    Widget* first = getItem(index1);
    Widget* second = getItem(index2);
    if (index1 == index2 || !first || !second)
        return;
    takeItemToKeep();
    m_items.replace(static_cast<std::size_t>(index1), second);
    m_items.replace(static_cast<std::size_t>(index2), first);
    itemsSwapped(index1, index2);
    markItemsChanged();
    // The indices are crossed over, as the vector already holds the new order and
    // remedyLayoutParameter checks the index against it.
    remedyLayoutParameterAt(first, index2);
    remedyLayoutParameterAt(second, index1);
    requestDoLayout();
}

void ListView::markItemsChanged()
{
    // The cached out-of-boundary amount depends on the sizes of the first and last items, which
    // may now be different ones.
    m_outOfBoundaryAmountDirty = true;
}

// Keeps a stored index on the same item when the list changes at another index. With 3 tracked, an
// insertion at 3 gives 4, a removal at 1 gives 2, a removal at 3 gives -1 and a change at 5 leaves
// 3. A tracked -1 stays -1.
ssize_t ListView::followItem(ssize_t tracked, ssize_t index, int change)
{
    if (tracked == -1 || index > tracked)
        return tracked;
    if (change > 0)
        return tracked + 1;
    return index == tracked ? -1 : tracked - 1;
}

void ListView::itemInserted(ssize_t index)
{
    m_curSelectedIndex = followItem(m_curSelectedIndex, index, 1);
}

void ListView::itemRemoved(ssize_t index)
{
    m_curSelectedIndex = followItem(m_curSelectedIndex, index, -1);
}

// With 2 tracked, swapping 2 and 5 gives 5, and swapping 0 and 1 leaves 2, so the selection stays
// with its item and not with its place.
ssize_t ListView::followSwap(ssize_t tracked, ssize_t index1, ssize_t index2)
{
    if (tracked == index1)
        return index2;
    return tracked == index2 ? index1 : tracked;
}

void ListView::itemsSwapped(ssize_t index1, ssize_t index2)
{
    m_curSelectedIndex = followSwap(m_curSelectedIndex, index1, index2);
}

Widget* ListView::itemToKeepInView()
{
    return m_showCenterItem;
}

// Called after the item has left the vector, so the given index already belongs to its successor,
// if there is one. Null means that no other item takes over and the next layout leaves the
// container where it is.
Widget* ListView::itemKeptAfterRemoval(ssize_t /*removedIndex*/)
{
    return nullptr;
}

// Records once per layout which item to hold and how far the container stands from centring it.
// Later changes before that layout keep the first record, which was measured while the positions
// were still those on screen; doLayout resets it.
void ListView::takeItemToKeep()
{
    if (m_kept.taken)
        return;
    m_kept.taken = true;
    // Before the first layout the items have no places to keep.
    Widget* item = m_itemsPlaced ? itemToKeepInView() : nullptr;
    if (!item || getIndex(item) == -1)
        return;
    m_kept.item = item;
    m_kept.from = getInnerContainerPosition();
    // With the container at -100 and the item centred at -120, the offset is 20: the item stands
    // 20 points from the view's centre.
    m_kept.offset = m_kept.from - centredDestination(item);
}

Vec2 ListView::centredDestination(Widget* item)
{
    Vec2 destination = computeItemDestination(kCenter, item, kCenter);
    // Without bouncing the container may not pass its bounds, so near the ends the destination is
    // pulled back to what can be reached. jumpToItem applies the same correction, which keeps the
    // two in agreement.
    if (!m_bounceEnabled)
        destination += getOutOfBoundaryAmount(destination - getInnerContainerPosition());
    return destination;
}

// Costs little to call repeatedly: it sets flags and leaves the layout to the next doLayout. The
// place to keep is taken first, while the old positions still hold.
void ListView::requestDoLayout()
{
    // Every change the next layout makes (items, sizes, margins) keeps what the view shows where it is.
    takeItemToKeep();
    m_refreshViewDirty = true;
    m_hierarchyEnd = false;
    m_cullingDirty = true;
}

// Hands the index over in a member, because remedyLayoutParameter takes the item alone. A caller
// that knows the index spares a search for it; -1 stands for an item about to be appended.
void ListView::remedyLayoutParameterAt(Widget* item, ssize_t index)
{
    m_remedyIndex = index;
    remedyLayoutParameter(item);
    m_remedyIndex = kSearchIndex;
}

void ListView::remedyLayoutParameter(Widget* item)
{
    // The index a caller knew holds only for the call it made, and only while it still names this item.
    const ssize_t known = m_remedyIndex;
    // Reset at once, so that a call made from within this one searches for its own item instead of
    // using this index.
    m_remedyIndex = kSearchIndex;
    if (!item)
        return;
    // A missing parameter and one of another kind are treated alike: a new linear one is made and
    // set at the end. An existing linear one is changed in place.
    auto* parameter = dynamic_cast<LinearLayoutParameter*>(item->getLayoutParameter());
    const bool created = parameter == nullptr;
    if (created)
        parameter = LinearLayoutParameter::create();
    if (!parameter)
        return;

    using Linear = LinearLayoutParameter::LinearGravity;
    const ssize_t count = getItemsCount();
    // An item without a parent is one about to be added; a listed item is checked against its slot.
    const bool knownHolds = (known == -1 && !item->getParent()) ||
                            (known >= 0 && known < count && m_items.at(static_cast<size_t>(known)) == item);
    const ssize_t index = knownHolds ? known : getIndex(item);
    if (m_direction == Direction::VERTICAL) {
        switch (m_gravity) {
        case Gravity::LEFT:
            parameter->setGravity(Linear::LEFT);
            break;
        case Gravity::RIGHT:
            parameter->setGravity(Linear::RIGHT);
            break;
        case Gravity::CENTER_HORIZONTAL:
            parameter->setGravity(Linear::CENTER_HORIZONTAL);
            break;
        // A gravity meant for the other direction, or none, leaves the item's own gravity as it
        // was.
        default:
            break;
        }
        // Spacing lies before an item, not after it. With top padding 10, bottom padding 8 and an
        // item margin of 5, three items get top margins of 10, 5 and 5, and the last a bottom
        // margin of 8. A single item counts as the first.
        if (index == 0)
            parameter->setMargin(Margin(m_leftPadding, m_topPadding, m_rightPadding, 0.0f));
        else if (index == count - 1)
            parameter->setMargin(Margin(m_leftPadding, m_itemsMargin, m_rightPadding, m_bottomPadding));
        else
            parameter->setMargin(Margin(m_leftPadding, m_itemsMargin, m_rightPadding, 0.0f));
    } else if (m_direction == Direction::HORIZONTAL) {
        switch (m_gravity) {
        case Gravity::TOP:
            parameter->setGravity(Linear::TOP);
            break;
        case Gravity::BOTTOM:
            parameter->setGravity(Linear::BOTTOM);
            break;
        case Gravity::CENTER_VERTICAL:
            parameter->setGravity(Linear::CENTER_VERTICAL);
            break;
        default:
            break;
        }
        // The horizontal case does the same along x: left padding before the first item, the item
        // margin before the later ones and right padding after the last.
        if (index == 0)
            parameter->setMargin(Margin(m_leftPadding, m_topPadding, 0.0f, m_bottomPadding));
        else if (index == count - 1)
            parameter->setMargin(Margin(m_itemsMargin, m_topPadding, m_rightPadding, m_bottomPadding));
        else
            parameter->setMargin(Margin(m_itemsMargin, m_topPadding, 0.0f, m_bottomPadding));
    }
    if (created)
        item->setLayoutParameter(parameter);
}

// ---- Settings

void ListView::setGravity(Gravity gravity)
{
    if (m_gravity == gravity)
        return;
    m_gravity = gravity;
    requestDoLayout();
}

void ListView::setMagneticType(MagneticType type)
{
    m_magneticType = type;
    m_outOfBoundaryAmountDirty = true;
    // Brings the list to the new snapping point at once; with no items or the type NONE it does
    // nothing.
    startMagneticScroll();
}

void ListView::setItemsMargin(float margin)
{
    if (m_itemsMargin == margin)
        return;
    m_itemsMargin = margin;
    requestDoLayout();
}

// The four single setters come through here with the other three values unchanged, so an equal
// value costs no layout.
void ListView::setPadding(float left, float top, float right, float bottom)
{
    if (left == m_leftPadding && top == m_topPadding && right == m_rightPadding && bottom == m_bottomPadding)
        return;
    m_leftPadding = left;
    m_topPadding = top;
    m_rightPadding = right;
    m_bottomPadding = bottom;
    requestDoLayout();
}

void ListView::setLeftPadding(float padding)
{
    setPadding(padding, m_topPadding, m_rightPadding, m_bottomPadding);
}

void ListView::setTopPadding(float padding)
{
    setPadding(m_leftPadding, padding, m_rightPadding, m_bottomPadding);
}

void ListView::setRightPadding(float padding)
{
    setPadding(m_leftPadding, m_topPadding, padding, m_bottomPadding);
}

void ListView::setBottomPadding(float padding)
{
    setPadding(m_leftPadding, m_topPadding, m_rightPadding, padding);
}

void ListView::setScrollDuration(float seconds)
{
    if (seconds >= 0.0f)
        m_scrollDuration = seconds;
}

void ListView::setRenderHint(int hint)
{
    m_renderHint = hint;
    // Lets the next visit consider batching again with the new hint. A hint of 0 turns off both
    // the batching and the refresh of the culling.
    m_hierarchyEnd = false;
}

// An index without an item keeps the old selection and sends nothing. A valid one sends
// SELECTION_ENDED even when it was selected already.
void ListView::setCurSelectedIndex(int index)
{
    if (!getItem(index))
        return;
    m_curSelectedIndex = index;
    sendSelectionEvent(EventType::SELECTION_ENDED);
}

void ListView::addEventListener(const ListViewCallback& callback)
{
    m_listViewEventListener = callback;
}

void ListView::sendSelectionEvent(EventType type)
{
    // Copies: a callback may replace itself.
    if (ListViewCallback callback = m_listViewEventListener)
        callback(this, type);
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(type));
}

// ---- Layout

void ListView::resizeInnerContainerToItems()
{
    // The empty case is kept apart because size() is unsigned and subtracting 1 from 0 would wrap
    // to a huge count.
    const float margins = m_items.empty() ? 0.0f : m_itemsMargin * static_cast<float>(m_items.size() - 1);
    if (m_direction == Direction::VERTICAL) {
        // Three items of height 40 with a margin of 5 and paddings of 10 and 10 give 120 + 10 + 20
        // = 150. The other side takes the view's own size.
        float height = margins + m_topPadding + m_bottomPadding;
        for (Widget* item : m_items)
            height += item->getContentSize().height;
        setInnerContainerSize(Size(m_contentSize.width, height));
    } else if (m_direction == Direction::HORIZONTAL) {
        float width = margins + m_leftPadding + m_rightPadding;
        for (Widget* item : m_items)
            width += item->getContentSize().width;
        setInnerContainerSize(Size(width, m_contentSize.height));
    }
}

// Applies the pending changes: order and margins first, then the container's size, then the
// placing of the items, and last the return of the kept item to its place. Without a pending
// change it returns at once, so the jumps can call it freely.
void ListView::doLayout()
{
    if (!m_refreshViewDirty || !m_innerContainer)
        return;

    // The kept item goes back to where it stood from the view's centre, with the moves made since it was taken.
    Widget* kept = m_kept.item;
    // Read before the container is resized, so that a shift caused by the resize is not mistaken
    // for scrolling. If the offset was 20 and the container has since moved from -100 to -90, it
    // becomes 30.
    const Vec2 offset = m_kept.offset + (getInnerContainerPosition() - m_kept.from);

    int order = 0;
    for (Widget* item : m_items) {
        const ssize_t index = order;
        // The local z-order follows the list order, so an item inserted in the middle does not
        // stay behind the children that were added before it.
        item->setLocalZOrder(order++);
        remedyLayoutParameterAt(item, index);
    }
    resizeInnerContainerToItems();
    m_innerContainer->forceDoLayout();
    // Cleared after the placing, so requests raised by the steps above are absorbed into this pass
    // and do not start another.
    m_refreshViewDirty = false;
    m_cullingDirty = true;
    m_itemsPlaced = true;
    if (m_showCenterItem)
        m_showCenterIndex = getIndex(m_showCenterItem);

    if (kept) {
        // Continuing with the offset of 30: if the item is now centred at -200, the container
        // belongs at -170, and the move is the way there from its present position.
        const Vec2 move = offset + centredDestination(kept) - getInnerContainerPosition();
        moveInnerContainer(move, false);
        if (m_autoScrolling) {
            // A running auto scroll works from its start position, so that is shifted by the same
            // move; otherwise its next step would undo the correction. Advancing by zero seconds
            // applies the shifted path without using up time.
            m_autoScrollStartPosition += move;
            advanceAutoScroll(0.0f);
        }
    }
    // Taken again at the next change.
    m_kept = KeptInView();
    markFrameDirty();
}

// ---- Items in view

Vec2 ListView::getItemPositionWithAnchor(Widget* item, const Vec2& itemAnchorPoint) const
{
    const Size& size = item->getContentSize();
    return Vec2(item->getLeftBoundary() + itemAnchorPoint.x * size.width,
                item->getBottomBoundary() + itemAnchorPoint.y * size.height);
}

Vec2 ListView::computeItemDestination(const Vec2& positionRatioInView, Widget* item, const Vec2& itemAnchorPoint)
{
    // Gives the container position at which the item's anchor meets the chosen point of the view.
    // In a view 200 high, an item centred at 350 reaches the middle at 100 - 350 = -250.
    return -(getItemPositionWithAnchor(item, itemAnchorPoint) - scaled(m_contentSize, positionRatioInView));
}

Widget* ListView::getClosestItemToPosition(const Vec2& targetPosition, const Vec2& itemAnchorPoint) const
{
    // Null is returned for an empty list alone; with items there is a closest one, however far
    // away it lies.
    if (m_items.empty())
        return nullptr;
    const ssize_t last = getItemsCount() - 1;
    const float fromFirst = (targetPosition - getItemPositionWithAnchor(m_items.at(0), itemAnchorPoint)).length();
    if (last == 0)
        return m_items.at(0);
    const float fromLast =
        (targetPosition - getItemPositionWithAnchor(m_items.at(static_cast<std::size_t>(last)), itemAnchorPoint))
            .length();
    return findClosestItemBetween(targetPosition, itemAnchorPoint, 0, fromFirst, last, fromLast);
}

// Takes the distances at both ends from the caller and measures just the middle in each round.
// With centres at 0, 100, 200, 300 and 400 and a target of 290, the range 0 to 4 becomes 2 to 4,
// then 2 to 3, and item 3 wins with 10 against 90. A tie goes to the lower index.
Widget* ListView::findClosestItemBetween(const Vec2& targetPosition, const Vec2& itemAnchorPoint,
                                         ssize_t firstIndex, float distanceFromFirst, ssize_t lastIndex,
                                         float distanceFromLast) const
{
    // The items lie in order along the axis, so halving the range on the nearer side finds the closest one.
    while (lastIndex - firstIndex > 1) {
        const ssize_t middle = (firstIndex + lastIndex) / 2;
        const float fromMiddle =
            (targetPosition -
             getItemPositionWithAnchor(m_items.at(static_cast<std::size_t>(middle)), itemAnchorPoint))
                .length();
        if (distanceFromLast < distanceFromFirst) {
            firstIndex = middle;
            distanceFromFirst = fromMiddle;
        } else {
            lastIndex = middle;
            distanceFromLast = fromMiddle;
        }
    }
    const ssize_t closest = distanceFromFirst <= distanceFromLast ? firstIndex : lastIndex;
    return m_items.at(static_cast<std::size_t>(closest));
}

Widget* ListView::getClosestItemToPositionInCurrentView(const Vec2& positionRatioInView,
                                                        const Vec2& itemAnchorPoint) const
{
    // Converts a point of the view to the container's coordinates: in a view 200 high with the
    // container at -250, the middle is at 100 + 250 = 350.
    const Vec2 target = scaled(m_contentSize, positionRatioInView) - getInnerContainerPosition();
    return getClosestItemToPosition(target, itemAnchorPoint);
}

Widget* ListView::getCenterItemInCurrentView() const
{
    return getClosestItemToPositionInCurrentView(kCenter, kCenter);
}

// The four edge queries answer in their own direction and give null in the other. The distance is
// measured to the item's centre, not to its near edge.
Widget* ListView::getLeftmostItemInCurrentView() const
{
    return m_direction == Direction::HORIZONTAL ? getClosestItemToPositionInCurrentView(Vec2(0.0f, 0.5f), kCenter)
                                                : nullptr;
}

Widget* ListView::getRightmostItemInCurrentView() const
{
    return m_direction == Direction::HORIZONTAL ? getClosestItemToPositionInCurrentView(Vec2(1.0f, 0.5f), kCenter)
                                                : nullptr;
}

Widget* ListView::getTopmostItemInCurrentView() const
{
    return m_direction == Direction::VERTICAL ? getClosestItemToPositionInCurrentView(Vec2(0.5f, 1.0f), kCenter)
                                              : nullptr;
}

Widget* ListView::getBottommostItemInCurrentView() const
{
    return m_direction == Direction::VERTICAL ? getClosestItemToPositionInCurrentView(Vec2(0.5f, 0.0f), kCenter)
                                              : nullptr;
}

// ---- Jumping and scrolling to items

void ListView::clearShowCenter()
{
    m_showCenterIndex = -1;
    m_showCenterItem = nullptr;
}

void ListView::jumpToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    Widget* item = getItem(itemIndex);
    if (!item)
        return;
    clearShowCenter();
    // Pending changes are laid out first, as the destination is computed from the item's position
    // and the container's bounds.
    doLayout();
    Vec2 destination = computeItemDestination(positionRatioInView, item, itemAnchorPoint);
    if (!m_bounceEnabled)
        destination += getOutOfBoundaryAmount(destination - getInnerContainerPosition());
    jumpInnerContainerTo(destination);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint)
{
    scrollToItem(itemIndex, positionRatioInView, itemAnchorPoint, m_scrollDuration);
}

void ListView::scrollToItem(ssize_t itemIndex, const Vec2& positionRatioInView, const Vec2& itemAnchorPoint,
                            float timeInSec)
{
    Widget* item = getItem(itemIndex);
    if (!item)
        return;
    scrollToDestination(computeItemDestination(positionRatioInView, item, itemAnchorPoint), timeInSec, true);
}

void ListView::setShowCenterIndex(ssize_t index)
{
    Widget* item = getItem(index);
    if (!item) {
        clearShowCenter();
        return;
    }
    // The jump clears the show-centre item, so the two fields are set after it; setting them
    // earlier would lose them. From then on, layouts hold this item where it stands in relation to
    // the centre.
    jumpToItem(index, kCenter, kCenter);
    m_showCenterIndex = index;
    m_showCenterItem = item;
}

// Shared start of the jumps to an edge or a percentage: the show-centre item no longer applies,
// and the container must have its final size before the scroll view works out where to go.
void ListView::prepareJump()
{
    clearShowCenter();
    doLayout();
}

void ListView::jumpToBottom()
{
    prepareJump();
    ScrollView::jumpToBottom();
}

void ListView::jumpToTop()
{
    prepareJump();
    ScrollView::jumpToTop();
}

void ListView::jumpToLeft()
{
    prepareJump();
    ScrollView::jumpToLeft();
}

void ListView::jumpToRight()
{
    prepareJump();
    ScrollView::jumpToRight();
}

void ListView::jumpToTopLeft()
{
    prepareJump();
    ScrollView::jumpToTopLeft();
}

void ListView::jumpToTopRight()
{
    prepareJump();
    ScrollView::jumpToTopRight();
}

void ListView::jumpToBottomLeft()
{
    prepareJump();
    ScrollView::jumpToBottomLeft();
}

void ListView::jumpToBottomRight()
{
    prepareJump();
    ScrollView::jumpToBottomRight();
}

void ListView::jumpToPercentVertical(float percent)
{
    prepareJump();
    ScrollView::jumpToPercentVertical(percent);
}

void ListView::jumpToPercentHorizontal(float percent)
{
    prepareJump();
    ScrollView::jumpToPercentHorizontal(percent);
}

void ListView::jumpToPercentBothDirection(const Vec2& percent)
{
    prepareJump();
    ScrollView::jumpToPercentBothDirection(percent);
}


// ---- Magnetic alignment

void ListView::startMagneticScroll()
{
    if (m_items.empty() || m_magneticType == MagneticType::NONE)
        return;
    const Vec2 anchor = magneticAnchor(m_magneticType);
    const Vec2 target = scaled(m_contentSize, anchor) - getInnerContainerPosition();
    Widget* item = getClosestItemToPosition(target, anchor);
    scrollToItem(getIndex(item), anchor, anchor, m_scrollDuration);
}

void ListView::handleReleaseLogic(Touch* touch)
{
    ScrollView::handleReleaseLogic(touch);
    // If the scroll view has started an auto scroll on release, that one decides where the list
    // stops, and a second scroll would replace it.
    if (!m_autoScrolling)
        startMagneticScroll();
}

void ListView::startInertialAutoScroll(const Vec2& deltaMove, const Vec2& initialVelocity)
{
    Vec2 delta = deltaMove;
    if (!m_items.empty() && m_magneticType != MagneticType::NONE) {
        delta = flattenByDirection(deltaMove);
        // Snapping applies to a movement that ends within the bounds. One that would overshoot
        // keeps its length and is left to the scroll view's handling of the ends.
        if (getOutOfBoundaryAmount(delta) == Vec2::ZERO) {
            Vec2 anchor = magneticAnchor(m_magneticType);
            if (m_magneticType == MagneticType::BOTH_ENDS) {
                if (m_direction == Direction::HORIZONTAL)
                    anchor = delta.x > 0.0f ? Vec2(0.0f, 0.5f) : Vec2(1.0f, 0.5f);
                else if (m_direction == Direction::VERTICAL)
                    anchor = delta.y > 0.0f ? Vec2(0.5f, 0.0f) : Vec2(0.5f, 1.0f);
            }
            const Vec2 magneticPosition = scaled(m_contentSize, anchor) - getInnerContainerPosition();
            // Moving the content by delta brings the point magneticPosition - delta under the
            // snapping point. With 400 and a delta of 150 that is 250; if the closest item's
            // anchor lies at 240, delta becomes 160 and the scroll ends exactly on the item.
            if (Widget* item = getClosestItemToPosition(magneticPosition - delta, anchor))
                delta = magneticPosition - getItemPositionWithAnchor(item, anchor);
        }
    }
    ScrollView::startInertialAutoScroll(delta, initialVelocity);
}

Vec2 ListView::getOutOfBoundaryAmount(const Vec2& addition)
{
    if (!m_innerContainer || !m_magneticAllowedOutOfBoundary || m_items.empty() ||
        m_magneticType == MagneticType::NONE || m_magneticType == MagneticType::BOTH_ENDS)
        return ScrollView::getOutOfBoundaryAmount(addition);

    const bool noAddition = addition.x == 0.0f && addition.y == 0.0f;
    // The cache holds the answer for no addition alone; a query with an addition is computed
    // afresh and leaves the cache as it is.
    if (noAddition && !m_outOfBoundaryAmountDirty)
        return m_outOfBoundaryAmount;

    // The bounds widen so that the first and the last item can reach the magnetic point.
    const Size& view = m_contentSize;
    const Size& firstSize = m_items.front()->getContentSize();
    const Size& lastSize = m_items.back()->getContentSize();
    Vec2 first;
    Vec2 last;
    switch (m_magneticType) {
    case MagneticType::CENTER:
        // In a view 300 high with a first item 100 high, the upper bound is lowered by 100, which
        // lets that item come to rest in the middle. The last item does the same for the lower
        // bound.
        first = Vec2((view.width - firstSize.width) / 2.0f, (view.height - firstSize.height) / 2.0f);
        last = Vec2((view.width - lastSize.width) / 2.0f, (view.height - lastSize.height) / 2.0f);
        break;
    case MagneticType::RIGHT:
    case MagneticType::BOTTOM:
        first = Vec2(view.width - firstSize.width, view.height - firstSize.height);
        break;
    case MagneticType::LEFT:
    // The first item already touches this edge at the normal bound, so just the far bound gives
    // way, enough for the last item to reach the edge. RIGHT and BOTTOM mirror this with the first
    // item.
    case MagneticType::TOP:
        last = Vec2(view.width - lastSize.width, view.height - lastSize.height);
        break;
    default:
        break;
    }
    const Vec2 amount = outOfBoundaryAmountWithin(addition, m_leftBoundary + first.x, m_topBoundary - first.y,
                                                  m_rightBoundary - last.x, m_bottomBoundary + last.y);
    if (noAddition) {
        m_outOfBoundaryAmount = amount;
        m_outOfBoundaryAmountDirty = false;
    }
    return amount;
}

// ---- Selection

void ListView::interceptTouchEvent(TouchEventType type, Widget* sender, Touch* touch)
{
    ScrollView::interceptTouchEvent(type, sender, touch);
    if (!isTouchEnabled() || type == TouchEventType::MOVED || !sender)
        return;
    // Climbs from the touched widget to its ancestor directly inside the container, so a touch on
    // a button within an item selects the item. If the climb ends elsewhere, the selection stays.
    for (Widget* widget = sender; widget;) {
        Node* parent = widget->getParent();
        if (parent == m_innerContainer) {
            m_curSelectedIndex = getIndex(widget);
            break;
        }
        widget = dynamic_cast<Widget*>(parent);
    }
    // The index has been updated by now, but the listener hears of it just when the sender is
    // highlighted. MOVED was filtered out above, so what is not BEGAN counts as the end.
    if (!sender->isHighlighted())
        return;
    if (type == TouchEventType::BEGAN)
        sendSelectionEvent(EventType::SELECTION_STARTED);
    else
        sendSelectionEvent(EventType::SELECTION_ENDED);
}

// ---- Drawing

void ListView::onInnerContainerMoved()
{
    m_cullingDirty = true;
}

void ListView::refreshItemCulling()
{
    // With a hint of 0 the dirty flag is left set, so the culling is made up for at the first
    // visit after a hint is set.
    if (!m_cullingDirty || m_renderHint == 0)
        return;
    m_cullingDirty = false;
    markFrameDirty();
    if (!isClippingEnabled()) {
        m_visibleItems = m_items;
        // Without clipping, items outside the view can be seen too, so marks left from an earlier
        // culling are taken off.
        for (Widget* item : m_items)
            item->setCullingHide(false);
    } else if (getClippingType() == ClippingType::STENCIL) {
        m_visibleItems.clear();
        const Vec2& position = getInnerContainerPosition();
        // The view in the container's coordinates: with the container at -250 and a view 200 high
        // it reaches from 220 to 480. An item from 200 to 240 is drawn, one from 150 to 200 is
        // hidden.
        const Rect view(-kCullingMargin - position.x, -kCullingMargin - position.y,
                        m_contentSize.width + 2.0f * kCullingMargin, m_contentSize.height + 2.0f * kCullingMargin);
        for (Widget* item : m_items) {
            const bool inView = view.intersectsRect(item->getBoundingBox());
            item->setCullingHide(!inView);
            if (inView)
                m_visibleItems.pushBack(item);
        }
    } else {
        // Scissor clipping keeps whatever the last culling decided, and the batching state with it.
        return;
    }
    // The set of drawn items may have changed, so an earlier end of the batching no longer holds
    // and visit may prepare it again.
    m_hierarchyEnd = false;
}

void ListView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    if (!m_visible)
        return;
    adaptRenderers();
    // Runs before the culling check, so a list that is itself culled still brings its layout up to
    // date.
    doLayout();
    if (isCullingHide())
        return;
    refreshItemCulling();

    const bool scissor = isClippingEnabled() && getClippingType() == ClippingType::SCISSOR;
    // Batching is skipped once its end has been reported, with a hint of 0, with fewer than two
    // items to merge, and under scissor clipping; the list is then drawn as a plain layout.
    if (m_hierarchyEnd || m_renderHint == 0 || m_items.size() < 2 || scissor) {
        Layout::visit(renderer, parentTransform, parentFlags);
        return;
    }
    Vector<Node*> items;
    items.reserve(m_visibleItems.size());
    for (Widget* item : m_visibleItems)
        items.pushBack(item);
    // The tree calls back inside this visit, while the list is kept alive above.
    DrawOrderMerger::getInstance()->prepare(renderer, m_renderHint, m_innerContainer, items,
                                                    [this](bool ended) { onHierarchyEnd(ended); });
    Layout::visit(renderer, parentTransform, parentFlags);
}

void ListView::onExit()
{
    DrawOrderMerger::getInstance()->cancel(m_innerContainer);
    ScrollView::onExit();
}

void ListView::setVisible(bool visible)
{
    // A hidden list returns from visit at once, so a batching already prepared for its container
    // is called off here.
    if (!visible)
        DrawOrderMerger::getInstance()->cancel(m_innerContainer);
    ScrollView::setVisible(visible);
}

// ---- Cloning

Widget* ListView::createCloneInstance()
{
    return create();
}

// Goes by the model's item list, so its order is kept and children that are not items are left out
// when the model is a list view. An item that cannot be cloned is skipped. The margins set here
// are provisional; doLayout sets them by the final index.
void ListView::copyClonedWidgetChildren(Widget* model)
{
    auto* list = dynamic_cast<ListView*>(model);
    if (!list) {
        ScrollView::copyClonedWidgetChildren(model);
        return;
    }
    for (Widget* item : list->m_items) {
        Widget* copy = item->clone();
        if (!copy)
            continue;
        remedyLayoutParameterAt(copy, -1);
        addChild(copy);
        requestDoLayout();
    }
}

void ListView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<ListView*>(widget);
    if (!model)
        return;
    ScrollView::copySpecialProperties(model);
    // Both lists then share one model widget, each with its own retain. If the other list has no
    // model, this one keeps what it had.
    setItemModel(model->m_model);
    setItemsMargin(model->m_itemsMargin);
    setGravity(model->m_gravity);
    m_listViewEventListener = model->m_listViewEventListener;
}

} // namespace gx::ui
