/*
 * A header's selection change runs from dispatchSelectChangedEvent through the event that
 * insertTab installed into dispatchSelectedTabChanged, which swaps the active tab and then calls
 * the listener; setSelectTab enters at that same step. The control owns small records pairing a
 * header with a container, while the nodes themselves are protected children. Layout has two
 * halves, initTabHeadersPos for the headers and initContainers for the one rectangle the
 * containers share, both worked out from the dock edge, the header width and height and the
 * control's size. Listeners may insert, remove or select tabs while they run, so state is settled
 * before they are called and looked up again afterwards.
 */
#include "gx/ui/tab_control.h"

#include "gx/base/create_ref.h"
#include "gx/base/log.h"
#include "gx/scene/label.h"
#include "gx/scene/sprite.h"
#include "gx/ui/layout.h"
#include "gx/ui/ui_helper.h"
#include "gx/base/math/saturating_cast.h"

#include <cmath>
#include <limits>

namespace gx::ui {

namespace {

// The first three orders stack nodes inside a TabControl: containers at the back, then headers,
// then the selected header, whose enlarged edges overlap its neighbours. The last two apply inside
// one header and keep the title over the images.
constexpr int kContainerZOrder = -3;
constexpr int kHeaderZOrder = -2;
constexpr int kSelectedHeaderZOrder = -1;
constexpr int kImageZOrder = -2;
constexpr int kTitleZOrder = -1;
constexpr int kChildTag = -1;

// Whole points; NaN and values an int cannot hold (undefined to convert) become 0 or the nearest int.
int wholePoints(float value)
{
    return saturatingCast<int>(value);
}

} // namespace

// ---- Section: TabHeader

TabHeader* TabHeader::create()
{
    TabHeader* header = detail::createWith<TabHeader>([](TabHeader* made) { return made->init(); });
    if (header) {
        header->m_renderers[kCross]->setVisible(false);
        // Bottom centre suits the default top dock; insertTab replaces it with the anchor of the
        // control's own dock edge.
        header->setAnchorPoint(Vec2(0.5f, 0.0f));
    }
    return header;
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType)
{
    // The selected background and both disabled images go in as empty names. The longer overload
    // takes the selected background before the cross, so the arguments shift by one place.
    return create(titleStr, backGround, std::string(), cross, std::string(), std::string(), texType);
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType)
{
    TabHeader* header = detail::createWith<TabHeader>([&](TabHeader* made) {
        return made->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType);
    });
    if (header) {
        header->m_renderers[kCross]->setVisible(false);
        header->setAnchorPoint(Vec2(0.5f, 0.0f));
        // The title needs the label that initRenderer makes, so it can only be set after init has
        // succeeded.
        header->setTitleText(titleStr);
    }
    return header;
}

TabHeader::TabHeader() = default;

TabHeader::~TabHeader() = default;

void TabHeader::initRenderer()
{
    // Iterating by reference to the pointer fills the m_renderers slots themselves; a copy would
    // leave the members unset.
    for (Sprite*& renderer : m_renderers) {
        renderer = Sprite::create();
        if (renderer)
            addProtectedChild(renderer, kImageZOrder, kChildTag);
    }
    m_tabLabelRender = Label::create();
    if (m_tabLabelRender)
        addProtectedChild(m_tabLabelRender, kTitleZOrder, kChildTag);
}

void TabHeader::onSizeChanged()
{
    // The base handles the new size first, then the title is centred: a 50 by 20 header puts it at
    // (25, 10).
    AbstractCheckButton::onSizeChanged();
    if (m_tabLabelRender)
        m_tabLabelRender->setPosition(Vec2(m_contentSize.width / 2.0f, m_contentSize.height / 2.0f));
}

void TabHeader::refitToCustomSize()
{
    // The qualified call bypasses the virtual setContentSize, so onSizeChanged is called by hand
    // to centre the title.
    ProtectedNode::setContentSize(m_customSize);
    onSizeChanged();
}

void TabHeader::refitImages()
{
    // Each flag is raised first so that adaptRenderers leaves no image at its old fit. The tab
    // control calls this right after changing how a header gets its size.
    m_adaptDirty.fill(true);
    adaptRenderers();
}

void TabHeader::setTitleText(const std::string& text)
{
    if (!m_tabLabelRender || text == getTitleText())
        return;
    m_tabLabelRender->setString(text);
    refitToCustomSize();
}

