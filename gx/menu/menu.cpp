#include "gx/menu/menu.h"

#include "gx/events/touch.h"
#include "gx/menu/menu_item.h"
#include "gx/base/create_ref.h"
#include "gx/director/director.h"
#include "gx/scene/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <new>
#include <vector>

namespace gx {

namespace {

constexpr float kDefaultPadding = 5.0f;

// A content extent as the grid layouts keep it: truncated to unsigned; not-a-number keeps the old value.
uint32_t maxExtent(uint32_t current, float extent)
{
    if (std::isnan(extent))
        return current;
    return std::max(current, static_cast<uint32_t>(extent));
}

// The item count of row (or column) index; past the caller's list, the children left form one more.
int countAt(const ValueVector& counts, size_t index, size_t remaining)
{
    return index < counts.size() ? counts[index].asInt() : static_cast<int>(remaining);
}

} // namespace

Menu* Menu::create()
{
    return createWithArray(Vector<MenuItem*>());
}

Menu* Menu::create(MenuItem* item, ...)
{
    Vector<MenuItem*> items;
    va_list args;
    va_start(args, item);
    for (MenuItem* next = item; next; next = va_arg(args, MenuItem*))
        items.pushBack(next);
    va_end(args);
    return createWithArray(items);
}

Menu* Menu::createWithArray(const Vector<MenuItem*>& items)
{
    return detail::finishCreate(new (std::nothrow) Menu(), &Menu::initWithArray, items);
}

std::string Menu::getDescription() const
{
    char text[48];
    std::snprintf(text, sizeof text, "<Menu | Tag = %d>", m_tag);
    return text;
}

bool Menu::init()
{
    return initWithArray(Vector<MenuItem*>());
}

bool Menu::initWithArray(const Vector<MenuItem*>& items)
{
    if (!Layer::init())
        return false;
    m_enabled = true;

    const Size winSize = m_director->getWinSize();
    setIgnoreAnchorPointForPosition(true);
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setContentSize(winSize);
    setPosition(winSize.width / 2.0f, winSize.height / 2.0f);

    int z = 0;
    for (MenuItem* item : items)
        addChild(item, z++);

    m_selectedItem = nullptr;
    m_state = State::WAITING;
    setCascadeColorEnabled(true);
    setCascadeOpacityEnabled(true);

    // The layer's one-by-one listener calls the four touch callbacks through the table.
    m_touchMode = kTouchesOneByOne;
    m_swallowsTouches = true;
    setTouchEnabled(true);
    return true;
}

void Menu::addChild(Node* child)
{
    Layer::addChild(child);
}

void Menu::addChild(Node* child, int localZOrder)
{
    Layer::addChild(child, localZOrder);
}

void Menu::addChild(Node* child, int localZOrder, int tag)
{
    Layer::addChild(child, localZOrder, tag);
}

void Menu::addChild(Node* child, int localZOrder, const std::string& name)
{
    Layer::addChild(child, localZOrder, name);
}

Menu::~Menu()
{
    setSelectedWithCamera(nullptr);
}

void Menu::setSelectedWithCamera(const Camera* camera)
{
    // Held: a script may free the camera during the touch, and the moves go on hit-testing through it.
    if (camera)
        const_cast<Camera*>(camera)->retain();
    if (m_selectedWithCamera)
        const_cast<Camera*>(m_selectedWithCamera)->release();
    m_selectedWithCamera = camera;
}

void Menu::removeChild(Node* child, bool cleanup)
{
    if (child && child == m_selectedItem)
        m_selectedItem = nullptr;
    Layer::removeChild(child, cleanup);
}

void Menu::removeAllChildrenWithCleanup(bool cleanup)
{
    // Otherwise a touch still tracked would reach a freed item.
    m_selectedItem = nullptr;
    Layer::removeAllChildrenWithCleanup(cleanup);
}

void Menu::onEnter()
{
    Layer::onEnter();
}

void Menu::onExit()
{
    if (m_state == State::TRACKING_TOUCH) {
        if (m_selectedItem) {
            m_selectedItem->unselected();
            m_selectedItem = nullptr;
        }
        m_state = State::WAITING;
    }
    Layer::onExit();
}

void Menu::setOpacityModifyRGB(bool /*value*/) {}

bool Menu::isOpacityModifyRGB() const
{
    return false;
}

// ---- Touches

MenuItem* Menu::getItemForTouch(Touch* touch, const Camera* camera)
{
    if (!touch)
        return nullptr;
    const Vec2 location = touch->getLocation();
    for (Node* child : m_children) {
        auto* item = dynamic_cast<MenuItem*>(child);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const Size& size = item->getContentSize();
        if (isScreenPointInRect(location, camera, item->getWorldToNodeTransform(),
                                Rect(0.0f, 0.0f, size.width, size.height), nullptr))
            return item;
    }
    return nullptr;
}

bool Menu::onTouchBegan(Touch* touch, Event* /*event*/)
{
    const Camera* camera = Camera::getVisitingCamera();
    if (m_state != State::WAITING || !m_visible || !m_enabled || !camera)
        return false;
    for (Node* ancestor = m_parent; ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible())
            return false;
    }
    m_selectedItem = getItemForTouch(touch, camera);
    if (!m_selectedItem)
        return false;
    m_state = State::TRACKING_TOUCH;
    setSelectedWithCamera(camera);
    m_selectedItem->selected();
    return true;
}

