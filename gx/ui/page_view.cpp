#include "gx/ui/page_view.h"

#include "gx/base/create_ref.h"
#include "gx/ui/page_view_indicator.h"

#include <algorithm>
#include <new>

namespace gx::ui {

namespace {

const Vec2 kCenter(0.5f, 0.5f);
constexpr int kIndicatorZOrder = 10000;
// Releases slower than this (points per second along the pages) snap instead of turning a page.
constexpr float kTurnVelocityThreshold = 500.0f;
const Color3B kSelectedIndexColor(100, 100, 255);

} // namespace

ObjectFactory::TInfo PageView::__Type("PageView", &PageView::createInstance);

PageView* PageView::create()
{
    return detail::finishCreate(new (std::nothrow) PageView(), &PageView::init);
}

Ref* PageView::createInstance()
{
    return create();
}

PageView::PageView() = default;

PageView::~PageView() = default;

bool PageView::init()
{
    if (!ListView::init())
        return false;
    setDirection(Direction::HORIZONTAL);
    setMagneticType(MagneticType::CENTER);
    setScrollBarEnabled(false);
    return true;
}

std::string PageView::getDescription() const
{
    return "PageView";
}

void PageView::setDirection(Direction direction)
{
    ListView::setDirection(direction);
    if (direction == Direction::HORIZONTAL)
        m_indicatorPositionAsAnchorPoint = Vec2(0.5f, 0.1f);
    else if (direction == Direction::VERTICAL)
        m_indicatorPositionAsAnchorPoint = Vec2(0.1f, 0.5f);
    if (m_indicator) {
        m_indicator->setDirection(direction);
        refreshIndicatorPosition();
    }
}

// ---- Pages

void PageView::addPage(Widget* page)
{
    pushBackCustomItem(page);
}

void PageView::insertPage(Widget* page, int index)
{
    insertCustomItem(page, index);
}

void PageView::removePage(Widget* page)
{
    if (page)
        removeItem(getIndex(page));
}

void PageView::removePageAtIndex(ssize_t index)
{
    removeItem(index);
}

void PageView::removeAllPages()
{
    removeAllItems();
}

void PageView::setCurrentPageIndex(ssize_t index)
{
    jumpToItem(index, kCenter, kCenter);
}

ssize_t PageView::getCurrentPageIndex()
{
    if (m_refreshViewDirty)
        trackCenterPage();
    return m_currentPageIndex;
}

void PageView::scrollToPage(ssize_t index)
{
    scrollToItem(index);
}

void PageView::scrollToPage(ssize_t index, float time)
{
    scrollToItem(index, time);
}

void PageView::scrollToItem(ssize_t index)
{
    scrollToItem(index, -1.0f);
}

void PageView::scrollToItem(ssize_t index, float time)
{
    if (m_refreshViewDirty)
        forceDoLayout();
    ListView::scrollToItem(index, kCenter, kCenter, time >= 0.0f ? time : m_scrollDuration);
}

void PageView::addEventListener(const PageViewCallback& callback)
{
    m_pageViewEventListener = callback;
    ScrollView::addEventListener([this](Ref*, ScrollView::EventType type) {
        if (type == ScrollView::EventType::AUTO_SCROLL_ENDED && m_previousPageIndex != m_currentPageIndex)
            pageTurningEvent();
    });
}

void PageView::pageTurningEvent()
{
    // Copies: a callback may replace itself.
    if (PageViewCallback callback = m_pageViewEventListener)
        callback(this, EventType::TURNING);
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(EventType::TURNING));
    m_isTouchBegin = false;
}

// ---- Page tracking

void PageView::trackCenterPage()
{
    // Until the layout the pages stand where they were, not where their indexes put them.
    if (m_refreshViewDirty && keptItem())
        m_currentPageIndex = getIndex(keptItem());
    else
        m_currentPageIndex = getIndex(getCenterItemInCurrentView());
}

void PageView::doLayout()
{
    if (!m_refreshViewDirty)
        return;
    const bool pageKept = keptItem() != nullptr;
    m_removedCurrentAt = -1;
    ListView::doLayout();
    // A view that init never set up lays nothing out.
    const bool laidOut = !m_refreshViewDirty;
    m_refreshViewDirty = false;
    if (laidOut) {
        // Without an indicator too: the index read after the layout names the page shown.
        trackCenterPage();
        // With no page kept in view (the first layout, or every page gone before), the view settles on the page the
        // index names rather than wherever the container was.
        if (!pageKept && getItem(m_currentPageIndex))
            jumpToItem(m_currentPageIndex, kCenter, kCenter);
    }
    if (m_indicator) {
        if (!laidOut)
            trackCenterPage();
        m_indicator->indicate(m_currentPageIndex);
    }
    markFrameDirty();
}