std::string TabHeader::getTitleText() const
{
    return m_tabLabelRender ? m_tabLabelRender->getString() : std::string();
}

void TabHeader::setTitleColor(const Color4B& color)
{
    if (m_tabLabelRender)
        m_tabLabelRender->setTextColor(color);
}

const Color4B& TabHeader::getTitleColor() const
{
    return m_tabLabelRender ? m_tabLabelRender->getTextColor() : Color4B::WHITE;
}

void TabHeader::setTitleFontSize(float size)
{
    // Stored before the label check and for each font type, because setTitleFontName reads it
    // later. Setting 18 on a bitmap title changes nothing on screen, but a later switch to a
    // TrueType file uses 18.
    m_tabLabelFontSize = size;
    if (!m_tabLabelRender)
        return;
    if (m_fontType == FontType::TTF)
        setTrueTypeFont(m_tabLabelRender, nullptr, size);
    else if (m_fontType == FontType::SYSTEM)
        m_tabLabelRender->setSystemFontSize(size);
    if (m_fontType != FontType::BMF)
        refitToCustomSize();
}

void TabHeader::setTitleFontName(const std::string& fontName)
{
    if (!m_tabLabelRender)
        return;
    switch (fontNameKind(fontName)) {
    case FontNameKind::BITMAP:
        m_tabLabelRender->setBMFontFilePath(fontName, Vec2::ZERO, 0);
        m_fontType = FontType::BMF;
        break;
    case FontNameKind::TRUE_TYPE:
        setTrueTypeFont(m_tabLabelRender, &fontName, m_tabLabelFontSize);
        m_fontType = FontType::TTF;
        break;
    case FontNameKind::SYSTEM:
        // The last argument tells whether the label is leaving a TrueType font, so m_fontType must
        // still hold the old type here and is updated afterwards.
        setSystemFont(m_tabLabelRender, fontName, m_fontType == FontType::TTF);
        m_tabLabelRender->setSystemFontSize(m_tabLabelFontSize);
        m_fontType = FontType::SYSTEM;
        break;
    }
    refitToCustomSize();
}

std::string TabHeader::getTitleFontName() const
{
    if (!m_tabLabelRender)
        return std::string();
    switch (m_fontType) {
    case FontType::TTF:
        return m_tabLabelRender->getTTFConfig().fontFilePath;
    case FontType::BMF:
        return m_tabLabelRender->getBMFontFilePath();
    case FontType::SYSTEM:
        break;
    }
    return m_tabLabelRender->getSystemFontName();
}

int TabHeader::getIndexInTabControl() const
{
    // The index is searched for on each call, so it stays right when tabs before this one are
    // inserted or removed.
    return m_tabView ? m_tabView->indexOfTabHeader(this) : -1;
}

void TabHeader::releaseUpEvent()
{
    releaseUpEventSelecting();
}

void TabHeader::dispatchSelectChangedEvent(bool selected)
{
    if (!m_tabView)
        return;
    const EventType type = selected ? EventType::SELECTED : EventType::UNSELECTED;
    const int index = m_tabView->indexOfTabHeader(this);
    // The event is called through a local copy because a listener may remove this tab, and
    // removeTab empties m_tabSelectedEvent; destroying a std::function while it runs is undefined.
    // The same pattern is used for the callback below.
    if (TabSelectedEvent event = m_tabSelectedEvent) {
        if (index != -1)
            event(index, type);
    }
    if (EventCallback callback = m_studioEventCallback)
        callback(this, static_cast<int>(type));
}

void TabHeader::copySpecialProperties(Widget* widget)
{
    AbstractCheckButton::copySpecialProperties(widget);
    auto* model = dynamic_cast<TabHeader*>(widget);
    if (!model)
        return;
    m_fontType = model->m_fontType;
    m_tabLabelFontSize = model->m_tabLabelFontSize;
    // The copy gets no m_tabView, so dispatchSelectChangedEvent returns before using this event;
    // insertTab sets both when the copy joins a control.
    m_tabSelectedEvent = model->m_tabSelectedEvent;
}

// ---- Section: TabControl

TabControl* TabControl::create()
{
    return detail::createWith<TabControl>([](TabControl* control) { return control->init(); });
}

TabControl::TabControl()
{
    setContentSize(Size(200.0f, 200.0f));
}