void Menu::onTouchMoved(Touch* touch, Event* /*event*/)
{
    MenuItem* item = getItemForTouch(touch, m_selectedWithCamera);
    if (item == m_selectedItem)
        return;
    if (m_selectedItem)
        m_selectedItem->unselected();
    m_selectedItem = item;
    if (m_selectedItem)
        m_selectedItem->selected();
}

void Menu::onTouchEnded(Touch* /*touch*/, Event* /*event*/)
{
    if (MenuItem* item = m_selectedItem) {
        item->unselected();
        item->activate();
    }
    m_state = State::WAITING;
    setSelectedWithCamera(nullptr);
}

void Menu::onTouchCancelled(Touch* /*touch*/, Event* /*event*/)
{
    if (m_selectedItem)
        m_selectedItem->unselected();
    m_state = State::WAITING;
    setSelectedWithCamera(nullptr);
}

// ---- Layouts

void Menu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsVerticallyWithPadding(float padding)
{
    float height = -padding;
    for (Node* child : m_children)
        height += child->getContentSize().height * child->getScaleY() + padding;

    float y = height / 2.0f;
    for (Node* child : m_children) {
        const float extent = child->getContentSize().height * child->getScaleY();
        child->setPosition(0.0f, y - extent / 2.0f);
        y -= extent + padding;
    }
}

void Menu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(kDefaultPadding);
}

void Menu::alignItemsHorizontallyWithPadding(float padding)
{
    float width = -padding;
    for (Node* child : m_children)
        width += child->getContentSize().width * child->getScaleX() + padding;

    float x = -width / 2.0f;
    for (Node* child : m_children) {
        const float extent = child->getContentSize().width * child->getScaleX();
        child->setPosition(x + extent / 2.0f, 0.0f);
        x += extent + padding;
    }
}

void Menu::alignItemsInColumnsWithArray(const ValueVector& rows)
{
    const size_t childCount = m_children.size();
    int32_t height = -5;
    size_t row = 0;
    uint32_t rowHeight = 0;
    int occupied = 0;
    size_t index = 0;
    for (Node* child : m_children) {
        const int count = countAt(rows, row, childCount - index);
        rowHeight = maxExtent(rowHeight, child->getContentSize().height);
        ++occupied;
        if (occupied >= count) {
            height += static_cast<int32_t>(rowHeight + 5);
            occupied = 0;
            rowHeight = 0;
            ++row;
        }
        ++index;
    }

    const Size size = getContentSize();
    row = 0;
    rowHeight = 0;
    int rowCount = 0;
    float w = 0.0f;
    float x = 0.0f;
    float y = static_cast<float>(height / 2);
    index = 0;
    for (Node* child : m_children) {
        if (rowCount == 0) {
            rowCount = countAt(rows, row, childCount - index);
            w = size.width / static_cast<float>(rowCount + 1);
            x = w;
        }
        rowHeight = maxExtent(rowHeight, child->getContentSize().height);
        child->setPosition(x - size.width / 2.0f, y - child->getContentSize().height / 2.0f);
        ++occupied;
        if (occupied >= rowCount) {
            y -= static_cast<float>(rowHeight + 5);
            occupied = 0;
            rowCount = 0;
            rowHeight = 0;
            ++row;
        }
        x += w;
        ++index;
    }
}

void Menu::alignItemsInRowsWithArray(const ValueVector& columns)
{
    const size_t childCount = m_children.size();
    std::vector<int32_t> columnWidths;
    std::vector<int32_t> columnHeights;
    int32_t width = -10;
    size_t column = 0;
    uint32_t columnWidth = 0;
    int32_t columnHeight = -5;
    int occupied = 0;
    size_t index = 0;
    for (Node* child : m_children) {
        const int count = countAt(columns, column, childCount - index);
        columnWidth = maxExtent(columnWidth, child->getContentSize().width);
        columnHeight += static_cast<int32_t>(child->getContentSize().height + 5.0f);
        ++occupied;
        if (occupied >= count) {
            columnWidths.push_back(static_cast<int32_t>(columnWidth));
            columnHeights.push_back(columnHeight);
            width += static_cast<int32_t>(columnWidth + 10);
            occupied = 0;
            columnWidth = 0;
            columnHeight = -5;
            ++column;
        }
        ++index;
    }
    // A short last column is still placed: the second pass reads only what was recorded.
    if (occupied > 0) {
        columnWidths.push_back(static_cast<int32_t>(columnWidth));
        columnHeights.push_back(columnHeight);
        width += static_cast<int32_t>(columnWidth + 10);
    }

    const Size size = getContentSize();
    column = 0;
    int columnCount = 0;
    columnWidth = 0;
    float x = static_cast<float>(-(width / 2));
    float y = 0.0f;
    index = 0;
    for (Node* child : m_children) {
        const bool recorded = column < columnWidths.size();
        if (columnCount == 0) {
            columnCount = countAt(columns, column, childCount - index);
            y = recorded ? static_cast<float>(columnHeights[column]) : 0.0f;
        }
        columnWidth = maxExtent(columnWidth, child->getContentSize().width);
        const int32_t recordedWidth = recorded ? columnWidths[column] : 0;
        child->setPosition(x + static_cast<float>(recordedWidth / 2), y - size.height / 2.0f);
        ++occupied;
        if (occupied >= columnCount) {
            x += static_cast<float>(columnWidth + 5);
            occupied = 0;
            columnCount = 0;
            columnWidth = 0;
            ++column;
        }
        y -= child->getContentSize().height + 10.0f;
        ++index;
    }
}

} // namespace gx