Widget* PageView::itemToKeepInView()
{
    return getItem(m_currentPageIndex);
}

Widget* PageView::itemKeptAfterRemoval(ssize_t removedIndex)
{
    m_removedCurrentAt = removedIndex;
    return getItem(std::min(removedIndex, getItemsCount() - 1));
}

void PageView::itemInserted(ssize_t index)
{
    ListView::itemInserted(index);
    m_previousPageIndex = followItem(m_previousPageIndex, index, 1);
    // A page put where the current one was removed replaces it in view.
    if (m_removedCurrentAt != -1 && index == m_removedCurrentAt) {
        keepInstead(getItem(index));
        m_removedCurrentAt = -1;
    } else if (m_removedCurrentAt != -1 && index < m_removedCurrentAt) {
        ++m_removedCurrentAt;
    }
}

void PageView::itemRemoved(ssize_t index)
{
    ListView::itemRemoved(index);
    m_previousPageIndex = followItem(m_previousPageIndex, index, -1);
    if (index < m_removedCurrentAt)
        --m_removedCurrentAt;
}

void PageView::itemsSwapped(ssize_t index1, ssize_t index2)
{
    ListView::itemsSwapped(index1, index2);
    m_previousPageIndex = followSwap(m_previousPageIndex, index1, index2);
}

void PageView::moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack)
{
    ListView::moveInnerContainer(deltaMove, canStartBounceBack);
    trackCenterPage();
    if (m_indicator)
        m_indicator->indicate(m_currentPageIndex);
}

void PageView::markItemsChanged()
{
    ListView::markItemsChanged();
    if (m_indicator)
        m_indicator->reset(getItemsCount());
}

void PageView::remedyLayoutParameter(Widget* item)
{
    if (!item)
        return;
    item->setContentSize(m_contentSize);
    ListView::remedyLayoutParameter(item);
}

void PageView::onSizeChanged()
{
    ListView::onSizeChanged();
    refreshIndicatorPosition();
}

// ---- Touches

void PageView::handlePressLogic(Touch* touch)
{
    ListView::handlePressLogic(touch);
    if (m_isTouchBegin)
        return;
    trackCenterPage();
    m_previousPageIndex = m_currentPageIndex;
    m_isTouchBegin = true;
}

void PageView::handleReleaseLogic(Touch* touch)
{
    // The scroll view's release, not the list's: the list would start its own magnetic scroll.
    ScrollView::handleReleaseLogic(touch);
    if (m_items.empty())
        return;

    const Vec2 velocity = flattenByDirection(estimateReleaseVelocity());
    if (velocity.length() < kTurnVelocityThreshold) {
        startMagneticScroll();
        return;
    }
    Widget* currentPage = getItem(m_currentPageIndex);
    if (!currentPage) {
        startMagneticScroll();
        return;
    }
    // A drag that already brought the next page to the centre stays there.
    const Vec2 toCurrentPage =
        flattenByDirection(computeItemDestination(kCenter, currentPage, kCenter) - getInnerContainerPosition());
    if (velocity.x * toCurrentPage.x > 0.0f || velocity.y * toCurrentPage.y > 0.0f) {
        startMagneticScroll();
        return;
    }
    const ssize_t step = velocity.x < 0.0f || velocity.y > 0.0f ? 1 : -1;
    m_currentPageIndex = std::clamp<ssize_t>(m_currentPageIndex + step, 0, getItemsCount() - 1);
    scrollToItem(m_currentPageIndex);
}

// ---- Indicator

void PageView::setIndicatorEnabled(bool enabled)
{
    if (enabled == (m_indicator != nullptr))
        return;
    if (!enabled) {
        removeProtectedChild(m_indicator, true);
        m_indicator = nullptr;
        return;
    }
    m_indicator = PageViewIndicator::create();
    if (!m_indicator)
        return;
    m_indicator->setDirection(getDirection());
    addProtectedChild(m_indicator, kIndicatorZOrder);
    m_indicator->setSelectedIndexColor(kSelectedIndexColor);
    refreshIndicatorPosition();
    // Pages added before the indicator get their dots now, not at the next change of the list.
    m_indicator->reset(getItemsCount());
    m_indicator->indicate(getCurrentPageIndex());
}