TabControl::~TabControl()
{
    // Cleared first so that nothing during the teardown can report to the listener.
    m_tabChangedCallback = nullptr;
    m_selectedItem = nullptr;
    for (TabItem* item : m_tabItems) {
        // A header kept alive elsewhere must not reach back into this control.
        if (item->header) {
            item->header->m_tabView = nullptr;
            item->header->m_tabSelectedEvent = nullptr;
        }
        // Only the record is freed here; the header and container are reference-counted protected
        // children.
        delete item;
    }
    m_tabItems.clear();
}

TabControl::TabItem* TabControl::itemAt(int index) const
{
    // The one bounds check for tab lookups. Callers take null as "no tab", which is how an index
    // out of range comes to clear the selection.
    if (index < 0 || index >= getTabCount())
        return nullptr;
    return m_tabItems[static_cast<size_t>(index)];
}

TabHeader* TabControl::getTabHeader(int index) const
{
    TabItem* item = itemAt(index);
    return item ? item->header : nullptr;
}

Layout* TabControl::getTabContainer(int index) const
{
    TabItem* item = itemAt(index);
    return item ? item->container : nullptr;
}

int TabControl::indexOfTabHeader(const TabHeader* tabHeader) const
{
    for (size_t i = 0; i < m_tabItems.size(); ++i) {
        if (m_tabItems[i]->header == tabHeader)
            return static_cast<int>(i);
    }
    return -1;
}

int TabControl::getSelectedTabIndex() const
{
    // Derived from the selected record instead of being stored, so edits need no correction: with
    // tab 1 selected, an insert at 0 makes this return 2.
    return m_selectedItem ? indexOfTabHeader(m_selectedItem->header) : -1;
}

void TabControl::insertTab(int index, TabHeader* header, Layout* container)
{
    if (!header || !container) {
        log("TabControl::insertTab: no %s", header ? "container" : "header");
        return;
    }
    // An index equal to the count is allowed and appends.
    if (index < 0 || index > getTabCount()) {
        log("TabControl::insertTab: index %d is outside 0..%d", index, getTabCount());
        return;
    }
    // A node can have one parent only. This also refuses a header or container that is already in
    // this control.
    if (header->getParent() || container->getParent()) {
        log("TabControl::insertTab: the header or the container already has a parent");
        return;
    }
    addProtectedChild(container, kContainerZOrder, kChildTag);
    addProtectedChild(header, kHeaderZOrder, kChildTag);
    m_tabItems.insert(m_tabItems.begin() + index, new TabItem{header, container});
    header->m_tabView = this;
    // The lambda holds a bare pointer to this control, so removeTab and the destructor must both
    // clear it from the header.
    header->m_tabSelectedEvent = [this](int tabIndex, TabHeader::EventType type) {
        dispatchSelectedTabChanged(tabIndex, type);
    };
    initAfterInsert(index);
}

void TabControl::initAfterInsert(int index)
{
    TabItem* item = m_tabItems[static_cast<size_t>(index)];
    // Taken out of the record now, because the selection callback may remove the tab and free the
    // record. The check after it compares the pointer without following it.
    TabHeader* header = item->header;
    if (getTabCount() == 1)
        dispatchSelectedTabChanged(0, TabHeader::EventType::SELECTED);
    else
        deactiveTabItem(item);
    // The selection callback above may have removed the tab again.
    if (indexOfTabHeader(header) != index)
        return;

    const Size headerSize(static_cast<float>(m_headerWidth), static_cast<float>(m_headerHeight));
    header->setContentSize(headerSize);
    header->setAnchorPoint(getHeaderAnchorWithDock());
    // The two flags have opposite senses, so equal values mean the header is in the wrong mode.
    // The size is set again after the switch because the first call ran under the old mode.
    if (header->isIgnoreContentAdaptWithSize() == m_ignoreHeaderTextureSize) {
        header->ignoreContentAdaptWithSize(!m_ignoreHeaderTextureSize);
        if (m_ignoreHeaderTextureSize)
            header->setContentSize(headerSize);
        header->refitImages();
    }
    initTabHeadersPos(index);
    // A zero size is taken as containers not laid out yet, so the shared rectangle is computed for
    // them all; otherwise the new container just takes the stored one.
    if (m_containerSize.equals(Size::ZERO)) {
        initContainers();
    } else {
        item->container->setPosition(m_containerPosition);
        item->container->setContentSize(m_containerSize);
    }
}