void PageView::refreshIndicatorPosition()
{
    if (m_indicator) {
        m_indicator->setPosition(Vec2(m_contentSize.width * m_indicatorPositionAsAnchorPoint.x,
                                      m_contentSize.height * m_indicatorPositionAsAnchorPoint.y));
    }
}

void PageView::setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint)
{
    m_indicatorPositionAsAnchorPoint = positionAsAnchorPoint;
    refreshIndicatorPosition();
}

void PageView::setIndicatorPosition(const Vec2& position)
{
    if (!m_indicator)
        return;
    // An empty axis has no fraction; 0 keeps the anchor a number.
    const float x = m_contentSize.width != 0.0f ? position.x / m_contentSize.width : 0.0f;
    const float y = m_contentSize.height != 0.0f ? position.y / m_contentSize.height : 0.0f;
    m_indicatorPositionAsAnchorPoint = Vec2(x, y);
    m_indicator->setPosition(position);
}

Vec2 PageView::getIndicatorPosition() const
{
    return m_indicator ? m_indicator->getPosition() : Vec2::ZERO;
}

void PageView::setIndicatorSpaceBetweenIndexNodes(float spaceBetweenIndexNodes)
{
    if (m_indicator)
        m_indicator->setSpaceBetweenIndexNodes(spaceBetweenIndexNodes);
}

float PageView::getIndicatorSpaceBetweenIndexNodes() const
{
    return m_indicator ? m_indicator->getSpaceBetweenIndexNodes() : 0.0f;
}

void PageView::setIndicatorSelectedIndexColor(const Color3B& color)
{
    if (m_indicator)
        m_indicator->setSelectedIndexColor(color);
}

Color3B PageView::getIndicatorSelectedIndexColor() const
{
    return m_indicator ? m_indicator->getSelectedIndexColor() : Color3B::WHITE;
}

void PageView::setIndicatorIndexNodesColor(const Color3B& color)
{
    if (m_indicator)
        m_indicator->setIndexNodesColor(color);
}

Color3B PageView::getIndicatorIndexNodesColor() const
{
    return m_indicator ? m_indicator->getIndexNodesColor() : Color3B::WHITE;
}

void PageView::setIndicatorSelectedIndexOpacity(uint8_t opacity)
{
    if (m_indicator)
        m_indicator->setSelectedIndexOpacity(opacity);
}

uint8_t PageView::getIndicatorSelectedIndexOpacity() const
{
    return m_indicator ? m_indicator->getSelectedIndexOpacity() : 0;
}

void PageView::setIndicatorIndexNodesOpacity(uint8_t opacity)
{
    if (m_indicator)
        m_indicator->setIndexNodesOpacity(opacity);
}

uint8_t PageView::getIndicatorIndexNodesOpacity() const
{
    return m_indicator ? m_indicator->getIndexNodesOpacity() : 0;
}

void PageView::setIndicatorIndexNodesScale(float indexNodesScale)
{
    if (!m_indicator)
        return;
    m_indicator->setIndexNodesScale(indexNodesScale);
    m_indicator->indicate(m_currentPageIndex);
}

float PageView::getIndicatorIndexNodesScale() const
{
    return m_indicator ? m_indicator->getIndexNodesScale() : 0.0f;
}

void PageView::setIndicatorIndexNodesTexture(const std::string& texName, TextureResType texType)
{
    if (!m_indicator)
        return;
    m_indicator->setIndexNodesTexture(texName, texType);
    m_indicator->indicate(m_currentPageIndex);
}

// ---- Cloning

Widget* PageView::createCloneInstance()
{
    return create();
}

void PageView::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<PageView*>(widget);
    if (!model)
        return;
    ListView::copySpecialProperties(model);
    // Through addEventListener, so that the turn reaches this view's callback rather than the model's.
    if (model->m_pageViewEventListener)
        addEventListener(model->m_pageViewEventListener);
    m_studioEventCallback = model->m_studioEventCallback;
    m_currentPageIndex = model->m_currentPageIndex;
    m_previousPageIndex = model->m_previousPageIndex;
    m_autoScrollStopEpsilon = model->m_autoScrollStopEpsilon;
    m_indicatorPositionAsAnchorPoint = model->m_indicatorPositionAsAnchorPoint;
    m_isTouchBegin = model->m_isTouchBegin;
}

} // namespace gx::ui