void TabControl::removeTab(int index)
{
    TabItem* item = itemAt(index);
    if (!item)
        return;
    // Cleared before the record is deleted, or m_selectedItem would point to freed memory.
    if (item == m_selectedItem)
        m_selectedItem = nullptr;
    m_tabItems.erase(m_tabItems.begin() + index);
    TabHeader* header = item->header;
    Layout* container = item->container;
    delete item;
    if (header) {
        // The links are cut while the header is certainly alive, since removing it from the parent
        // may release the last reference.
        header->m_tabSelectedEvent = nullptr;
        header->m_tabView = nullptr;
        removeProtectedChild(header, true);
        removeProtectedChild(container, true);
    }
    // Tabs behind the gap move up one slot. After removing the last tab the index equals the count
    // and the call does nothing.
    initTabHeadersPos(index);
}

void TabControl::setSelectTab(int index)
{
    dispatchSelectedTabChanged(index, TabHeader::EventType::SELECTED);
}

void TabControl::setSelectTab(TabHeader* tabHeader)
{
    // A null header or one from elsewhere has index -1, so it clears the selection.
    if (!m_selectedItem || tabHeader != m_selectedItem->header)
        dispatchSelectedTabChanged(indexOfTabHeader(tabHeader), TabHeader::EventType::SELECTED);
}

void TabControl::dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType)
{
    TabItem* item = itemAt(tabIndex);
    if (eventType == TabHeader::EventType::SELECTED) {
        // The old tab is switched off before the new one goes on, so selecting the same tab again
        // ends with it active. With three tabs, index 9 gives a null item: both helpers accept
        // null, nothing stays selected and the listener gets -1.
        deactiveTabItem(m_selectedItem);
        activeTabItem(item);
        m_selectedItem = item;
    } else if (item && item == m_selectedItem) {
        deactiveTabItem(item);
        m_selectedItem = nullptr;
    }
    // Called last, through a copy, so the listener sees the finished selection and may replace
    // itself or change tabs.
    if (TabControlCallback callback = m_tabChangedCallback)
        callback(getSelectedTabIndex(), EventType::SELECT_CHANGED);
}

void TabControl::activeTabItem(TabItem* item)
{
    if (!item)
        return;
    reorderProtectedChild(item->header, kSelectedHeaderZOrder);
    item->header->setScale(1.0f + m_currentHeaderZoom);
    item->header->setSelected(true);
    item->container->setVisible(true);
    m_reorderProtectedChildDirty = true;
}

void TabControl::deactiveTabItem(TabItem* item)
{
    if (!item)
        return;
    reorderProtectedChild(item->header, kHeaderZOrder);
    item->header->setScale(1.0f);
    item->header->setSelected(false);
    item->container->setVisible(false);
    m_reorderProtectedChildDirty = true;
}

Vec2 TabControl::getHeaderAnchorWithDock() const
{
    // The anchor is the middle of the header edge that touches the container. It keeps that edge
    // in place when the selected header is scaled, so the header grows away from the container.
    // The positions in initTabHeadersPos assume this anchor, so the two must change together.
    switch (m_headerDockPlace) {
    case Dock::LEFT:
        return Vec2(1.0f, 0.5f);
    case Dock::BOTTOM:
        return Vec2(0.5f, 1.0f);
    case Dock::RIGHT:
        return Vec2(0.0f, 0.5f);
    case Dock::TOP:
        break;
    }
    return Vec2(0.5f, 0.0f);
}

void TabControl::initTabHeadersPos(int startIndex)
{
    if (startIndex < 0 || startIndex >= getTabCount())
        return;
    const float w = static_cast<float>(m_headerWidth);
    const float h = static_cast<float>(m_headerHeight);
    const float width = m_contentSize.width;
    const float height = m_contentSize.height;
    // Header i sits at first + step * i. For a 200 by 200 control with 50 by 20 headers, a top
    // dock starts at (25, 180) and steps by 50 in x, putting tab 2 at (125, 180); a left dock
    // starts at (50, 190) and steps down by 20, putting tab 2 at (50, 150).
    Vec2 first;
    Vec2 step;
    switch (m_headerDockPlace) {
    case Dock::LEFT:
        first = Vec2(w, height - h / 2.0f);
        step = Vec2(0.0f, -h);
        break;
    case Dock::BOTTOM:
        first = Vec2(w / 2.0f, h);
        step = Vec2(w, 0.0f);
        break;
    case Dock::RIGHT:
        first = Vec2(width - w, height - h / 2.0f);
        step = Vec2(0.0f, -h);
        break;
    case Dock::TOP:
    default:
        first = Vec2(w / 2.0f, height - h);
        step = Vec2(w, 0.0f);
        break;
    }
    for (int i = startIndex; i < getTabCount(); ++i)
        m_tabItems[static_cast<size_t>(i)]->header->setPosition(first + step * static_cast<float>(i));
}

void TabControl::initContainers()
{
    const float w = static_cast<float>(m_headerWidth);
    const float h = static_cast<float>(m_headerHeight);
    const float width = m_contentSize.width;
    const float height = m_contentSize.height;
    // The containers get what the header strip leaves: at 200 by 200 with 50 by 20 headers, a top
    // dock gives (0, 0) and 200 by 180, a left dock (50, 0) and 150 by 200. The result is kept in
    // members for tabs inserted later.
    switch (m_headerDockPlace) {
    case Dock::LEFT:
        m_containerPosition = Vec2(w, 0.0f);
        m_containerSize = Size(width - w, height);
        break;
    case Dock::BOTTOM:
        m_containerPosition = Vec2(0.0f, h);
        m_containerSize = Size(width, height - h);
        break;
    case Dock::RIGHT:
        m_containerPosition = Vec2::ZERO;
        m_containerSize = Size(width - w, height);
        break;
    case Dock::TOP:
    default:
        m_containerPosition = Vec2::ZERO;
        m_containerSize = Size(width, height - h);
        break;
    }
    for (TabItem* item : m_tabItems) {
        item->container->setPosition(m_containerPosition);
        item->container->setContentSize(m_containerSize);
    }
}

void TabControl::setHeaderWidth(float headerWidth)
{
    m_headerWidth = wholePoints(headerWidth);
    // Along a top or bottom edge the width spaces the headers and plays no part in the container
    // rectangle. In setHeaderHeight the same holds for the height along a left or right edge.
    if (m_headerDockPlace == Dock::TOP || m_headerDockPlace == Dock::BOTTOM)
        initTabHeadersPos(0);
    else
        initContainers();
}

void TabControl::setHeaderHeight(float headerHeight)
{
    m_headerHeight = wholePoints(headerHeight);
    if (m_headerDockPlace == Dock::LEFT || m_headerDockPlace == Dock::RIGHT)
        initTabHeadersPos(0);
    else
        initContainers();
}

void TabControl::setHeaderDockPlace(Dock dockPlace)
{
    if (dockPlace == m_headerDockPlace)
        return;
    m_headerDockPlace = dockPlace;
    initTabHeadersPos(0);
    initContainers();
    // Positions, containers and anchors all depend on the dock, so all three are renewed here.
    const Vec2 anchor = getHeaderAnchorWithDock();
    for (TabItem* item : m_tabItems)
        item->header->setAnchorPoint(anchor);
}

void TabControl::setHeaderSelectedZoom(float zoom)
{
    if (zoom == m_currentHeaderZoom)
        return;
    m_currentHeaderZoom = zoom;
    // Unselected headers stay at scale 1; the new zoom reaches them when activeTabItem runs.
    if (m_selectedItem)
        m_selectedItem->header->setScale(1.0f + zoom);
}

void TabControl::ignoreHeadersTextureSize(bool ignore)
{
    if (ignore == m_ignoreHeaderTextureSize)
        return;
    m_ignoreHeaderTextureSize = ignore;
    const Size headerSize(static_cast<float>(m_headerWidth), static_cast<float>(m_headerHeight));
    for (TabItem* item : m_tabItems) {
        // Order matters: the sizing mode changes first, then the fixed size is applied under it,
        // then the images are fitted to the result.
        item->header->ignoreContentAdaptWithSize(!ignore);
        if (ignore)
            item->header->setContentSize(headerSize);
        item->header->refitImages();
    }
}

void TabControl::onSizeChanged()
{
    // The widget base's handling is not run: the tabs are laid out here.
    initTabHeadersPos(0);
    // Without tabs the call above returns at once, but this one still stores the rectangle the
    // first inserted tab will use.
    initContainers();
}

void TabControl::copySpecialProperties(Widget* widget)
{
    auto* model = dynamic_cast<TabControl*>(widget);
    if (!model)
        return;
    // Settings and the listener are assigned directly, with no layout run here; the tabs and the
    // selection stay with the model.
    m_headerHeight = model->m_headerHeight;
    m_headerWidth = model->m_headerWidth;
    m_headerDockPlace = model->m_headerDockPlace;
    m_currentHeaderZoom = model->m_currentHeaderZoom;
    m_tabChangedCallback = model->m_tabChangedCallback;
}

} // namespace gx::ui
